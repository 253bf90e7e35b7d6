#pragma once
// One tone at a time.

#include <atomic>
#include <functional>
#include <memory>

namespace brivatag {

// At most one tone at a time: a tone asked for while one plays is dropped, so fast scanning
// never piles up threads waiting for the sound device.
class ToneGate {
  public:
    // Runs `play` on a short-lived thread of its own unless a tone is playing; false when the
    // tone was dropped.
    bool start(std::function<void()> play);
    bool playing() const;

  private:
    std::shared_ptr<std::atomic<bool>> busy_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace brivatag
