// The card's photo: subsampling, embedded and file sources, safe names, formats, and its frame.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <cstdint>
#include <filesystem>

#include "tests/panel/panel_support.h"
#include "tests/support/files.h"

namespace brivatag {
namespace {

using test::encoded;
using test::entry;
using test::pattern;
using test::txt;

std::string data_url(const QImage& img, const char* format = "PNG") {
    return "data:image/png;base64," + encoded(img, format).toBase64().toStdString();
}

class Photo : public ::testing::Test {
  protected:
    Photo() {
        test::qt_app();
        QDir(dir.path()).mkpath("fotos/sub");
    }
    std::string base() const { return dir.path().toStdString(); }
    void save(const QString& rel, const QImage& img, const char* fmt = "PNG") {
        ASSERT_TRUE(img.save(dir.path() + "/" + rel, fmt));
    }
    QImage load(const Produto& p) { return load_photo(p, base(), 384, 756); }

    QTemporaryDir dir;
};

TEST_F(Photo, ScalesByIntegerSubsampling) {
    struct Case {
        int iw, ih, f, ow, oh;
    };
    // W 384, H 756: box 338 x 257.
    const Case cases[] = {{900, 700, 3, 300, 234},
                          {800, 300, 3, 267, 100},
                          {339, 100, 2, 170, 50},
                          {338, 257, 1, 338, 257},
                          {20, 10, 1, 20, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.iw) + "x" + std::to_string(c.ih));
        const QImage src = pattern(c.iw, c.ih);
        save("fotos/p.png", src);
        for (const Produto& p :
             {entry({{"foto_data", txt(data_url(src))}}), entry({{"foto", txt("p.png")}})}) {
            const QImage out = load(p);
            ASSERT_EQ(out.size(), QSize(c.ow, c.oh));
            // Columns and rows 0, f, 2f, ... of the source, nothing blended.
            for (auto [x, y] : {std::pair{0, 0}, {1, 1}, {c.ow - 1, c.oh - 1}, {c.ow / 2, 7}})
                EXPECT_EQ(out.pixel(x, y), src.pixel(x * c.f, y * c.f)) << x << "," << y;
        }
    }
}

// On a scaled screen the photo is decoded for the device's pixels and carries the ratio, so it is
// drawn pixel for pixel: at 150 % the box of a 300 x 504 panel is 254 x 171 panel pixels, that is
// 381 x 256 on the screen.
TEST_F(Photo, OnAScaledScreenKeepsTheScreensPixelsAndCarriesTheRatio) {
    struct Case {
        double ratio;
        int iw, ih, f;
        double shown_w;  // in panel pixels
    };
    const Case cases[] = {{1.0, 360, 240, 2, 180},   // wider than the box: subsampled
                          {1.5, 360, 240, 1, 240},   // fits the screen's pixels: kept whole
                          {1.5, 800, 300, 3, 178},   // 267 screen pixels, 178 panel pixels
                          {2.0, 500, 200, 1, 250},   // box 508 x 342 screen pixels
                          {0.5, 360, 240, 2, 180}};  // never below one screen pixel a panel pixel
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ratio) + " " + std::to_string(c.iw));
        const QImage src = pattern(c.iw, c.ih);
        save("fotos/p.png", src);
        const QImage out = load_photo(entry({{"foto", txt("p.png")}}), base(), 300, 504, c.ratio);
        ASSERT_FALSE(out.isNull());
        EXPECT_EQ(out.width(), (c.iw + c.f - 1) / c.f);
        EXPECT_DOUBLE_EQ(out.devicePixelRatio(), std::max(c.ratio, 1.0));
        EXPECT_NEAR(out.deviceIndependentSize().width(), c.shown_w, 1.0);
        EXPECT_EQ(out.pixel(1, 1), src.pixel(c.f, c.f)) << "picked, never blended";
    }
}

