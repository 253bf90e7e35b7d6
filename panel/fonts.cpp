// The brand fonts: registering the files and making a font with its fallback.

#include <QDir>
#include <QFileInfo>
#include <QFontInfo>

#include "panel/fonts.h"
#include "platform/platform.h"

namespace brivatag {

void _carregar_fontes(const std::string& font_dir) {
    for (const char* name : {"BrivaTagBlack.ttf", "BrivaTagSemi.ttf", "BrivaTagText.ttf"}) {
        // Paths are UTF-8 text: QFileInfo reads them so on every system.
        const QString p = QDir(QString::fromStdString(font_dir)).filePath(name);
        if (!QFileInfo(p).isFile()) continue;
        // A refused file only means its fonts fall back.
        register_private_font(QDir::toNativeSeparators(p).toStdString());
    }
}

QFont ft(const QString& family, int pt, const QString& fallback) {
    QFont f(family, pt);
    // The toolkit substitutes an unknown family silently; QFontInfo tells what it really used.
    if (QFontInfo(f).family().compare(family, Qt::CaseInsensitive) != 0) f = QFont(fallback, pt);
    return f;
}

}  // namespace brivatag
