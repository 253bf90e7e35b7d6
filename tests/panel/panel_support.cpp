// Shared by the panel's tests: the QApplication, timers on the fake clock, entries and colours.

#include "tests/panel/panel_support.h"

#include <QBuffer>
#include <QFontDatabase>
#include <cstdio>
#include <cstdlib>

namespace brivatag::test {

QApplication& qt_app() {
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so these are
    // static.
    static int argc = 1;
    static char name[] = "panel_test";
    static char* argv[] = {name, nullptr};
    // Read once, when the application is built below: a test wanting another platform must set the
    // variable before its first call here.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Never destroyed: tearing Qt down among the other statics at exit is not worth the risk.
    static QApplication* app = [] {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
            if (!m.contains("does not support raise()")) fprintf(stderr, "%s\n", qPrintable(m));
        });
        return new QApplication(argc, argv);
    }();
    return *app;
}

void load_brand_fonts() {
    const std::string fonts = std::string(BRIVATAG_SOURCE_DIR) + "/fonts";
    _carregar_fontes(fonts);
    if (!QFontDatabase::families().contains("BrivaTag Black"))  // the "none" platform build
        for (const char* f : {"BrivaTagBlack.ttf", "BrivaTagSemi.ttf", "BrivaTagText.ttf"})
            QFontDatabase::addApplicationFont(QString::fromStdString(fonts + "/" + f));
}

QImage pattern(int w, int h, QImage::Format format) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256) * 16 + y / 256));
    return format == img.format() ? img : img.convertToFormat(format);
}

QByteArray encoded(const QImage& img, const char* format) {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format);
    return bytes;
}

Produto entry(std::vector<std::pair<std::string, Json>> members) {
    return Json::object(JsonMembers(members.begin(), members.end()));
}

// Reads the palette, not painted pixels.
QColor background_of(const QWidget* w) {
    return w->palette().color(QPalette::Window);
}
QColor text_colour(const QWidget* w) {
    return w->palette().color(QPalette::WindowText);
}

}  // namespace brivatag::test
