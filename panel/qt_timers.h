#pragma once
// TimerSource over single-shot QTimers on the GUI thread.

#include <QObject>
#include <unordered_map>

#include "panel/panel.h"

class QTimer;

namespace brivatag {

class QtTimerSource : public QObject, public TimerSource {
  public:
    Handle agendar(int ms, std::function<void()> fn) override;
    void cancelar(Handle h) override;

  private:
    Handle proximo_ = 1;
    std::unordered_map<Handle, QTimer*> pendentes_;
};

}  // namespace brivatag
