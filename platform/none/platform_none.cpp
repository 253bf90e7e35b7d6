// For builds without a display system: no hook, no windows, no synthesiser, no tone.

#include "platform/platform.h"

namespace brivatag {

bool instalar_hook(KeyCallback, std::string* erro) {
    if (erro) *erro = "this build has no keyboard hook for this system";
    return false;
}
WindowHandle janela_em_primeiro_plano() {
    return 0;
}
void _focar_janela(WindowHandle) {}
void recusar_foco(WindowHandle) {}
bool digitar_texto(std::string_view) {
    return false;
}
bool pressionar_tecla(std::string_view) {
    return false;
}
bool registrar_fonte_privada(const std::string&) {
    return false;
}
bool tem_som() {
    return false;
}
void tocar_tom(int, int) {}

}  // namespace brivatag
