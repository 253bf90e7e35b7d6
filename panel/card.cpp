// The card's room: the photo, then the long texts, give up height when the rows need more than
// the column has.

#include "panel/card.h"

#include <QFontMetrics>
#include <QPixmap>

namespace brivatag {

namespace {

// The height of `text` wrapped as the label `l` wraps it.
int wrapped_height(const QLabel* l, const QString& text) {
    const QRect box(0, 0, l->maximumWidth(), 1 << 20);
    return QFontMetrics(l->font())
        .boundingRect(box, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text)
        .height();
}

// The height of the first `lines` lines of the label `l`.
int lines_height(const QLabel* l, int lines) {
    return wrapped_height(l, QString("x\n").repeated(lines - 1) + "x");
}

}  // namespace

QImage make_room_with_photo(Card& card, const QImage& shown, const CardMeasures& m,
                            const std::function<QImage(int)>& load_at) {
    const int over = card.rows->needed_height(m.column_w) - m.column_h;
    if (over <= 0 || !card.photo_image) return shown;
    const int room = card.photo_image->sizeHint().height() - over;
    if (room >= MIN_PHOTO_HEIGHT) {
        QImage smaller = load_at(room);
        if (!smaller.isNull()) {
            card.photo_image->setPixmap(QPixmap::fromImage(smaller));
            return smaller;
        }
    }
    delete card.photo.data();  // the column lets go of its row
    return {};
}

void give_up_lines(const Card& card, const CardMeasures& m) {
    Column& rows = *card.rows;
    for (QLabel* l : {card.message.data(), card.name.data()}) {
        if (!l || rows.needed_height(m.column_w) <= m.column_h) continue;
        const int full = wrapped_height(l, l->text());
        int lines = 1;
        while (lines_height(l, lines + 1) <= full) ++lines;
        while (lines > 1 && rows.needed_height(m.column_w) > m.column_h) {
            l->setMaximumHeight(lines_height(l, --lines));
            // The row's own layout keeps the height it measured until told.
            if (QLayout* row = l->parentWidget()->layout()) row->invalidate();
        }
    }
}

}  // namespace brivatag
