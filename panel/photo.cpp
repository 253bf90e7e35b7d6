// The card's photo: embedded or from fotos/, decoded and subsampled to fit the panel.

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <system_error>

#include "catalogue/document.h"
#include "catalogue/utf8.h"
#include "panel/panel.h"

namespace brivatag {

namespace {

QImage none(PhotoProblem* problem, PhotoProblem why) {
    if (problem) *problem = why;
    return {};
}

}  // namespace

QImage embedded_photo(const Produto& prod, PhotoProblem* problem) {
    const Json* v = prod.get("foto_data");
    if (!v) return none(problem, PhotoProblem::Absent);
    if (!v->is_string()) return none(problem, PhotoProblem::NotText);
    const std::string& s = v->text();
    const auto comma = s.find(',');
    if (s.rfind("data:image", 0) != 0 || comma == std::string::npos)
        return none(problem, PhotoProblem::NotDataAddress);
    // Strict: data that is not base64 gives no photo, even when part of it would decode.
    const auto decoded = QByteArray::fromBase64Encoding(
        QByteArray::fromRawData(s.data() + comma + 1, static_cast<qsizetype>(s.size() - comma - 1)),
        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return none(problem, PhotoProblem::NotBase64);
    QImage img = QImage::fromData(*decoded);
    if (img.isNull()) return none(problem, PhotoProblem::Undecodable);
    if (problem) *problem = PhotoProblem::None;
    return img;
}

QImage photo_file(const Produto& prod, const std::string& base_dir, PhotoProblem* problem) {
    const Json* v = prod.get("foto");
    if (!v) return none(problem, PhotoProblem::Absent);
    if (!v->is_string()) return none(problem, PhotoProblem::NotText);
    if (!photo_name_is_safe(v->text())) return none(problem, PhotoProblem::OutsideFotos);
    const std::string path = join_path(join_path(base_dir, "fotos"), v->text());
    // Paths are UTF-8 text: QFileInfo reads them so on every system.
    const QString file = QString::fromStdString(path);
    const QFileInfo info(file);
    if (!info.exists()) return none(problem, PhotoProblem::Missing);
    if (!info.isFile()) return none(problem, PhotoProblem::NotAFile);
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return none(problem, PhotoProblem::Unreadable);
    QImage img = QImage::fromData(f.readAll());
    if (img.isNull()) return none(problem, PhotoProblem::Undecodable);
    if (problem) *problem = PhotoProblem::None;
    return img;
}

bool photo_name_is_safe(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
    if (name.find(':') != std::string::npos) return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        const auto end = name.find_first_of("/\\", start);
        const auto part = name.substr(start, end == std::string::npos ? end : end - start);
        if (part == "..") return false;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return true;
}

QImage subsample(const QImage& img, int f) {
    if (f <= 1 || img.isNull()) return img;
    const int w = (img.width() + f - 1) / f, h = (img.height() + f - 1) / f;
    QImage out(w, h, QImage::Format_ARGB32);
    if (out.isNull()) return img;  // no memory: shown unscaled
    // Only the kept pixels are read, in whatever format the decoder gave: converting the whole
    // photo first would cost far more than the sampling.
    for (int y = 0; y < h; ++y) {
        auto* destination = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) destination[x] = img.pixel(x * f, y * f);
    }
    return out;
}

QImage load_photo(const Produto& prod, const std::string& base_dir, int W, int H) {
    QImage img = embedded_photo(prod);
    if (img.isNull()) img = photo_file(prod, base_dir);
    if (img.isNull()) return {};
    const int tw = std::max(W - 46, 1);
    const int th = std::max(static_cast<int>(H * 0.34), 1);
    const int f = std::max({1, (img.width() + tw - 1) / tw, (img.height() + th - 1) / th});
    return subsample(img, f);
}

QImage Panel::_carregar_foto(const Produto& prod) const {
    return load_photo(prod, ctx_.base_dir, geometry_.W, geometry_.H);
}

}  // namespace brivatag
