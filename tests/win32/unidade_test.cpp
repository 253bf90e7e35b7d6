// The parts of the Windows layer that can be checked without input: the watchdog's decision, the
// modifier view, key names from characters and the order of the focus calls.

#include <gtest/gtest.h>

#include <windows.h>  // NOMINMAX and WIN32_LEAN_AND_MEAN come from the build

#include <string>
#include <vector>

#include "platform/win32/win32_interno.h"

namespace brivatag::win32 {
namespace {

// Checks decisions of the Windows layer by handing them plain values. Tick counts come in as
// arguments instead of being read from a clock, so timeouts and the wrap of the counter need no
// waiting. The table test goes through independent rows, while the modifier and key-name tests
// keep one object across calls, because what an earlier call left behind is what they check. The
// focus tests swap a shared call table for recorders, which log each call and hand it on to a
// second table that a test must fill before it focuses a window.
struct Surdez {
    const char* caso;
    std::uint32_t entrada, evento, instalacao, agora;
    bool reinstalar;
};

class Vigia : public ::testing::TestWithParam<Surdez> {};

TEST_P(Vigia, DecideReinstalar) {
    const Surdez& s = GetParam();
    EXPECT_EQ(hook_esta_surdo(s.entrada, s.evento, s.instalacao, s.agora), s.reinstalar) << s.caso;
}

// Large enough that T - 60000 is still 40000: only the rows built on QUASE_FIM are meant to cross
// the wrap.
constexpr std::uint32_t T = 100000;
// QUASE_FIM + 2000 wraps to 1744, a smaller number than the event's stamp. Only the unsigned
// difference, 2000 ms, shows that the input came later; comparing the stamps directly would call
// the hook healthy.
constexpr std::uint32_t QUASE_FIM = 0xFFFFFF00u;  // GetTickCount about to wrap

// The rows fix two limits: input 1000 ms after the hook's last event is tolerated and 1500 ms is
// not, and a reinstall 4000 ms old holds back the next one while one 5000 ms old does not. A
// reinstall also counts like an event: with one at T + 3500, input at T + 3000 is settled, but
// input at T + 5000 is 1500 ms too late.
INSTANTIATE_TEST_SUITE_P(
    Casos, Vigia,
    ::testing::Values(
        Surdez{"the hook saw the last input", T, T, T - 60000, T + 500, false},
        Surdez{"input 1 s after the hook's event: not yet", T + 1000, T, T - 60000, T + 1200,
               false},
        Surdez{"input well after the hook's event", T + 1500, T, T - 60000, T + 1600, true},
        Surdez{"no input since the hook's event, however long", T, T, T - 60000, T + 600000, false},
        Surdez{"deaf, but reinstalled 4 s ago: wait", T + 5000, T, T + 1000, T + 5000, false},
        Surdez{"deaf, reinstalled 5 s ago", T + 6000, T, T + 1000, T + 6000, true},
        Surdez{"input before the last reinstall counts as seen", T + 3000, T, T + 3500, T + 9000,
               false},
        Surdez{"input after the reinstall that the hook did not see", T + 5000, T, T + 3500,
               T + 9000, true},
        Surdez{"across the wrap of the tick count", QUASE_FIM + 2000, QUASE_FIM, QUASE_FIM - 60000,
               QUASE_FIM + 2100, true},
        Surdez{"across the wrap, hook heard it", QUASE_FIM + 2000, QUASE_FIM + 2000,
               QUASE_FIM - 60000, QUASE_FIM + 2100, false}));

TEST(Modificador, OwnEventWinsWhileRecentThenTheSystem) {
    Modificador m;
    EXPECT_TRUE(m.efetivo(true, 50)) << "never seen: the system's view";
    // Seen down at 1000, the key beats the system's false up to RECENTE_MS - 1 ticks later; at
    // exactly RECENTE_MS the system decides again.
    m.visto(true, 1000);
    EXPECT_TRUE(m.efetivo(false, 1000)) << "the system has not applied the press yet";
    EXPECT_TRUE(m.efetivo(false, 1000 + Modificador::RECENTE_MS - 1));
    EXPECT_FALSE(m.efetivo(false, 1000 + Modificador::RECENTE_MS))
        << "a release the hook missed heals";
    // This stamp is 16 ticks before the wrap and 0x10 is 16 after it, so the unsigned age is 32
    // and the release still wins over the system's true.
    m.visto(false, 0xFFFFFFF0u);
    EXPECT_FALSE(m.efetivo(true, 0x10)) << "recent across the wrap";
}

// Letters and digits are their own names outside ASCII too. Anything else becomes u+ and the code
// point in lower-case hex, padded to at least four digits: '-' gives u+002d, while U+1F600 needs
// five.
TEST(NomeDeCaractere, LettersAndDigitsByThemselvesAllElseLonger) {
    struct Caso {
        char32_t c;
        std::string nome;
    };
    for (const Caso& k : std::vector<Caso>{{U'a', "a"},
                                           {U'Z', "Z"},
                                           {U'7', "7"},
                                           {U'\u00e7', "\u00e7"},
                                           {U'\u00c9', "\u00c9"},
                                           {U'\u0661', "\u0661"},  // Arabic-Indic one
                                           {U'\u4e2d', "\u4e2d"},
                                           {U'-', "u+002d"},
                                           {U' ', "u+0020"},
                                           {U'\t', "u+0009"},
                                           {U'\u20ac', "u+20ac"},
                                           {U'\u00d7', "u+00d7"},
                                           {0xD83D, "u+d83d"},  // half of a pair
                                           {U'\U0001F600', "u+1f600"}}) {
        EXPECT_EQ(nome_de_caractere(k.c), k.nome) << static_cast<unsigned>(k.c);
    }
}

TEST(NomesDeTeclas, CharacterEventsAndTheirHalves) {
    // One object serves all the calls, and their order matters: it remembers a high half until the
    // low one comes.
    NomesDeTeclas n;
    EXPECT_EQ(n.nomear(VK_PACKET, 0xE7, true, 1), "\u00e7");
    EXPECT_EQ(n.nomear(VK_PACKET, 0xE7, false, 1), "\u00e7");
    EXPECT_EQ(n.nomear(VK_PACKET, '5', true, 1), "5");
    // U+1D400 MATHEMATICAL BOLD CAPITAL A, typed as two units with their releases in between.
    EXPECT_EQ(n.nomear(VK_PACKET, 0xD835, true, 1), "u+d835");
    // This release must not drop the remembered half, or the next unit would find no partner.
    // Together they give 0x10000 + (0xD835 - 0xD800) * 0x400 = 0x1D400.
    EXPECT_EQ(n.nomear(VK_PACKET, 0xD835, false, 1), "u+d835");
    EXPECT_EQ(n.nomear(VK_PACKET, 0xDC00, true, 1), "u+1d400");
    EXPECT_EQ(n.nomear(VK_PACKET, 0xDC00, true, 1), "u+dc00") << "a low half on its own";
    EXPECT_EQ(n.nomear(VK_RETURN, 0x1C, true, 1), "enter");
    EXPECT_EQ(n.nomear(VK_NUMPAD4, 0x4B, true, 1), "4");
}

// Records the focus calls in order, with their arguments, in place of the real ones.
std::vector<std::string> g_chamadas;
ChamadasFoco g_gravadores_de;  // what the recorders hand on to

std::string h(WindowHandle j) {
    return std::to_string(j);
}

// The entries are filled by position, so they must follow the order of the struct's members. Each
// logs its call before handing it on, so the log holds the call whatever the answer is.
ChamadasFoco gravadores() {
    return {
        [] {
            g_chamadas.push_back("GetForegroundWindow");
            return g_gravadores_de.GetForegroundWindow();
        },
        [](WindowHandle j) {
            g_chamadas.push_back("GetWindowThreadProcessId " + h(j));
            return g_gravadores_de.GetWindowThreadProcessId(j);
        },
        [] {
            g_chamadas.push_back("GetCurrentThreadId");
            return g_gravadores_de.GetCurrentThreadId();
        },
        [](std::uint32_t de, std::uint32_t para, int anexar) {
            g_chamadas.push_back("AttachThreadInput " + std::to_string(de) + " " +
                                 std::to_string(para) + " " + std::to_string(anexar));
            return g_gravadores_de.AttachThreadInput(de, para, anexar);
        },
        [](WindowHandle j, int comando) {
            g_chamadas.push_back("ShowWindow " + h(j) + " " + std::to_string(comando));
            return g_gravadores_de.ShowWindow(j, comando);
        },
        [](WindowHandle j) {
            g_chamadas.push_back("SetForegroundWindow " + h(j));
            return g_gravadores_de.SetForegroundWindow(j);
        },
        [](WindowHandle j) {
            g_chamadas.push_back("SetFocus " + h(j));
            return g_gravadores_de.SetFocus(j);
        },
    };
}

// Fake answers: window 500 in the foreground, owned by thread 71; every other window by 72; this
// thread is 9; every call fails, which must change nothing.
ChamadasFoco falsas() {
    return {
        [] { return WindowHandle{500}; },
        [](WindowHandle j) -> std::uint32_t { return j == 500 ? 71 : 72; },
        []() -> std::uint32_t { return 9; },
        [](std::uint32_t, std::uint32_t, int) { return 0; },
        [](WindowHandle, int) { return 0; },
        [](WindowHandle) { return 0; },
        [](WindowHandle) { return WindowHandle{0}; },
    };
}

class Foco : public ::testing::Test {
  protected:
    void SetUp() override {
        g_chamadas.clear();
        chamadas_foco() = gravadores();
    }
    // The table outlives the test: without this, later focus calls would still go to the
    // recorders.
    void TearDown() override { chamadas_foco() = chamadas_reais(); }
};

TEST_F(Foco, ElevenCallsInOrderEvenWhenEachFails) {
    g_gravadores_de = falsas();
    _focar_janela(1234);
    // Both threads are attached before the window is shown and focused, since SetFocus needs a
    // window tied to the calling thread's input. Both are detached at the end, even though the
    // attaches reported failure.
    EXPECT_EQ(g_chamadas, (std::vector<std::string>{
                              "GetForegroundWindow",
                              "GetWindowThreadProcessId 500",
                              "GetWindowThreadProcessId 1234",
                              "GetCurrentThreadId",
                              "AttachThreadInput 9 71 1",
                              "AttachThreadInput 9 72 1",
                              "ShowWindow 1234 9",
                              "SetForegroundWindow 1234",
                              "SetFocus 1234",
                              "AttachThreadInput 9 71 0",
                              "AttachThreadInput 9 72 0",
                          }));
}

TEST_F(Foco, NullHandleMakesNoCall) {
    g_gravadores_de = falsas();
    _focar_janela(0);
    EXPECT_TRUE(g_chamadas.empty());
}

TEST_F(Foco, ClosedWindowStillGetsAllElevenRealCalls) {
    g_gravadores_de = chamadas_reais();
    HWND janela = CreateWindowExW(0, L"STATIC", L"fechada", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                  nullptr, nullptr, nullptr);
    ASSERT_NE(janela, nullptr);
    const auto fechada = reinterpret_cast<WindowHandle>(janela);
    ASSERT_TRUE(DestroyWindow(janela));
    _focar_janela(fechada);
    // An ASSERT, because the indexes below would run past a shorter list.
    ASSERT_EQ(g_chamadas.size(), 11u);
    // Only parts that do not vary are compared: thread ids and the foreground window differ from
    // run to run.
    EXPECT_EQ(g_chamadas[2], "GetWindowThreadProcessId " + h(fechada));
    EXPECT_EQ(g_chamadas[6], "ShowWindow " + h(fechada) + " 9");
    // rfind from position 0 asks whether the entry starts with the prefix; entry 10 is the last
    // detach.
    EXPECT_EQ(g_chamadas[10].rfind("AttachThreadInput ", 0), 0u);
}

}  // namespace
}  // namespace brivatag::win32
