#pragma once
// The card's measures, all taken from the panel's size: the column, the wrap widths and the photo
// box, and the least height a photo is worth showing at.

#include <QSize>

namespace brivatag {

struct CardMeasures {
    // The panel's width less the 8-px strip, the 6-px bar holder and the body's two 16-px margins.
    int column_w = 0;
    // The panel's height less the body's two 16-px margins.
    int column_h = 0;
    // The name's lines: 2 px inside the column.
    int name_wrap = 0;
    // The message's lines: the column less the 4-px accent bar, the 10 px after it and 6 px at
    // the right.
    int message_wrap = 0;
};
CardMeasures card_measures(int W, int H);

// The box a photo is scaled down to fit on a panel of `W` x `H`: the column's width and 34 % of
// the panel's height (truncated).
QSize photo_box(int W, int H);

// When the card has to make room for its lower rows, a photo that would be left lower than this
// is left out: a strip of a few pixels shows nothing of the product.
constexpr int MIN_PHOTO_HEIGHT = 40;

}  // namespace brivatag
