#include <gtest/gtest.h>

#include <QLabel>
#include <atomic>

#include "tests/panel/panel_support.h"

namespace brivatag {
namespace {

using teste::entrada;
using teste::txt;

class Animacao : public ::testing::Test {
  protected:
    void criar(int sw, int sh, int auto_fecha = 6000) {
        teste::qt_app();
        definir(auto_fecha);
        PanelContext ctx;
        ctx.snapshot = [this] { return std::atomic_load(&cfg); };
        ctx.timers = &timers;
        ctx.has_sound = true;
        ctx.beep = [this] { ++tons; };
        ctx.screen_w = sw;
        ctx.screen_h = sh;
        panel = std::make_unique<Panel>(std::move(ctx));
    }
    void definir(int auto_fecha, bool som = true, Catalogo produtos = {}) {
        auto c = std::make_shared<Config>();
        c->auto_fecha = auto_fecha;
        c->som = som;
        c->produtos = std::move(produtos);
        std::atomic_store(&cfg, ConfigPtr(c));
    }
    // Left edges of the window after each slide move, the show's own move first.
    std::vector<int> deslizar() {
        std::vector<int> xs{panel->root()->x()};
        while (panel->_anim_id) {
            const int antes = panel->root()->x();
            timers.avancar(10);
            if (panel->root()->x() != antes) xs.push_back(panel->root()->x());
        }
        return xs;
    }
    int altura_barra() const { return panel->bar->height(); }

