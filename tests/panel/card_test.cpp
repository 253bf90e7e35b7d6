// The product card: which rows an entry gives, their layout, colours and fonts, and the presses.

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QTest>

#include "catalogue/companion_code.h"
#include "panel/card_text.h"
#include "panel/palette.h"
#include "tests/panel/panel_support.h"
#include "text/utf8.h"

namespace brivatag {
namespace {

using test::entry;
using test::PanelTestAccess;
using test::txt;

// A 1x1 GIF: the decoder must read GIF from embedded data too.
const char* GIF_1X1 =
    "data:image/gif;base64,R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==";

class Card : public ::testing::Test {
  protected:
    Card() {
        test::qt_app();
        PanelContext ctx;
        ctx.snapshot = [] { return std::make_shared<const Config>(); };
        ctx.add = [this](const std::string& c) { added.push_back(c); };
        ctx.timers = &timers;
        ctx.screen_w = 1920;
        ctx.screen_h = 1080;
        panel = std::make_unique<Panel>(std::move(ctx));
    }

    std::vector<std::string> row_names() const {
        std::vector<std::string> v;
        for (QWidget* w : panel->rows()) v.push_back(w->objectName().toStdString());
        return v;
    }
    std::string row_text(const char* name) const {
        auto* l = panel->frames().corpo->findChild<QLabel*>(name);
        return l ? l->text().toStdString() : "<none>";
    }

