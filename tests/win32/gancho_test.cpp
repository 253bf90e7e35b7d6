// The keyboard hook with real input: keys injected with SendInput reach the hook, which names
// them; a burst of them becomes a code in the scan detector. The hook is installed once for the
// whole run, as in the program.

#include <gtest/gtest.h>

#include <windows.h>  // NOMINMAX and WIN32_LEAN_AND_MEAN come from the build

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/scan_detector.h"
#include "platform/platform.h"
#include "platform/win32/win32_interno.h"

namespace brivatag {
namespace {

using namespace std::chrono_literals;

struct Evento {
    std::string tipo, nome;
};

// What the hook delivered, and a scan detector that is fed the same events.
class Ouvinte {
  public:
    void receber(const KeyEvent& e) {
        {
            std::lock_guard lk(mu_);
            eventos_.push_back({std::string(e.kind), std::string(e.name)});
        }
        if (ScanDetector* d = detector.load()) d->on_key(e);
        cv_.notify_all();
    }
    void limpar() {
        std::lock_guard lk(mu_);
        eventos_.clear();
    }
    // Waits until `n` events have come (or 10 s), then a little longer so that extra ones show.
    std::vector<Evento> esperar(std::size_t n) {
        std::unique_lock lk(mu_);
        cv_.wait_for(lk, 10s, [&] { return eventos_.size() >= n; });
        cv_.wait_for(lk, 100ms, [&] { return eventos_.size() > n; });
        return eventos_;
    }

    std::atomic<ScanDetector*> detector{nullptr};

  private:
    std::mutex mu_;
    std::condition_variable cv_;
    std::vector<Evento> eventos_;
};

Ouvinte g_ouvinte;

class HookEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        std::string erro;
        ASSERT_TRUE(instalar_hook([](const KeyEvent& e) { g_ouvinte.receber(e); }, &erro)) << erro;
    }
};
const auto* const g_ambiente = ::testing::AddGlobalTestEnvironment(new HookEnvironment);

INPUT tecla(WORD vk, DWORD flags = 0, WORD scan = 0) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.wScan = scan;
    in.ki.dwFlags = flags;
    return in;
}
INPUT solta(WORD vk, DWORD flags = 0) {
    return tecla(vk, flags | KEYEVENTF_KEYUP);
}
INPUT caractere(wchar_t c, bool sobe = false) {
    return tecla(0, KEYEVENTF_UNICODE | (sobe ? KEYEVENTF_KEYUP : 0), static_cast<WORD>(c));
}

void enviar(std::vector<INPUT> eventos) {
    ASSERT_EQ(SendInput(static_cast<UINT>(eventos.size()), eventos.data(), sizeof(INPUT)),
              eventos.size());
}

// "*" in an expectation stands for a key that is neither Enter nor a character key.
constexpr const char* OUTRA = "*";

bool bate(const std::string& esperado, const std::string& nome) {
    if (esperado != OUTRA) return nome == esperado;
    return nome != "enter" && nome != "return" && !nome.empty() && !e_tecla_de_caractere(nome) &&
           nome.size() > 1;
}

struct Caso {
    const char* o_que;
    std::vector<INPUT> eventos;
    std::vector<std::string> descidas;  // names of the key presses, in order
};

class Nomes : public ::testing::TestWithParam<Caso> {};

