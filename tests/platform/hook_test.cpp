// The keyboard hook on a private X server, fed by xdotool: what reaches the callback, and under
// which names.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/x_session.h"

// After the rest: Xlib's macros (None, Bool) break gtest's headers.
#include <X11/XKBlib.h>

namespace brivatag {
namespace {

using namespace std::chrono_literals;

struct Evento {
    std::string kind;
    std::string name;
    bool operator==(const Evento&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Evento& e) {
    return os << e.kind << ":" << e.name;
}

class Hook : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        sessao_ = new XSession();
        ASSERT_TRUE(sessao_->ok());
        std::string erro;
        ASSERT_TRUE(instalar_hook(
            [](const KeyEvent& e) {
                std::lock_guard trava(mutex_);
                eventos_.push_back({std::string(e.kind), std::string(e.name)});
            },
            &erro))
            << erro;
    }
    static void TearDownTestSuite() { delete sessao_; }

    void SetUp() override {
        teclado(true);
        std::lock_guard trava(mutex_);
        eventos_.clear();
    }

    // The server's auto-repeat: on or off, with a 300 ms delay and 30 repeats a second (as
    // `xset r rate 300 30` would set it).
    static void teclado(bool repete) {
        Display* dpy = XOpenDisplay(nullptr);
        ASSERT_NE(dpy, nullptr);
        XkbSetAutoRepeatRate(dpy, XkbUseCoreKbd, 300, 1000 / 30);
        if (repete)
            XAutoRepeatOn(dpy);
        else
            XAutoRepeatOff(dpy);
        XSync(dpy, False);
        XCloseDisplay(dpy);
    }

