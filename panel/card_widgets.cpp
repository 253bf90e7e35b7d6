#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

#include "panel/palette.h"
#include "panel/widgets.h"

namespace brivatag {

MarcaLogo::MarcaLogo(QWidget* parent) : QWidget(parent) {
    setFixedSize(46, 26);
    setFocusPolicy(Qt::NoFocus);
}

void MarcaLogo::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(INK));
    auto anel = [&p](QPoint a, QPoint b, const char* cor) {
        QPen pen{QColor(cor)};
        pen.setWidth(5);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(a, b));
    };
    anel({2, 2}, {22, 22}, PAPER);
    anel({21, 2}, {41, 22}, RED);  // over the first where they meet
}

BotaoAdicionar::BotaoAdicionar(const QString& texto, QWidget* parent,
                               std::function<void()> ao_pressionar)
    : QLabel(parent), ao_pressionar_(std::move(ao_pressionar)) {
    setTextFormat(Qt::PlainText);
    setText(texto);
    setCursor(Qt::PointingHandCursor);
}

void BotaoAdicionar::enterEvent(QEnterEvent* e) {
    pintar(this, RED_HOVER);
    QLabel::enterEvent(e);
}

void BotaoAdicionar::leaveEvent(QEvent* e) {
    pintar(this, RED);
    QLabel::leaveEvent(e);
}

void BotaoAdicionar::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        QLabel::mousePressEvent(e);
        return;
    }
    // Accepted here, so it never reaches the panel's click-to-hide.
    e->accept();
    if (ao_pressionar_) ao_pressionar_();
}

void BotaoAdicionar::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
}

}  // namespace brivatag
