#include "panel/qt_timers.h"

#include <QTimer>

namespace brivatag {

TimerSource::Handle QtTimerSource::agendar(int ms, std::function<void()> fn) {
    const Handle h = proximo_++;
    auto* t = new QTimer(this);
    t->setSingleShot(true);
    // The display time and the demo's end are exact: a coarse timer may be 5 % off.
    t->setTimerType(Qt::PreciseTimer);
    pendentes_.emplace(h, t);
    // The timer is the context: cancelling deletes it and with it the connection.
    QObject::connect(t, &QTimer::timeout, t, [this, h, t, fn = std::move(fn)] {
        // Forgotten before it runs, so cancelling its own handle from inside does nothing.
        pendentes_.erase(h);
        t->deleteLater();
        fn();
    });
    t->start(ms);
    return h;
}

void QtTimerSource::cancelar(Handle h) {
    auto it = pendentes_.find(h);
    if (it == pendentes_.end()) return;
    it->second->stop();
    it->second->deleteLater();
    pendentes_.erase(it);
}

}  // namespace brivatag
