// The card's measures from the panel's size.

#include "panel/card_measures.h"

#include <algorithm>

namespace brivatag {

CardMeasures card_measures(int W, int H) {
    CardMeasures m;
    m.column_w = W - 46;
    m.column_h = H - 32;
    m.name_wrap = W - 48;
    m.message_wrap = W - 66;
    return m;
}

QSize photo_box(int W, int H) {
    return {std::max(W - 46, 1), std::max(static_cast<int>(H * 0.34), 1)};
}

}  // namespace brivatag
