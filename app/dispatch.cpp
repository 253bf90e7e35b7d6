#include "app/dispatch.h"

namespace brivatag {

Produto entrada_diagnostico(const std::string& codigo) {
    return Json::object({{"nome", Json::string(codigo)},
                         {"mensagem", Json::string("(nao esta na lista)")},
                         {"codbarras", Json::string(codigo)}});
}

void despachar(ScanDetector& detector, WindowHandle& trier_hwnd, const Despacho& d) {
    detector.flush_silencio();
    std::string codigo;
    while (detector.proximo(codigo)) {
        const ConfigPtr cfg = d.snapshot();
        // A card that fails to show must not stop the tick: the remaining codes still go out
        // in this tick, and the tick keeps running for the life of the process.
        try {
            if (const Produto* p = cfg->produtos.buscar(codigo)) {
                trier_hwnd = d.primeiro_plano();
                d.mostrar(*p, false);
            } else if (cfg->diag) {
                d.mostrar(entrada_diagnostico(codigo), true);
            }
        } catch (...) {
        }
    }
}

}  // namespace brivatag