TEST_F(Photo, EmbeddedBeforeFileAndFileWhenEmbeddedUnusable) {
    save("fotos/file.png", pattern(20, 20));
    const std::string embedded = data_url(pattern(10, 10));
    EXPECT_EQ(load(entry({{"foto_data", txt(embedded)}, {"foto", txt("file.png")}})).size(),
              QSize(10, 10));
    const std::string no_comma = "data:image/png;base64" + embedded.substr(embedded.find(',') + 1);
    for (const std::string& fd :
         {no_comma, std::string("data:image/png;base64,@@@not base64@@@"),
          "DATA:IMAGE/png;base64," + embedded.substr(embedded.find(',') + 1), std::string()}) {
        SCOPED_TRACE(fd.substr(0, 30));
        EXPECT_EQ(load(entry({{"foto_data", txt(fd)}, {"foto", txt("file.png")}})).size(),
                  QSize(20, 20));
    }
    EXPECT_EQ(load(entry({{"foto_data", Json::integer("5")}, {"foto", txt("file.png")}})).size(),
              QSize(20, 20));
}

TEST_F(Photo, OnlyNamesInsideFotosOpenAFile) {
    save("fotos/a.png", pattern(4, 4));
    save("fotos/sub/b.png", pattern(4, 4));
    save("fotos/..a.png", pattern(4, 4));
    save("outside.png", pattern(4, 4));  // beside fotos/, reachable only by climbing out
    const std::string abs = dir.path().toStdString() + "/fotos/a.png";
    struct Case {
        std::string foto;
        bool opens;
    };
    const Case cases[] = {{"a.png", true},
                          {"sub/b.png", true},
                          {"sub\\b.png", false},  // a backslash is no separator here: no such file
                          {"..a.png", true},
                          {"./a.png", true},
                          {"../outside.png", false},
                          {"sub/../a.png", false},
                          {"sub\\..\\a.png", false},
                          {"..", false},
                          {abs, false},
                          {"\\fotos\\a.png", false},
                          {"C:a.png", false},
                          {"c:/x/a.png", false},
                          {"", false},
                          {"sub", false},  // a folder is not a regular file
                          {"missing.png", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.foto);
        EXPECT_EQ(!load(entry({{"foto", txt(c.foto)}})).isNull(), c.opens);
    }
    EXPECT_FALSE(photo_name_is_safe("a/../b"));
    EXPECT_TRUE(photo_name_is_safe("a/.../b"));
    for (const Json& v : {Json(), Json::integer("7"), Json::boolean(true)})
        EXPECT_TRUE(load(entry({{"foto", v}})).isNull());
}

TEST_F(Photo, FormatsAndFilesThatAreNoImage) {
    save("fotos/p.ppm", pattern(5, 3), "PPM");
    save("fotos/p.pgm", pattern(5, 3).convertToFormat(QImage::Format_Grayscale8), "PGM");
    QFile text(dir.path() + "/fotos/text.png");
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("this is not an image\n");
    text.close();
    EXPECT_EQ(load(entry({{"foto", txt("p.ppm")}})).size(), QSize(5, 3));
    EXPECT_EQ(load(entry({{"foto", txt("p.pgm")}})).size(), QSize(5, 3));
    EXPECT_TRUE(load(entry({{"foto", txt("text.png")}})).isNull());
    const char* gif =
        "data:image/gif;base64,R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==";
    EXPECT_EQ(load(entry({{"foto_data", txt(gif)}})).size(), QSize(1, 1));
}

// CRC-32 of PNG chunks, to make a header that claims another size and is otherwise valid.
std::uint32_t crc32(const char* p, std::size_t n) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= static_cast<unsigned char>(p[i]);
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

void put_be(QByteArray& b, qsizetype at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        b[at + i] = static_cast<char>((v >> (8 * (bytes - 1 - i))) & 0xFF);
}

