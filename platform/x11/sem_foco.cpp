// A window of ours that must never be given the keyboard focus by the window manager.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <vector>

#include "platform/platform.h"
#include "platform/x11/conexao.h"

namespace brivatag {

void recusar_foco(WindowHandle janela) {
    if (janela == 0) return;
    x11::Conexao c;
    if (!c) return;
    Display* dpy = c.dpy();
    // A window that lists WM_TAKE_FOCUS asks the window manager to offer it the focus (on a click
    // or when the pointer enters it), and the toolkit then takes it from the POS. Without the
    // protocol and with its input hint off, the window is never focused.
    const Atom take_focus = XInternAtom(dpy, "WM_TAKE_FOCUS", False);
    Atom* protocolos = nullptr;
    int n = 0;
    if (XGetWMProtocols(dpy, janela, &protocolos, &n) != 0) {
        std::vector<Atom> restantes;
        for (int i = 0; i < n; ++i)
            if (protocolos[i] != take_focus) restantes.push_back(protocolos[i]);
        if (static_cast<int>(restantes.size()) != n)
            XSetWMProtocols(dpy, janela, restantes.data(), static_cast<int>(restantes.size()));
        XFree(protocolos);
    }
    c.sincronizar();
}

}  // namespace brivatag
