// The photos decoded ahead: the card shows exactly what it would decode, only while the source
// is unchanged and the snapshot is the one they were made for, within the budget, and the
// thread ends when it is told to.

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImageWriter>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/platform.h"
#include "tests/panel/panel_support.h"

namespace brivatag {
namespace {

using test::encoded;
using test::entry;
using test::pattern;
using test::txt;
namespace fs = std::filesystem;

ConfigPtr catalogue(const std::vector<Produto>& entries) {
    auto c = std::make_shared<Config>();
    for (std::size_t i = 0; i < entries.size(); ++i)
        c->produtos.insert("789100010" + std::to_string(1000 + i), entries[i]);
    return c;
}

const Produto& nth(const ConfigPtr& c, std::size_t i) {
    return c->produtos.in_order().at(i).second;
}

// Polled with a generous deadline: the thread runs at the lowest priority.
bool finished(const PhotoPreparation& p) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!p.done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A red JPEG of 500 x 260 in exactly as many bytes as `like` (a JPEG of the pattern, larger):
// bytes after a JPEG's end are ignored. Empty when it would be larger.
QByteArray red_like(const QByteArray& like) {
    QImage red(500, 260, QImage::Format_RGB32);
    red.fill(qRgb(220, 20, 20));
    QByteArray bytes = encoded(red, "jpeg");
    if (bytes.size() > like.size()) return {};
    bytes.append(like.size() - bytes.size(), '\0');
    return bytes;
}

bool same_image(const QImage& a, const QImage& b) {
    return a.format() == b.format() && a.devicePixelRatio() == b.devicePixelRatio() && a == b;
}

class Preparation : public ::testing::Test {
  protected:
    Preparation() {
        test::qt_app();
        QDir(dir.path()).mkpath("fotos");
    }
    std::string base() const { return dir.path().toStdString(); }
    std::string path(const std::string& name) const { return base() + "/fotos/" + name; }
    void save(const std::string& name, const QByteArray& bytes) {
        std::ofstream f(path(name), std::ios::binary | std::ios::trunc);
        f.write(bytes.constData(), bytes.size());
    }
    // Every photo of the tests is prepared (it costs more than one pixel) unless told otherwise.
    std::unique_ptr<PhotoPreparation> preparation(std::size_t budget = PREPARED_PHOTOS_BYTES,
                                                  qint64 prepare_from = 1) {
        return std::make_unique<PhotoPreparation>(base(), monotonic_seconds, budget, prepare_from);
    }