// A camera photo: JPEG at any size, decoded at the card's size by the same rule as the others.
// Red on the left, blue on the right; one byte a pixel while it is made (the decoder makes four).
void save_jpeg(const QString& path, int w, int h, bool progressive) {
    QImage src(w, h, QImage::Format_Indexed8);
    src.setColorTable({qRgb(200, 40, 20), qRgb(20, 40, 200)});
    for (int y = 0; y < h; ++y) {
        uchar* row = src.scanLine(y);
        for (int x = 0; x < w; ++x) row[x] = x < w / 2 ? 0 : 1;
    }
    QImageWriter writer(path, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    ASSERT_TRUE(writer.write(src)) << writer.errorString().toStdString();
}

TEST_F(Photo, JpegIsDecodedAtTheCardsSize) {
    struct Case {
        int iw, ih, ow, oh;
        bool progressive;
    };
    const Case cases[] = {{8000, 6000, 334, 250, false},  // 48 megapixels: f 24
                          {900, 700, 300, 234, false},
                          {900, 700, 300, 234, true},
                          {339, 100, 170, 50, false},
                          {338, 257, 338, 257, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.iw) + "x" + std::to_string(c.ih) +
                     (c.progressive ? " progressive" : ""));
        save_jpeg(dir.path() + "/fotos/camera.jpg", c.iw, c.ih, c.progressive);
        const QImage out = load(entry({{"foto", txt("camera.jpg")}}));
        ASSERT_EQ(out.size(), QSize(c.ow, c.oh));
        // Left half red, right half blue, as in the photo.
        EXPECT_GT(qRed(out.pixel(2, c.oh / 2)), 150);
        EXPECT_GT(qBlue(out.pixel(c.ow - 3, c.oh / 2)), 150);
    }
}

// A PNG whose pixels are all zero, of any size in little memory: its data is written as runs of
// 258 zeros, each 13 bits of a fixed-code deflate block. By default 8-bit grey with alpha (which
// the decoder makes four bytes a pixel); `rgb16` makes it 16-bit colour (eight bytes a pixel).
class ZeroPng {
  public:
    ZeroPng(int w, int h, bool rgb16 = false) {
        const std::uint64_t per_pixel = rgb16 ? 6 : 2;
        const std::uint64_t n = static_cast<std::uint64_t>(h) * (1 + per_pixel * std::uint64_t(w));
        QByteArray z("\x78\x01", 2);
        bits(1, 1);     // the last block
        bits(1, 2);     // fixed codes
        code(0x30, 8);  // a literal zero
        std::uint64_t left = n - 1;
        for (; left >= 258; left -= 258) {
            code(0xC5, 8);  // length 258
            code(0, 5);     // distance 1
        }
        for (; left > 0; --left) code(0x30, 8);
        code(0, 7);  // end of block
        if (count_) out_.append(static_cast<char>(acc_));
        z += out_;
        const std::uint32_t adler = static_cast<std::uint32_t>((n % 65521) << 16 | 1);
        z += be(adler);
        png_ = QByteArray("\x89PNG\r\n\x1a\n", 8);
        QByteArray ihdr = be(w) + be(h);
        ihdr += rgb16 ? QByteArray("\x10\x02\x00\x00\x00", 5)   // 16 bits, colour
                      : QByteArray("\x08\x04\x00\x00\x00", 5);  // 8 bits, grey and alpha
        chunk("IHDR", ihdr);
        chunk("IDAT", z);
        chunk("IEND", {});
    }
    const QByteArray& bytes() const { return png_; }

  private:
    static QByteArray be(std::uint32_t v) {
        QByteArray b(4, '\0');
        put_be(b, 0, v, 4);
        return b;
    }
    void bits(std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) {
            acc_ |= ((v >> i) & 1u) << count_;
            if (++count_ == 8) {
                out_.append(static_cast<char>(acc_));
                acc_ = 0;
                count_ = 0;
            }
        }
    }
    // Huffman codes go most significant bit first.
    void code(std::uint32_t c, int n) {
        for (int i = n - 1; i >= 0; --i) bits((c >> i) & 1u, 1);
    }
    void chunk(const char* type, const QByteArray& data) {
        QByteArray body = QByteArray(type, 4) + data;
        png_ += be(static_cast<std::uint32_t>(data.size())) + body +
                be(crc32(body.constData(), static_cast<std::size_t>(body.size())));
    }
    QByteArray out_, png_;
    std::uint32_t acc_ = 0;
    int count_ = 0;
};

