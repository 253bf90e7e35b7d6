// Private fonts go through the toolkit's application fonts. The system's own fonts are hidden
// from this process, so the family can only come from the registration.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QFontDatabase>
#include <QGuiApplication>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/platform.h"

namespace brivatag {
namespace {

namespace fs = std::filesystem;

// Registers font files with Qt and checks which ones are accepted. One offscreen application
// serves the whole suite, started against a fontconfig file that lists no font folders. The tests
// then try a real font, a path with no file and a text file named like a font.
const char* const DEJAVU_SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class Fonts : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The process id keeps runs at the same time out of each other's folder.
        dir_ = fs::temp_directory_path() / ("brivatag-fonts-" + std::to_string(getpid()));
        fs::create_directories(dir_);
        std::ofstream(dir_ / "fonts.conf")
            << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
        std::ofstream(dir_ / "not-a-font.ttf") << "plain text";
        // Both variables must be set before the application is built, since it picks its platform
        // and fonts from them.
        setenv("FONTCONFIG_FILE", (dir_ / "fonts.conf").c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // Static because QGuiApplication keeps referring to argc and argv for as long as it lives.
        static int argc = 1;
        static char name[] = "platform_fonts";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QGuiApplication>(argc, argv);
    }
    static void TearDownTestSuite() {
        // The application goes first, while its font configuration still exists.
        app_.reset();
        fs::remove_all(dir_);
    }

    static fs::path dir_;
    static std::unique_ptr<QGuiApplication> app_;
};

fs::path Fonts::dir_;
std::unique_ptr<QGuiApplication> Fonts::app_;

TEST_F(Fonts, ARegisteredFileProvidesItsFamily) {
    ASSERT_TRUE(fs::is_regular_file(DEJAVU_SANS)) << "fonts-dejavu-core is missing";
    // Without this check, a family that was already visible would let the test pass with no
    // registration.
    ASSERT_FALSE(QFontDatabase::families().contains("DejaVu Sans"));
    EXPECT_TRUE(register_private_font(DEJAVU_SANS));
    EXPECT_TRUE(QFontDatabase::families().contains("DejaVu Sans"));
}

TEST_F(Fonts, MissingOrBrokenFilesAreRefused) {
    EXPECT_FALSE(register_private_font((dir_ / "missing.ttf").string()));
    EXPECT_FALSE(register_private_font((dir_ / "not-a-font.ttf").string()));
}

}  // namespace
}  // namespace brivatag
