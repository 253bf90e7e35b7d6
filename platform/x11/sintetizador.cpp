// The keystroke synthesiser: XTest key presses on the keys of the current keymap, with Shift where
// the character needs it. A character that no key produces is typed on a spare keycode, mapped for
// the time of the typing and cleared afterwards.

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/x11/conexao.h"
#include "platform/x11/nomes_teclas.h"

namespace brivatag {

namespace {

// The keysym a character is looked for as, and an equivalent one (a character outside Latin-1
// has a legacy keysym and a Unicode keysym; keymaps use either).
struct Alvo {
    KeySym principal = NoSymbol;
    KeySym alternativo = NoSymbol;
};

struct Tecla {
    KeyCode keycode = 0;
    bool shift = false;
};

Alvo alvo_de(char32_t c) {
    if (c == '\n' || c == '\r') return {XK_Return, XK_Return};
    if (c == '\t') return {XK_Tab, XK_Tab};
    KeySym k = xkb_utf32_to_keysym(c);
    return {k, c >= 0x100 ? static_cast<KeySym>(0x01000000 | c) : k};
}

// Clients fetch a changed keymap when they read the notification of the change, which may be
// after our keys were sent; a mapping cleared too early would reach them first. Only typing that
// borrowed a keycode waits this long.
constexpr auto kAntesDeDevolver = std::chrono::milliseconds(200);

// One typing job on a connection of its own.
class Teclado {
  public:
    bool abrir() {
        if (!conexao_) return false;
        int evento, erro, maior, menor;
        if (!XTestQueryExtension(dpy(), &evento, &erro, &maior, &menor)) return false;
        XkbStateRec estado{};
        if (XkbGetState(dpy(), XkbUseCoreKbd, &estado) != Success) return false;
        // Caps Lock and NumLock stay in force while we type; Shift is ours to add.
        travadas_ = estado.locked_mods;
        grupo_ = estado.group;
        XDisplayKeycodes(dpy(), &min_, &max_);
        shift_ = XKeysymToKeycode(dpy(), XK_Shift_L);
        if (!shift_) shift_ = XKeysymToKeycode(dpy(), XK_Shift_R);
        return true;
    }

    // The key (and Shift) that produces `alvo` now; false when the keymap has none.
    bool achar(const Alvo& alvo, Tecla* tecla) {
        for (const auto& [ks, kc] : emprestadas_)
            if (ks == alvo.principal) {
                *tecla = {kc, false};
                return true;
            }
        bool achou = false;
        for (int kc = min_; kc <= max_; ++kc) {
            for (bool shift : {false, true}) {
                if (shift && !shift_) continue;
                unsigned mods = travadas_ | (shift ? ShiftMask : 0);
                KeySym ks = NoSymbol;
                unsigned consumidos = 0;
                XkbLookupKeySym(dpy(), static_cast<KeyCode>(kc), XkbBuildCoreState(mods, grupo_),
                                &consumidos, &ks);
                if (ks == NoSymbol || (ks != alvo.principal && ks != alvo.alternativo)) continue;
                if (!shift) {
                    *tecla = {static_cast<KeyCode>(kc), false};
                    return true;
                }
                if (!achou) *tecla = {static_cast<KeyCode>(kc), true};
                achou = true;
            }
        }
        return achou;
    }

    // Maps `keysym` on a keycode that has no symbols; false when none is left.
    bool emprestar(KeySym keysym, Tecla* tecla) {
        if (livres_.empty() && !procurou_livres_) procurar_livres();
        if (livres_.empty()) return false;
        KeyCode kc = livres_.back();
        livres_.pop_back();
        KeySym simbolos[2] = {keysym, keysym};
        XChangeKeyboardMapping(dpy(), kc, 2, simbolos, 1);
        emprestadas_.push_back({keysym, kc});
        *tecla = {kc, false};
        return true;
    }