// An image that claims a size far beyond any photo is refused before it is decoded, whatever
// its format.
TEST_F(Photo, ImagesClaimingHugeSizesAreRefused) {
    QByteArray png = encoded(pattern(2, 2), "PNG");
    put_be(png, 16, 60000, 4);  // IHDR width, height
    put_be(png, 20, 60000, 4);
    put_be(png, 29, crc32(png.constData() + 12, 17), 4);
    QByteArray jpeg = encoded(pattern(16, 16), "JPEG");
    const qsizetype sof = jpeg.indexOf("\xFF\xC0");
    ASSERT_GT(sof, 0);
    put_be(jpeg, sof + 5, 65000, 2);  // height, width
    put_be(jpeg, sof + 7, 65000, 2);
    // A progressive JPEG holds every coefficient while it decodes: beyond 20 megapixels it would
    // take more memory than any photo should.
    save_jpeg(dir.path() + "/fotos/progressive.jpg", 5000, 4100, true);
    QFile made(dir.path() + "/fotos/progressive.jpg");
    ASSERT_TRUE(made.open(QIODevice::ReadOnly));
    const QByteArray progressive = made.readAll();
    // A 16-bit PNG is decoded whole: 36 megapixels of it would take 288 MB.
    const QByteArray deep = ZeroPng(6000, 6000, true).bytes();
    struct Case {
        const char* nome;
        QByteArray bytes;
        PhotoProblem why;  // what --check is told
    };
    const Case cases[] = {{"bomb.png", png, PhotoProblem::TooManyPixels},
                          {"bomb.jpg", jpeg, PhotoProblem::TooManyPixels},
                          {"progressive.jpg", progressive, PhotoProblem::Progressive},
                          {"deep.png", deep, PhotoProblem::DecodeTooLarge}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nome);
        QFile f(dir.path() + "/fotos/" + c.nome);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        const Produto file = entry({{"foto", txt(c.nome)}});
        EXPECT_TRUE(load(file).isNull());
        EXPECT_EQ(examine_photo(file, base()).file, c.why);
        const std::string url = "data:image/png;base64," + c.bytes.toBase64().toStdString();
        const Produto embedded = entry({{"foto_data", txt(url)}});
        EXPECT_TRUE(load(embedded).isNull());
        EXPECT_EQ(examine_photo(embedded, base()).embedded, c.why);
    }
}

// An 8-bit PNG beyond 128 MiB whole (32 megapixels at four bytes a pixel) is read a row at a time
// into the card's size, up to the 200 megapixels any photo may have; a 16-bit one, which the
// toolkit decodes whole, shows while it takes no more than 256 MiB so (32 megapixels).
TEST_F(Photo, LargePngsAreDecodedAtTheCardsSize) {
    struct Case {
        int w, h, ow, oh;
        bool embedded_too;  // the largest is the slowest: as a file only
        bool rgb16 = false;
    };
    const Case cases[] = {{6000, 6000, 250, 250, true},     // 36 megapixels: f 24
                          {16000, 12000, 334, 250, false},  // 192 megapixels: f 48
                          {200, 100, 200, 100, true},
                          {5000, 3750, 334, 250, true, true}};  // 18.75 megapixels, 150 MB whole
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const ZeroPng png(c.w, c.h, c.rgb16);
        QFile f(dir.path() + "/fotos/large.png");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(png.bytes());
        f.close();
        EXPECT_EQ(load(entry({{"foto", txt("large.png")}})).size(), QSize(c.ow, c.oh));
        if (!c.embedded_too) continue;
        const std::string url = "data:image/png;base64," + png.bytes().toBase64().toStdString();
        EXPECT_EQ(load(entry({{"foto_data", txt(url)}})).size(), QSize(c.ow, c.oh));
    }
}

