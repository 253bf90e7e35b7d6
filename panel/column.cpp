// The card's column layout: rows stacked from the top, one of them growing.

#include "panel/column.h"

#include <QWidget>
#include <algorithm>

namespace brivatag {

// The layout owns its items but not the widgets in them: deleting a QWidgetItem leaves its widget
// alive with its parent.
Column::~Column() {
    for (auto& row : rows_) delete row.item;
}

void Column::add(QWidget* w, int gap, bool left_aligned, bool grows) {
    addChildWidget(w);
    rows_.push_back({new QWidgetItem(w), gap, left_aligned, grows});
    invalidate();
}

void Column::addItem(QLayoutItem* item) {
    rows_.push_back({item, 0, false, false});
}

QLayoutItem* Column::itemAt(int i) const {
    return i >= 0 && i < count() ? rows_[static_cast<std::size_t>(i)].item : nullptr;
}

// Hands the item to the caller, who must delete it. Qt also comes through here when a row's widget
// is destroyed, which is how deleting the photo frame in make_room removes the row together with
// its gap.
QLayoutItem* Column::takeAt(int i) {
    if (i < 0 || i >= count()) return nullptr;
    QLayoutItem* item = rows_[static_cast<std::size_t>(i)].item;
    rows_.erase(rows_.begin() + i);
    return item;
}

int Column::row_height(const Row& row, int width) {
    return row.item->hasHeightForWidth() ? row.item->heightForWidth(width)
                                         : row.item->sizeHint().height();
}

int Column::row_width(const Row& row, int available) {
    // A row that is not left-aligned fills the column up to its widget's maximum width: in a
    // 254-px column a label limited to 252 gets 252.
    const int natural =
        row.left_aligned ? row.item->sizeHint().width() : row.item->maximumSize().width();
    return std::min(available, natural);
}

QSize Column::sizeHint() const {
    int w = 0, h = 0;
    for (const auto& row : rows_) {
        w = std::max(w, row.item->sizeHint().width());
        h += row.gap + (row.grows ? 0 : row.item->sizeHint().height());
    }
    return {w, h};
}

int Column::natural_heights(int width, std::vector<int>* heights) const {
    int total = 0;
    for (const auto& row : rows_) {
        const int h = row.grows ? 0 : row_height(row, row_width(row, width));
        if (heights) heights->push_back(h);
        total += row.gap + h;
    }
    return total;
}

int Column::needed_height(int width) const {
    return natural_heights(width, nullptr);
}

// Gives the growing row what the others leave: of 600 px with 520 taken by rows and gaps it gets
// 80. Two growing rows would each get that whole rest, so at most one may grow.
void Column::setGeometry(const QRect& r) {
    QLayout::setGeometry(r);
    std::vector<int> heights;
    const int fixed = natural_heights(r.width(), &heights);
    int y = r.top();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const Row& row = rows_[i];
        const int h = row.grows ? std::max(0, r.height() - fixed) : heights[i];
        y += row.gap;
        // Rows past the bottom keep their place and are clipped by the column.
        row.item->setGeometry(QRect(r.left(), y, row_width(row, r.width()), h));
        y += h;
    }
}

}  // namespace brivatag
