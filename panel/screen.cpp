// The primary screen at the moment of a show.

#include "panel/screen.h"

#include <QGuiApplication>
#include <QScreen>

#include "platform/platform.h"

namespace brivatag {

std::optional<QRect> primary_screen_now() {
    // With no output on the toolkit still offers a stand-in screen the size of the whole X
    // screen, which nothing shows: a card placed on it would never be seen.
    if (screen_state() == ScreenState::Off) return std::nullopt;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary || primary->geometry().isEmpty()) return std::nullopt;
    return primary->geometry();
}

}  // namespace brivatag