    teste::FakeTimers timers;
    ConfigPtr cfg;
    int tons = 0;
    std::unique_ptr<Panel> panel;
};

TEST_F(Animacao, StartsHiddenBeyondTheRightEdge) {
    criar(1920, 1080);
    EXPECT_FALSE(panel->root()->isVisible());
    EXPECT_EQ(panel->root()->windowTitle(), "Brivatag");
    EXPECT_EQ(panel->root()->geometry(), QRect(1920, 162, 384, 756));
    EXPECT_EQ(panel->bar->geometry(), QRect(0, 0, 6, 756));
    const Qt::WindowFlags f = panel->root()->windowFlags();
    EXPECT_TRUE(f & Qt::FramelessWindowHint);
    EXPECT_TRUE(f & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(f & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(panel->root()->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(panel->_fechar_id + panel->_bar_id + panel->_anim_id, 0u);
}

TEST_F(Animacao, SlideWorkedExamples) {
    struct Caso {
        int sw, sh;
        std::vector<int> xs;
    };
    const Caso casos[] = {
        {1920,
         1080,
         {1920, 1891, 1862, 1833, 1804, 1775, 1746, 1717, 1688, 1659, 1630, 1601, 1572, 1543, 1514,
          1513}},
        {1366,
         768,
         {1366, 1344, 1322, 1300, 1278, 1256, 1234, 1212, 1190, 1168, 1146, 1124, 1102, 1080, 1058,
          1050}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.sw);
        criar(c.sw, c.sh);
        // The first move is part of the show itself; capture the place before it too.
        std::vector<int> xs;
        const long t0 = timers.agora();
        panel->mostrar(entrada({{"nome", txt("A")}}));
        xs.push_back(panel->sw);
        for (int x : deslizar()) xs.push_back(x);
        EXPECT_EQ(xs, c.xs);
        EXPECT_EQ(panel->root()->pos(), QPoint(panel->x_final, panel->y));
        EXPECT_EQ(panel->_anim_id, 0u);
        EXPECT_EQ(timers.agora() - t0, 10 * static_cast<long>(c.xs.size() - 2));
        panel.reset();
    }
}

TEST_F(Animacao, CountdownStepCounts) {
    struct Caso {
        int auto_fecha, passos;
    };
    for (const Caso c : {Caso{6000, 150}, Caso{1000, 25}, Caso{3000, 76}, Caso{120000, 3001}}) {
        SCOPED_TRACE(c.auto_fecha);
        criar(1920, 1080, c.auto_fecha);
        panel->_anim_barra(1.0);
        EXPECT_EQ(altura_barra(), panel->H);
        int passos = 0;
        while (panel->_bar_id) {
            ASSERT_TRUE(timers.proximo());
            ++passos;
            // Attached at the top, full width, frac of the holder's height.
            EXPECT_EQ(panel->bar->geometry(),
                      QRect(0, 0, 6, static_cast<int>(panel->fracao_barra() * panel->H)));
        }
        EXPECT_EQ(passos, c.passos);
        EXPECT_EQ(panel->fracao_barra(), 0.0);
        EXPECT_EQ(altura_barra(), 0);
        panel.reset();
    }
}

TEST_F(Animacao, ShowArmsAutoCloseAndHides) {
    criar(1920, 1080);
    panel->mostrar(entrada({{"nome", txt("A")}}));
    EXPECT_TRUE(panel->root()->isVisible());
    EXPECT_EQ(tons, 1);
    EXPECT_NE(panel->_fechar_id, 0u);
    timers.avancar(5999);
    EXPECT_TRUE(panel->root()->isVisible());
    timers.avancar(1);
    EXPECT_FALSE(panel->root()->isVisible());
    EXPECT_EQ(panel->_fechar_id + panel->_bar_id + panel->_anim_id, 0u);
    EXPECT_EQ(timers.quantos(), 0u);
}

TEST_F(Animacao, ShowDuringShowStartsAfresh) {
    criar(1920, 1080);
    panel->mostrar(entrada({{"nome", txt("primeiro")}}));
    timers.avancar(3000);
    EXPECT_EQ(panel->root()->x(), panel->x_final);
    const double frac_antes = panel->fracao_barra();
    EXPECT_LT(frac_antes, 0.6);
    panel->mostrar(entrada({{"nome", txt("segundo")}}));
    EXPECT_EQ(tons, 2);
    EXPECT_EQ(panel->root()->x(), 1891);  // back at the edge, first move taken
    EXPECT_EQ(panel->fracao_barra(), 1.0);
    EXPECT_EQ(panel->corpo->findChildren<QLabel*>("nome").size(), 1);
    EXPECT_EQ(panel->corpo->findChild<QLabel*>("nome")->text(), "segundo");
    // One pending timer per chain plus the auto-close, armed with the whole time again.
    EXPECT_EQ(timers.quantos(), 3u);
    timers.avancar(5999);
    EXPECT_TRUE(panel->root()->isVisible());
    timers.avancar(1);
    EXPECT_FALSE(panel->root()->isVisible());
}

TEST_F(Animacao, HideDuringSlideStopsIt) {
    criar(1920, 1080);
    panel->mostrar(entrada({}));
    timers.avancar(30);
    const int x = panel->root()->x();
    EXPECT_GT(x, panel->x_final);
    panel->esconder();
    EXPECT_FALSE(panel->root()->isVisible());
    EXPECT_EQ(timers.quantos(), 0u);
    timers.avancar(1000);
    EXPECT_EQ(panel->root()->x(), x);
    panel->mostrar(entrada({}));
    EXPECT_EQ(panel->root()->x(), 1891);
}

TEST_F(Animacao, HideOnHiddenPanelChangesNothing) {
    criar(1920, 1080);
    panel->esconder();
    EXPECT_FALSE(panel->root()->isVisible());
    EXPECT_EQ(panel->root()->pos(), QPoint(1920, 162));
    EXPECT_EQ(panel->_fechar_id + panel->_bar_id + panel->_anim_id, 0u);
}

TEST_F(Animacao, SettingsChangeDuringShow) {
    criar(1920, 1080, 6000);
    panel->mostrar(entrada({}));
    timers.avancar(40);  // one bar step at 6000: 1 - 1/150
    EXPECT_DOUBLE_EQ(panel->fracao_barra(), 1.0 - 40.0 / 6000);
    definir(1000);
    timers.avancar(40);  // this value was worked out by the step before the change
    EXPECT_DOUBLE_EQ(panel->fracao_barra(), 1.0 - 40.0 / 6000 - 40.0 / 6000);
    timers.avancar(40);  // the first one worked out with 1000 ms
    EXPECT_DOUBLE_EQ(panel->fracao_barra(), 1.0 - 2 * 40.0 / 6000 - 0.04);
    timers.avancar(1000);
    EXPECT_EQ(panel->fracao_barra(), 0.0);
    // The auto-close keeps the time it was armed with.
    EXPECT_TRUE(panel->root()->isVisible());
    timers.avancar(6000 - 1120 - 1);
    EXPECT_TRUE(panel->root()->isVisible());
    timers.avancar(1);
    EXPECT_FALSE(panel->root()->isVisible());
}

TEST_F(Animacao, ToneOnlyWithSoundAndSom) {
    criar(1920, 1080);
    definir(6000, false);
    panel->mostrar(entrada({}));
    EXPECT_EQ(tons, 0);
    definir(6000, true);
    panel->mostrar(entrada({}));
    panel->mostrar(entrada({}));
    EXPECT_EQ(tons, 2);  // each show its own tone
}

TEST_F(Animacao, DemoShowsSampleThenDestroysWindow) {
    criar(1920, 1080);
    QPointer<QWidget> janela = panel->root();
    panel->_demo();
    EXPECT_TRUE(janela->isVisible());
    EXPECT_EQ(panel->corpo->findChild<QLabel*>("nome")->text(), "PRODUTO EXEMPLO");
    EXPECT_EQ(panel->corpo->findChild<QLabel*>("preco")->text(), "+R$ 0,00");
    EXPECT_EQ(panel->corpo->findChild<QLabel*>("codigo")->text(), "Cod. 0000000000000");
    EXPECT_EQ(panel->corpo->findChild<QLabel*>("mensagem_texto")->text(),
              "Esta e a barra BrivaTag de exemplo.");
    EXPECT_EQ(panel->corpo->findChild<QWidget*>("adicionar"), nullptr);
    EXPECT_EQ(panel->corpo->findChild<QWidget*>("foto"), nullptr);
    // A hide and another show do not postpone the end.
    timers.avancar(1000);
    panel->esconder();
    panel->mostrar(entrada({{"nome", txt("outro")}}));
    timers.avancar(7499 - 1000);
    EXPECT_FALSE(janela.isNull());
    timers.avancar(1);
    EXPECT_TRUE(janela.isNull());
    EXPECT_EQ(panel->root(), nullptr);
    EXPECT_EQ(timers.quantos(), 0u);
    panel->mostrar(entrada({}));  // after the end: nothing to show, nothing breaks
    panel->esconder();
}

TEST_F(Animacao, DemoShowsFirstCatalogued) {
    criar(1920, 1080);
    Catalogo c;
    c.inserir("7891000100103", entrada({{"nome", txt("Leite")}, {"codadd", txt("123")}}));
    c.inserir("7891000055120", entrada({{"nome", txt("Cafe")}}));
    definir(2000, true, c);
    QPointer<QWidget> janela = panel->root();
    panel->_demo();
    EXPECT_EQ(panel->corpo->findChild<QLabel*>("nome")->text(), "Leite");
    EXPECT_NE(panel->corpo->findChild<QWidget*>("adicionar"), nullptr);
    timers.avancar(3499);
    EXPECT_FALSE(janela.isNull());
    timers.avancar(1);
    EXPECT_TRUE(janela.isNull());
}

}  // namespace
}  // namespace brivatag
