// The card on the screens checkouts have, at the display scales Windows offers: whatever the
// name, the message and the photo, the add button and the code line lie whole inside the panel.
// The scale is the process's (QT_SCALE_FACTOR, read when the QApplication starts): CTest runs this
// program once per scale. The screens are the logical ones the program sees (a 1920 x 1080
// monitor at 150 % is a 1280 x 720 screen).

#include <gtest/gtest.h>

#include <QLabel>
#include <cstdlib>

#include "panel/card_measures.h"
#include "tests/panel/panel_support.h"

namespace brivatag {
namespace {

using test::entry;
using test::txt;

struct Screen {
    int w, h;
};

struct Texts {
    const char* what;
    const char* nome;
    const char* mensagem;
};

const std::string EXAMPLES = std::string(BRIVATAG_SOURCE_DIR) + "/examples";

// `inner` lies whole inside `outer`, both in the panel window's coordinates.
::testing::AssertionResult whole_inside(const QWidget* inner, const QWidget* outer,
                                        const QWidget* window) {
    const QRect in(inner->mapTo(window, QPoint(0, 0)), inner->size());
    const QRect out(outer->mapTo(window, QPoint(0, 0)), outer->size());
    if (!inner->isVisibleTo(window) || in.isEmpty())
        return ::testing::AssertionFailure() << inner->objectName().toStdString() << " not shown";
    if (out.contains(in)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << inner->objectName().toStdString() << " at " << in.x() << "," << in.y() << " "
           << in.width() << "x" << in.height() << " leaves " << outer->objectName().toStdString()
           << " " << out.x() << "," << out.y() << " " << out.width() << "x" << out.height();
}

TEST(CardFit, AddButtonAndCodeLineStayWholeOnEveryScreenAndScale) {
    test::qt_app();
    test::load_brand_fonts();
    const char* env = std::getenv("QT_SCALE_FACTOR");
    const double scale = env ? std::atof(env) : 1.0;
    const Screen screens[] = {{800, 600}, {1024, 768}, {1280, 720}, {1366, 768}, {1920, 1080}};
    const Texts texts[] = {
        {"short", "Leite Integral 1L", "Leve o achocolatado."},
        {"long", "Biscoito Recheado Sabor Chocolate com Morango Pacote 140 g",
         "Leve junto o leite integral e ganhe um copo na compra de dois."},
    };
    ASSERT_EQ(QString(texts[1].nome).size(), 58);

    for (const Screen& s : screens) {
        for (const Texts& t : texts) {
            for (const bool with_photo : {false, true}) {
                SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h) + " scale " +
                             std::to_string(scale) + ", " + t.what + (with_photo ? ", photo" : ""));
                test::FakeTimers timers;
                PanelContext ctx;
                ctx.snapshot = [] { return std::make_shared<const Config>(); };
                ctx.base_dir = EXAMPLES;
                ctx.timers = &timers;
                ctx.screen_w = s.w;
                ctx.screen_h = s.h;
                Panel panel(std::move(ctx));
                ASSERT_DOUBLE_EQ(panel.root()->devicePixelRatioF(), scale);

                std::vector<std::pair<std::string, Json>> keys = {
                    {"codbarras", txt("7891000100103")},
                    {"nome", txt(t.nome)},
                    {"preco", txt("R$ 18,90")},
                    {"mensagem", txt(t.mensagem)},
                    {"codadd", txt("7891000055120")}};
                if (with_photo) keys.emplace_back("foto", txt("cafe.png"));
                panel.mostrar(entry(keys));
                timers.advance(2000);  // the slide is over
                QApplication::processEvents();

                QWidget* window = panel.root();
                auto* column = panel.frames().corpo->findChild<QWidget*>("column");
                auto* button = panel.frames().corpo->findChild<QWidget*>("add_button");
                auto* code = panel.frames().corpo->findChild<QWidget*>("code");
                ASSERT_TRUE(column && button && code);
                EXPECT_TRUE(whole_inside(column, window, window));
                EXPECT_TRUE(whole_inside(button, column, window));
                EXPECT_TRUE(whole_inside(code, column, window));

                // A photo shown is decoded at the screen's own pixels, never beyond its box.
                if (!panel.image().isNull()) {
                    const QImage& img = panel.image();
                    const QSize box = photo_box(panel.geometry().W, panel.geometry().H);
                    EXPECT_DOUBLE_EQ(img.devicePixelRatio(), scale);
                    EXPECT_LE(img.width(), static_cast<int>(box.width() * scale));
                    EXPECT_LE(img.height(), static_cast<int>(box.height() * scale));
                    EXPECT_GE(img.deviceIndependentSize().height(), MIN_PHOTO_HEIGHT);
                }
            }
        }
    }
}

}  // namespace
}  // namespace brivatag
