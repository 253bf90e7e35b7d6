#include <QKeyEvent>
#include <QMouseEvent>

#include "panel/palette.h"
#include "panel/widgets.h"

namespace brivatag {

namespace {
constexpr int STRIP_W = 8;
constexpr int BARHOLDER_W = 6;
}  // namespace

void pintar(QWidget* w, const char* fundo, const char* texto) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, QColor(fundo));
    if (texto) p.setColor(QPalette::WindowText, QColor(texto));
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

JanelaPainel::JanelaPainel() = default;

void JanelaPainel::dispor() {
    // Fixed columns placed by hand: the window's size is set explicitly and never follows
    // what its content asks for.
    const int w = width(), h = height();
    if (strip) strip->setGeometry(0, 0, STRIP_W, h);
    if (barholder) barholder->setGeometry(w - BARHOLDER_W, 0, BARHOLDER_W, h);
    if (corpo) corpo->setGeometry(STRIP_W, 0, std::max(0, w - STRIP_W - BARHOLDER_W), h);
}

void JanelaPainel::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape && ao_fechar) {
        ao_fechar();
        return;
    }
    QWidget::keyPressEvent(e);
}

void JanelaPainel::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && ao_fechar) {
        ao_fechar();
        return;
    }
    QWidget::mousePressEvent(e);
}

void JanelaPainel::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    dispor();
}

SuporteBarra::SuporteBarra(QWidget* parent) : QWidget(parent) {}

void SuporteBarra::definir(double frac) {
    frac_ = frac;
    if (bar) bar->setGeometry(0, 0, width(), static_cast<int>(frac_ * height()));
}

void SuporteBarra::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    definir(frac_);
}

}  // namespace brivatag
