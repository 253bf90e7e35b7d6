// The foreground window and focusing another program's window. With a window manager that speaks
// EWMH the manager owns activation, so we ask it; without one we set the focus ourselves.

#include <X11/Xatom.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/x11/conexao.h"

namespace brivatag {

using x11::Conexao;

namespace {

Atom atomo(Display* dpy, const char* nome) {
    return XInternAtom(dpy, nome, False);
}

// A manager announces itself with a check window that names itself; a stale announcement left
// by a manager that died names a window that is gone.
bool tem_ewmh(Display* dpy, Window raiz) {
    Atom check = atomo(dpy, "_NET_SUPPORTING_WM_CHECK");
    Window w = x11::ler_janela(dpy, raiz, check);
    return w != 0 && x11::ler_janela(dpy, w, check) == w;
}

Window pai_de(Display* dpy, Window janela) {
    Window raiz = 0, pai = 0, *filhos = nullptr;
    unsigned n = 0;
    if (!XQueryTree(dpy, janela, &raiz, &pai, &filhos, &n)) return 0;
    if (filhos) XFree(filhos);
    return pai;
}

// The child of the root window that holds `janela`: the manager's frame, or the window itself
// when nothing reparented it.
Window topo_de(Display* dpy, Window janela, Window raiz) {
    for (Window w = janela; w != 0;) {
        Window pai = pai_de(dpy, w);
        if (pai == raiz || pai == 0) return w;
        w = pai;
    }
    return janela;
}

// The manager activates client windows (the ones with WM_STATE), not its frames nor a widget
// inside a client: look up from `janela`, then down from its top-level.
Window cliente_de(Display* dpy, Window janela, Window raiz) {
    Atom wm_state = atomo(dpy, "WM_STATE");
    for (Window w = janela; w != 0 && w != raiz; w = pai_de(dpy, w))
        if (x11::tem_propriedade(dpy, w, wm_state)) return w;
    // Frames are shallow; three levels cover the managers in use.
    std::vector<Window> atual{topo_de(dpy, janela, raiz)}, proximo;
    for (int profundidade = 0; profundidade < 3 && !atual.empty(); ++profundidade) {
        proximo.clear();
        for (Window w : atual) {
            Window r = 0, p = 0, *filhos = nullptr;
            unsigned n = 0;
            if (!XQueryTree(dpy, w, &r, &p, &filhos, &n)) continue;
            for (unsigned i = 0; i < n; ++i) {
                if (x11::tem_propriedade(dpy, filhos[i], wm_state)) {
                    Window achada = filhos[i];
                    XFree(filhos);
                    return achada;
                }
                proximo.push_back(filhos[i]);
            }
            if (filhos) XFree(filhos);
        }
        atual.swap(proximo);
    }
    return janela;
}

// A real server timestamp, as EWMH asks of activation requests: the time of a property change
// on a throw-away window of ours.
Time hora_do_servidor(Display* dpy, Window raiz) {
    Window w = XCreateSimpleWindow(dpy, raiz, -10, -10, 1, 1, 0, 0, 0);
    XSelectInput(dpy, w, PropertyChangeMask);
    Atom marca = atomo(dpy, "_BRIVATAG_TIMESTAMP");
    XChangeProperty(dpy, w, marca, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent ev;
    XWindowEvent(dpy, w, PropertyChangeMask, &ev);
    XDestroyWindow(dpy, w);
    return ev.xproperty.time;
}

bool foco_dentro_de(Display* dpy, Window topo, Window raiz) {
    Window foco = 0;
    int revert = 0;
    XGetInputFocus(dpy, &foco, &revert);
    for (Window w = foco; w != 0 && w != PointerRoot && w != raiz; w = pai_de(dpy, w))
        if (w == topo) return true;
    return false;
}

void mostrar_se_oculta(Display* dpy, Window janela) {
    XWindowAttributes atributos;
    if (XGetWindowAttributes(dpy, janela, &atributos) && atributos.map_state != IsViewable)
        XMapWindow(dpy, janela);
}

}  // namespace

WindowHandle janela_em_primeiro_plano() {
    Conexao conexao;
    if (!conexao) return 0;
    Display* dpy = conexao.dpy();
    if (tem_ewmh(dpy, conexao.raiz()))
        return x11::ler_janela(dpy, conexao.raiz(), atomo(dpy, "_NET_ACTIVE_WINDOW"));
    Window foco = 0;
    int revert = 0;
    XGetInputFocus(dpy, &foco, &revert);
    return foco == None || foco == PointerRoot ? 0 : foco;
}

void _focar_janela(WindowHandle janela) {
    if (janela == 0) return;
    Conexao conexao;
    if (!conexao) return;
    Display* dpy = conexao.dpy();
    Window raiz = conexao.raiz();
    auto w = static_cast<Window>(janela);
    if (!tem_ewmh(dpy, raiz)) {
        Window topo = topo_de(dpy, w, raiz);
        mostrar_se_oculta(dpy, topo);
        XRaiseWindow(dpy, topo);
        XSetInputFocus(dpy, w, RevertToParent, CurrentTime);
        conexao.sincronizar();
        return;
    }
    Window cliente = cliente_de(dpy, w, raiz);
    // Mapping an iconified client asks the manager to restore it.
    mostrar_se_oculta(dpy, cliente);
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = cliente;
    ev.xclient.message_type = atomo(dpy, "_NET_ACTIVE_WINDOW");
    ev.xclient.format = 32;
    // Source 2 (pager): the request stands for the user's own click on our panel, so the
    // manager's focus-stealing prevention must not refuse it.
    ev.xclient.data.l[0] = 2;
    ev.xclient.data.l[1] = static_cast<long>(hora_do_servidor(dpy, raiz));
    XSendEvent(dpy, raiz, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    conexao.sincronizar();
    // The manager acts on its own time; typed keys must not arrive before the focus does.
    // Bounded, since a manager may refuse.
    Window topo = topo_de(dpy, cliente, raiz);
    auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (!foco_dentro_de(dpy, topo, raiz) && std::chrono::steady_clock::now() < limite)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

}  // namespace brivatag
