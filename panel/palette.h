#pragma once
// The panel's colours, and painting a widget in them. Every colour of the panel is one of these,
// except the two literals that the card writes itself (WHITE, RED_HOVER).

class QWidget;

namespace brivatag {

inline constexpr const char* RED = "#ec3013";
inline constexpr const char* RED_LIGHT = "#ff9783";
inline constexpr const char* INK = "#201e1d";
inline constexpr const char* PAPER = "#f3f2f2";
inline constexpr const char* MUTED = "#9b9797";
inline constexpr const char* INK_LINE = "#3a3736";

inline constexpr const char* WHITE = "#ffffff";      // tag band and add button text
inline constexpr const char* RED_HOVER = "#ae1800";  // add button under the pointer

// Paints `w`'s background (and text, unless `text` is null) in one of the colours above.
void paint_colours(QWidget* w, const char* background, const char* text = nullptr);

}  // namespace brivatag
