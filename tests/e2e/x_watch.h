#pragma once
// What the end-to-end tests watch on the X server beyond what xdotool tells: one window followed
// event by event, and whether a client holds the keyboard grabbed. Xlib stays in the .cpp file.

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace brivatag {

// Whether another client holds the keyboard grabbed on `display` now: a grab of our own is
// refused.
bool keyboard_grabbed(const std::string& display);

// The columns of the desktop that a window covered while it was mapped; empty before it was seen.
struct DrawnSpan {
    bool seen = false;
    int left = 0, right = 0;  // [left, right)
};

// Follows one window, event by event, in the order the server made the changes: where it lies,
// its shape (the part of it that is drawn) and whether it is mapped. What a screenshot could miss
// between two shots, such as a slide-in crossing a monitor for 150 ms, shows here.
class WindowWatch {
  public:
    // Watches `window` (an X window id) on $DISPLAY from now on; ok() false when it cannot.
    explicit WindowWatch(const std::string& window);
    ~WindowWatch();
    WindowWatch(const WindowWatch&) = delete;
    WindowWatch& operator=(const WindowWatch&) = delete;

    bool ok() const { return ok_; }
    // The widest the drawn part of the window reached since the watch began.
    DrawnSpan drawn() const;

  private:
    void run();
    void note();  // records the drawn part as it is now

    bool ok_ = false;
    void* dpy_ = nullptr;  // Display*, kept out of the header
    unsigned long window_ = 0;
    int shape_event_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;

    mutable std::mutex mu_;
    DrawnSpan drawn_;
    // The window as the last event left it.
    bool mapped_ = false, shaped_ = false;
    int x_ = 0, w_ = 0;
    int shape_x_ = 0, shape_w_ = 0;  // the shape's extents, in the window's own columns
};

}  // namespace brivatag
