#pragma once
// Shared by the panel's tests: one QApplication per process, timers advanced by hand, and
// entries built in a line.

#include <QApplication>
#include <QColor>
#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/json.h"
#include "panel/panel.h"

namespace brivatag::teste {

// The process's QApplication (offscreen unless the environment names a platform).
QApplication& qt_app();

// A TimerSource that only moves when the test says so.
class FakeTimers : public TimerSource {
  public:
    Handle agendar(int ms, std::function<void()> fn) override;
    void cancelar(Handle h) override { pendentes_.erase(h); }

    // Runs, in due order, every timer due within `ms` from now (also those scheduled meanwhile).
    void avancar(int ms);
    // Runs the earliest pending timer; false when none is left.
    bool proximo();
    bool pendente(Handle h) const { return pendentes_.count(h) != 0; }
    std::size_t quantos() const { return pendentes_.size(); }
    long agora() const { return agora_; }

  private:
    struct Pendente {
        long quando;
        std::function<void()> fn;
    };
    long agora_ = 0;
    Handle proximo_ = 1;
    std::map<Handle, Pendente> pendentes_;
};

// An entry from (key, value) pairs.
Produto entrada(std::vector<std::pair<std::string, Json>> membros);
inline Json txt(const std::string& s) {
    return Json::string(s);
}

QColor fundo(const QWidget* w);
QColor texto(const QWidget* w);

}  // namespace brivatag::teste
