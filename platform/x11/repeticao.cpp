#include "platform/x11/repeticao.h"

#include <algorithm>

namespace brivatag::x11 {

void Repeticao::controles(const ControlesRepeticao& c) {
    c_ = c;
    // A zero interval would spin; XKB refuses one anyway.
    c_.intervalo = std::max(c_.intervalo, std::chrono::milliseconds(1));
    if (tecla_ != 0 && !c_.repete(tecla_)) tecla_ = 0;
}

void Repeticao::pressionada(unsigned keycode, Instante agora) {
    // A key already repeating keeps its schedule; any other key that repeats takes over.
    if (keycode == tecla_ || !c_.repete(keycode)) return;
    tecla_ = keycode;
    proxima_ = agora + c_.atraso;
}

void Repeticao::solta(unsigned keycode) {
    if (keycode == tecla_) tecla_ = 0;
}

std::optional<Repeticao::Instante> Repeticao::proxima() const {
    if (tecla_ == 0) return std::nullopt;
    return proxima_;
}

unsigned Repeticao::vencida(Instante agora) {
    if (tecla_ == 0 || agora < proxima_) return 0;
    // Kept on the beat; after a stall the count picks up from now rather than catching up in a
    // burst, as the server's timer does.
    proxima_ += c_.intervalo;
    if (proxima_ <= agora) proxima_ = agora + c_.intervalo;
    return tecla_;
}

}  // namespace brivatag::x11
