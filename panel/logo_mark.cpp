// The logo's mark: two square rings side by side.

#include "panel/logo_mark.h"

#include <QPainter>

#include "panel/palette.h"

namespace brivatag {

LogoMark::LogoMark(QWidget* parent) : QWidget(parent) {
    setFixedSize(46, 26);
    setFocusPolicy(Qt::NoFocus);
}

void LogoMark::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(INK));
    auto ring = [&p](QPoint a, QPoint b, const char* colour) {
        QPen pen{QColor(colour)};
        pen.setWidth(5);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(a, b));
    };
    ring({2, 2}, {22, 22}, PAPER);
    ring({21, 2}, {41, 22}, RED);  // over the first where they meet
}

}  // namespace brivatag
