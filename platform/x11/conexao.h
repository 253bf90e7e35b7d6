#pragma once
// Private to the X11 layer: connections of our own to the X server. Qt keeps its connection to
// itself; every thread of ours that talks to the server opens one of these.

#include <X11/Xlib.h>

namespace brivatag::x11 {

// One connection to $DISPLAY, closed with the object. Protocol errors on it (a window that went
// away meanwhile, a refused focus) are counted and never reach the process-wide handler, whose
// default ends the process.
class Conexao {
  public:
    Conexao();
    ~Conexao();
    Conexao(const Conexao&) = delete;
    Conexao& operator=(const Conexao&) = delete;

    explicit operator bool() const { return dpy_ != nullptr; }
    Display* dpy() const { return dpy_; }
    Window raiz() const { return DefaultRootWindow(dpy_); }

    // Waits until the server has handled every request sent; returns how many of them failed
    // since the previous call.
    int sincronizar();

    // Hands the connection over for the rest of the process (the hook's thread keeps its own).
    Display* soltar();

    // Whether the connection broke (the server went away); every later call then fails at once.
    static bool perdida(Display* dpy);

  private:
    Display* dpy_ = nullptr;
    int vaga_ = -1;
};

// A WINDOW-typed property of `janela`, or 0 when it is absent or the window is gone.
Window ler_janela(Display* dpy, Window janela, Atom propriedade);

// Whether `janela` carries the property at all.
bool tem_propriedade(Display* dpy, Window janela, Atom propriedade);

}  // namespace brivatag::x11
