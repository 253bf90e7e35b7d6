#pragma once
// The screen a card is shown on: the primary one, as it is at the moment of the show.

#include <QRect>
#include <optional>

namespace brivatag {

// The primary screen's rectangle on the desktop, in the toolkit's coordinates, or nothing when no
// screen is on (every output off, unplugged or switched away). GUI thread.
std::optional<QRect> primary_screen_now();

}  // namespace brivatag
