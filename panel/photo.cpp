#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <system_error>

#include "catalogue/documento.h"
#include "panel/panel.h"

namespace brivatag {

namespace {

QImage embutida(const Produto& prod) {
    const Json* v = prod.get("foto_data");
    if (!v || !v->is_string()) return {};
    const std::string& s = v->text();
    if (s.rfind("data:image", 0) != 0) return {};
    const auto virgula = s.find(',');
    if (virgula == std::string::npos) return {};
    // Strict: data that is not base64 gives no photo, even when part of it would decode.
    const auto dados = QByteArray::fromBase64Encoding(
        QByteArray::fromRawData(s.data() + virgula + 1,
                                static_cast<qsizetype>(s.size() - virgula - 1)),
        QByteArray::AbortOnBase64DecodingErrors);
    if (!dados) return {};
    return QImage::fromData(*dados);
}

std::string juntar(const std::string& pasta, const std::string& nome) {
    if (pasta.empty()) return nome;
    const char fim = pasta.back();
    return fim == '/' || fim == '\\' ? pasta + nome : pasta + "/" + nome;
}

QImage de_arquivo(const Produto& prod, const std::string& base_dir) {
    const Json* v = prod.get("foto");
    if (!v || !v->is_string() || !foto_valida(v->text())) return {};
    const std::string caminho = juntar(juntar(base_dir, "fotos"), v->text());
    // Paths are UTF-8 text: QFileInfo reads them so on every system.
    const QString arquivo = QString::fromStdString(caminho);
    if (!QFileInfo(arquivo).isFile()) return {};
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QImage::fromData(f.readAll());
}

}  // namespace

bool foto_valida(const std::string& foto) {
    if (foto.empty() || foto.front() == '/' || foto.front() == '\\') return false;
    if (foto.find(':') != std::string::npos) return false;
    std::size_t inicio = 0;
    while (inicio <= foto.size()) {
        const auto fim = foto.find_first_of("/\\", inicio);
        const auto parte = foto.substr(inicio, fim == std::string::npos ? fim : fim - inicio);
        if (parte == "..") return false;
        if (fim == std::string::npos) break;
        inicio = fim + 1;
    }
    return true;
}

QImage subamostrar(const QImage& img, int f) {
    if (f <= 1 || img.isNull()) return img;
    const int w = (img.width() + f - 1) / f, h = (img.height() + f - 1) / f;
    QImage out(w, h, QImage::Format_ARGB32);
    if (out.isNull()) return img;  // no memory: shown unscaled
    // Only the kept pixels are read, in whatever format the decoder gave: converting the whole
    // photo first would cost far more than the sampling.
    for (int y = 0; y < h; ++y) {
        auto* destino = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) destino[x] = img.pixel(x * f, y * f);
    }
    return out;
}

QImage carregar_foto(const Produto& prod, const std::string& base_dir, int W, int H) {
    QImage img = embutida(prod);
    if (img.isNull()) img = de_arquivo(prod, base_dir);
    if (img.isNull()) return {};
    const int tw = std::max(W - 46, 1);
    const int th = std::max(static_cast<int>(H * 0.34), 1);
    const int f = std::max({1, (img.width() + tw - 1) / tw, (img.height() + th - 1) / th});
    return subamostrar(img, f);
}

QImage Panel::_carregar_foto(const Produto& prod) const {
    return carregar_foto(prod, ctx_.base_dir, W, H);
}

}  // namespace brivatag
