// The demo display: one card, then the end of the program.

#include "panel/panel.h"

namespace brivatag {

namespace {

Produto sample() {
    return Json::object({
        {"codbarras", Json::string("0000000000000")},
        {"nome", Json::string("PRODUTO EXEMPLO")},
        {"mensagem", Json::string("Esta e a barra BrivaTag de exemplo.")},
        {"preco", Json::string("+R$ 0,00")},
    });
}

}  // namespace

void Panel::_demo() {
    const ConfigPtr cfg = config();
    const Produto prod = cfg->produtos.empty() ? sample() : cfg->produtos.in_order().front().second;
    mostrar(prod, false);
    // Not one of the three timers of a show: neither a hide nor another show postpones the end.
    demo_end_id_ = timers().schedule(config()->auto_fecha + 1500, [this] {
        demo_end_id_ = 0;
        _cancelar_timers();
        delete root_.data();  // ends the GUI loop
    });
}

}  // namespace brivatag
