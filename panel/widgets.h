#pragma once
// The few widget kinds the panel needs beyond plain frames and labels.

#include <QLabel>
#include <QLayout>
#include <QWidget>
#include <functional>
#include <vector>

namespace brivatag {

// Background (and text) colour through the palette; a null `text` keeps the text colour.
void paint_colours(QWidget* w, const char* background, const char* text = nullptr);

// The panel window. A key press of Escape and a left-button press reach it from every child
// that lets them pass (all but the add button), and call `on_close`.
class PanelWindow : public QWidget {
  public:
    PanelWindow();
    std::function<void()> on_close;
    // Lays the three fixed columns out for the current size.
    void arrange();
    QWidget* strip = nullptr;
    QWidget* corpo = nullptr;
    QWidget* barholder = nullptr;

  protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
};

// The countdown's track; keeps the bar at (0, 0), full width, frac of its own height.
class BarHolder : public QWidget {
  public:
    explicit BarHolder(QWidget* parent);
    QWidget* bar = nullptr;
    void set_fraction(double frac);

  protected:
    void resizeEvent(QResizeEvent* e) override;

  private:
    double frac_ = 1.0;
};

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

// Two square rings side by side, the red one over the paper one.
class LogoMark : public QWidget {
  public:
    explicit LogoMark(QWidget* parent);

  protected:
    void paintEvent(QPaintEvent* e) override;
};

// The add button: a label that darkens under the pointer and acts on the press, keeping the
// press from the panel's click-to-hide.
class AddButton : public QLabel {
  public:
    AddButton(const QString& text, QWidget* parent, std::function<void()> on_press);

  protected:
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

  private:
    std::function<void()> on_press_;
};

}  // namespace brivatag
