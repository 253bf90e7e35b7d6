// The add button: darker under the pointer, acting on the press.

#include "panel/add_button.h"

#include <QEnterEvent>
#include <QMouseEvent>

#include "panel/palette.h"

namespace brivatag {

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
    if (on_press_) on_press_();
}

void AddButton::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
}

}  // namespace brivatag
