#pragma once
// The panel's window and its fixed frames.

#include <QPointer>
#include <QWidget>
#include <functional>

#include "panel/bar_holder.h"

namespace brivatag {

// The fixed frames: the left strip, the countdown bar's holder with the bar inside, and the body
// `corpo` that holds the card.
struct Frames {
    QPointer<QWidget> strip;
    QPointer<BarHolder> barholder;
    QPointer<QWidget> corpo;
};

// The panel window. A key press of Escape and a left-button press reach it from every child
// that lets them pass (all but the add button), and call `on_close`.
class PanelWindow : public QWidget {
  public:
    PanelWindow();
    std::function<void()> on_close;
    // Takes the fixed frames, made inside it, and lays them out.
    void set_frames(QWidget* strip, BarHolder* barholder, QWidget* corpo);
    const Frames& frames() const { return frames_; }
    // Lays the three fixed columns out for the current size.
    void arrange();

  protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

  private:
    Frames frames_;
};

}  // namespace brivatag
