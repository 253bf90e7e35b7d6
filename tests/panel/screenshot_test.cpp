// Renders the card of the example list's first product, as the program shows it once the slide
// is over, into card.png in the build folder (docs/card.png is a copy of it); and holds every
// example card on a 1920 x 1080 screen to the pixels it had before the card learnt to make room
// for its button on smaller screens.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFontInfo>

#include "catalogue/local_file.h"
#include "catalogue/normalise.h"
#include "panel/palette.h"
#include "tests/panel/panel_support.h"

namespace brivatag {
namespace {

const std::string EXAMPLES = std::string(BRIVATAG_SOURCE_DIR) + "/examples";

std::shared_ptr<const Config> example_store() {
    const auto doc = _ler_local(EXAMPLES + "/lista.json");
    if (!doc) return nullptr;
    return std::make_shared<const Config>(normalise(*doc));
}

// The example store's panel on a 1920 x 1080 screen, its timers moved by hand.
struct ExamplePanel {
    explicit ExamplePanel(std::shared_ptr<const Config> cfg) {
        test::qt_app();
        test::load_brand_fonts();
        PanelContext ctx;
        ctx.snapshot = [cfg] { return cfg; };
        ctx.base_dir = EXAMPLES;
        ctx.timers = &timers;
        ctx.screen_w = 1920;
        ctx.screen_h = 1080;
        panel = std::make_unique<Panel>(std::move(ctx));
    }
    // The whole panel once the slide is over and a quarter of the countdown is gone.
    QImage shown(const Produto& prod) {
        panel->mostrar(prod);
        timers.advance(2000);
        QApplication::processEvents();
        return panel->root()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    }
    test::FakeTimers timers;
    std::unique_ptr<Panel> panel;
};

TEST(Portrait, ExampleCardWithPhoto) {
    const auto cfg = example_store();
    ASSERT_NE(cfg, nullptr);
    ASSERT_EQ(cfg->produtos.size(), 5u);
    EXPECT_EQ(cfg->auto_fecha, 8000);

    ExamplePanel p(cfg);
    Panel& panel = *p.panel;
    EXPECT_EQ(QFontInfo(panel.fonts().f_nome).family(), "BrivaTag Black");

    const QImage img = p.shown(cfg->produtos.in_order().front().second);
    EXPECT_EQ(panel.root()->x(), panel.geometry().x_final);
    EXPECT_EQ(panel.image().size(), QSize(300, 225));  // 600x450, every second pixel
    ASSERT_EQ(img.size(), QSize(panel.geometry().W, panel.geometry().H));
    EXPECT_EQ(img.pixelColor(3, panel.geometry().H / 2), QColor(RED));
    EXPECT_EQ(img.pixelColor(panel.geometry().W - 3, 10), QColor(RED));  // bar, top
    EXPECT_EQ(img.pixelColor(panel.geometry().W - 3, panel.geometry().H - 10),
              QColor(INK_LINE));  // emptied track
    const QString out = QString(BRIVATAG_BINARY_DIR) + "/card.png";
    ASSERT_TRUE(img.save(out));
}

// The SHA-256 of each example card's pixels (ARGB32, row after row) as the card looked before it
// could shrink its photo: on a screen where everything fits, nothing may move. The sums hold for
// the bundled fonts under Debian 12's Qt and FreeType; a card that differs is saved beside the
// build as example-card-<n>.png to be looked at.
TEST(Portrait, ExampleCardsAreUnchangedOnAFullHdScreen) {
    const char* const expected[] = {
        "70921dab5804ead474f9c4d917840d2139f63ef11c0e7474497cd23339396f39",
        "ed34ea2d2a7254fc7ce5558eb6668ff610bb74221d4774bbf95cffee012a54e1",
        "85e5a67d3fc0e5b8c39a9d4c5da87bd3c09376849e9f05ad3efd4a9371ed694c",
        "23becd54c6926863a6559004cb396a37fea5d0608dd7bdf48c3af1bbcc1a9915",
        "4fea9f33dec76ceac84bff791bfb4211d6f214d8027d200f27c2f0466300dc4d",
    };
    const auto cfg = example_store();
    ASSERT_NE(cfg, nullptr);
    ExamplePanel p(cfg);
    std::size_t n = 0;
    for (const auto& [code, prod] : cfg->produtos.in_order()) {
        SCOPED_TRACE(code);
        ASSERT_LT(n, std::size(expected));
        const QImage img = p.shown(prod);
        QCryptographicHash sum(QCryptographicHash::Sha256);
        for (int y = 0; y < img.height(); ++y)
            sum.addData(QByteArrayView(img.constScanLine(y), img.width() * 4));
        const std::string got = sum.result().toHex().toStdString();
        EXPECT_EQ(got, expected[n]);
        if (got != expected[n])
            img.save(QString(BRIVATAG_BINARY_DIR) + "/example-card-" + QString::number(n) + ".png");
        ++n;
    }
    EXPECT_EQ(n, std::size(expected));
}

}  // namespace
}  // namespace brivatag
