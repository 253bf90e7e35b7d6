#include <QWidget>
#include <algorithm>

#include "panel/widgets.h"

namespace brivatag {

Column::~Column() {
    for (auto& l : rows_) delete l.item;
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

QLayoutItem* Column::takeAt(int i) {
    if (i < 0 || i >= count()) return nullptr;
    QLayoutItem* item = rows_[static_cast<std::size_t>(i)].item;
    rows_.erase(rows_.begin() + i);
    return item;
}

int Column::row_height(const Row& l, int width_px) {
    return l.item->hasHeightForWidth() ? l.item->heightForWidth(width_px)
                                       : l.item->sizeHint().height();
}

int Column::width_px(const Row& l, int available) const {
    const int natural = l.left_aligned ? l.item->sizeHint().width() : l.item->maximumSize().width();
    return std::min(available, natural);
}

QSize Column::sizeHint() const {
    int w = 0, h = 0;
    for (const auto& l : rows_) {
        w = std::max(w, l.item->sizeHint().width());
        h += l.gap + (l.grows ? 0 : l.item->sizeHint().height());
    }
    return {w, h};
}

void Column::setGeometry(const QRect& r) {
    QLayout::setGeometry(r);
    std::vector<int> heights;
    int fixed = 0;
    for (const auto& l : rows_) {
        const int h = l.grows ? 0 : row_height(l, width_px(l, r.width()));
        heights.push_back(h);
        fixed += l.gap + h;
    }
    int y = r.top();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const Row& l = rows_[i];
        const int h = l.grows ? std::max(0, r.height() - fixed) : heights[i];
        y += l.gap;
        // Rows past the bottom keep their place and are clipped by the column.
        l.item->setGeometry(QRect(r.left(), y, width_px(l, r.width()), h));
        y += h;
    }
}

}  // namespace brivatag
