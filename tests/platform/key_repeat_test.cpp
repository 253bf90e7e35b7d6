// The hook's own auto-repeat on a made-up clock: which key repeats, and when.

#include <gtest/gtest.h>

#include <vector>

#include "platform/x11/repeticao.h"

namespace brivatag::x11 {
namespace {

using namespace std::chrono_literals;

constexpr unsigned kUm = 10, kDois = 11, kShift = 50;

class KeyRepeat : public ::testing::Test {
  protected:
    void SetUp() override {
        ControlesRepeticao c;
        c.ligada = true;
        c.atraso = 300ms;
        c.intervalo = 30ms;
        for (unsigned k : {kUm, kDois}) c.por_tecla[k / 8] |= 1 << (k % 8);
        r_.controles(c);
    }

    // The repeats from now until `ms` later, looked for at every millisecond.
    std::vector<unsigned> avancar(int ms) {
        std::vector<unsigned> teclas;
        for (int i = 0; i < ms; ++i) {
            agora_ += 1ms;
            while (unsigned k = r_.vencida(agora_)) teclas.push_back(k);
        }
        return teclas;
    }

    Repeticao r_;
    Repeticao::Instante agora_{};
};

TEST_F(KeyRepeat, AHeldKeyRepeatsAfterTheDelayAtTheInterval) {
    r_.pressionada(kUm, agora_);
    EXPECT_EQ(r_.proxima(), agora_ + 300ms);
    EXPECT_TRUE(avancar(299).empty());
    EXPECT_EQ(avancar(1 + 90), (std::vector<unsigned>(4, kUm)));  // at 300, 330, 360, 390
    r_.solta(kUm);
    EXPECT_FALSE(r_.proxima());
    EXPECT_TRUE(avancar(1000).empty());
}

TEST_F(KeyRepeat, TheNewestRepeatingKeyTakesOverAndKeepsRepeatingPastTheOthersRelease) {
    r_.pressionada(kUm, agora_);
    avancar(400);
    r_.pressionada(kDois, agora_);
    EXPECT_TRUE(avancar(299).empty());
    r_.solta(kUm);
    EXPECT_EQ(avancar(1), (std::vector<unsigned>{kDois}));
}

TEST_F(KeyRepeat, PressingAKeyThatDoesNotRepeatLeavesTheRepeatGoing) {
    r_.pressionada(kUm, agora_);
    avancar(310);
    r_.pressionada(kShift, agora_);
    EXPECT_EQ(avancar(30), (std::vector<unsigned>{kUm}));
    r_.solta(kShift);
    EXPECT_EQ(avancar(30), (std::vector<unsigned>{kUm}));
}

TEST_F(KeyRepeat, ASecondPressOfTheRepeatingKeyKeepsItsBeat) {
    r_.pressionada(kUm, agora_);
    avancar(310);
    r_.pressionada(kUm, agora_);
    EXPECT_EQ(avancar(20), (std::vector<unsigned>{kUm}));
}

TEST_F(KeyRepeat, AfterAStallRepeatsResumeWithoutABurst) {
    r_.pressionada(kUm, agora_);
    agora_ += 1s;
    EXPECT_EQ(r_.vencida(agora_), kUm);
    EXPECT_EQ(r_.vencida(agora_), 0u);
    EXPECT_EQ(r_.proxima(), agora_ + 30ms);
}

TEST_F(KeyRepeat, TurningRepeatOffStopsAHeldKey) {
    r_.pressionada(kUm, agora_);
    r_.controles({});
    EXPECT_FALSE(r_.proxima());
    r_.pressionada(kDois, agora_);
    EXPECT_TRUE(avancar(1000).empty());
}

}  // namespace
}  // namespace brivatag::x11
