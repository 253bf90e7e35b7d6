// The tick's dispatch: lookups, diagnostic mode, the POS window capture and containment.

#include "app/dispatch.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/support/key_events.h"

namespace brivatag {
namespace {

Produto entry(const std::string& code, const std::string& name) {
    return Json::object({{"codbarras", Json::string(code)}, {"nome", Json::string(name)}});
}

// Records one call to the show callback, so a test can check order, flag and window after the
// dispatch returns.
struct Shown {
    std::string name;
    bool diag;
    // Copied from trier_hwnd inside the callback, which proves the capture happened before the
    // show and not merely by the end of the tick.
    WindowHandle hwnd_at_show;
};

class DispatchTest : public ::testing::Test {
  protected:
    DispatchTest() {
        auto cfg = std::make_shared<Config>();
        cfg->produtos.insert("111111", entry("111111", "Cafe"));
        cfg->produtos.insert("222222", entry("222222", "Leite"));
        config = cfg;
        // Reads the member on every call, so a test can swap config between ticks or even during
        // one.
        d.snapshot = [this] { return config; };
        // Gives a new handle per call, 101 then 102, so a reused or missing capture shows up in
        // the recorded values.
        d.foreground = [this] { return ++foreground; };
        d.mostrar = [this](const Produto& p, bool diag) {
            shown.push_back({std::string(p.get("nome")->text()), diag, trier_hwnd});
        };
    }
    // Types the code and ends it with Enter, leaving it queued in det until dispatch_codes runs.
    void scan(const std::string& code) {
        for (char c : code) det.on_key(keys::press(std::string_view(&c, 1)));
        det.on_key(keys::enter());
    }
    // Swaps in a modified copy instead of editing the current Config, so the catalogue is kept and
    // a snapshot already taken does not change.
    void set_diag(bool on) {
        auto cfg = std::make_shared<Config>(*config);
        cfg->diag = on;
        config = cfg;
    }

    // Fake clock in seconds. It and guard are declared before det because members are built in
    // declaration order and det is constructed from both.
    double now = 10.0;
    std::atomic<double> guard{0.0};
    ScanDetector det{[this] { return now; }, guard};
    ConfigPtr config;
    WindowHandle foreground = 100, trier_hwnd = 0;
    std::vector<Shown> shown;
    Dispatch d;
};

TEST_F(DispatchTest, CataloguedCodesShowInQueueOrderEachCapturingThePosWindow) {
    scan("111111");
    scan("222222");
    dispatch_codes(det, trier_hwnd, d);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].name, "Cafe");
    EXPECT_EQ(shown[0].hwnd_at_show, 101u);
    EXPECT_EQ(shown[1].name, "Leite");
    EXPECT_EQ(shown[1].hwnd_at_show, 102u);
    EXPECT_FALSE(shown[0].diag);
}

TEST_F(DispatchTest, UnlistedCodeIsIgnoredUnlessDiagnosticMode) {
    scan("999999");
    dispatch_codes(det, trier_hwnd, d);
    EXPECT_TRUE(shown.empty());

    set_diag(true);
    // Scanned again because the first dispatch consumed the ignored code; the single card expected
    // below shows it was not kept for later.
    scan("999999");
    dispatch_codes(det, trier_hwnd, d);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].diag);
    EXPECT_EQ(trier_hwnd, 0u) << "an unlisted code leaves the POS window alone";
}

TEST_F(DispatchTest, DiagnosticModeStillShowsCataloguedCardsAsProductCards) {
    set_diag(true);
    scan("111111");
    dispatch_codes(det, trier_hwnd, d);
    ASSERT_EQ(shown.size(), 1u);
    // The flag describes the card, not the mode: a catalogued code gets false even with diag on.
    EXPECT_FALSE(shown[0].diag);
}

TEST(DiagnosticEntry, HoldsExactlyNameMessageAndCode) {
    Produto p = diagnostic_entry("ABC123");
    ASSERT_EQ(p.members().size(), 3u);
    EXPECT_EQ(p.get("nome")->text(), "ABC123");
    EXPECT_EQ(p.get("mensagem")->text(), "(nao esta na lista)");
    EXPECT_EQ(p.get("codbarras")->text(), "ABC123");
}

TEST_F(DispatchTest, SilentBurstIsFlushedAndShownInTheSameTick) {
    for (char c : std::string("111111")) det.on_key(keys::press(std::string_view(&c, 1)));
    // No Enter was sent, so only the 0.19 s of silence can end the burst, and dispatch_codes
    // itself has to flush it before reading the queue.
    now += 0.19;
    dispatch_codes(det, trier_hwnd, d);
    ASSERT_EQ(shown.size(), 1u);
}

TEST_F(DispatchTest, EachCodeReadsTheSnapshotCurrentAtThatMoment) {
    scan("111111");
    // Missing from the starting catalogue, so it would be ignored if one snapshot served the whole
    // tick.
    scan("333333");
    d.mostrar = [this](const Produto& p, bool) {
        shown.push_back({std::string(p.get("nome")->text()), false, 0});
        auto cfg = std::make_shared<Config>();  // a sync lands between the two lookups
        cfg->produtos.insert("333333", entry("333333", "Pao"));
        config = cfg;
    };
    dispatch_codes(det, trier_hwnd, d);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].name, "Pao");
}

TEST_F(DispatchTest, AFailingShowDoesNotStopTheRemainingCodes) {
    scan("111111");
    scan("222222");
    d.mostrar = [this](const Produto& p, bool) {
        // Throws before recording, so shown holds just Leite, and only if dispatch_codes catches
        // the error per code.
        if (p.get("nome")->text() == "Cafe") throw std::runtime_error("render failed");
        shown.push_back({std::string(p.get("nome")->text()), false, 0});
    };
    dispatch_codes(det, trier_hwnd, d);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].name, "Leite");
}

}  // namespace
}  // namespace brivatag
