// The panel window's own widgets: the three fixed columns, Escape and click to hide, the bar's
// holder.

#include <QKeyEvent>
#include <QMouseEvent>

#include "panel/palette.h"
#include "panel/widgets.h"

namespace brivatag {

namespace {
constexpr int STRIP_W = 8;
constexpr int BARHOLDER_W = 6;
}  // namespace

void paint_colours(QWidget* w, const char* background, const char* text) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, QColor(background));
    if (text) p.setColor(QPalette::WindowText, QColor(text));
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

PanelWindow::PanelWindow() = default;

void PanelWindow::arrange() {
    // Fixed columns placed by hand: the window's size is set explicitly and never follows
    // what its content asks for.
    const int w = width(), h = height();
    if (strip) strip->setGeometry(0, 0, STRIP_W, h);
    if (barholder) barholder->setGeometry(w - BARHOLDER_W, 0, BARHOLDER_W, h);
    if (corpo) corpo->setGeometry(STRIP_W, 0, std::max(0, w - STRIP_W - BARHOLDER_W), h);
}

void PanelWindow::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape && on_close) {
        on_close();
        return;
    }
    QWidget::keyPressEvent(e);
}

void PanelWindow::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && on_close) {
        on_close();
        return;
    }
    QWidget::mousePressEvent(e);
}

void PanelWindow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    arrange();
}

BarHolder::BarHolder(QWidget* parent) : QWidget(parent) {}

void BarHolder::set_fraction(double frac) {
    frac_ = frac;
    if (bar) bar->setGeometry(0, 0, width(), static_cast<int>(frac_ * height()));
}

void BarHolder::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    set_fraction(frac_);
}

}  // namespace brivatag
