// Renders the card of the example list's first product, as the program shows it once the slide
// is over, into card.png in the build folder (docs/card.png is a copy of it).

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>

#include "catalogue/document.h"
#include "panel/palette.h"
#include "tests/panel/panel_support.h"

namespace brivatag {
namespace {

TEST(Portrait, ExampleCardWithPhoto) {
    test::qt_app();
    const std::string fonts = std::string(BRIVATAG_SOURCE_DIR) + "/fonts";
    _carregar_fontes(fonts);
    if (!QFontDatabase::families().contains("BrivaTag Black"))  // the "none" platform build
        for (const char* f : {"BrivaTagBlack.ttf", "BrivaTagSemi.ttf", "BrivaTagText.ttf"})
            QFontDatabase::addApplicationFont(QString::fromStdString(fonts + "/" + f));

    const std::string examples = std::string(BRIVATAG_SOURCE_DIR) + "/examples";
    const auto doc = _ler_local(examples + "/lista.json");
    ASSERT_TRUE(doc.has_value());
    const auto cfg = std::make_shared<const Config>(normalise(*doc));
    ASSERT_EQ(cfg->produtos.size(), 5u);
    EXPECT_EQ(cfg->auto_fecha, 8000);

    test::FakeTimers timers;
    PanelContext ctx;
    ctx.snapshot = [cfg] { return cfg; };
    ctx.base_dir = examples;
    ctx.timers = &timers;
    ctx.screen_w = 1920;
    ctx.screen_h = 1080;
    Panel panel(std::move(ctx));
    EXPECT_EQ(QFontInfo(panel.fonts().f_nome).family(), "BrivaTag Black");

    panel.mostrar(cfg->produtos.in_order().front().second);
    timers.advance(2000);  // slide over, a quarter of the countdown gone
    EXPECT_EQ(panel.root()->x(), panel.geometry().x_final);
    EXPECT_EQ(panel.image().size(), QSize(300, 225));  // 600x450, every second pixel
    QApplication::processEvents();

    const QImage img = panel.root()->grab().toImage();
    ASSERT_EQ(img.size(), QSize(panel.geometry().W, panel.geometry().H));
    EXPECT_EQ(img.pixelColor(3, panel.geometry().H / 2), QColor(RED));
    EXPECT_EQ(img.pixelColor(panel.geometry().W - 3, 10), QColor(RED));  // bar, top
    EXPECT_EQ(img.pixelColor(panel.geometry().W - 3, panel.geometry().H - 10),
              QColor(INK_LINE));  // emptied track
    const QString out = QString(BRIVATAG_BINARY_DIR) + "/card.png";
    ASSERT_TRUE(img.save(out));
}

}  // namespace
}  // namespace brivatag
