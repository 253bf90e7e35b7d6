// Brivatag: watches the keyboard for scanner bursts and suggests a companion product.

#include <QApplication>
#include <QDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/check.h"
#include "app/startup_settings.h"
#include "platform/platform.h"

namespace {

// The program writes nothing to a console: toolkit chatter is dropped. A fatal toolkit error
// can only mean the graphical session is missing, which a person has to fix.
void toolkit_messages(QtMsgType type, const QMessageLogContext&, const QString&) {
    if (type == QtFatalMsg) {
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
    // As the system gives it: on Linux any bytes name a folder, and a name that is not UTF-8
    // must still name that folder, not another.
    const auto ba_home = [] { return environment_path("BA_HOME"); };
    const auto startup_settings = [](const std::string& home) {
        const QByteArray sync_seconds = qgetenv(SYNC_SECONDS_VARIABLE);
        return resolve_startup_settings(
            QDir::toNativeSeparators(QCoreApplication::applicationDirPath()).toStdString(),
            home.empty() ? nullptr : home.c_str(),
            sync_seconds.isNull() ? nullptr : sync_seconds.constData());
    };

    // The report for the store's IT: no display, no window, no file written.
    if (std::find(args.begin(), args.end(), "--check") != args.end()) {
        QCoreApplication core(argc, argv);
        const std::string home = ba_home();
        const int code = run_check(startup_settings(home), !home.empty(), std::cout);
        std::cout.flush();
        return code;
    }

    QApplication qapp(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);  // only the demo ends the loop

    // Never destroyed: when the loop ends the process ends at once, so no background thread
    // (hook, sync, tone, injection) can race a destructor.
    StartupSettings settings = startup_settings(ba_home());
    // One process per data folder: two would both show every card and write the one cache file
    // over each other. Where no lock can be had (a read-only folder, anything but a file at the
    // lock's name) the program runs on.
    if (lock_instance(settings.LOCK_FILE) == InstanceLock::Taken) {
        std::fprintf(stderr, "brivatag: already running on the data folder %s\n",
                     printable(settings.BASE_DIR, 400).c_str());
        std::fflush(stderr);
        std::_Exit(3);
    }
    auto* app = new App(std::move(settings), std::move(args));
    std::string error;
    if (!app->run(&error)) {
        std::fprintf(stderr, "brivatag: no keyboard hook: %s\n", error.c_str());
        std::fflush(stderr);
        std::_Exit(1);
    }
    std::fflush(nullptr);
    std::_Exit(0);
}
