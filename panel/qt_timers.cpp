// Single-shot GUI timers with cancellable handles, over QTimer.

#include "panel/qt_timers.h"

#include <QTimer>

namespace brivatag {

TimerSource::Handle QtTimerSource::schedule(int ms, std::function<void()> fn) {
    const Handle h = next_handle_++;
    auto* t = new QTimer(this);
    t->setSingleShot(true);
    // The display time and the demo's end are exact: a coarse timer may be 5 % off.
    t->setTimerType(Qt::PreciseTimer);
    pending_.emplace(h, t);
    // The timer is the context: cancelling deletes it and with it the connection.
    QObject::connect(t, &QTimer::timeout, t, [this, h, t, fn = std::move(fn)] {
        // Forgotten before it runs, so cancelling its own handle from inside does nothing.
        pending_.erase(h);
        t->deleteLater();
        fn();
    });
    t->start(ms);
    return h;
}

void QtTimerSource::cancel(Handle h) {
    auto it = pending_.find(h);
    if (it == pending_.end()) return;
    it->second->stop();
    it->second->deleteLater();
    pending_.erase(it);
}

}  // namespace brivatag
