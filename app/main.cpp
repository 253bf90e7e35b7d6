// Brivatag: watches the keyboard for scanner bursts and suggests a companion product.

#include <QApplication>
#include <QDir>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/module_values.h"
#include "platform/platform.h"

namespace {

// The program writes nothing to a console: toolkit chatter is dropped. A fatal toolkit error
// can only mean the graphical session is missing, which a person has to fix.
void toolkit_messages(QtMsgType kind_of, const QMessageLogContext&, const QString&) {
    if (kind_of == QtFatalMsg) {
        std::fputs("brivatag: no graphical session: cannot open the display (is DISPLAY set?)\n",
                   stderr);
        std::_Exit(1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    using namespace brivatag;
    set_up_memory();  // before anything large is allocated
    qInstallMessageHandler(toolkit_messages);
    std::vector<std::string> args(argv + 1, argv + argc);

    QApplication qapp(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);  // only the demo ends the loop

    // Never destroyed: when the loop ends the process ends at once, so no background thread
    // (hook, sync, tone, injection) can race a destructor.
    // Read through the toolkit so that a non-ASCII folder arrives as UTF-8 on every system.
    const std::string ba_home = qEnvironmentVariable("BA_HOME").toStdString();
    auto* app =
        new App(resolve_module_values(
                    QDir::toNativeSeparators(QCoreApplication::applicationDirPath()).toStdString(),
                    ba_home.empty() ? nullptr : ba_home.c_str()),
                std::move(args));
    std::string error;
    if (!app->run(&error)) {
        std::fprintf(stderr, "brivatag: no keyboard hook: %s\n", error.c_str());
        std::fflush(stderr);
        std::_Exit(1);
    }
    std::fflush(nullptr);
    std::_Exit(0);
}
