// The panel window: the three fixed columns, Escape and click to hide.

#include "panel/panel_window.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>

namespace brivatag {

namespace {
constexpr int STRIP_W = 8;
constexpr int BARHOLDER_W = 6;
}  // namespace

PanelWindow::PanelWindow() = default;

void PanelWindow::set_frames(QWidget* strip, BarHolder* barholder, QWidget* corpo) {
    frames_ = {strip, barholder, corpo};
    arrange();
}

void PanelWindow::arrange() {
    // Fixed columns placed by hand: the window's size is set explicitly and never follows
    // what its content asks for.
    const int w = width(), h = height();
    if (frames_.strip) frames_.strip->setGeometry(0, 0, STRIP_W, h);
    if (frames_.barholder) frames_.barholder->setGeometry(w - BARHOLDER_W, 0, BARHOLDER_W, h);
    if (frames_.corpo)
        frames_.corpo->setGeometry(STRIP_W, 0, std::max(0, w - STRIP_W - BARHOLDER_W), h);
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

}  // namespace brivatag
