#pragma once
// The countdown bar's track and the bar in it.

#include <QWidget>

namespace brivatag {

// The countdown's track; keeps the bar at (0, 0), full width, frac of its own height.
class BarHolder : public QWidget {
  public:
    // Makes the bar inside it.
    explicit BarHolder(QWidget* parent);
    QWidget* bar() const { return bar_; }
    void set_fraction(double frac);

  protected:
    void resizeEvent(QResizeEvent* e) override;

  private:
    QWidget* bar_;
    double frac_ = 1.0;
};

}  // namespace brivatag
