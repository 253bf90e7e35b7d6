// Dialog boxes refused around the toolkit's start: a message box asked for on the refusing thread
// shows nothing and returns at once; other threads, other windows, and the thread once it allows
// dialogs again, are as ever.

#include <gtest/gtest.h>

#include <windows.h>  // NOMINMAX and WIN32_LEAN_AND_MEAN come from the build

#include <atomic>
#include <chrono>
#include <cwchar>
#include <thread>

#include "platform/platform.h"

namespace brivatag {
namespace {

using namespace std::chrono_literals;

// A dialog box of this process, shown or not yet; null when there is none.
HWND dialog_of_this_process() {
    HWND found = nullptr;
    EnumWindows(
        [](HWND h, LPARAM out) -> BOOL {
            DWORD pid = 0;
            GetWindowThreadProcessId(h, &pid);
            wchar_t name[8] = {};
            if (pid != GetCurrentProcessId() || GetClassNameW(h, name, 8) == 0 ||
                std::wcscmp(name, L"#32770") != 0)
                return TRUE;
            *reinterpret_cast<HWND*>(out) = h;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

struct BoxOutcome {
    int result = 0;     // what MessageBoxW gave
    bool seen = false;  // a dialog box of the process appeared meanwhile
};

// Asks for a message box, on this thread or on a thread of its own, while a helper answers any
// dialog box of the process with OK, so that a box that is shown never waits for a person.
BoxOutcome ask_for_message_box(bool on_other_thread) {
    BoxOutcome outcome;
    std::atomic<bool> done{false}, seen{false};
    std::thread answer([&] {
        while (!done) {
            if (HWND box = dialog_of_this_process()) {
                seen = true;
                PostMessageW(box, WM_COMMAND, IDOK, 0);
            }
            std::this_thread::sleep_for(20ms);
        }
    });
    const auto ask = [] {
        return MessageBoxW(nullptr, L"A box for the test", L"brivatag test", MB_OK);
    };
    if (on_other_thread) {
        std::thread asker([&] { outcome.result = ask(); });
        asker.join();
    } else {
        outcome.result = ask();
    }
    done = true;
    answer.join();
    outcome.seen = seen;
    return outcome;
}

struct Refusal {
    const char* case_name;
    int refusals;          // calls of refuse_dialogs() on the test's thread
    bool allowed_again;    // then one call of allow_dialogs()
    bool on_other_thread;  // the box is asked for on another thread
    bool shown;
};

class MessageBoxes : public ::testing::TestWithParam<Refusal> {
  protected:
    void TearDown() override { allow_dialogs(); }
};

TEST_P(MessageBoxes, ShowUnlessTheirThreadRefusesDialogs) {
    const Refusal& r = GetParam();
    for (int i = 0; i < r.refusals; ++i) refuse_dialogs();
    if (r.allowed_again) allow_dialogs();
    const auto start = std::chrono::steady_clock::now();
    const BoxOutcome box = ask_for_message_box(r.on_other_thread);
    if (r.shown) {
        EXPECT_EQ(box.result, IDOK) << r.case_name;
        EXPECT_TRUE(box.seen) << r.case_name;
    } else {
        EXPECT_NE(box.result, IDOK) << r.case_name << ": the box was answered, so it was shown";
        EXPECT_FALSE(box.seen) << r.case_name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << r.case_name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MessageBoxes,
    ::testing::Values(Refusal{"nothing refused", 0, false, false, true},
                      Refusal{"refused on this thread", 1, false, false, false},
                      Refusal{"refused, then allowed again", 1, true, false, true},
                      Refusal{"refused twice, allowed once", 2, true, false, true},
                      Refusal{"refused on this thread, asked on another", 1, false, true, true}));

// While dialogs are refused, the thread still makes every other window: the toolkit makes its own
// while it starts.
TEST(RefusedDialogs, OtherWindowsAreStillMade) {
    refuse_dialogs();
    for (HWND parent : {HWND{nullptr}, HWND_MESSAGE}) {
        HWND w = CreateWindowExW(0, L"STATIC", L"brivatag test", 0, 0, 0, 10, 10, parent, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        EXPECT_NE(w, nullptr) << (parent ? "a message-only window" : "a top-level window");
        if (w) DestroyWindow(w);
    }
    allow_dialogs();
}

}  // namespace
}  // namespace brivatag
