#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "panel/palette.h"
#include "tests/panel/panel_support.h"

namespace brivatag {
namespace {

using teste::entrada;
using teste::txt;

// A 1x1 GIF: the decoder must read GIF from embedded data too.
const char* GIF_1X1 =
    "data:image/gif;base64,R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==";

class Cartao : public ::testing::Test {
  protected:
    Cartao() {
        teste::qt_app();
        PanelContext ctx;
        ctx.snapshot = [] { return std::make_shared<const Config>(); };
        ctx.adicionar = [this](const std::string& c) { adicionados.push_back(c); };
        ctx.timers = &timers;
        ctx.screen_w = 1920;
        ctx.screen_h = 1080;
        panel = std::make_unique<Panel>(std::move(ctx));
    }

    std::vector<std::string> nomes_das_linhas() const {
        std::vector<std::string> v;
        for (QWidget* w : panel->linhas()) v.push_back(w->objectName().toStdString());
        return v;
    }
    std::string texto_de_linha(const char* nome) const {
        auto* l = panel->corpo->findChild<QLabel*>(nome);
        return l ? l->text().toStdString() : "<none>";
    }

    teste::FakeTimers timers;
    std::vector<std::string> adicionados;
    std::unique_ptr<Panel> panel;
};

using Linhas = std::vector<std::string>;

struct Caso {
    const char* nome;
    Produto prod;
    bool diag;
    Linhas linhas;
    // Texts to check, by row label name.
    std::vector<std::pair<const char*, std::string>> textos;
};

TEST_F(Cartao, RowsFollowTheEntry) {
    const Json nulo;
    const Caso casos[] = {
        {"every key",
         entrada({{"codbarras", txt("7891000100103")},
                  {"nome", txt("Leite Integral 1L")},
                  {"preco", txt("R$ 4,99")},
                  {"mensagem", txt("Leve o achocolatado")},
                  {"codadd", txt(" 7891000055120 ")},
                  {"foto_data", txt(GIF_1X1)}}),
         false,
         {"logo", "tag", "foto", "nome", "preco", "mensagem", "adicionar", "espaco", "codigo"},
         {{"tag_texto", "LEVE JUNTO"},
          {"nome", "Leite Integral 1L"},
          {"preco", "R$ 4,99"},
          {"mensagem_texto", "Leve o achocolatado"},
          {"adicionar", "+  ADICIONAR A VENDA   R$ 4,99"},
          {"codigo", "Cod. 7891000100103"}}},
        {"blank price",
         entrada({{"nome", txt("A")}, {"preco", txt("   ")}, {"codadd", txt("123")}}),
         false,
         {"logo", "tag", "nome", "adicionar", "espaco"},
         {{"adicionar", "+  ADICIONAR A VENDA"}}},
        {"number price",
         entrada({{"nome", txt("A")}, {"preco", Json::number(12.5)}, {"codadd", txt("123")}}),
         false,
         {"logo", "tag", "nome", "preco", "adicionar", "espaco"},
         {{"preco", "12.5"}, {"adicionar", "+  ADICIONAR A VENDA   12.5"}}},
        {"null price and add code",
         entrada({{"nome", txt("A")}, {"preco", nulo}, {"codadd", nulo}}),
         false,
         {"logo", "tag", "nome", "espaco"},
         {}},
        {"integer add code",
         entrada({{"nome", txt("A")}, {"codadd", Json::integer("789")}}),
         false,
         {"logo", "tag", "nome", "adicionar", "espaco"},
         {}},
        {"blank add code",
         entrada({{"codadd", txt("  ")}}),
         false,
         {"logo", "tag", "nome", "espaco"},
         {{"nome", ""}}},
        {"blank message kept untrimmed",
         entrada({{"mensagem", txt("  ")}}),
         false,
         {"logo", "tag", "nome", "mensagem", "espaco"},
         {{"mensagem_texto", "  "}}},
        {"message 0",
         entrada({{"mensagem", Json::integer("0")}}),
         false,
         {"logo", "tag", "nome", "espaco"},
         {}},
        {"absent code", entrada({}), false, {"logo", "tag", "nome", "espaco"}, {}},
        {"empty code",
         entrada({{"codbarras", txt("")}}),
         false,
         {"logo", "tag", "nome", "espaco"},
         {}},
        {"null code", entrada({{"codbarras", nulo}}), false, {"logo", "tag", "nome", "espaco"}, {}},
        {"code 0",
         entrada({{"codbarras", Json::integer("0")}}),
         false,
         {"logo", "tag", "nome", "espaco"},
         {}},
        {"code with blanks kept",
         entrada({{"codbarras", txt(" 123456 ")}}),
         false,
         {"logo", "tag", "nome", "espaco", "codigo"},
         {{"codigo", "Cod.  123456 "}}},
        {"diagnostic card",
         entrada({{"nome", txt("9990001")},
                  {"codbarras", txt("9990001")},
                  {"mensagem", txt("(nao esta na lista)")}}),
         true,
         {"logo", "tag", "nome", "mensagem", "espaco", "codigo"},
         {{"tag_texto", "BIPE CAPTURADO"},
          {"nome", "9990001"},
          {"mensagem_texto", "(nao esta na lista)"},
          {"codigo", "Cod. 9990001"}}},
        {"diagnostic card never has the button",
         entrada({{"nome", txt("X")}, {"codadd", txt("123")}}),
         true,
         {"logo", "tag", "nome", "espaco"},
         {}},
        {"catalogued card in diagnostic mode",
         entrada({{"nome", txt("X")}, {"codadd", txt("123")}}),
         false,
         {"logo", "tag", "nome", "adicionar", "espaco"},
         {{"tag_texto", "LEVE JUNTO"}}},
        {"markup is shown as text",
         entrada({{"nome", txt("<b>A & B</b>")}}),
         false,
         {"logo", "tag", "nome", "espaco"},
         {{"nome", "<b>A & B</b>"}}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        panel->_render(c.prod, c.diag);
        EXPECT_EQ(nomes_das_linhas(), c.linhas);
        for (const auto& [linha, esperado] : c.textos) EXPECT_EQ(texto_de_linha(linha), esperado);
        if (auto* nome = panel->corpo->findChild<QLabel*>("nome")) {
            EXPECT_EQ(nome->textFormat(), Qt::PlainText);
        }
    }
    // Only the last card is left: clearing removed every earlier row.
    EXPECT_EQ(panel->corpo->findChildren<QWidget*>("logo").size(), 1);
}

TEST_F(Cartao, LayoutColoursAndWrapWidths) {
    panel->mostrar(
        entrada({{"nome", txt("Biscoito Recheado Chocolate 140g Pacote Familia")},
                 {"preco", txt("R$ 2,79")},
                 {"mensagem", txt("Leve junto o leite e ganhe um cafe da manha completo")},
                 {"codadd", txt("7891000055120")},
                 {"codbarras", txt("7896004000855")}}));
    QApplication::processEvents();
    const int W = panel->W;  // 384
    QWidget* coluna = panel->corpo->findChild<QWidget*>("coluna");
    ASSERT_NE(coluna, nullptr);
    EXPECT_EQ(coluna->width(), W - 46);
    EXPECT_EQ(coluna->geometry().topLeft(), QPoint(16, 16));
    EXPECT_EQ(panel->corpo->width(), W - 14);
    EXPECT_EQ(panel->strip->geometry(), QRect(0, 0, 8, panel->H));
    EXPECT_EQ(panel->barholder->geometry(), QRect(W - 6, 0, 6, panel->H));

    auto linhas = panel->linhas();
    std::map<std::string, QWidget*> por_nome;
    for (QWidget* w : linhas) por_nome[w->objectName().toStdString()] = w;
    auto topo = [&](const char* n) { return por_nome.at(n)->geometry().top(); };
    auto base = [&](const char* n) { return por_nome.at(n)->geometry().bottom() + 1; };
    EXPECT_EQ(topo("logo"), 0);
    EXPECT_EQ(topo("tag"), base("logo") + 16);
    EXPECT_EQ(topo("nome"), base("tag") + 16);
    EXPECT_EQ(topo("preco"), base("nome") + 6);
    EXPECT_EQ(topo("mensagem"), base("preco") + 14);
    EXPECT_EQ(topo("adicionar"), base("mensagem") + 16);
    EXPECT_EQ(topo("espaco"), base("adicionar"));
    // The spacer pushes the code line to the bottom of the column.
    EXPECT_EQ(base("codigo"), coluna->height());
    EXPECT_EQ(por_nome.at("tag")->width(), W - 46);
    EXPECT_LT(por_nome.at("logo")->width(), W - 46);  // at the left, natural width

    auto* nome = panel->corpo->findChild<QLabel*>("nome");
    EXPECT_TRUE(nome->wordWrap());
    EXPECT_EQ(nome->maximumWidth(), W - 48);
    EXPECT_GT(nome->height(), QFontMetrics(panel->f_nome).height() * 3 / 2);  // wrapped
    auto* msg = panel->corpo->findChild<QLabel*>("mensagem_texto");
    EXPECT_TRUE(msg->wordWrap());
    EXPECT_EQ(msg->maximumWidth(), W - 66);

    using teste::fundo;
    using teste::texto;
    EXPECT_EQ(fundo(panel->root()), QColor(INK));
    EXPECT_EQ(fundo(panel->strip), QColor(RED));
    EXPECT_EQ(fundo(panel->barholder), QColor(INK_LINE));
    EXPECT_EQ(fundo(panel->bar), QColor(RED));
    EXPECT_EQ(fundo(por_nome.at("tag")), QColor(RED));
    EXPECT_EQ(texto(panel->corpo->findChild<QLabel*>("tag_texto")), QColor(BRANCO));
    EXPECT_EQ(texto(nome), QColor(PAPER));
    EXPECT_EQ(texto(por_nome.at("preco")), QColor(RED_LIGHT));
    EXPECT_EQ(texto(msg), QColor(PAPER));
    EXPECT_EQ(texto(por_nome.at("codigo")), QColor(MUTED));
    EXPECT_EQ(fundo(por_nome.at("adicionar")), QColor(RED));
    EXPECT_EQ(texto(por_nome.at("adicionar")), QColor(BRANCO));
    EXPECT_EQ(por_nome.at("adicionar")->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(por_nome.at("preco")->font(), panel->f_price);
    EXPECT_EQ(por_nome.at("codigo")->font(), panel->f_cod);
}

TEST_F(Cartao, TooTallCardCutsTheLastRowsOff) {
    std::string longo;
    for (int i = 0; i < 60; ++i) longo += "palavra ";
    panel->mostrar(entrada({{"nome", txt(longo)}, {"codbarras", txt("7896004000855")}}));
    QApplication::processEvents();
    auto linhas = panel->linhas();
    QWidget* nome = linhas[2];
    ASSERT_EQ(nome->objectName(), "nome");
    // The name keeps its natural height; the code line is pushed below the column's bottom.
    EXPECT_EQ(nome->height(), nome->heightForWidth(nome->width()));
    EXPECT_GE(linhas.back()->geometry().top(), nome->parentWidget()->height());
}

TEST_F(Cartao, AddButtonPressAddsOnceAndDoesNotAlsoHide) {
    panel->mostrar(entrada({{"nome", txt("A")}, {"codadd", Json::integer("789")}}));
    QApplication::processEvents();
    ASSERT_TRUE(panel->root()->isVisible());
    auto* botao = panel->corpo->findChild<QLabel*>("adicionar");
    ASSERT_NE(botao, nullptr);
    QTest::mousePress(botao, Qt::LeftButton);
    EXPECT_EQ(adicionados, std::vector<std::string>{"789"});
    // The panel's own click-to-hide did not run: the app's add action hides it, not the press.
    EXPECT_TRUE(panel->root()->isVisible());
    QTest::mouseRelease(botao, Qt::LeftButton);
    EXPECT_EQ(adicionados.size(), 1u);
}

TEST_F(Cartao, AddCodeIsCapturedTrimmedAtBuildTime) {
    panel->mostrar(entrada({{"codadd", txt("\t 7891000055120 \n")}}));
    QApplication::processEvents();
    QTest::mousePress(panel->corpo->findChild<QLabel*>("adicionar"), Qt::LeftButton);
    EXPECT_EQ(adicionados, std::vector<std::string>{"7891000055120"});
}

TEST_F(Cartao, PressElsewhereHidesPanel) {
    const Produto p = entrada({{"nome", txt("A")},
                               {"mensagem", txt("M")},
                               {"codadd", txt("1")},
                               {"codbarras", txt("123456")}});
    for (const char* alvo : {"nome", "mensagem_texto", "codigo", "tag_texto", "espaco", "strip",
                             "bar", "right-button-on-add"}) {
        SCOPED_TRACE(alvo);
        panel->mostrar(p);
        QApplication::processEvents();
        QWidget* w = std::string(alvo) == "strip" ? panel->strip.data()
                     : std::string(alvo) == "bar" ? panel->bar.data()
                     : std::string(alvo) == "right-button-on-add"
                         ? panel->corpo->findChild<QWidget*>("adicionar")
                         : panel->corpo->findChild<QWidget*>(alvo);
        ASSERT_NE(w, nullptr);
        const bool direito = std::string(alvo) == "right-button-on-add";
        QTest::mousePress(w, direito ? Qt::RightButton : Qt::LeftButton);
        // A right-button press hides nothing and adds nothing.
        EXPECT_EQ(panel->root()->isVisible(), direito);
        EXPECT_EQ(panel->_fechar_id == 0, !direito);
    }
    EXPECT_TRUE(adicionados.empty());
}

TEST_F(Cartao, EscapeHides) {
    panel->mostrar(entrada({{"nome", txt("A")}}));
    QTest::keyPress(panel->root(), Qt::Key_A);
    EXPECT_TRUE(panel->root()->isVisible());
    QTest::keyPress(panel->root(), Qt::Key_Escape);
    EXPECT_FALSE(panel->root()->isVisible());
}

TEST_F(Cartao, AddButtonHoverColours) {
    panel->mostrar(entrada({{"codadd", txt("1")}}));
    auto* botao = panel->corpo->findChild<QLabel*>("adicionar");
    QEnterEvent entra(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(botao, &entra);
    EXPECT_EQ(teste::fundo(botao), QColor(RED_HOVER));
    QEvent sai(QEvent::Leave);
    QApplication::sendEvent(botao, &sai);
    EXPECT_EQ(teste::fundo(botao), QColor(RED));
}

TEST_F(Cartao, LogoMarkDrawsTheTwoRings) {
    panel->mostrar(entrada({}));
    QWidget* logo = panel->linhas().front();
    QWidget* marca = logo->findChildren<QWidget*>().front();
    ASSERT_EQ(marca->size(), QSize(46, 26));
    const QImage img = marca->grab().toImage();
    EXPECT_EQ(img.pixelColor(2, 12), QColor(PAPER));  // left side of the paper ring
    EXPECT_EQ(img.pixelColor(12, 12), QColor(INK));   // inside it
    EXPECT_EQ(img.pixelColor(21, 12), QColor(RED));   // red covers paper where they meet
    EXPECT_EQ(img.pixelColor(41, 12), QColor(RED));
    EXPECT_EQ(img.pixelColor(44, 24), QColor(INK));
}

}  // namespace
}  // namespace brivatag