// Whatever stands at a photo's name instead of a file gives no photo, at once: nothing is opened
// that could wait (a FIFO with no writer would hold the card for good).
TEST_F(Photo, AnythingButAFileAtAPhotosNameGivesNoPhotoWithoutWaiting) {
    const std::filesystem::path fotos = std::filesystem::path(base()) / "fotos";
    for (const NotAFile& kind : not_a_file_kinds()) {
        SCOPED_TRACE(kind.what);
        std::filesystem::remove_all(fotos / "p.png");
        ASSERT_TRUE(kind.make(fotos / "p.png"));
        const PhotoOutcome seen = examine_photo(entry({{"foto", txt("p.png")}}), base());
        EXPECT_TRUE(seen.image.isNull());
        EXPECT_EQ(seen.embedded, PhotoProblem::Absent);
        EXPECT_EQ(seen.file, PhotoProblem::NotAFile);
        EXPECT_TRUE(load(entry({{"foto", txt("p.png")}})).isNull());
    }
}

// What an embedded photo weighs, as --check reports it: its size as written and its bytes; the
// file is not tried once the embedded photo gives the image, as on the card.
TEST_F(Photo, AnEmbeddedPhotoTellsItsSizeAndBytes) {
    const QByteArray png = encoded(pattern(900, 700), "PNG");
    const std::string url = "data:image/png;base64," + png.toBase64().toStdString();
    const PhotoOutcome seen =
        examine_photo(entry({{"foto_data", txt(url)}, {"foto", txt("absent.png")}}), base());
    EXPECT_EQ(seen.embedded, PhotoProblem::None);
    EXPECT_EQ(seen.file, PhotoProblem::Absent);
    EXPECT_EQ(seen.image.size(), QSize(300, 234));
    EXPECT_EQ(seen.written, QSize(900, 700));
    EXPECT_EQ(seen.bytes, png.size());
    EXPECT_EQ(seen.format, "png");
    EXPECT_EQ(seen.box, QSize(338, 257));
}

// A file above the size cap is skipped unread, even when it starts with a good image.
TEST_F(Photo, FilesAboveTheSizeCapAreSkipped) {
    constexpr qint64 CAP = 64LL << 20;
    const QByteArray png = encoded(pattern(20, 10), "PNG");
    for (const auto& [size, shown] : {std::pair{CAP, true}, {CAP + 1, false}}) {
        SCOPED_TRACE(size);
        QFile f(dir.path() + "/fotos/big.png");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(png);
        ASSERT_TRUE(f.resize(size));  // the rest a hole: no disk, no time
        f.close();
        EXPECT_EQ(!load(entry({{"foto", txt("big.png")}})).isNull(), shown);
    }
}

TEST_F(Photo, CardShowsThePhotoInItsFrame) {
    save("fotos/p.png", pattern(900, 700));
    test::FakeTimers timers;
    PanelContext ctx;
    ctx.base_dir = base();
    ctx.timers = &timers;
    ctx.screen_w = 1920;
    ctx.screen_h = 1080;
    Panel panel(std::move(ctx));
    panel.mostrar(entry({{"foto", txt("p.png")}}));
    EXPECT_EQ(panel.image().size(), QSize(300, 234));
    QApplication::processEvents();
    auto* frame = panel.frames().corpo->findChild<QWidget*>("photo");
    auto* image = panel.frames().corpo->findChild<QWidget*>("photo_image");
    ASSERT_TRUE(frame && image);
    EXPECT_EQ(frame->width(), panel.geometry().W - 46);
    EXPECT_EQ(frame->height(), 234 + 16);
    EXPECT_EQ(image->geometry().center().x(), frame->rect().center().x());
    panel.mostrar(entry({}));
    EXPECT_TRUE(panel.image().isNull());
}

}  // namespace
}  // namespace brivatag