    // Runs an xdotool script that ends by letting go of `ultima`, and waits for that release.
    std::vector<std::string> segurar(const std::vector<std::string>& args,
                                     const std::string& ultima) {
        std::vector<std::string> argv{"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        sessao_->run(argv);
        EXPECT_TRUE(wait_until(
            [&] {
                auto t = todos();
                return std::find(t.begin(), t.end(), Evento{"up", ultima}) != t.end();
            },
            10s));
        return pressoes();
    }

    // Runs xdotool and waits until `n` key presses have come through.
    std::vector<Evento> xdotool(const std::vector<std::string>& args, std::size_t n) {
        std::vector<std::string> argv{"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        sessao_->run(argv);
        wait_until([&] { return pressoes().size() >= n; }, 10s);
        // Releases trail their presses; give the last one the same chance.
        wait_until([&] { return todos().size() >= 2 * n; }, 2s);
        return todos();
    }

    static std::vector<Evento> todos() {
        std::lock_guard trava(mutex_);
        return eventos_;
    }
    static std::vector<std::string> nomes(const char* kind) {
        std::vector<std::string> n;
        for (const Evento& e : todos())
            if (e.kind == kind) n.push_back(e.name);
        return n;
    }
    static std::vector<std::string> pressoes() { return nomes("down"); }

    static XSession* sessao_;
    static std::mutex mutex_;
    static std::vector<Evento> eventos_;
};

XSession* Hook::sessao_ = nullptr;
std::mutex Hook::mutex_;
std::vector<Evento> Hook::eventos_;

TEST_F(Hook, TypedLettersAndDigitsArriveAsThemselvesWithTheirReleases) {
    auto eventos = xdotool({"type", "--delay", "30", "ab19"}, 4);
    std::vector<Evento> esperado;
    for (const char* c : {"a", "b", "1", "9"}) {
        esperado.push_back({"down", c});
        esperado.push_back({"up", c});
    }
    EXPECT_EQ(eventos, esperado);
}

TEST_F(Hook, ShiftAndCapsLockGiveTheCharacterTheyProduce) {
    xdotool({"type", "--delay", "30", "AbC"}, 5);
    auto nomes = pressoes();
    EXPECT_EQ(nomes, (std::vector<std::string>{"Shift_L", "A", "b", "Shift_L", "C"}));

    SetUp();
    xdotool({"key", "--delay", "30", "Caps_Lock", "a", "Caps_Lock", "a"}, 4);
    EXPECT_EQ(pressoes(), (std::vector<std::string>{"Caps_Lock", "A", "Caps_Lock", "a"}));
}

TEST_F(Hook, KeypadDigitsNeedNumLock) {
    // KP_Home is the keypad's 7 key on its first level.
    xdotool({"key", "--delay", "30", "KP_Home", "Num_Lock", "KP_Home", "Num_Lock"}, 4);
    EXPECT_EQ(pressoes(), (std::vector<std::string>{"KP_Home", "Num_Lock", "7", "Num_Lock"}));
}

TEST_F(Hook, OtherKeysHaveLongerNamesAndBothEntersAreEnter) {
    // Shift_L is named in the Shift test; xdotool lets go of a modifier twice, so it stays out of
    // this exact sequence.
    const std::vector<std::string> teclas{"Return",    "KP_Enter", "minus", "space",  "Tab",
                                          "BackSpace", "period",   "F5",    "Escape", "Delete"};
    std::vector<std::string> args{"key", "--delay", "30"};
    args.insert(args.end(), teclas.begin(), teclas.end());
    auto eventos = xdotool(args, teclas.size());
    std::vector<Evento> esperado;
    for (const std::string& t : teclas) {
        std::string nome = t == "Return" || t == "KP_Enter" ? "enter" : t;
        esperado.push_back({"down", nome});
        esperado.push_back({"up", nome});
    }
    EXPECT_EQ(eventos, esperado);
}

TEST_F(Hook, KeysOutsideTheKeymapAreNamedByWhatTheyProduce) {
    // xdotool maps these on a spare keycode for the moment of the press; the hook must follow
    // the keymap change.
    xdotool({"key", "--delay", "100", "ccedilla", "EuroSign"}, 2);
    EXPECT_EQ(pressoes(), (std::vector<std::string>{"ç", "EuroSign"}));
}

TEST_F(Hook, FollowsALayoutChange) {
    // On the German layout z and y swap places and ö has a key of its own: a hook still naming
    // keys by the old keymap would say "y" and "semicolon".
    sessao_->run({"setxkbmap", "-display", sessao_->display(), "de"});
    xdotool({"key", "--delay", "30", "z", "odiaeresis"}, 2);
    sessao_->run({"setxkbmap", "-display", sessao_->display(), "us"});
    EXPECT_EQ(pressoes(), (std::vector<std::string>{"z", "ö"}));
}

TEST_F(Hook, AHeldKeyRepeatsAtTheKeyboardsRateUntilItsRelease) {
    auto nomes = segurar({"keydown", "1", "sleep", "1", "keyup", "1"}, "1");
    // One press, then about (1000 - 300) / 33 repeats.
    EXPECT_GE(nomes.size(), 1u + 10);
    EXPECT_LE(nomes.size(), 1u + 30);
    EXPECT_TRUE(std::all_of(nomes.begin(), nomes.end(), [](auto& n) { return n == "1"; }));
    std::printf("held for 1 s: %zu repeats\n", nomes.size() - 1);
    // The release ends the repeats.
    auto depois = nomes.size();
    EXPECT_FALSE(wait_until([&] { return pressoes().size() > depois; }, 500ms));
    EXPECT_EQ(todos().back(), (Evento{"up", "1"}));
}

TEST_F(Hook, RepeatsAreNamedWithTheModifiersOfTheirMoment) {
    // Shift does not repeat, nor does its press stop the held key's repeat.
    auto nomes = segurar({"keydown", "1", "sleep", "0.6", "keydown", "Shift_L", "sleep", "0.6",
                          "keyup", "1", "keyup", "Shift_L"},
                         "Shift_L");
    auto shift = std::find(nomes.begin(), nomes.end(), "Shift_L");
    ASSERT_NE(shift, nomes.end());
    EXPECT_GE(shift - nomes.begin(), 5);
    EXPECT_TRUE(std::all_of(nomes.begin(), shift, [](auto& n) { return n == "1"; }));
    EXPECT_GE(nomes.end() - shift, 1 + 5);
    EXPECT_TRUE(std::all_of(shift + 1, nomes.end(), [](auto& n) { return n == "exclam"; }));
}

struct UmaPressao {
    const char* caso;
    std::vector<std::string> script;
    std::string tecla;
    bool repete;
};

TEST_F(Hook, SomePressesDoNotRepeat) {
    const UmaPressao casos[] = {
        {"a held modifier",
         {"keydown", "Shift_L", "sleep", "1", "keyup", "Shift_L"},
         "Shift_L",
         true},
        {"a quick tap", {"keydown", "1", "keyup", "1"}, "1", true},
        {"auto-repeat off", {"keydown", "1", "sleep", "1", "keyup", "1"}, "1", false},
    };
    for (const UmaPressao& c : casos) {
        SCOPED_TRACE(c.caso);
        SetUp();
        teclado(c.repete);
        segurar(c.script, c.tecla);
        // Longer than the repeat delay after the release: time enough for a stray repeat.
        wait_until([] { return pressoes().size() > 1; }, 500ms);
        EXPECT_EQ(pressoes(), std::vector<std::string>{c.tecla});
    }
}

TEST_F(Hook, OnlyOneHookPerProcess) {
    std::string erro;
    EXPECT_FALSE(instalar_hook([](const KeyEvent&) {}, &erro));
    EXPECT_FALSE(erro.empty());
}

}  // namespace
}  // namespace brivatag
