// Private fonts: the toolkit's application fonts are visible to this process only, which is what
// the program needs from them.

#include <QFontDatabase>
#include <QGuiApplication>
#include <QString>

#include "platform/platform.h"

namespace brivatag {

bool register_private_font(const std::string& path) {
    // The font database exists only once the GUI application does.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    return QFontDatabase::addApplicationFont(QString::fromStdString(path)) != -1;
}

}  // namespace brivatag
