// The card's own widgets: the logo mark and the add button.

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

#include "panel/palette.h"
#include "panel/widgets.h"

namespace brivatag {

LogoMark::LogoMark(QWidget* parent) : QWidget(parent) {
    setFixedSize(46, 26);
    setFocusPolicy(Qt::NoFocus);
}

// The 5-px pen is centred on each outline, so the second ring, with its right side at x = 41,
// reaches about 43.5 and stays within the fixed 46 px.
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

AddButton::AddButton(const QString& text, QWidget* parent, std::function<void()> on_press)
    : QLabel(parent), on_press_(std::move(on_press)) {
    setTextFormat(Qt::PlainText);
    setText(text);
    setCursor(Qt::PointingHandCursor);
}

void AddButton::enterEvent(QEnterEvent* e) {
    paint_colours(this, RED_HOVER);
    QLabel::enterEvent(e);
}

// Puts back the RED that add_button_row gave the button at first.
void AddButton::leaveEvent(QEvent* e) {
    paint_colours(this, RED);
    QLabel::leaveEvent(e);
}

void AddButton::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        QLabel::mousePressEvent(e);
        return;
    }
    // Accepted here, so it never reaches the panel's click-to-hide.
    e->accept();
    // Calling an empty std::function would throw, so a button made without a callback just
    // swallows the press.
    if (on_press_) on_press_();
}

// The press has already done the work; the release is only accepted, so that it does not travel on
// to the parent widgets either.
void AddButton::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
}

}  // namespace brivatag
