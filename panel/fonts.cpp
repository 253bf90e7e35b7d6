#include <QFontInfo>
#include <filesystem>
#include <system_error>

#include "panel/panel.h"
#include "platform/platform.h"

namespace brivatag {

void _carregar_fontes(const std::string& font_dir) {
    for (const char* nome : {"BrivaTagBlack.ttf", "BrivaTagSemi.ttf", "BrivaTagText.ttf"}) {
        const std::filesystem::path p = std::filesystem::path(font_dir) / nome;
        std::error_code ec;
        if (!std::filesystem::is_regular_file(p, ec)) continue;
        // A refused file only means its fonts fall back.
        registrar_fonte_privada(p.string());
    }
}

QFont ft(const QString& family, int pt, const QString& fallback) {
    QFont f(family, pt);
    // The toolkit substitutes an unknown family silently; QFontInfo tells what it really used.
    if (QFontInfo(f).family().compare(family, Qt::CaseInsensitive) != 0) f = QFont(fallback, pt);
    return f;
}

}  // namespace brivatag
