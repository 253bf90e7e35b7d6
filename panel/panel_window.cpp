#include <QGuiApplication>
#include <QScreen>

#include "panel/palette.h"
#include "panel/panel.h"
#include "panel/qt_timers.h"
#include "panel/widgets.h"
#include "platform/platform.h"

namespace brivatag {

Panel::Panel(PanelContext ctx) : ctx_(std::move(ctx)) {
    if (!ctx_.timers) own_timers_ = std::make_unique<QtTimerSource>();
    timers_ = ctx_.timers ? ctx_.timers : own_timers_.get();

    // The window, hidden before anything else is done with it.
    auto* janela = new JanelaPainel();
    root_ = janela;
    janela->hide();
    janela->setWindowTitle("Brivatag");
    pintar(janela, INK);
    // A tool window that never takes the keyboard focus from the POS, shown or clicked, with
    // or without a window manager.
    janela->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus);
    janela->setAttribute(Qt::WA_ShowWithoutActivating);
    janela->setFocusPolicy(Qt::NoFocus);
    recusar_foco(static_cast<WindowHandle>(janela->winId()));

    _fechar_id = _bar_id = _anim_id = 0;

    int largura = ctx_.screen_w, altura = ctx_.screen_h;
    if (largura <= 0 || altura <= 0) {
        const QScreen* tela = QGuiApplication::primaryScreen();
        const QSize s = tela ? tela->geometry().size() : QSize(800, 600);
        largura = s.width();
        altura = s.height();
    }
    const Geometria g = calcular_geometria(largura, altura);
    sw = g.sw;
    sh = g.sh;
    W = g.W;
    H = g.H;
    margin = g.margin;
    x_final = g.x_final;
    y = g.y;

    f_word = ft("BrivaTag Black", 15, "Segoe UI Black");
    f_nome = ft("BrivaTag Black", 23, "Segoe UI Black");
    f_price = ft("BrivaTag Black", 17, "Segoe UI Black");
    f_msg = ft("BrivaTag Semi", 14, "Segoe UI Semibold");
    f_lbl = ft("BrivaTag Semi", 9, "Segoe UI Semibold");
    f_cod = ft("BrivaTag Text", 10, "Consolas");

    _montar();

    // Escape and a left-button press anywhere on the panel hide it.
    janela->ao_fechar = [this] { esconder(); };
}

Panel::~Panel() {
    _cancelar_timers();
    if (_demo_fim_id) timers().cancelar(_demo_fim_id);
    delete root_.data();
}

void Panel::_montar() {
    auto* janela = static_cast<JanelaPainel*>(root_.data());
    janela->resize(W, H);
    janela->move(sw, y);  // just beyond the right edge, still hidden

    strip = janela->strip = new QWidget(janela);
    pintar(strip, RED);

    auto* suporte = new SuporteBarra(janela);
    barholder = janela->barholder = suporte;
    pintar(barholder, INK_LINE);
    bar = suporte->bar = new QWidget(suporte);
    pintar(bar, RED);
    bar_frac_ = 1.0;

    corpo = janela->corpo = new QWidget(janela);
    pintar(corpo, INK);

    janela->dispor();
    suporte->definir(bar_frac_);
}

std::vector<QWidget*> Panel::linhas() const {
    std::vector<QWidget*> v;
    if (!coluna_ || !coluna_->layout()) return v;
    QLayout* l = coluna_->layout();
    for (int i = 0; i < l->count(); ++i)
        if (QWidget* w = l->itemAt(i)->widget()) v.push_back(w);
    return v;
}

ConfigPtr Panel::config() const {
    ConfigPtr c = ctx_.snapshot ? ctx_.snapshot() : nullptr;
    return c ? c : std::make_shared<const Config>();
}

}  // namespace brivatag