    // A 1920 x 1080 screen's. The photos are twice as large at most and under 128 K pixels, which
    // QImage would convert on its own thread pool (a pool that ThreadSanitizer cannot follow).
    const QSize box{338, 257};
    QTemporaryDir dir;
};

TEST_F(Preparation, GivesExactlyWhatTheCardWouldDecode) {
    save("camera.jpg", encoded(pattern(500, 260), "jpeg"));
    save("big.png", encoded(pattern(480, 270), "png"));
    save("deep.png", encoded(pattern(480, 270, QImage::Format_RGBX64), "png"));
    save("grey.jpg", encoded(pattern(500, 260, QImage::Format_Grayscale8), "jpeg"));
    const std::string embedded =
        "data:image/png;base64," + encoded(pattern(400, 300), "png").toBase64().toStdString();
    const ConfigPtr cfg =
        catalogue({entry({{"foto", txt("camera.jpg")}}), entry({{"foto", txt("big.png")}}),
                   entry({{"foto", txt("deep.png")}}), entry({{"foto", txt("grey.jpg")}}),
                   entry({{"foto_data", txt(embedded)}})});
    for (qreal dpr : {1.0, 1.5}) {
        SCOPED_TRACE(dpr);
        auto p = preparation();
        p->prepare(cfg, box, dpr);
        ASSERT_TRUE(finished(*p));
        EXPECT_EQ(p->photos_held(), 5u);
        for (std::size_t i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            const QImage ahead = p->prepared(nth(cfg, i), cfg.get(), box, dpr);
            ASSERT_FALSE(ahead.isNull());
            EXPECT_TRUE(same_image(ahead, load_photo_for_screen(nth(cfg, i), base(), box, dpr)));
            // Asked for another box or ratio, it is not what the card would decode.
            EXPECT_TRUE(p->prepared(nth(cfg, i), cfg.get(), QSize(300, 200), dpr).isNull());
            EXPECT_TRUE(p->prepared(nth(cfg, i), cfg.get(), box, dpr + 1).isNull());
        }
    }
}

// The whole panel, grabbed, is the same with the photo decoded ahead as decoded at the show.
TEST_F(Preparation, TheCardIsThePixelsItWasWithout) {
    test::load_brand_fonts();
    // Above what the panel prepares from (a PNG of half a megapixel), decoded whole.
    save("photo.png", encoded(pattern(800, 650), "png"));
    const ConfigPtr cfg = catalogue({entry({{"foto", txt("photo.png")},
                                            {"nome", txt("Cafe")},
                                            {"preco", txt("R$ 4,99")},
                                            {"codadd", txt("789")}})});
    const auto shown = [&](bool ahead) {
        test::FakeTimers timers;
        PanelContext ctx;
        ctx.snapshot = [cfg] { return cfg; };
        ctx.base_dir = base();
        ctx.timers = &timers;
        ctx.screen_w = 1920;
        ctx.screen_h = 1080;
        Panel panel(std::move(ctx));
        if (ahead) {
            panel.prepare_photos();
            EXPECT_TRUE(finished(panel.photo_preparation()));
            EXPECT_EQ(panel.photo_preparation().photos_held(), 1u);
        }
        panel.mostrar(nth(cfg, 0));
        timers.advance(2000);
        QApplication::processEvents();
        return panel.root()->grab().toImage();
    };
    const QImage without = shown(false);
    EXPECT_TRUE(same_image(shown(true), without));
}

// Left in place with its stamp, a prepared photo is shown even when the bytes behind it were
// swapped (which is how the test sees that it is the prepared one); any change of the file's
// identity, size or time has it decoded again.
TEST_F(Preparation, UsedOnlyWhileItsFileIsUnchanged) {
    const QByteArray old_bytes = encoded(pattern(500, 260), "jpeg");
    const QByteArray padded = red_like(old_bytes);
    ASSERT_FALSE(padded.isEmpty());
    enum class Change { None, SameStampSwapped, Rewritten, Replaced, Removed };
    struct Case {
        const char* what;
        Change change;
        bool prepared_shown;
    };
    const Case cases[] = {{"unchanged", Change::None, true},
                          {"swapped, its stamp kept", Change::SameStampSwapped, true},
                          {"rewritten in place", Change::Rewritten, false},
                          {"replaced by another file", Change::Replaced, false},
                          {"removed", Change::Removed, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        save("camera.jpg", old_bytes);
        const ConfigPtr cfg = catalogue({entry({{"foto", txt("camera.jpg")}})});
        const Produto& prod = nth(cfg, 0);
        const QImage before = load_photo_for_screen(prod, base(), box, 1.0);
        auto p = preparation();
        p->prepare(cfg, box, 1.0);
        ASSERT_TRUE(finished(*p));
        const fs::path file = path("camera.jpg");
        const auto stamp = fs::last_write_time(file);
        switch (c.change) {
            case Change::None:
                break;
            case Change::SameStampSwapped:
                save("camera.jpg", padded);
                fs::last_write_time(file, stamp);
                break;
            case Change::Rewritten:
                save("camera.jpg", padded);
                fs::last_write_time(file, stamp + std::chrono::seconds(1));
                break;
            case Change::Replaced:
                save("new.jpg", old_bytes);
                fs::last_write_time(path("new.jpg"), stamp);
                fs::rename(path("new.jpg"), file);
                break;
            case Change::Removed:
                fs::remove(file);
                break;
        }
        const QImage ahead = p->prepared(prod, cfg.get(), box, 1.0);
        EXPECT_EQ(!ahead.isNull(), c.prepared_shown);
        if (c.prepared_shown) {
            EXPECT_TRUE(same_image(ahead, before));
        }
    }
}

TEST_F(Preparation, ANewSnapshotNeverShowsAnOlderPhoto) {
    save("camera.jpg", encoded(pattern(500, 260), "jpeg"));
    const auto make = [] { return catalogue({entry({{"foto", txt("camera.jpg")}})}); };
    const ConfigPtr first = make(), second = make();
    auto p = preparation();
    p->prepare(first, box, 1.0);
    ASSERT_TRUE(finished(*p));
    ASSERT_FALSE(p->prepared(nth(first, 0), first.get(), box, 1.0).isNull());
    // The same entry, shown while another snapshot is current, is decoded at its show.
    EXPECT_TRUE(p->prepared(nth(first, 0), second.get(), box, 1.0).isNull());
    p->prepare(second, box, 1.0);
    // Let go at once, before the new preparation is done.
    EXPECT_TRUE(p->prepared(nth(first, 0), first.get(), box, 1.0).isNull());
    ASSERT_TRUE(finished(*p));
    EXPECT_TRUE(p->prepared(nth(first, 0), first.get(), box, 1.0).isNull());
    EXPECT_FALSE(p->prepared(nth(second, 0), second.get(), box, 1.0).isNull());
    // Asked again for what it has, it does nothing.
    p->prepare(second, box, 1.0);
    EXPECT_TRUE(p->done());
    // A snapshot without photos starts nothing and holds nothing.
    p->prepare(catalogue({entry({{"nome", txt("Cafe")}})}), box, 1.0);
    EXPECT_TRUE(p->done());
    EXPECT_EQ(p->photos_held(), 0u);
}

// A sync whose entries and files are unchanged takes the photos over without decoding them (the
// test sees it by swapping a file's bytes under its stamp); an entry or a file that changed is
// decoded anew.
TEST_F(Preparation, ASyncTakesOverWhatIsUnchanged) {
    const QByteArray old_bytes = encoded(pattern(500, 260), "jpeg");
    const QByteArray swapped = red_like(old_bytes);
    ASSERT_FALSE(swapped.isEmpty());
    for (const char* name : {"kept.jpg", "touched.jpg", "renamed.jpg"}) save(name, old_bytes);
    save("other.jpg", swapped);
    const auto list = [](const char* third) {
        return catalogue({entry({{"foto", txt("kept.jpg")}}), entry({{"foto", txt("touched.jpg")}}),
                          entry({{"foto", txt(third)}})});
    };
    const ConfigPtr first = list("renamed.jpg");
    auto p = preparation();
    p->prepare(first, box, 1.0);
    ASSERT_TRUE(finished(*p));
    const QImage before = p->prepared(nth(first, 0), first.get(), box, 1.0);
    ASSERT_FALSE(before.isNull());
    for (const char* name : {"kept.jpg", "touched.jpg"}) {
        const auto stamp = fs::last_write_time(path(name));
        save(name, swapped);
        fs::last_write_time(path(name), stamp + std::chrono::seconds(name[0] == 't' ? 1 : 0));
    }
    const ConfigPtr second = list("other.jpg");
    p->prepare(second, box, 1.0);
    ASSERT_TRUE(finished(*p));
    EXPECT_EQ(p->photos_held(), 3u);
    const QImage now_red = load_photo_for_screen(nth(second, 2), base(), box, 1.0);
    EXPECT_TRUE(same_image(p->prepared(nth(second, 0), second.get(), box, 1.0), before));
    EXPECT_TRUE(same_image(p->prepared(nth(second, 1), second.get(), box, 1.0), now_red));
    EXPECT_TRUE(same_image(p->prepared(nth(second, 2), second.get(), box, 1.0), now_red));
}

// The most costly photos first, as many as the budget holds; a photo cheap to decode is left to
// its show.
TEST_F(Preparation, TheCostliestWithinTheBudget) {
    // Two halves, red and blue: at card size both come out alike, so alike in bytes.
    const auto halves = [](int w, int h) {
        QImage img(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                img.setPixel(x, y, x < w / 2 ? qRgb(200, 40, 20) : qRgb(20, 40, 200));
        return encoded(img, "jpeg");
    };
    save("large.jpg", halves(500, 260));                   // costs 130 000 (JPEG: one a pixel)
    save("small.jpg", halves(400, 250));                   // 100 000
    save("cheap.png", encoded(pattern(150, 100), "png"));  // 60 000 (PNG: four a pixel)
    const ConfigPtr cfg =
        catalogue({entry({{"foto", txt("small.jpg")}}), entry({{"foto", txt("large.jpg")}}),
                   entry({{"foto", txt("cheap.png")}})});
    constexpr qint64 FROM = 80'000;
    auto ample = preparation(PREPARED_PHOTOS_BYTES, FROM);
    ample->prepare(cfg, box, 1.0);
    ASSERT_TRUE(finished(*ample));
    EXPECT_EQ(ample->photos_held(), 2u);
    EXPECT_TRUE(ample->prepared(nth(cfg, 2), cfg.get(), box, 1.0).isNull());
    const std::size_t both = ample->bytes_held();
    ASSERT_GT(both, 0u);

    auto tight = preparation(both * 3 / 4, FROM);
    tight->prepare(cfg, box, 1.0);
    ASSERT_TRUE(finished(*tight));
    EXPECT_EQ(tight->photos_held(), 1u);
    EXPECT_LE(tight->bytes_held(), both * 3 / 4);
    EXPECT_FALSE(tight->prepared(nth(cfg, 1), cfg.get(), box, 1.0).isNull());
    EXPECT_TRUE(tight->prepared(nth(cfg, 0), cfg.get(), box, 1.0).isNull());
}

// Ended in the middle of its work, or while it waits for a show to pass, the thread stops and is
// waited for; while a show is recent it starts on no photo.
TEST_F(Preparation, YieldsToAShowAndStopsWhenEnded) {
    save("camera.jpg", encoded(pattern(500, 260), "jpeg"));
    const ConfigPtr cfg = catalogue(std::vector<Produto>(40, entry({{"foto", txt("camera.jpg")}})));
    {
        auto p = preparation();
        p->prepare(cfg, box, 1.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    auto now = std::make_shared<std::atomic<double>>(100.0);
    const auto clock = [now] { return now->load(); };
    {
        PhotoPreparation p(base(), clock, PREPARED_PHOTOS_BYTES, 1);
        p.showing();
        p.prepare(catalogue({entry({{"foto", txt("camera.jpg")}})}), box, 1.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(p.photos_held(), 0u);
        EXPECT_FALSE(p.done());
        *now = 100.0 + YIELD_AFTER_SHOW_S;
        ASSERT_TRUE(finished(p));
        EXPECT_EQ(p.photos_held(), 1u);
    }
    {
        PhotoPreparation p(base(), clock, PREPARED_PHOTOS_BYTES, 1);
        p.showing();
        p.prepare(cfg, box, 1.0);
    }  // ended while it waits
}

}  // namespace
}  // namespace brivatag
