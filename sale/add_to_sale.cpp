#include "sale/add_to_sale.h"

#include <chrono>
#include <thread>
#include <utility>

namespace brivatag {

InjecaoOps injecao_do_sistema() {
    InjecaoOps ops;
    ops.dormir = [](double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); };
    return ops;
}

void worker(WindowHandle hwnd, const std::string& cod, std::atomic<double>& inject_until,
            const InjecaoOps& ops) {
    try {
        if (hwnd != 0) {
            ops.focar(hwnd);
            ops.dormir(PAUSA_FOCO);  // lets the window manager hand over the focus
        }
        // Enter only after the whole code went out: a half-typed code must not be booked.
        if (ops.digitar(cod)) ops.tecla("enter");
    } catch (...) {
    }
    inject_until.store(ops.relogio() + GUARDA_FIM);
}

void iniciar_worker(WindowHandle hwnd, std::string cod, std::atomic<double>& inject_until,
                    InjecaoOps ops) {
    // Detached: the process may end mid-injection, which abandons it. A thread that cannot be
    // started drops this one action; the click's guard runs out by itself.
    try {
        std::thread([hwnd, cod = std::move(cod), &inject_until, ops = std::move(ops)] {
            worker(hwnd, cod, inject_until, ops);
        }).detach();
    } catch (...) {
    }
}

}  // namespace brivatag
