#include <thread>

#include "panel/tone_gate.h"

namespace brivatag {

bool ToneGate::start(std::function<void()> play) {
    bool expected = false;
    if (!busy_->compare_exchange_strong(expected, true)) return false;  // one is playing
    try {
        // The thread keeps the flag alive, so it may outlive the panel that asked.
        std::thread([busy = busy_, play = std::move(play)] {
            try {
                play();
            } catch (...) {
            }
            busy->store(false);
        }).detach();
        return true;
    } catch (...) {
        busy_->store(false);  // no thread, no tone
        return false;
    }
}

bool ToneGate::playing() const {
    return busy_->load();
}

}  // namespace brivatag
