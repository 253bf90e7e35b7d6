// Brivatag: watches the keyboard for scanner bursts and suggests a companion product.

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/startup_settings.h"
#include "check/cards.h"
#include "check/check.h"
#include "check/printable.h"
#include "generated/version.h"
#include "panel/fonts.h"
#include "platform/platform.h"

namespace {

using namespace brivatag;

// The program's one line on its error output, then the end of the process with `code`.
[[noreturn]] void end_with(int code, const std::string& line) {
    std::fprintf(stderr, "brivatag: %s\n", line.c_str());
    std::fflush(stderr);
    std::_Exit(code);
}

// The toolkit's last word on its platform plugin (why the display or the plugin failed), kept for
// the one line of a fatal error; everything else it says is dropped: the program writes nothing
// to a console.
QString g_platform_warning;

void toolkit_messages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        if (context.category && QByteArray(context.category).startsWith("qt.qpa"))
            g_platform_warning = text;
        return;
    }
    if (graphical_session_missing())
        end_with(1, "no graphical session: cannot open the display (is DISPLAY set?)");
    // Qt's own words on one line: which plugin failed and what it found.
    const QString why = g_platform_warning.isEmpty() ? text : g_platform_warning + ": " + text;
    end_with(1, "the toolkit cannot start: " + why.simplified().toStdString());
}

// The toolkit gets the program's name only: none of its own options (-reverse, -stylesheet,
// -platform...) may change the card or the window system behind the store's back. Both live as
// long as the toolkit's application object, which reads them for the whole run.
int g_toolkit_argc = 1;
char* g_toolkit_argv[2] = {nullptr, nullptr};

// The options the program knows. Anything else that looks like an option (/check, -check,
// --CHECK, /?) is refused, so that a mistyped report never starts a second, silent program.
bool known_option(const std::string& arg) {
    return arg == "--check" || arg == "--cards" || arg == "--demo" || arg == "--version" ||
           arg == "--help";
}

bool looks_like_option(const std::string& arg) {
    return !arg.empty() && (arg[0] == '-' || arg[0] == '/');
}

// How many paths an option takes after it (--check FILE, --cards DIR FILE): a path may begin
// with a slash, an option's operand never with a dash.
std::size_t operands_taken(const std::string& option) {
    return option == "--cards" ? 2 : option == "--check" ? 1 : 0;
}
bool operand(const std::string& arg) {
    return !arg.empty() && arg[0] != '-';
}

// The first argument that looks like an option the program does not know; null when none does.
const std::string* unknown_option(const std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (looks_like_option(args[i]) && !known_option(args[i])) return &args[i];
        for (std::size_t n = operands_taken(args[i]);
             n > 0 && i + 1 < args.size() && operand(args[i + 1]); --n)
            ++i;
    }
    return nullptr;
}

// The paths given after `option`.
std::vector<std::string> operands_of(const std::vector<std::string>& args, const char* option) {
    std::vector<std::string> out;
    auto it = std::find(args.begin(), args.end(), option);
    if (it == args.end()) return out;
    for (++it; it != args.end() && operand(*it) && out.size() < operands_taken(option); ++it)
        out.push_back(*it);
    return out;
}

// Whether `option` is among the arguments, as a whole argument.
bool given(const std::vector<std::string>& args, const char* option) {
    return std::find(args.begin(), args.end(), option) != args.end();
}

// What --help prints: the options in a few lines.
const char* const HELP =
    "usage: brivatag [--demo | --check [FILE] | --cards DIR [FILE] | --version | --help]\n"
    "Watches the keyboard for barcode scans and shows a listed product's companion in a panel.\n"
    "  (none)              runs in the background for this session (started at logon)\n"
    "  --demo              shows one card, then ends\n"
    "  --check             reports on the data folder and the service, for IT; opens no window\n"
    "  --check FILE        checks the document FILE as a draft, its photos in fotos/ beside it\n"
    "  --cards DIR [FILE]  draws every card on the usual screens into DIR, with index.html\n"
    "  --version           prints the version\n"
    "  --help              prints this\n"
    "The data folder is BA_HOME when it is set, otherwise the program's own folder.\n";

// What --version and --help print, on the standard output of the command line.
int print(const std::string& text) {
    use_parent_console();
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
    return 0;
}

// BA_HOME as the system gives it: on Linux any bytes name a folder, and a name that is not UTF-8
// must still name that folder, not another.
std::string ba_home() {
    return environment_path("BA_HOME");
}

// What start-up resolves; once the toolkit's application object exists (it knows the
// program's folder).
StartupSettings startup_settings(const std::string& home) {
    const QByteArray sync_seconds = qgetenv(SYNC_SECONDS_VARIABLE);
    return resolve_startup_settings(
        QDir::toNativeSeparators(QCoreApplication::applicationDirPath()).toStdString(),
        home.empty() ? nullptr : home.c_str(),
        sync_seconds.isNull() ? nullptr : sync_seconds.constData());
}

