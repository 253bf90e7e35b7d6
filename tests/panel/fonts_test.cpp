// The brand fonts: registered from their folder, the six card fonts, and the fallbacks.

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>

#include "tests/panel/panel_support.h"

namespace brivatag {
namespace {

const std::string FONT_DIR = std::string(BRIVATAG_SOURCE_DIR) + "/fonts";

struct Expected {
    QFont CardFonts::*field;
    const char* family;
    int pt;
    const char* fallback;
};
const Expected FONTS[] = {
    {&CardFonts::f_word, "BrivaTag Black", 15, "Segoe UI Black"},
    {&CardFonts::f_nome, "BrivaTag Black", 23, "Segoe UI Black"},
    {&CardFonts::f_price, "BrivaTag Black", 17, "Segoe UI Black"},
    {&CardFonts::f_msg, "BrivaTag Semi", 14, "Segoe UI Semibold"},
    {&CardFonts::f_lbl, "BrivaTag Semi", 9, "Segoe UI Semibold"},
    {&CardFonts::f_cod, "BrivaTag Text", 10, "Consolas"},
};

std::unique_ptr<Panel> new_panel() {
    PanelContext ctx;
    ctx.screen_w = 1920;
    ctx.screen_h = 1080;
    static test::FakeTimers timers;
    ctx.timers = &timers;
    return std::make_unique<Panel>(std::move(ctx));
}

// Runs first, while this process has registered no brand font.
TEST(Fonts, MissingFolderFallsBackEverywhere) {
    test::qt_app();
    _carregar_fontes("/nonexistent/brivatag/fonts");
    auto panel = new_panel();
    for (const Expected& e : FONTS) {
        SCOPED_TRACE(e.family);
        const QFont& f = panel->fonts().*e.field;
        EXPECT_EQ(f.family(), e.fallback);
        EXPECT_EQ(f.pointSize(), e.pt);
        EXPECT_NE(QFontInfo(f).family().compare(e.family, Qt::CaseInsensitive), 0);
    }
    // The panel still works with them.
    panel->mostrar(test::entry({{"nome", test::txt("A")}}));
    EXPECT_TRUE(panel->root()->isVisible());
}

TEST(Fonts, PlatformRegistersTheFiles) {
#ifdef BRIVATAG_PLATFORM_NONE
    GTEST_SKIP() << "this build's platform layer registers no fonts";
#endif
    test::qt_app();
    _carregar_fontes(FONT_DIR);
    for (const char* family : {"BrivaTag Black", "BrivaTag Semi", "BrivaTag Text"})
        EXPECT_TRUE(QFontDatabase::families().contains(family)) << family;
}

TEST(Fonts, BrandFamiliesResolveOnceRegistered) {
    test::qt_app();
    _carregar_fontes(FONT_DIR);
    if (!QFontDatabase::families().contains("BrivaTag Black")) {
        // A platform layer without private fonts (the "none" build): register them here.
        for (const char* f : {"BrivaTagBlack.ttf", "BrivaTagSemi.ttf", "BrivaTagText.ttf"})
            ASSERT_GE(QFontDatabase::addApplicationFont(QString::fromStdString(FONT_DIR + "/" + f)),
                      0);
    }
    auto panel = new_panel();
    for (const Expected& e : FONTS) {
        SCOPED_TRACE(e.family);
        const QFont& f = panel->fonts().*e.field;
        EXPECT_EQ(f.family(), e.family);
        EXPECT_EQ(QFontInfo(f).family(), e.family);
        EXPECT_EQ(f.pointSize(), e.pt);
    }
    // A request that differs only in case counts as resolved.
    const QFont f = ft("brivatag black", 15, "Segoe UI Black");
    EXPECT_EQ(f.family(), "brivatag black");
    EXPECT_EQ(QFontInfo(f).family(), "BrivaTag Black");
    // An unknown family is substituted by the toolkit; ft notices and takes the fallback.
    EXPECT_EQ(ft("BrivaTag Missing", 12, "BrivaTag Semi").family(), "BrivaTag Semi");
}

}  // namespace
}  // namespace brivatag
