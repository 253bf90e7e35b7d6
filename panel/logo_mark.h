#pragma once
// The logo's mark, painted.

#include <QWidget>

namespace brivatag {

// Two square rings side by side, the red one over the paper one.
class LogoMark : public QWidget {
  public:
    explicit LogoMark(QWidget* parent);

  protected:
    void paintEvent(QPaintEvent* e) override;
};

}  // namespace brivatag
