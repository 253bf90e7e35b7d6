#pragma once
// The card's add button.

#include <QLabel>
#include <QString>
#include <functional>

namespace brivatag {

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
