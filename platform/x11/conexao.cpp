#include "platform/x11/conexao.h"

#include <X11/Xatom.h>

#include <atomic>
#include <cstdlib>

namespace brivatag::x11 {

namespace {

// Xlib must be told before any other call that several threads use it: Qt's GUI thread, the
// hook's thread and the workers each have connections. A static initialiser runs before main,
// and so before Qt opens its own connection.
[[maybe_unused]] const bool kThreadsProntas = XInitThreads() != 0;

// The error handler is process-wide, so ours recognises our connections by pointer and passes
// everything else on to whichever handler was there before (Qt's, in the program).
constexpr int kVagas = 64;
std::atomic<Display*> g_nossas[kVagas];
std::atomic<int> g_erros[kVagas];
std::atomic<bool> g_perdidas[kVagas];
std::atomic<XErrorHandler> g_anterior{nullptr};
std::atomic<XIOErrorHandler> g_io_anterior{nullptr};

int vaga_de(Display* dpy) {
    for (int i = 0; i < kVagas; ++i)
        if (g_nossas[i].load() == dpy) return i;
    return -1;
}

int tratar_erro(Display* dpy, XErrorEvent* erro) {
    int i = vaga_de(dpy);
    if (i >= 0) {
        g_erros[i].fetch_add(1);
        return 0;
    }
    XErrorHandler antes = g_anterior.load();
    return antes ? antes(dpy, erro) : 0;
}

// A broken connection must not end the process from inside Xlib (its default handler exits):
// ours is marked lost and its owner stops using it. Others get whatever handled them before.
int tratar_io(Display* dpy) {
    int i = vaga_de(dpy);
    if (i >= 0) {
        g_perdidas[i].store(true);
        return 0;
    }
    XIOErrorHandler antes = g_io_anterior.load();
    if (antes) return antes(dpy);
    std::exit(1);  // as Xlib's default would
}

void conexao_perdida(Display* dpy, void*) {
    int i = vaga_de(dpy);
    if (i >= 0) g_perdidas[i].store(true);
}

// Someone else (the toolkit) may have replaced ours since; put ours back in front of theirs.
void instalar_tratadores() {
    XErrorHandler antes = XSetErrorHandler(tratar_erro);
    if (antes != tratar_erro) g_anterior.store(antes);
    XIOErrorHandler io_antes = XSetIOErrorHandler(tratar_io);
    if (io_antes != tratar_io) g_io_anterior.store(io_antes);
}

}  // namespace

Conexao::Conexao() {
    dpy_ = XOpenDisplay(nullptr);
    if (!dpy_) return;
    for (int i = 0; i < kVagas && vaga_ < 0; ++i) {
        Display* livre = nullptr;
        if (g_nossas[i].compare_exchange_strong(livre, dpy_)) vaga_ = i;
    }
    if (vaga_ >= 0) {
        g_erros[vaga_].store(0);
        g_perdidas[vaga_].store(false);
    }
    instalar_tratadores();
    XSetIOErrorExitHandler(dpy_, conexao_perdida, nullptr);
}

Conexao::~Conexao() {
    if (!dpy_) return;
    if (!perdida(dpy_)) XCloseDisplay(dpy_);
    if (vaga_ >= 0) g_nossas[vaga_].store(nullptr);
}

int Conexao::sincronizar() {
    if (!dpy_ || perdida(dpy_)) return 1;
    XSync(dpy_, False);
    return vaga_ >= 0 ? g_erros[vaga_].exchange(0) : 0;
}

Display* Conexao::soltar() {
    Display* dpy = dpy_;
    dpy_ = nullptr;  // stays registered: its errors are still ours
    return dpy;
}

bool Conexao::perdida(Display* dpy) {
    int i = vaga_de(dpy);
    return i >= 0 && g_perdidas[i].load();
}

Window ler_janela(Display* dpy, Window janela, Atom propriedade) {
    Atom tipo = None;
    int formato = 0;
    unsigned long n = 0, resto = 0;
    unsigned char* dados = nullptr;
    if (XGetWindowProperty(dpy, janela, propriedade, 0, 1, False, XA_WINDOW, &tipo, &formato, &n,
                           &resto, &dados) != Success)
        return 0;
    Window w = 0;
    // Format-32 data comes as an array of long, whatever the size of long.
    if (dados && tipo == XA_WINDOW && formato == 32 && n == 1)
        w = static_cast<Window>(*reinterpret_cast<unsigned long*>(dados));
    if (dados) XFree(dados);
    return w;
}

bool tem_propriedade(Display* dpy, Window janela, Atom propriedade) {
    Atom tipo = None;
    int formato = 0;
    unsigned long n = 0, resto = 0;
    unsigned char* dados = nullptr;
    if (XGetWindowProperty(dpy, janela, propriedade, 0, 0, False, AnyPropertyType, &tipo, &formato,
                           &n, &resto, &dados) != Success)
        return false;
    if (dados) XFree(dados);
    return tipo != None;
}

}  // namespace brivatag::x11