    test::FakeTimers timers;
    std::vector<std::string> added;
    std::unique_ptr<Panel> panel;
};

using Rows = std::vector<std::string>;

struct Case {
    const char* what;
    Produto prod;
    bool diag;
    Rows rows;
    // Texts to check, by row label name.
    std::vector<std::pair<const char*, std::string>> texts;
};

TEST_F(Card, RowsFollowTheEntry) {
    const Json null_value;
    const Case cases[] = {
        {"every key",
         entry({{"codbarras", txt("7891000100103")},
                {"nome", txt("Leite Integral 1L")},
                {"preco", txt("R$ 4,99")},
                {"mensagem", txt("Leve o achocolatado")},
                {"codadd", txt(" 7891000055120 ")},
                {"foto_data", txt(GIF_1X1)}}),
         false,
         {"logo", "tag", "photo", "name", "price", "message", "add_button", "spacer", "code"},
         {{"tag_text", "LEVE JUNTO"},
          {"name", "Leite Integral 1L"},
          {"price", "R$ 4,99"},
          {"message_text", "Leve o achocolatado"},
          {"add_button", "+  ADICIONAR A VENDA   R$ 4,99"},
          {"code", "Cod. 7891000100103"}}},
        {"blank price",
         entry({{"nome", txt("A")}, {"preco", txt("   ")}, {"codadd", txt("123")}}),
         false,
         {"logo", "tag", "name", "add_button", "spacer"},
         {{"add_button", "+  ADICIONAR A VENDA"}}},
        {"number price",
         entry({{"nome", txt("A")}, {"preco", Json::number(12.5)}, {"codadd", txt("123")}}),
         false,
         {"logo", "tag", "name", "price", "add_button", "spacer"},
         {{"price", "12.5"}, {"add_button", "+  ADICIONAR A VENDA   12.5"}}},
        {"null price and add code",
         entry({{"nome", txt("A")}, {"preco", null_value}, {"codadd", null_value}}),
         false,
         {"logo", "tag", "name", "spacer"},
         {}},
        {"integer add code",
         entry({{"nome", txt("A")}, {"codadd", Json::integer("789")}}),
         false,
         {"logo", "tag", "name", "add_button", "spacer"},
         {}},
        {"blank add code",
         entry({{"codadd", txt("  ")}}),
         false,
         {"logo", "tag", "name", "spacer"},
         {{"name", ""}}},
        {"blank message kept untrimmed",
         entry({{"mensagem", txt("  ")}}),
         false,
         {"logo", "tag", "name", "message", "spacer"},
         {{"message_text", "  "}}},
        {"message 0",
         entry({{"mensagem", Json::integer("0")}}),
         false,
         {"logo", "tag", "name", "spacer"},
         {}},
        {"absent code", entry({}), false, {"logo", "tag", "name", "spacer"}, {}},
        {"empty code",
         entry({{"codbarras", txt("")}}),
         false,
         {"logo", "tag", "name", "spacer"},
         {}},
        {"null code",
         entry({{"codbarras", null_value}}),
         false,
         {"logo", "tag", "name", "spacer"},
         {}},
        {"code 0",
         entry({{"codbarras", Json::integer("0")}}),
         false,
         {"logo", "tag", "name", "spacer"},
         {}},
        {"code with blanks kept",
         entry({{"codbarras", txt(" 123456 ")}}),
         false,
         {"logo", "tag", "name", "spacer", "code"},
         {{"code", "Cod.  123456 "}}},
        {"diagnostic card",
         entry({{"nome", txt("9990001")},
                {"codbarras", txt("9990001")},
                {"mensagem", txt("(nao esta na lista)")}}),
         true,
         {"logo", "tag", "name", "message", "spacer", "code"},
         {{"tag_text", "BIPE CAPTURADO"},
          {"name", "9990001"},
          {"message_text", "(nao esta na lista)"},
          {"code", "Cod. 9990001"}}},
        {"diagnostic card never has the button",
         entry({{"nome", txt("X")}, {"codadd", txt("123")}}),
         true,
         {"logo", "tag", "name", "spacer"},
         {}},
        {"catalogued card in diagnostic mode",
         entry({{"nome", txt("X")}, {"codadd", txt("123")}}),
         false,
         {"logo", "tag", "name", "add_button", "spacer"},
         {{"tag_text", "LEVE JUNTO"}}},
        {"markup is shown as text",
         entry({{"nome", txt("<b>A & B</b>")}}),
         false,
         {"logo", "tag", "name", "spacer"},
         {{"name", "<b>A & B</b>"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PanelTestAccess::render(*panel, c.prod, c.diag);
        EXPECT_EQ(row_names(), c.rows);
        for (const auto& [row, expected] : c.texts) EXPECT_EQ(row_text(row), expected);
        if (auto* name = panel->frames().corpo->findChild<QLabel*>("name")) {
            EXPECT_EQ(name->textFormat(), Qt::PlainText);
        }
    }
    // Only the last card is left: clearing removed every earlier row.
    EXPECT_EQ(panel->frames().corpo->findChildren<QWidget*>("logo").size(), 1);
}

TEST_F(Card, LayoutColoursAndWrapWidths) {
    panel->mostrar(entry({{"nome", txt("Biscoito Recheado Chocolate 140g Pacote Familia")},
                          {"preco", txt("R$ 2,79")},
                          {"mensagem", txt("Leve junto o leite e ganhe um cafe da manha completo")},
                          {"codadd", txt("7891000055120")},
                          {"codbarras", txt("7896004000855")}}));
    QApplication::processEvents();
    const int W = panel->geometry().W;  // 384
    QWidget* column = panel->frames().corpo->findChild<QWidget*>("column");
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->width(), W - 46);
    EXPECT_EQ(column->geometry().topLeft(), QPoint(16, 16));
    EXPECT_EQ(panel->frames().corpo->width(), W - 14);
    EXPECT_EQ(panel->frames().strip->geometry(), QRect(0, 0, 8, panel->geometry().H));
    EXPECT_EQ(panel->frames().barholder->geometry(), QRect(W - 6, 0, 6, panel->geometry().H));

    auto rows = panel->rows();
    std::map<std::string, QWidget*> by_name;
    for (QWidget* w : rows) by_name[w->objectName().toStdString()] = w;
    auto top = [&](const char* n) { return by_name.at(n)->geometry().top(); };
    auto base = [&](const char* n) { return by_name.at(n)->geometry().bottom() + 1; };
    EXPECT_EQ(top("logo"), 0);
    EXPECT_EQ(top("tag"), base("logo") + 16);
    EXPECT_EQ(top("name"), base("tag") + 16);
    EXPECT_EQ(top("price"), base("name") + 6);
    EXPECT_EQ(top("message"), base("price") + 14);
    EXPECT_EQ(top("add_button"), base("message") + 16);
    EXPECT_EQ(top("spacer"), base("add_button"));
    // The spacer pushes the code line to the bottom of the column.
    EXPECT_EQ(base("code"), column->height());
    EXPECT_EQ(by_name.at("tag")->width(), W - 46);
    EXPECT_LT(by_name.at("logo")->width(), W - 46);  // at the left, natural width

    auto* name = panel->frames().corpo->findChild<QLabel*>("name");
    EXPECT_TRUE(name->wordWrap());
    EXPECT_EQ(name->maximumWidth(), W - 48);
    EXPECT_GT(name->height(), QFontMetrics(panel->fonts().f_nome).height() * 3 / 2);  // wrapped
    auto* msg = panel->frames().corpo->findChild<QLabel*>("message_text");
    EXPECT_TRUE(msg->wordWrap());
    EXPECT_EQ(msg->maximumWidth(), W - 66);
    EXPECT_EQ(msg->width(), W - 66);  // its lines are that wide, not narrowed by the row's insets

    using test::background_of;
    using test::text_colour;
    EXPECT_EQ(background_of(panel->root()), QColor(INK));
    EXPECT_EQ(background_of(panel->frames().strip), QColor(RED));
    EXPECT_EQ(background_of(panel->frames().barholder), QColor(INK_LINE));
    EXPECT_EQ(background_of(panel->frames().barholder->bar()), QColor(RED));
    EXPECT_EQ(background_of(by_name.at("tag")), QColor(RED));
    EXPECT_EQ(text_colour(panel->frames().corpo->findChild<QLabel*>("tag_text")), QColor(WHITE));
    EXPECT_EQ(text_colour(name), QColor(PAPER));
    EXPECT_EQ(text_colour(by_name.at("price")), QColor(RED_LIGHT));
    EXPECT_EQ(text_colour(msg), QColor(PAPER));
    EXPECT_EQ(text_colour(by_name.at("code")), QColor(MUTED));
    EXPECT_EQ(background_of(by_name.at("add_button")), QColor(RED));
    EXPECT_EQ(text_colour(by_name.at("add_button")), QColor(WHITE));
    EXPECT_EQ(by_name.at("add_button")->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(by_name.at("price")->font(), panel->fonts().f_price);
    EXPECT_EQ(by_name.at("code")->font(), panel->fonts().f_cod);
}

// A name taller than the column gives up its last lines so that the rows below it stay whole;
// only when one line of it is still too much are the last rows cut off at the bottom.
TEST_F(Card, TooTallCardShortensTheNameThenCutsTheLastRowsOff) {
    std::string long_name;
    for (int i = 0; i < 60; ++i) long_name += "palavra ";
    const Produto prod = entry({{"nome", txt(long_name)},
                                {"mensagem", txt("Leve junto")},
                                {"codadd", txt("7891000055120")},
                                {"codbarras", txt("7896004000855")}});
    panel->mostrar(prod);
    QApplication::processEvents();
    auto rows = panel->rows();
    QWidget* name = rows[2];
    ASSERT_EQ(name->objectName(), "name");
    const int line = QFontMetrics(panel->fonts().f_nome).height();
    const QString shown = static_cast<QLabel*>(name)->text();
    EXPECT_TRUE(shown.endsWith(u'…'));
    EXPECT_TRUE(QString::fromStdString(long_name).startsWith(shown.chopped(1)));
    EXPECT_TRUE(panel->card_fit().name_cut);
    EXPECT_FALSE(panel->card_fit().message_cut);
    EXPECT_GE(name->height(), line);
    EXPECT_LE(rows.back()->geometry().bottom() + 1, name->parentWidget()->height());

    // A panel of 300 x 210: even one line of each text leaves no room for the code line.
    test::FakeTimers small_timers;
    PanelContext ctx;
    ctx.snapshot = [] { return std::make_shared<const Config>(); };
    ctx.timers = &small_timers;
    ctx.screen_w = 400;
    ctx.screen_h = 300;
    Panel small(std::move(ctx));
    small.mostrar(prod);
    QApplication::processEvents();
    rows = small.rows();
    name = rows[2];
    EXPECT_LE(name->height(), 2 * line);
    EXPECT_GE(rows.back()->geometry().top(), name->parentWidget()->height());
}

TEST_F(Card, AddButtonPressAddsOnceAndDoesNotAlsoHide) {
    panel->mostrar(entry({{"nome", txt("A")}, {"codadd", Json::integer("789")}}));
    QApplication::processEvents();
    ASSERT_TRUE(panel->root()->isVisible());
    auto* button = panel->frames().corpo->findChild<QLabel*>("add_button");
    ASSERT_NE(button, nullptr);
    QTest::mousePress(button, Qt::LeftButton);
    EXPECT_EQ(added, std::vector<std::string>{"789"});
    // The panel's own click-to-hide did not run: the app's add action hides it, not the press.
    EXPECT_TRUE(panel->root()->isVisible());
    QTest::mouseRelease(button, Qt::LeftButton);
    EXPECT_EQ(added.size(), 1u);
}

TEST_F(Card, AddCodeIsCapturedTrimmedAtBuildTime) {
    panel->mostrar(entry({{"codadd", txt("\t 7891000055120 \n")}}));
    QApplication::processEvents();
    QTest::mousePress(panel->frames().corpo->findChild<QLabel*>("add_button"), Qt::LeftButton);
    EXPECT_EQ(added, std::vector<std::string>{"7891000055120"});
}

TEST_F(Card, PressElsewhereHidesPanel) {
    const Produto p = entry({{"nome", txt("A")},
                             {"mensagem", txt("M")},
                             {"codadd", txt("1")},
                             {"codbarras", txt("123456")}});
    for (const char* target : {"name", "message_text", "code", "tag_text", "spacer", "strip", "bar",
                               "right-button-on-add"}) {
        SCOPED_TRACE(target);
        panel->mostrar(p);
        QApplication::processEvents();
        QWidget* w = std::string(target) == "strip" ? panel->frames().strip.data()
                     : std::string(target) == "bar" ? panel->frames().barholder->bar()
                     : std::string(target) == "right-button-on-add"
                         ? panel->frames().corpo->findChild<QWidget*>("add_button")
                         : panel->frames().corpo->findChild<QWidget*>(target);
        ASSERT_NE(w, nullptr);
        const bool right = std::string(target) == "right-button-on-add";
        QTest::mousePress(w, right ? Qt::RightButton : Qt::LeftButton);
        // A right-button press hides nothing and adds nothing.
        EXPECT_EQ(panel->root()->isVisible(), right);
        EXPECT_EQ(panel->timer_ids()._fechar_id == 0, !right);
    }
    EXPECT_TRUE(added.empty());
}

TEST_F(Card, EscapeHides) {
    panel->mostrar(entry({{"nome", txt("A")}}));
    QTest::keyPress(panel->root(), Qt::Key_A);
    EXPECT_TRUE(panel->root()->isVisible());
    QTest::keyPress(panel->root(), Qt::Key_Escape);
    EXPECT_FALSE(panel->root()->isVisible());
}

TEST_F(Card, AddButtonHoverColours) {
    panel->mostrar(entry({{"codadd", txt("1")}}));
    auto* button = panel->frames().corpo->findChild<QLabel*>("add_button");
    QEnterEvent enters(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(button, &enters);
    EXPECT_EQ(test::background_of(button), QColor(RED_HOVER));
    QEvent leaves(QEvent::Leave);
    QApplication::sendEvent(button, &leaves);
    EXPECT_EQ(test::background_of(button), QColor(RED));
}

TEST_F(Card, LogoMarkDrawsTheTwoRings) {
    panel->mostrar(entry({}));
    QWidget* logo = panel->rows().front();
    QWidget* mark = logo->findChildren<QWidget*>().front();
    ASSERT_EQ(mark->size(), QSize(46, 26));
    const QImage img = mark->grab().toImage();
    EXPECT_EQ(img.pixelColor(2, 12), QColor(PAPER));  // left side of the paper ring
    EXPECT_EQ(img.pixelColor(12, 12), QColor(INK));   // inside it
    EXPECT_EQ(img.pixelColor(21, 12), QColor(RED));   // red covers paper where they meet
    EXPECT_EQ(img.pixelColor(41, 12), QColor(RED));
    EXPECT_EQ(img.pixelColor(44, 24), QColor(INK));
}

// A press of the add button types its code and Enter into the POS: a code holding a line break,
// a tab or another control would type more than one line there, and one holding a character
// that shows nothing (NUL, a bidirectional control, a zero-width character, ...) would type what
// the cashier cannot see. Such a code counts as absent.
TEST_F(Card, AnAddCodeWithAnInvisibleCharacterMakesNoButton) {
    using namespace std::string_literals;
    const auto with = [](char32_t c) {
        std::string s = "789100";
        append_utf8(c, s);
        return s + "222";
    };
    const std::pair<std::string, bool> codes[] = {
        {"111\necho INJECTED\tX\nrm -rf ~\n", false},
        {"111\r222", false},
        {"111\t222", false},
        {"111\x1b[2J", false},  // ESC
        {"111\x7f", false},     // DEL
        {"789100\0"s, false},   // NUL, at the end
        {"\0"s + "789100", false},
        {with(0x85), false},    // NEXT LINE, a C1 control
        {with(0x2028), false},  // LINE SEPARATOR
        {with(0x2029), false},  // PARAGRAPH SEPARATOR
        // One of each family of format characters (Unicode Cf).
        {with(0xAD), false},     // SOFT HYPHEN
        {with(0x600), false},    // ARABIC NUMBER SIGN, a prepended mark
        {with(0x61C), false},    // ARABIC LETTER MARK
        {with(0x180E), false},   // MONGOLIAN VOWEL SEPARATOR
        {with(0x200B), false},   // ZERO WIDTH SPACE
        {with(0x200D), false},   // ZERO WIDTH JOINER
        {with(0x200F), false},   // RIGHT-TO-LEFT MARK
        {with(0x202E), false},   // RIGHT-TO-LEFT OVERRIDE
        {with(0x2060), false},   // WORD JOINER
        {with(0x2064), false},   // INVISIBLE PLUS
        {with(0x2066), false},   // LEFT-TO-RIGHT ISOLATE
        {with(0x206F), false},   // NOMINAL DIGIT SHAPES
        {with(0xFEFF), false},   // ZERO WIDTH NO-BREAK SPACE, the byte-order mark
        {with(0xFFF9), false},   // INTERLINEAR ANNOTATION ANCHOR
        {with(0x110BD), false},  // KAITHI NUMBER SIGN
        {with(0x1D173), false},  // MUSICAL SYMBOL BEGIN BEAM
        {with(0xE0001), false},  // LANGUAGE TAG
        {with(0xE0041), false},  // TAG LATIN CAPITAL LETTER A
        {with(0xE007F), false},  // CANCEL TAG
        {"\n 789100 \t", true},  // controls that trimming removes
        {"789 100", true},
        {with(0xA0), true},     // NO-BREAK SPACE shows as a blank
        {with(0x2010), true},   // HYPHEN is seen
        {with(0x200A), true},   // HAIR SPACE: a space, not a format character
        {with(0xFFFC), true},   // OBJECT REPLACEMENT CHARACTER is drawn
        {with(0xE0080), true},  // beyond the tags: unassigned
        {"C\xc3\x93"
         "D-\xe2\x82\xac",
         true},  // letters and symbols beyond ASCII
    };
    for (const auto& [code, button] : codes) {
        SCOPED_TRACE(::testing::PrintToString(code));
        PanelTestAccess::render(*panel, entry({{"nome", txt("A")}, {"codadd", txt(code)}}), false);
        auto* b = panel->frames().corpo->findChild<QWidget*>("add_button");
        EXPECT_EQ(b != nullptr, button);
        if (b) {
            added.clear();
            QTest::mousePress(b, Qt::LeftButton);
            ASSERT_EQ(added.size(), 1u);
            EXPECT_FALSE(first_invisible_character(added[0]).has_value());
        }
    }
}

// Laying out a text costs its whole length at every show (a 10-million-character name froze
// the GUI for 39 s): no label gets more than its row could ever show, and what it shows ends
// with "…" inside its row.
TEST_F(Card, TextsLongerThanTheirRowCouldShowAreCut) {
    for (const std::string ch : {"i", ".", "\xc3\xa7"}) {
        SCOPED_TRACE(ch);
        std::string huge;
        for (std::size_t i = 0; i < 10'000'000 / ch.size(); ++i) huge += ch;
        panel->mostrar(entry({{"nome", txt(huge)},
                              {"mensagem", txt(huge)},
                              {"preco", txt(huge)},
                              {"codadd", txt("789100")},
                              {"codbarras", txt(huge)}}));
        QApplication::processEvents();
        const int column_h = panel->geometry().H - 32;
        for (const auto& [row, wrapped] : {std::pair{"name", true},
                                           {"message_text", true},
                                           {"price", false},
                                           {"add_button", false},
                                           {"code", false}}) {
            SCOPED_TRACE(row);
            auto* l = panel->frames().corpo->findChild<QLabel*>(row);
            ASSERT_NE(l, nullptr);
            const QString t = l->text();
            EXPECT_LT(t.size(), 100'000);
            const QFontMetrics fm(l->font());
            EXPECT_TRUE(t.endsWith(u'…'));
            if (wrapped) {
                const QRect box(0, 0, l->width(), 1 << 24);
                EXPECT_LE(fm.boundingRect(box, Qt::TextWordWrap, t).height(), column_h);
            } else {
                EXPECT_LE(fm.horizontalAdvance(t), panel->geometry().W - 46);
            }
        }
        EXPECT_TRUE(row_text("message_text").starts_with(ch + ch + ch));
        EXPECT_TRUE(row_text("add_button").starts_with("+  ADICIONAR A VENDA   " + ch + ch));
        EXPECT_TRUE(row_text("code").starts_with("Cod. " + ch + ch));
    }
    // A text that fits is left whole.
    panel->mostrar(entry({{"nome", txt("Leite Integral 1L")}}));
    EXPECT_EQ(row_text("name"), "Leite Integral 1L");
}

TEST(CardText, CutsBetweenCharactersOnly) {
    const std::string s = "\xc3\xa7\xc3\xa7\xf0\x9f\x98\x80z";  // ç ç 😀 z
    EXPECT_EQ(cut_for_card(s, 0), "");
    EXPECT_EQ(cut_for_card(s, 1), "\xc3\xa7");
    EXPECT_EQ(cut_for_card(s, 3), "\xc3\xa7\xc3\xa7\xf0\x9f\x98\x80");
    EXPECT_EQ(cut_for_card(s, 4), s);
    EXPECT_EQ(cut_for_card(s, 99), s);
    EXPECT_EQ(cut_for_card("abc", 2), "ab");
}

// What a card cuts to fit its panel, on the screens checkouts have: the add button's words are
// always whole, a price too long for the button is cut after them, and every cut text ends
// with "…"; what was cut is told (Panel::card_fit).
TEST(CardCuts, TheButtonsWordsStayWholeAndEveryCutEndsWithAnEllipsis) {
    test::qt_app();
    test::load_brand_fonts();
    const std::string words = "+  ADICIONAR A VENDA";
    const std::string long_price = "R$ 299,90 (à vista) ou 3x de R$ 99,97 sem juros";
    const std::string long_message =
        "Leve junto o leite integral e ganhe um copo na compra de dois pacotes de biscoito "
        "recheado sabor morango ou chocolate, valido ate o fim do mes em todas as lojas.";
    const std::string long_name =
        "Biscoito Recheado Sabor Chocolate com Morango Pacote 140 g Edicao Especial de Verao "
        "com Brinde e Copo Colecionavel";
    struct Expect {
        const char* what;
        int sw, sh;
        std::vector<std::pair<std::string, Json>> keys;
        std::string button;  // the whole text, or its start when it is cut
        CardFit fit;
    };
    const Expect cases[] = {
        {"a short price, whole everywhere",
         1920,
         1080,
         {{"preco", txt("R$ 18,90")}},
         words + "   R$ 18,90",
         {}},
        {"no price: the words alone", 800, 600, {}, words, {}},
        {"a long price cut on its line and on the button",
         1920,
         1080,
         {{"preco", txt(long_price)}},
         words + "   R$ 299,90",
         {.price_cut = true, .button_price_cut = true}},
        {"a long message gives up its last lines",
         1366,
         768,
         {{"mensagem", txt(long_message + " " + long_message + " " + long_message)}},
         words,
         {.message_cut = true}},
        {"a long name and message on the smallest screen",
         800,
         600,
         {{"nome", txt(long_name)}, {"mensagem", txt(long_message)}},
         words,
         {.name_cut = true, .message_cut = true}},
        {"a word wider than the column",
         1920,
         1080,
         {{"nome", txt("Paralelepipedoparalelepipedoparalelepipedo")}},
         words,
         {.name_cut = true}},
        {"a photo shrunk for a long name and message",
         1920,
         1080,
         {{"foto", txt("cafe.png")}, {"nome", txt(long_name)}, {"mensagem", txt(long_message)}},
         words,
         {.photo_shrunk = true}},
        {"a photo left out for a long name and message",
         1366,
         768,
         {{"foto", txt("cafe.png")}, {"nome", txt(long_name)}, {"mensagem", txt(long_message)}},
         words,
         {.name_cut = true, .message_cut = true, .photo_left_out = true}},
    };
    for (const Expect& c : cases) {
        SCOPED_TRACE(c.what);
        test::FakeTimers timers;
        PanelContext ctx;
        ctx.snapshot = [] { return std::make_shared<const Config>(); };
        ctx.base_dir = std::string(BRIVATAG_SOURCE_DIR) + "/examples";
        ctx.timers = &timers;
        ctx.screen_w = c.sw;
        ctx.screen_h = c.sh;
        Panel panel(std::move(ctx));
        std::vector<std::pair<std::string, Json>> keys = {{"codbarras", txt("7891000100103")},
                                                          {"nome", txt("Cafe")},
                                                          {"codadd", txt("7891000055120")}};
        for (const auto& kv : c.keys) {
            std::erase_if(keys, [&kv](const auto& k) { return k.first == kv.first; });
            keys.push_back(kv);
        }
        panel.mostrar(entry(keys));
        QApplication::processEvents();
        const CardFit& fit = panel.card_fit();
        EXPECT_EQ(fit.name_cut, c.fit.name_cut);
        EXPECT_EQ(fit.price_cut, c.fit.price_cut);
        EXPECT_EQ(fit.message_cut, c.fit.message_cut);
        EXPECT_EQ(fit.button_price_cut, c.fit.button_price_cut);
        EXPECT_EQ(fit.photo_shrunk, c.fit.photo_shrunk);
        EXPECT_EQ(fit.photo_left_out, c.fit.photo_left_out);

        const int column_w = panel.geometry().W - 46;
        auto* corpo = panel.frames().corpo.data();
        auto* button = corpo->findChild<QLabel*>("add_button");
        ASSERT_NE(button, nullptr);
        const QString shown = button->text();
        EXPECT_LE(QFontMetrics(button->font()).horizontalAdvance(shown), column_w);
        if (c.fit.button_price_cut) {
            EXPECT_TRUE(shown.startsWith(QString::fromStdString(c.button))) << shown.toStdString();
            EXPECT_TRUE(shown.endsWith(u'…'));
        } else {
            EXPECT_EQ(shown.toStdString(), c.button);
        }
        // Every text that was cut ends with the sign, and shows the start of what was written.
        const std::pair<const char*, bool> texts[] = {{"name", c.fit.name_cut},
                                                      {"price", c.fit.price_cut},
                                                      {"message_text", c.fit.message_cut}};
        for (const auto& [name, cut] : texts) {
            auto* l = corpo->findChild<QLabel*>(name);
            if (!l) continue;
            EXPECT_EQ(l->text().endsWith(u'…'), cut) << name << ": " << l->text().toStdString();
        }
        EXPECT_EQ(
            corpo->findChild<QWidget*>("photo") != nullptr,
            !c.fit.photo_left_out && std::any_of(c.keys.begin(), c.keys.end(),
                                                 [](const auto& k) { return k.first == "foto"; }));
    }
}

}  // namespace
}  // namespace brivatag
