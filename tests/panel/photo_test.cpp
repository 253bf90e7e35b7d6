#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <filesystem>

#include "tests/panel/panel_support.h"

namespace brivatag {
namespace {

using teste::entrada;
using teste::txt;

// Every pixel its own colour, so a check can tell which source pixel was kept.
QImage padrao(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256) * 16 + y / 256));
    return img;
}

std::string data_url(const QImage& img, const char* formato = "PNG") {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, formato);
    return "data:image/png;base64," + bytes.toBase64().toStdString();
}

class Foto : public ::testing::Test {
  protected:
    Foto() {
        teste::qt_app();
        QDir(dir.path()).mkpath("fotos/sub");
    }
    std::string base() const { return dir.path().toStdString(); }
    void salvar(const QString& rel, const QImage& img, const char* fmt = "PNG") {
        ASSERT_TRUE(img.save(dir.path() + "/" + rel, fmt));
    }
    QImage carregar(const Produto& p) { return carregar_foto(p, base(), 384, 756); }

    QTemporaryDir dir;
};

TEST_F(Foto, ScalesByIntegerSubsampling) {
    struct Caso {
        int iw, ih, f, ow, oh;
    };
    // W 384, H 756: box 338 x 257.
    const Caso casos[] = {{900, 700, 3, 300, 234},
                          {800, 300, 3, 267, 100},
                          {339, 100, 2, 170, 50},
                          {338, 257, 1, 338, 257},
                          {20, 10, 1, 20, 10}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::to_string(c.iw) + "x" + std::to_string(c.ih));
        const QImage src = padrao(c.iw, c.ih);
        salvar("fotos/p.png", src);
        for (const Produto& p :
             {entrada({{"foto_data", txt(data_url(src))}}), entrada({{"foto", txt("p.png")}})}) {
            const QImage out = carregar(p);
            ASSERT_EQ(out.size(), QSize(c.ow, c.oh));
            // Columns and rows 0, f, 2f, ... of the source, nothing blended.
            for (auto [x, y] : {std::pair{0, 0}, {1, 1}, {c.ow - 1, c.oh - 1}, {c.ow / 2, 7}})
                EXPECT_EQ(out.pixel(x, y), src.pixel(x * c.f, y * c.f)) << x << "," << y;
        }
    }
}

TEST_F(Foto, EmbeddedBeforeFileAndFileWhenEmbeddedUnusable) {
    salvar("fotos/arquivo.png", padrao(20, 20));
    const std::string embutida = data_url(padrao(10, 10));
    EXPECT_EQ(
        carregar(entrada({{"foto_data", txt(embutida)}, {"foto", txt("arquivo.png")}})).size(),
        QSize(10, 10));
    const std::string sem_virgula =
        "data:image/png;base64" + embutida.substr(embutida.find(',') + 1);
    for (const std::string& fd :
         {sem_virgula, std::string("data:image/png;base64,@@@not base64@@@"),
          "DATA:IMAGE/png;base64," + embutida.substr(embutida.find(',') + 1), std::string()}) {
        SCOPED_TRACE(fd.substr(0, 30));
        EXPECT_EQ(carregar(entrada({{"foto_data", txt(fd)}, {"foto", txt("arquivo.png")}})).size(),
                  QSize(20, 20));
    }
    EXPECT_EQ(
        carregar(entrada({{"foto_data", Json::integer("5")}, {"foto", txt("arquivo.png")}})).size(),
        QSize(20, 20));
}

TEST_F(Foto, OnlyNamesInsideFotosOpenAFile) {
    salvar("fotos/a.png", padrao(4, 4));
    salvar("fotos/sub/b.png", padrao(4, 4));
    salvar("fotos/..a.png", padrao(4, 4));
    salvar("fora.png", padrao(4, 4));  // beside fotos/, reachable only by climbing out
    const std::string abs = dir.path().toStdString() + "/fotos/a.png";
    struct Caso {
        std::string foto;
        bool abre;
    };
    const Caso casos[] = {{"a.png", true},
                          {"sub/b.png", true},
                          {"sub\\b.png", false},  // a backslash is no separator here: no such file
                          {"..a.png", true},
                          {"./a.png", true},
                          {"../fora.png", false},
                          {"sub/../a.png", false},
                          {"sub\\..\\a.png", false},
                          {"..", false},
                          {abs, false},
                          {"\\fotos\\a.png", false},
                          {"C:a.png", false},
                          {"c:/x/a.png", false},
                          {"", false},
                          {"sub", false},  // a folder is not a regular file
                          {"nada.png", false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.foto);
        EXPECT_EQ(!carregar(entrada({{"foto", txt(c.foto)}})).isNull(), c.abre);
    }
    EXPECT_FALSE(foto_valida("a/../b"));
    EXPECT_TRUE(foto_valida("a/.../b"));
    for (const Json& v : {Json(), Json::integer("7"), Json::boolean(true)})
        EXPECT_TRUE(carregar(entrada({{"foto", v}})).isNull());
}

TEST_F(Foto, FormatsAndFilesThatAreNoImage) {
    salvar("fotos/p.ppm", padrao(5, 3), "PPM");
    salvar("fotos/p.pgm", padrao(5, 3).convertToFormat(QImage::Format_Grayscale8), "PGM");
    QFile texto(dir.path() + "/fotos/texto.png");
    ASSERT_TRUE(texto.open(QIODevice::WriteOnly));
    texto.write("isto nao e uma imagem\n");
    texto.close();
    EXPECT_EQ(carregar(entrada({{"foto", txt("p.ppm")}})).size(), QSize(5, 3));
    EXPECT_EQ(carregar(entrada({{"foto", txt("p.pgm")}})).size(), QSize(5, 3));
    EXPECT_TRUE(carregar(entrada({{"foto", txt("texto.png")}})).isNull());
    const char* gif =
        "data:image/gif;base64,R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==";
    EXPECT_EQ(carregar(entrada({{"foto_data", txt(gif)}})).size(), QSize(1, 1));
}

TEST_F(Foto, CardShowsThePhotoInItsFrame) {
    salvar("fotos/p.png", padrao(900, 700));
    teste::FakeTimers timers;
    PanelContext ctx;
    ctx.base_dir = base();
    ctx.timers = &timers;
    ctx.screen_w = 1920;
    ctx.screen_h = 1080;
    Panel panel(std::move(ctx));
    panel.mostrar(entrada({{"foto", txt("p.png")}}));
    EXPECT_EQ(panel._img.size(), QSize(300, 234));
    QApplication::processEvents();
    auto* moldura = panel.corpo->findChild<QWidget*>("foto");
    auto* imagem = panel.corpo->findChild<QWidget*>("foto_imagem");
    ASSERT_TRUE(moldura && imagem);
    EXPECT_EQ(moldura->width(), panel.W - 46);
    EXPECT_EQ(moldura->height(), 234 + 16);
    EXPECT_EQ(imagem->geometry().center().x(), moldura->rect().center().x());
    panel.mostrar(entrada({}));
    EXPECT_TRUE(panel._img.isNull());
}

}  // namespace
}  // namespace brivatag
