#include "app/app.h"

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <thread>

#include "catalogue/cloud.h"
#include "catalogue/documento.h"
#include "catalogue/sync_loop.h"
#include "sale/add_to_sale.h"

namespace brivatag {

namespace {

Fontes fontes_de(const ModuleValues& m) {
    Fontes f;
    f.nuvem = [url = m.CONFIG_URL, cache = m.CACHE_FILE] { return _buscar_nuvem(url, cache); };
    f.cache_file = m.CACHE_FILE;
    f.lista_file = m.LISTA_FILE;
    return f;
}

}  // namespace

App::App(ModuleValues modulo, std::vector<std::string> args)
    : modulo_(std::move(modulo)), args_(std::move(args)) {
    // 1. Brand fonts first, so the families resolve when the panel's fonts are made.
    _carregar_fontes(modulo_.FONT_DIR);
    // 2. The settings, cloud first; nothing is shown or watched until this is done.
    Config inicial;  // out of memory while loading: the empty document's settings
    try {
        inicial = carregar_config(fontes_de(modulo_), true);
    } catch (...) {
    }
    snapshot.publicar(std::make_shared<const Config>(std::move(inicial)));
    // 3. Scan and injection state.
    detector = std::make_unique<ScanDetector>(relogio_monotonico, _inject_until);
    // 4-9. The panel window, hidden, with its geometry, fonts, frames and bindings.
    PanelContext ctx;
    ctx.snapshot = [this] { return snapshot.atual(); };
    ctx.adicionar = [this](const std::string& cod) { _adicionar(cod); };
    ctx.base_dir = modulo_.BASE_DIR;
    ctx.has_sound = modulo_.HAS_SOUND;
    panel = std::make_unique<Panel>(std::move(ctx));
    despacho_.snapshot = [this] { return snapshot.atual(); };
    despacho_.primeiro_plano = janela_em_primeiro_plano;
    despacho_.mostrar = [this](const Produto& p, bool diag) { mostrar(p, diag); };
    // 10. The first tick.
    QTimer::singleShot(TICK_MS, &tick_context_, [this] { _tick(); });
}

bool App::run(std::string* erro) {
    std::thread([this] { _sync_loop(); }).detach();
    if (!instalar_hook([this](const KeyEvent& e) { on_key(e); }, erro)) return false;
    if (std::find(args_.begin(), args_.end(), "--demo") != args_.end())
        QTimer::singleShot(700, panel->root(), [this] { _demo(); });
    QObject::connect(panel->root(), &QObject::destroyed, qApp, &QCoreApplication::quit);
    QApplication::exec();
    return true;
}

void App::_tick() {
    despachar(*detector, trier_hwnd, despacho_);
    // A fixed delay after each run, not a fixed rate.
    QTimer::singleShot(TICK_MS, &tick_context_, [this] { _tick(); });
}

void App::_adicionar(const std::string& cod) {
    const WindowHandle hwnd = trier_hwnd;  // the worker keeps this window even if a new card
                                           // replaces trier_hwnd meanwhile
    _inject_until.store(relogio_monotonico() + GUARDA_CLIQUE);
    esconder();
    iniciar_worker(hwnd, cod, _inject_until, injecao_do_sistema());
}

void App::_sync_loop() {
    sync_loop(
        snapshot, [f = fontes_de(modulo_)] { return carregar_config(f, true); },
        [] { std::this_thread::sleep_for(std::chrono::seconds(SYNC_SEG)); });
}

}  // namespace brivatag
