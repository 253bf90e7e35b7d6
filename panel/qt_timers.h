#pragma once
// TimerSource over single-shot QTimers on the GUI thread.

#include <QObject>
#include <unordered_map>

#include "panel/timer_source.h"

class QTimer;

namespace brivatag {

class QtTimerSource : public QObject, public TimerSource {
  public:
    Handle schedule(int ms, std::function<void()> fn) override;
    void cancel(Handle h) override;

  private:
    Handle next_handle_ = 1;
    std::unordered_map<Handle, QTimer*> pending_;
};

}  // namespace brivatag
