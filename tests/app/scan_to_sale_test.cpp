// The whole program in one process on the fake platform, without any display, and on one fake
// clock: the tick, the panel's timers, the add-to-sale worker's pauses and the sync's wait all
// run on it, so the test decides when each falls due. A scanner's burst reaches on_key, the tick
// shows the product's card, the add button types the companion code and Enter into the POS
// window, the injection guard keeps those keys from becoming a scan, and the sync brings a new
// document in.

#include <gtest/gtest.h>

#include <unistd.h>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app/app.h"
#include "app/startup_settings.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_platform.h"
#include "tests/support/fake_timers.h"

namespace brivatag {
namespace {

namespace fs = std::filesystem;
namespace fake = fake_platform;

constexpr WindowHandle POS_WINDOW = 0x4200001;
const std::string CODE = "7891234567895";
const std::string COMPANION = "789100";

// The panel window: the one top-level window titled Brivatag.
QWidget* panel_window() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == "Brivatag") return w;
    return nullptr;
}

std::string label_text(const char* name) {
    auto* l = panel_window()->findChild<QLabel*>(name);
    return l ? l->text().toStdString() : "<none>";
}

bool panel_shown() {
    QWidget* w = panel_window();
    return w && w->isVisible();
}

void write_lista(const fs::path& data, const std::string& name) {
    std::ofstream(data / "lista.json")
        << R"({"diagnostico": true, "segundos_popup": 30, "produtos": [{"codbarras": ")" << CODE
        << R"(", "nome": ")" << name << R"(", "codadd": ")" << COMPANION << R"("}]})";
}

struct Road {
    test::FakeTimers timers;
    fs::path data;

    // Moves the clock a tick at a time, from the GUI thread, until `done` holds; false when
    // `seconds` of the clock went by first.
    template <class Done>
    bool run_ticks_until(Done done, double seconds) {
        for (int ms = 0; !done(); ms += TICK_MS) {
            if (ms > seconds * 1000) return false;
            timers.advance(TICK_MS);
        }
        return true;
    }

    // What a thread of the program does by itself, without the clock (the tone's thread, the
    // worker between two waits), waited for in real time.
    template <class Done>
    static bool comes_true(Done done) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    void scan_show_add_and_type();
    void sync_brings_the_new_document();
};

// The road, run inside the App's own GUI loop.
void Road::scan_show_add_and_type() {
    ASSERT_NE(panel_window(), nullptr);
    EXPECT_FALSE(panel_shown());
    // The sync thread waits out its first second on the clock.
    ASSERT_TRUE(fake_clock::wait_for_sleepers(1));

    // The scanner's burst: queued by on_key, shown by the next tick, with the POS window captured.
    ASSERT_TRUE(fake::scan(CODE));
    EXPECT_FALSE(panel_shown()) << "shown before the tick";
    ASSERT_TRUE(run_ticks_until(panel_shown, 0.2));
    EXPECT_EQ(label_text("name"), "Cafe Torrado 500g");
    EXPECT_EQ(label_text("code"), "Cod. " + CODE);
    EXPECT_EQ(label_text("tag_text"), "LEVE JUNTO");
    EXPECT_TRUE(comes_true([] { return fake::tones() == 1; }));
    timers.advance(1000);  // the slide-in ends

    // The add button: the POS window is focused, the companion code and Enter are typed into
    // it. The typed keys come back through the hook, inside the guard. Until the typing is over
    // the panel stays up and swallows presses: a double click adds once, and its second press
    // never reaches the window beneath, on the button or beside it.
    auto* button = panel_window()->findChild<QLabel*>("add_button");
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(panel_shown());
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(panel_window(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_TRUE(panel_shown());
    // The worker has focused the POS and waits, on the clock, for the focus to settle: nothing
    // is typed until that pause is over.
    ASSERT_TRUE(fake_clock::wait_for_sleepers(2));
    EXPECT_EQ(fake::focused(), POS_WINDOW);
    EXPECT_EQ(fake::typed(), "");
    timers.advance(static_cast<int>(FOCUS_PAUSE * 1000));
    ASSERT_TRUE(comes_true([] { return fake::typed() == COMPANION + "\n"; })) << fake::typed();
    EXPECT_TRUE(run_ticks_until([] { return !panel_shown(); }, 1.0));
    timers.advance(1000);
    EXPECT_EQ(fake::typed(), COMPANION + "\n") << "the second press typed the code again";
    EXPECT_EQ(fake_clock::sleepers(), 1) << "a second worker waits to type";

    // In diagnostic mode an overheard companion code comes up as a card within a tick; the guard
    // (its end 0.3 s after the Enter) is long over, so this also shows that nothing was queued.
    timers.advance(3 * TICK_MS);
    EXPECT_FALSE(panel_shown()) << "the injected keys were taken for a scan";

    // The keyboard is heard again.
    ASSERT_TRUE(fake::scan(CODE));
    ASSERT_TRUE(run_ticks_until(panel_shown, 0.2));
    EXPECT_EQ(label_text("tag_text"), "LEVE JUNTO");
}

// A new lista.json is read by the sync after SYNC_SEG on the clock. The clock moves only while
// the sync thread sleeps, so that it is never moved past a wait that thread has yet to start.
void Road::sync_brings_the_new_document() {
    write_lista(data, "Cafe Especial 250g");
    for (int s = 0; s < SYNC_SEG + 2; ++s) {
        ASSERT_TRUE(fake_clock::wait_for_sleepers(1));
        timers.advance(1000);
    }
    ASSERT_TRUE(fake_clock::wait_for_sleepers(1));
    EXPECT_FALSE(panel_shown()) << "the card outlived its display time";
    ASSERT_TRUE(fake::scan(CODE));
    ASSERT_TRUE(run_ticks_until(panel_shown, 0.2));
    EXPECT_EQ(label_text("name"), "Cafe Especial 250g");
}

TEST(ScanToSale, TheWholeRoadOnTheFakePlatformAndItsClock) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "app_scan_to_sale_test";
    static char* argv[] = {name, nullptr};
    // Never destroyed, like the App below.
    auto* qapp = new QApplication(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});

    auto* road = new Road;  // never destroyed: the App's timers are its own
    road->data = fs::temp_directory_path() / ("brivatag-road-" + std::to_string(getpid()));
    const fs::path& data = road->data;
    fs::remove_all(data);
    fs::create_directories(data);
    // Not a web address: the cloud step fails at once, without a network, and lista.json is used.
    std::ofstream(data / "config_url.txt") << "offline\n";
    write_lista(data, "Cafe Torrado 500g");

    fake::set_foreground(POS_WINDOW);
    // Never destroyed, as in the program: the threads it starts use it for the life of the process.
    auto* app =
        new App(resolve_startup_settings(BRIVATAG_SOURCE_DIR, data.c_str()), {}, &road->timers);
    EXPECT_EQ(fake::fonts().size(), 3u) << "the brand fonts are registered first";

    QMetaObject::invokeMethod(
        qapp,
        [road] {
            road->scan_show_add_and_type();
            if (!::testing::Test::HasFatalFailure()) road->sync_brings_the_new_document();
            QCoreApplication::quit();
        },
        Qt::QueuedConnection);
    std::string error;
    EXPECT_TRUE(app->run(&error)) << error;
    fs::remove_all(data);
}

}  // namespace
}  // namespace brivatag