    void digitar(const std::vector<Tecla>& teclas) {
        // The round trip puts any new mapping in force before the first key.
        XSync(dpy(), False);
        for (const Tecla& t : teclas) {
            if (t.shift) XTestFakeKeyEvent(dpy(), shift_, True, CurrentTime);
            XTestFakeKeyEvent(dpy(), t.keycode, True, CurrentTime);
            XTestFakeKeyEvent(dpy(), t.keycode, False, CurrentTime);
            if (t.shift) XTestFakeKeyEvent(dpy(), shift_, False, CurrentTime);
        }
        XSync(dpy(), False);
    }

    // Clears every borrowed keycode again.
    void devolver() {
        if (emprestadas_.empty()) return;
        std::this_thread::sleep_for(kAntesDeDevolver);
        KeySym nada[1] = {NoSymbol};
        for (const auto& emprestada : emprestadas_)
            XChangeKeyboardMapping(dpy(), emprestada.second, 1, nada, 1);
        emprestadas_.clear();
        XSync(dpy(), False);
    }

    ~Teclado() {
        if (conexao_) devolver();
    }

  private:
    Display* dpy() const { return conexao_.dpy(); }

    // Keycodes with no symbol and no modifier role; the highest first, as real keyboards rarely
    // send them.
    void procurar_livres() {
        procurou_livres_ = true;
        int por_tecla = 0;
        KeySym* mapa =
            XGetKeyboardMapping(dpy(), static_cast<KeyCode>(min_), max_ - min_ + 1, &por_tecla);
        XModifierKeymap* modificadores = XGetModifierMapping(dpy());
        if (mapa && modificadores) {
            for (int kc = min_; kc <= max_; ++kc) {
                bool vazia = true;
                for (int i = 0; i < por_tecla && vazia; ++i)
                    vazia = mapa[(kc - min_) * por_tecla + i] == NoSymbol;
                int n = 8 * modificadores->max_keypermod;
                for (int i = 0; i < n && vazia; ++i) vazia = modificadores->modifiermap[i] != kc;
                if (vazia) livres_.push_back(static_cast<KeyCode>(kc));
            }
        }
        if (mapa) XFree(mapa);
        if (modificadores) XFreeModifiermap(modificadores);
    }

    x11::Conexao conexao_;
    unsigned travadas_ = 0;
    int grupo_ = 0;
    int min_ = 8, max_ = 255;
    KeyCode shift_ = 0;
    std::vector<KeyCode> livres_;
    bool procurou_livres_ = false;
    std::vector<std::pair<KeySym, KeyCode>> emprestadas_;
};

bool digitar_alvos(const std::vector<Alvo>& alvos) {
    Teclado teclado;
    if (!teclado.abrir()) return false;
    std::vector<Tecla> teclas(alvos.size());
    // Every key is found before the first is typed, so a character that cannot be typed leaves
    // nothing half done.
    for (std::size_t i = 0; i < alvos.size(); ++i) {
        if (alvos[i].principal == NoSymbol) return false;
        if (!teclado.achar(alvos[i], &teclas[i]) &&
            !teclado.emprestar(alvos[i].principal, &teclas[i]))
            return false;
    }
    teclado.digitar(teclas);
    return true;
}

}  // namespace

bool digitar_texto(std::string_view texto) {
    std::vector<char32_t> caracteres;
    if (!x11::ler_utf8(texto, caracteres)) return false;
    std::vector<Alvo> alvos;
    alvos.reserve(caracteres.size());
    for (char32_t c : caracteres) alvos.push_back(alvo_de(c));
    return digitar_alvos(alvos);
}

bool pressionar_tecla(std::string_view nome) {
    KeySym ks = nome == "enter" || nome == "return" ? XK_Return
                                                    : XStringToKeysym(std::string(nome).c_str());
    if (ks == NoSymbol) return false;
    return digitar_alvos({Alvo{ks, ks}});
}

}  // namespace brivatag
