// The App: construction in order, the run, the tick, the add-to-sale action and the sync thread.

#include "app/app.h"

#include <QApplication>
#include <algorithm>
#include <thread>

#include "catalogue/sources.h"
#include "catalogue/sync_loop.h"
#include "cloud/fetch.h"
#include "panel/qt_timers.h"

namespace brivatag {

namespace {

Sources sources_of(const StartupSettings& m) {
    Sources s;
    s.cloud = [url = m.CONFIG_URL, cache = m.CACHE_FILE] { return _buscar_nuvem(url, cache); };
    s.cache_file = m.CACHE_FILE;
    s.lista_file = m.LISTA_FILE;
    return s;
}

}  // namespace

App::App(StartupSettings values, std::vector<std::string> args, TimerSource* timers)
    : settings_(std::move(values)),
      own_timers_(timers ? nullptr : std::make_unique<QtTimerSource>()),
      timers_(timers ? timers : own_timers_.get()),
      args_(std::move(args)) {
    // 1. Brand fonts first, so the families resolve when the panel's fonts are made.
    _carregar_fontes(settings_.FONT_DIR);
    // 2. The settings, cloud first; nothing is shown or watched until this is done.
    Config initial;  // out of memory while loading: the empty document's settings
    try {
        initial = carregar_config(sources_of(settings_), true);
    } catch (...) {
    }
    snapshot.publish(std::make_shared<const Config>(std::move(initial)));
    // What the load freed (the file's text, a document that failed or was passed over) goes back
    // to the system rather than stay with the process until the first sync.
    release_free_memory();
    // 3. Scan and injection state.
    detector = std::make_unique<ScanDetector>(monotonic_seconds, _inject_until);
    // 4-9. The panel window, hidden, with its geometry, fonts, frames and bindings.
    PanelContext ctx;
    ctx.snapshot = [this] { return snapshot.current(); };
    ctx.add = [this](const std::string& cod) { _adicionar(cod); };
    ctx.base_dir = settings_.BASE_DIR;
    ctx.has_sound = settings_.HAS_SOUND;
    ctx.timers = timers_;
    panel = std::make_unique<Panel>(std::move(ctx));
    dispatch_.snapshot = [this] { return snapshot.current(); };
    dispatch_.foreground = foreground_window;
    dispatch_.mostrar = [this](const Produto& p, bool diag) { mostrar(p, diag); };
    // 10. The first tick.
    timers_->schedule(TICK_MS, [this] { _tick(); });
}

bool App::run(std::string* error) {
    // The sync thread, the hook's thread and the injection workers are detached and use this App
    // for as long as they run. That is safe because the App is never destroyed: main() never
    // deletes it and ends the process with _Exit, without running destructors.
    std::thread([this] { _sync_loop(); }).detach();
    if (!install_keyboard_hook([this](const KeyEvent& e) { on_key(e); }, error)) return false;
    if (std::find(args_.begin(), args_.end(), "--demo") != args_.end())
        timers_->schedule(700, [this] { _demo(); });
    QObject::connect(panel->root(), &QObject::destroyed, qApp, &QCoreApplication::quit);
    QApplication::exec();
    return true;
}

void App::_tick() {
    // The card that was held while its companion code was typed goes once the typing is over.
    if (panel->held() && !injection_.busy()) esconder();
    dispatch_codes(*detector, trier_hwnd, dispatch_);
    // After a catalogue load (construction or a sync), the photos that would hold their card
    // back are decoded ahead, off this thread; after the first tick, so never before the hook.
    panel->prepare_photos();
    // A fixed delay after each run, not a fixed rate.
    timers_->schedule(TICK_MS, [this] { _tick(); });
}

void App::_adicionar(const std::string& cod) {
    // A press while a code is being typed (the second of a double click): nothing more starts.
    if (injection_.busy()) return;
    const WindowHandle hwnd = trier_hwnd;  // the typing keeps this window even if a new card
                                           // replaces trier_hwnd meanwhile
    _inject_until.store(monotonic_seconds() + GUARD_CLICK);
    // The card stays up, swallowing presses, until the typing ends; the tick hides it then.
    panel->hold();
    if (!start_typing_code_into_window(hwnd, cod, _inject_until, injection_)) esconder();
}

void App::_sync_loop() {
    sync_loop(
        snapshot, [s = sources_of(settings_)] { return carregar_config(s, true); },
        [seconds = settings_.sync_seconds] {
            // After each attempt, what the replaced snapshot, the download and the parse freed
            // goes back to the system; left to the allocator, each sync's peak would stay with
            // the process. A second first, so that no tick still holds the replaced snapshot.
            sleep_seconds(1);
            release_free_memory();
            sleep_seconds(seconds - 1);
        });
}

}  // namespace brivatag
