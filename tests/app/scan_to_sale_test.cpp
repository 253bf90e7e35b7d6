// The whole program in one process on the fake platform, without any display: a scanner's burst
// reaches on_key, the tick shows the product's card, the add button types the companion code and
// Enter into the POS window, and the injection guard keeps those keys from becoming a scan.

#include <gtest/gtest.h>

#include <unistd.h>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/app.h"
#include "app/startup_settings.h"
#include "platform/fake/fake_platform.h"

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

// The road, run inside the App's own GUI loop.
void scan_show_add_and_type() {
    ASSERT_NE(panel_window(), nullptr);
    EXPECT_FALSE(panel_shown());

    // The scanner's burst: queued by on_key, shown by the next tick, with the POS window captured.
    ASSERT_TRUE(fake::scan(CODE));
    ASSERT_TRUE(QTest::qWaitFor(panel_shown, 5000));
    EXPECT_EQ(label_text("name"), "Cafe Torrado 500g");
    EXPECT_EQ(label_text("code"), "Cod. " + CODE);
    EXPECT_EQ(label_text("tag_text"), "LEVE JUNTO");
    EXPECT_TRUE(QTest::qWaitFor([] { return fake::tones() == 1; }, 5000));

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
    ASSERT_TRUE(QTest::qWaitFor([] { return fake::typed() == COMPANION + "\n"; }, 5000))
        << fake::typed();
    EXPECT_EQ(fake::focused(), POS_WINDOW);
    EXPECT_TRUE(QTest::qWaitFor([] { return !panel_shown(); }, 5000));
    QTest::qWait(500);
    EXPECT_EQ(fake::typed(), COMPANION + "\n") << "the second press typed the code again";

    // In diagnostic mode an overheard companion code would come up as a card within a tick.
    QTest::qWait(3 * TICK_MS);
    EXPECT_FALSE(panel_shown()) << "the injected keys were taken for a scan";

    // Once the guard has run out the keyboard is heard again.
    fake::advance_time(1.0);
    ASSERT_TRUE(fake::scan(CODE));
    ASSERT_TRUE(QTest::qWaitFor(panel_shown, 5000));
    EXPECT_EQ(label_text("tag_text"), "LEVE JUNTO");
}

TEST(ScanToSale, TheWholeRoadOnTheFakePlatform) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "app_scan_to_sale_test";
    static char* argv[] = {name, nullptr};
    // Never destroyed, like the App below.
    auto* qapp = new QApplication(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});

    const fs::path data = fs::temp_directory_path() / ("brivatag-road-" + std::to_string(getpid()));
    fs::remove_all(data);
    fs::create_directories(data);
    // Not a web address: the cloud step fails at once, without a network, and lista.json is used.
    std::ofstream(data / "config_url.txt") << "offline\n";
    std::ofstream(data / "lista.json")
        << R"({"diagnostico": true, "segundos_popup": 30, "produtos": [{"codbarras": ")" << CODE
        << R"(", "nome": "Cafe Torrado 500g", "codadd": ")" << COMPANION << R"("}]})";

    fake::set_foreground(POS_WINDOW);
    // Never destroyed, as in the program: the threads it starts use it for the life of the process.
    auto* app = new App(resolve_startup_settings(BRIVATAG_SOURCE_DIR, data.c_str()), {});
    EXPECT_EQ(fake::fonts().size(), 3u) << "the brand fonts are registered first";

    QTimer::singleShot(0, qapp, [] {
        scan_show_add_and_type();
        QCoreApplication::quit();
    });
    std::string error;
    EXPECT_TRUE(app->run(&error)) << error;
    fs::remove_all(data);
}

}  // namespace
}  // namespace brivatag
