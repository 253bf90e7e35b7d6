// Painting a widget in the panel's colours.

#include "panel/palette.h"

#include <QColor>
#include <QPalette>
#include <QWidget>

namespace brivatag {

void paint_colours(QWidget* w, const char* background, const char* text) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, QColor(background));
    if (text) p.setColor(QPalette::WindowText, QColor(text));
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

}  // namespace brivatag
