#pragma once
// The add-to-sale worker: brings the POS window forward and types the companion code and Enter
// into it, then lets the scan detector hear the keyboard again shortly after.

#include <atomic>
#include <functional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace brivatag {

// What the worker needs from the system; the defaults are the platform layer's, tests record.
struct InjecaoOps {
    std::function<void(WindowHandle)> focar = _focar_janela;
    std::function<void(double)> dormir;  // seconds; the default sleeps the thread
    std::function<bool(std::string_view)> digitar = digitar_texto;
    std::function<bool(std::string_view)> tecla = pressionar_tecla;
    std::function<double()> relogio = relogio_monotonico;
};

InjecaoOps injecao_do_sistema();

// The guard the click sets: keys are ignored until the worker's own, shorter, deadline.
inline constexpr double GUARDA_CLIQUE = 1.5;
inline constexpr double GUARDA_FIM = 0.3;
inline constexpr double PAUSA_FOCO = 0.15;

// The worker's body: focus (with a handle), pause, type, Enter; then guard = now + 0.3 s
// whatever happened.
void worker(WindowHandle hwnd, const std::string& cod, std::atomic<double>& inject_until,
            const InjecaoOps& ops);

// Starts `worker` on a short-lived background thread that never holds the process open.
void iniciar_worker(WindowHandle hwnd, std::string cod, std::atomic<double>& inject_until,
                    InjecaoOps ops);

}  // namespace brivatag