// The reports for the store's IT and for the catalogue's author: no display, no window shown,
// no file written but the cards of `--cards`. The cards are drawn by the panel itself, offscreen.
// Only the report is printed: the image libraries write their complaints straight to the error
// output (libpng does, past any message handler), and the report says what they found in its
// own words.
int report(const std::vector<std::string>& args) {
    use_parent_console();
    const std::vector<std::string> cards = operands_of(args, "--cards");
    const bool drawing = std::find(args.begin(), args.end(), "--cards") != args.end();
    if (drawing && cards.empty()) {
        std::fprintf(stderr,
                     "brivatag: --cards DIR [FILE]: the folder to write the cards into, and the "
                     "document to draw (without it, the one the program would use)\n");
        return 2;
    }
    if (const char* platform = drawing_platform_without_display())
        qputenv("QT_QPA_PLATFORM", platform);
    refuse_dialogs();  // as at the program's start: a toolkit that cannot start says it in a line
    QApplication gui(g_toolkit_argc, g_toolkit_argv);
    allow_dialogs();
    (void)!std::freopen(QProcess::nullDevice().toLocal8Bit().constData(), "w", stderr);
    const std::string home = ba_home();
    const StartupSettings values = startup_settings(home);
    _carregar_fontes(values.FONT_DIR);
    int code = 0;
    if (drawing) {
        code = run_cards(values, cards[0], cards.size() > 1 ? &cards[1] : nullptr, std::cout);
    } else if (const std::vector<std::string> draft = operands_of(args, "--check");
               !draft.empty()) {
        code = run_check_draft(draft[0], std::cout);
    } else {
        const bool running = instance_lock_taken(values.LOCK_FILE);
        code = run_check(values, {!home.empty(), running}, std::cout);
    }
    std::cout.flush();
    std::fflush(nullptr);
    return code;
}

// One process per data folder: two would both show every card and write the one cache file over
// each other. Where no lock can be had (a read-only folder, anything but a file at the lock's
// name) the program runs on. And one per user session, whatever its data folder: two installs
// would both hear the keyboard and stack two cards on every scan. A `--demo` hears the keyboard
// as well, so it too ends here while the session's copy runs, as it does on one folder.
void end_if_another_copy_runs(const StartupSettings& settings) {
    const std::string folder = printable(settings.BASE_DIR, 400);
    if (lock_instance(settings.LOCK_FILE) == InstanceLock::Taken)
        end_with(3, "already running on the data folder " + folder);
    if (lock_session() == InstanceLock::Taken)
        end_with(3,
                 "already running in this session (one copy per session; this one's data "
                 "folder: " +
                     folder + ")");
}

}  // namespace

int main(int argc, char** argv) {
    set_up_memory();  // before anything large is allocated
    qInstallMessageHandler(toolkit_messages);
    std::vector<std::string> args(argv + 1, argv + argc);
    g_toolkit_argv[0] = argc > 0 ? argv[0] : const_cast<char*>("brivatag");

    if (const std::string* arg = unknown_option(args)) {
        use_parent_console();
        std::fprintf(stderr,
                     "brivatag: unknown option %s: the options are --check [FILE] (a report on the "
                     "data folder, for IT, or on the document FILE), --cards DIR [FILE] (every "
                     "card drawn into DIR, with index.html), --demo (one card, then the program "
                     "ends), --version and --help\n",
                     printable(*arg, 80).c_str());
        std::fflush(stderr);
        return 2;
    }
    if (given(args, "--help")) return print(HELP);
    if (given(args, "--version")) return print(std::string("brivatag ") + BRIVATAG_VERSION + "\n");
    if (given(args, "--check") || given(args, "--cards")) return report(args);

    // Wayland lets no program watch the whole keyboard: without an X11 display there is nothing to
    // start. With XWayland's display the window and the keyboard are both X11's, so the toolkit
    // takes X11 too: on Wayland itself the panel could neither place itself nor stay on top.
    if (wayland_session()) {
        if (graphical_session_missing())
            end_with(1, std::string("this is a Wayland session, where no program may watch the "
                                    "whole keyboard: Brivatag needs an X11 (Xorg) session; ") +
                            X11_SESSION_HOWTO);
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    }
    // A toolkit that cannot start (on Windows) shows its reason in a message box before its fatal
    // error, and the box would wait for a click: refused, the fatal error comes at once and ends
    // the program with its one line.
    refuse_dialogs();
    QApplication qapp(g_toolkit_argc, g_toolkit_argv);
    allow_dialogs();
    QApplication::setQuitOnLastWindowClosed(false);  // only the demo ends the loop

    StartupSettings settings = startup_settings(ba_home());
    end_if_another_copy_runs(settings);
    // Never destroyed: when the loop ends the process ends at once, so no background thread
    // (hook, sync, tone, injection) can race a destructor.
    auto* app = new App(std::move(settings), std::move(args));
    std::string error;
    if (!app->run(&error)) end_with(1, "no keyboard hook: " + error);
    std::fflush(nullptr);
    std::_Exit(0);
}
