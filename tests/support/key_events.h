#pragma once
// Key events as a test writes them: a press that types `text`, a release, Enter.

#include <string_view>

#include "platform/platform.h"

namespace brivatag::keys {

inline KeyEvent press(std::string_view text, double time = 0.0) {
    return {KeyAction::Press, false, text, time};
}
inline KeyEvent release(std::string_view text = {}, double time = 0.0) {
    return {KeyAction::Release, false, text, time};
}
inline KeyEvent enter(KeyAction action = KeyAction::Press, double time = 0.0) {
    return {action, true, {}, time};
}

}  // namespace brivatag::keys