TEST_P(Nomes, HookNamesInjectedKeys) {
    const Caso& c = GetParam();
    g_ouvinte.limpar();
    enviar(c.eventos);
    const std::vector<Evento> vistos = g_ouvinte.esperar(c.eventos.size());
    ASSERT_EQ(vistos.size(), c.eventos.size()) << c.o_que;

    std::vector<std::string> descidas;
    for (std::size_t i = 0; i < vistos.size(); ++i) {
        const bool sobe = (c.eventos[i].ki.dwFlags & KEYEVENTF_KEYUP) != 0;
        EXPECT_EQ(vistos[i].tipo, sobe ? "up" : "down") << c.o_que << ", event " << i;
        if (!sobe) descidas.push_back(vistos[i].nome);
    }
    ASSERT_EQ(descidas.size(), c.descidas.size()) << c.o_que;
    for (std::size_t i = 0; i < descidas.size(); ++i) {
        EXPECT_TRUE(bate(c.descidas[i], descidas[i]))
            << c.o_que << ": press " << i << " named \"" << descidas[i] << "\", expected "
            << c.descidas[i];
        // What the hook names as one character, the detector takes as a character key.
        if (c.descidas[i] != OUTRA && c.descidas[i] != "enter") {
            EXPECT_TRUE(e_tecla_de_caractere(descidas[i])) << descidas[i];
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Teclas, Nomes,
    ::testing::Values(
        Caso{"a letter alone is lower case", {tecla('A'), solta('A')}, {"a"}},
        Caso{"Shift held makes it upper case",
             {tecla(VK_SHIFT), tecla('A'), solta('A'), solta(VK_SHIFT)},
             {OUTRA, "A"}},
        Caso{"after Shift is released it is lower case again",
             {tecla(VK_SHIFT), solta(VK_SHIFT), tecla('B'), solta('B')},
             {OUTRA, "b"}},
        Caso{"right Shift too",
             {tecla(VK_RSHIFT), tecla('Q'), solta('Q'), solta(VK_RSHIFT)},
             {OUTRA, "Q"}},
        Caso{"digits",
             {tecla('0'), solta('0'), tecla('5'), solta('5'), tecla('9'), solta('9')},
             {"0", "5", "9"}},
        Caso{"a shifted digit gives a symbol, not a digit",
             {tecla(VK_SHIFT), tecla('1'), solta('1'), solta(VK_SHIFT)},
             {OUTRA, OUTRA}},
        Caso{"keypad digits", {tecla(VK_NUMPAD7), solta(VK_NUMPAD7)}, {"7"}},
        Caso{"Enter and keypad Enter",
             {tecla(VK_RETURN), solta(VK_RETURN), tecla(VK_RETURN, KEYEVENTF_EXTENDEDKEY),
              solta(VK_RETURN, KEYEVENTF_EXTENDEDKEY)},
             {"enter", "enter"}},
        Caso{"minus, space, Tab, Backspace, Escape, F1, Ctrl",
             {tecla(VK_OEM_MINUS), solta(VK_OEM_MINUS), tecla(VK_SPACE), solta(VK_SPACE),
              tecla(VK_TAB), solta(VK_TAB), tecla(VK_BACK), solta(VK_BACK), tecla(VK_ESCAPE),
              solta(VK_ESCAPE), tecla(VK_F1), solta(VK_F1), tecla(VK_CONTROL), solta(VK_CONTROL)},
             {OUTRA, OUTRA, OUTRA, OUTRA, OUTRA, OUTRA, OUTRA}},
        Caso{"character events carry their character",
             {caractere(L'\u00e7'), caractere(L'\u00e7', true), caractere(L'X'),
              caractere(L'X', true), caractere(L'4'), caractere(L'4', true)},
             {"\u00e7", "X", "4"}},
        Caso{"character events of symbols",
             {caractere(L'\u20ac'), caractere(L'\u20ac', true), caractere(L'-'),
              caractere(L'-', true)},
             {OUTRA, OUTRA}},
        Caso{"a character beyond the BMP, in two halves",
             {caractere(0xD835), caractere(0xD835, true), caractere(0xDC00),
              caractere(0xDC00, true)},
             {OUTRA, OUTRA}}));

// Caps Lock is a toggle: each test turns it on and always off again.
class NomesCaps : public ::testing::Test {
  protected:
    void SetUp() override {
        g_ouvinte.limpar();
        enviar({tecla(VK_CAPITAL), solta(VK_CAPITAL)});
        g_ouvinte.esperar(2);  // so that they cannot arrive after a test clears the list
    }
    void TearDown() override { enviar({tecla(VK_CAPITAL), solta(VK_CAPITAL)}); }
};

TEST_F(NomesCaps, UpperCasesLettersAndShiftUndoesIt) {
    g_ouvinte.limpar();
    enviar({tecla('A'), solta('A'), tecla('1'), solta('1'), tecla(VK_SHIFT), tecla('B'), solta('B'),
            solta(VK_SHIFT)});
    const std::vector<Evento> vistos = g_ouvinte.esperar(8);
    ASSERT_EQ(vistos.size(), 8u);
    EXPECT_EQ(vistos[0].nome, "A");
    EXPECT_EQ(vistos[2].nome, "1") << "Caps Lock does not shift digits";
    EXPECT_EQ(vistos[5].nome, "b");
}

// Long after the Caps Lock press the hook goes by what the system reports.
TEST_F(NomesCaps, StateFromTheSystemLater) {
    std::this_thread::sleep_for(std::chrono::milliseconds(win32::Modificador::RECENTE_MS + 100));
    g_ouvinte.limpar();
    enviar({tecla('C'), solta('C')});
    const std::vector<Evento> vistos = g_ouvinte.esperar(2);
    ASSERT_EQ(vistos.size(), 2u);
    EXPECT_EQ(vistos[0].nome, "C");
}

// A burst that the program itself would see: the synthesiser types it, the hook names it, the
// detector on the real clock makes it a code.
class Rajada : public ::testing::Test {
  protected:
    void SetUp() override { g_ouvinte.detector = &detector; }
    void TearDown() override { g_ouvinte.detector = nullptr; }

    std::vector<std::string> codigos() {
        std::vector<std::string> saida;
        std::string c;
        while (detector.proximo(c)) saida.push_back(c);
        return saida;
    }

    std::atomic<double> guarda{0.0};
    std::atomic<double> adiante{0.0};  // lets a test step past a silence without waiting it out
    ScanDetector detector{[this] { return relogio_monotonico() + adiante; }, guarda};
};

TEST_F(Rajada, TypedCodeAndEnterBecomeOneCode) {
    g_ouvinte.limpar();
    ASSERT_TRUE(digitar_texto("7891000100103"));
    ASSERT_TRUE(pressionar_tecla("enter"));
    g_ouvinte.esperar(2 * 14);
    EXPECT_EQ(codigos(), std::vector<std::string>{"7891000100103"});
}

TEST_F(Rajada, KeysOfTheLayoutWithShiftAndSilence) {
    g_ouvinte.limpar();
    std::vector<INPUT> eventos;
    for (WORD vk : {'4', '0', '2', '6'}) {
        eventos.push_back(tecla(vk));
        eventos.push_back(solta(vk));
    }
    // A hyphen in the middle is skipped; Shift makes the letters upper case.
    eventos.push_back(tecla(VK_OEM_MINUS));
    eventos.push_back(solta(VK_OEM_MINUS));
    eventos.push_back(tecla(VK_SHIFT));
    for (WORD vk : {'X', 'Y'}) {
        eventos.push_back(tecla(vk));
        eventos.push_back(solta(vk));
    }
    eventos.push_back(solta(VK_SHIFT));
    enviar(eventos);
    g_ouvinte.esperar(eventos.size());
    EXPECT_TRUE(codigos().empty()) << "no Enter: nothing before the silence";
    adiante = BURST_END + 0.05;
    detector.flush_silencio();
    EXPECT_EQ(codigos(), std::vector<std::string>{"4026XY"});
}

TEST_F(Rajada, InjectionGuardKeepsTheSynthesisersKeysOut) {
    guarda = relogio_monotonico() + 5.0;
    g_ouvinte.limpar();
    ASSERT_TRUE(digitar_texto("123456"));
    ASSERT_TRUE(pressionar_tecla("enter"));
    g_ouvinte.esperar(2 * 7);
    EXPECT_TRUE(codigos().empty());
}

TEST(Vigia, ReinstalledHookStillHearsEveryKeyOnce) {
    const int antes = win32::instalacoes_do_hook();
    ASSERT_TRUE(win32::pedir_reinstalacao());
    const auto prazo = std::chrono::steady_clock::now() + 10s;
    while (win32::instalacoes_do_hook() == antes && std::chrono::steady_clock::now() < prazo)
        std::this_thread::sleep_for(10ms);
    ASSERT_GT(win32::instalacoes_do_hook(), antes);

    g_ouvinte.limpar();
    enviar({tecla('K'), solta('K')});
    const std::vector<Evento> vistos = g_ouvinte.esperar(2);
    ASSERT_EQ(vistos.size(), 2u);
    EXPECT_EQ(vistos[0].nome, "k");
}

TEST(Hook, InstalledOnlyOnce) {
    std::string erro;
    EXPECT_FALSE(instalar_hook([](const KeyEvent&) {}, &erro));
    EXPECT_FALSE(erro.empty());
}

}  // namespace
}  // namespace brivatag
