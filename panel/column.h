#pragma once
// The card's column: the layout that stacks the card's rows.

#include <QLayout>
#include <QWidget>
#include <vector>

namespace brivatag {

// The card's column: rows stacked from the top at their natural heights, each with a gap
// above it; one row may grow into the height the others leave. Rows that do not fit are cut
// off at the bottom, and the column never asks its parents for more room.
class Column : public QLayout {
  public:
    explicit Column(QWidget* parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }
    ~Column() override;
    // `left_aligned`: natural width at the left edge; otherwise the full width (up to the row's
    // maximum width).
    void add(QWidget* w, int gap, bool left_aligned = false, bool grows = false);
    // The height the rows and their gaps take across `width`, the growing row's none.
    int needed_height(int width) const;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(rows_.size()); }
    QLayoutItem* itemAt(int i) const override;
    QLayoutItem* takeAt(int i) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override { return {0, 0}; }
    void setGeometry(const QRect& r) override;

  private:
    struct Row {
        QLayoutItem* item;
        int gap;
        bool left_aligned;
        bool grows;
    };
    // needed_height, with each row's own height (the growing row's 0) in `heights`.
    int natural_heights(int width, std::vector<int>* heights) const;
    static int row_height(const Row& row, int width);
    static int row_width(const Row& row, int available);
    std::vector<Row> rows_;
};

}  // namespace brivatag
