#include "tests/panel/panel_support.h"

#include <cstdio>
#include <cstdlib>
#include <limits>

namespace brivatag::teste {

QApplication& qt_app() {
    static int argc = 1;
    static char nome[] = "panel_test";
    static char* argv[] = {nome, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Never destroyed: tearing Qt down among the other statics at exit is not worth the risk.
    static QApplication* app = [] {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
            if (!m.contains("does not support raise()")) fprintf(stderr, "%s\n", qPrintable(m));
        });
        return new QApplication(argc, argv);
    }();
    return *app;
}

TimerSource::Handle FakeTimers::agendar(int ms, std::function<void()> fn) {
    const Handle h = proximo_++;
    pendentes_.emplace(h, Pendente{agora_ + ms, std::move(fn)});
    return h;
}

bool FakeTimers::proximo() {
    if (pendentes_.empty()) return false;
    auto it = pendentes_.begin();
    for (auto j = pendentes_.begin(); j != pendentes_.end(); ++j)
        if (j->second.quando < it->second.quando) it = j;
    agora_ = std::max(agora_, it->second.quando);
    auto fn = std::move(it->second.fn);
    pendentes_.erase(it);  // fired: cancelling it now does nothing
    fn();
    return true;
}

void FakeTimers::avancar(int ms) {
    const long fim = agora_ + ms;
    for (;;) {
        long cedo = std::numeric_limits<long>::max();
        for (const auto& [h, p] : pendentes_) cedo = std::min(cedo, p.quando);
        if (cedo > fim) break;
        proximo();
    }
    agora_ = fim;
}

Produto entrada(std::vector<std::pair<std::string, Json>> membros) {
    return Json::object(JsonMembers(membros.begin(), membros.end()));
}

QColor fundo(const QWidget* w) {
    return w->palette().color(QPalette::Window);
}
QColor texto(const QWidget* w) {
    return w->palette().color(QPalette::WindowText);
}

}  // namespace brivatag::teste
