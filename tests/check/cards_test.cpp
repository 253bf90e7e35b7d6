// `brivatag --cards DIR [FILE]` and `brivatag --check FILE`, the real program on a machine without
// a display: the pictures of every card at the panel's size on each screen, the contact sheet,
// the same findings in both, and the sheet opened in a real browser.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QColor>
#include <QImage>
#include <chrono>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "panel/geometry.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"

namespace brivatag {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string PROGRAM = BRIVATAG_BINARY_DIR "/app/brivatag";
const std::string EXAMPLES = BRIVATAG_SOURCE_DIR "/examples";

struct Outcome {
    int exit_code = -1;
    std::string out;
};

// The program with `args`, without a display, HOME in `home`, its data folder `data` (by default
// one that does not exist).
Outcome run(const std::vector<std::string>& args, const TempDir& home,
            const std::string& data = "") {
    std::vector<std::string> argv = {PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::string out = home / "stdout.txt";
    ChildProcess p(argv,
                   {{"DISPLAY", ""},
                    {"WAYLAND_DISPLAY", ""},
                    {"HOME", home.path()},
                    {"BA_HOME", data.empty() ? home / "no-data-folder" : data}},
                   out);
    const int status = p.wait_exit(120s);
    Outcome r;
    r.exit_code = status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = read_file(out).value_or("");
    fs::remove(out);
    return r;
}

// The files under `dir`, with their sizes, to tell that a run wrote nothing there.
std::map<std::string, std::uintmax_t> listing(const fs::path& dir) {
    std::map<std::string, std::uintmax_t> files;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        files[e.path().string()] = e.is_regular_file() ? e.file_size() : 0;
    return files;
}

std::string html_escaped(std::string s) {
    std::string out;
    for (const char c : s) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

// The screens of the sheet: the size the program sees (the logical one) and the scale.
struct Screen {
    const char* file;
    int w, h;
    double scale;
};
const Screen SCREENS[] = {{"1920x1080", 1920, 1080, 1}, {"1366x768", 1366, 768, 1},
                          {"1280x1024", 1280, 1024, 1}, {"1024x768", 1024, 768, 1},
                          {"800x600", 800, 600, 1},     {"1920x1080-150", 1280, 720, 1.5}};

TEST(Cards, TheExampleStoreIsDrawnOnEveryScreenAtThePanelsSize) {
    TempDir home;
    const auto examples_before = listing(EXAMPLES);
    const Outcome r = run({"--cards", home / "out", EXAMPLES + "/lista.json"}, home);
    EXPECT_EQ(listing(EXAMPLES), examples_before);
    // Its photos are shown smaller at 800x600, to leave room for the rows: told as notes, which
    // change no verdict.
    EXPECT_NE(r.out.find("note: cards: product \"7896004000855\" (entry 2): the photo is shown "
                         "smaller than its box on the 800x600 screen"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("result: ready, with 5 products and nothing to warn about"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.exit_code, 0) << r.out;

    // Five products and the diagnostic card, each on six screens, and the sheet: nothing else.
    std::set<std::string> files;
    for (const auto& e : fs::directory_iterator(home / "out")) files.insert(e.path().filename());
    EXPECT_EQ(files.size(), 6u * 6u + 1u);
    EXPECT_TRUE(files.count("index.html"));
    const std::string codes[] = {"001-7891000100103", "002-7896004000855",
                                 "003-7898003300011", "004-7892001100154",
                                 "005-7894007900080", "006-diagnostic-7890000000001"};
    for (const std::string& code : codes) {
        for (const Screen& s : SCREENS) {
            const std::string name = code + "-" + s.file + ".png";
            SCOPED_TRACE(name);
            const QImage picture(QString::fromStdString(home / "out/" + name));
            ASSERT_FALSE(picture.isNull());
            const Geometry g = compute_geometry(s.w, s.h);
            EXPECT_EQ(picture.width(), qRound(g.W * s.scale));
            EXPECT_EQ(picture.height(), qRound(g.H * s.scale));
            // The red strip at the left edge, from top to bottom.
            EXPECT_EQ(QColor(picture.pixel(2, picture.height() / 2)), QColor("#ec3013"));
        }
    }
    // Relative links only, no script, nothing to fetch.
    const std::string sheet = read_file(home / "out/index.html").value_or("");
    EXPECT_EQ(sheet.find("<script"), std::string::npos);
    EXPECT_EQ(sheet.find("://"), std::string::npos);
    const std::regex link(R"x((src|href)="([^"]*)")x");
    int links = 0;
    for (auto it = std::sregex_iterator(sheet.begin(), sheet.end(), link);
         it != std::sregex_iterator(); ++it, ++links)
        EXPECT_TRUE(files.count((*it)[2])) << (*it)[2];
    EXPECT_EQ(links, 2 * 36);
    // HOME is left as it was: nothing but the run's own output file came and went.
    EXPECT_EQ(listing(home.path()).size(), listing(home / "out").size() + 1);
}

// The mistakes a catalogue's author makes, one product each: both --check FILE and the sheet tell
// each of them, in the same words.
TEST(Cards, ADraftsMistakesAreToldByTheCheckAndOnTheSheet) {
    TempDir home;
    fs::create_directories(home / "draft/fotos");
    fs::copy_file(EXAMPLES + "/fotos/cafe.png", home / "draft/fotos/cafe.png");
    const std::string long_price = "R$ 299,90 (à vista) ou 3x de R$ 99,97 sem juros";
    write_file(
        home / "draft/lista.json",
        R"({"segundos": 5, "produtos": [)"
        R"({"codbarras": "7891000100103", "nome": "Cafe", "preco": "R$ 17,90",)"
        R"( "codadd": 28400090858, "foto": "cafe.png"},)"
        R"({"codbarras": "7891000100104", "nome": "Leite", "preco": "R$ 4,99"},)"
        R"({"codbarras": "7896004000855", "Nome": "Leite", "preco": "R$ 4,99", "fotos": "x"},)"
        R"({"codbarras": "7898003300011", "nome": "Pao", "preco": 17.9},)"
        R"({"codbarras": "7892001100154", "nome": "Macarrao", "preco": ")" +
            long_price + R"(", "codadd": "7892001100154"}]})");
    const std::vector<std::string> expected = {
        R"(unknown key "segundos" is ignored: write "segundos_popup")",
        "codadd is written as the number 28400090858, which lost its leading zero",
        R"(codbarras "7891000100104" is not a valid barcode: its last digit should be 3)",
        R"(unknown key "Nome" is ignored: write "nome")",
        R"(unknown key "fotos" is ignored: write "foto")",
        "(entry 3): has no nome",
        R"(preco 17.9 is not a text: the card shows it as 17.9, without a currency)",
        "codadd is the product's own code",
        R"(the price after "+  ADICIONAR A VENDA" does not fit on the add button on the)",
    };
    const Outcome check = run({"--check", home / "draft/lista.json"}, home);
    EXPECT_EQ(check.exit_code, 1) << check.out;
    EXPECT_EQ(check.out.find("service"), std::string::npos) << check.out;
    EXPECT_EQ(check.out.find("data folder"), std::string::npos) << check.out;
    const Outcome cards = run({"--cards", home / "out", home / "draft/lista.json"}, home);
    EXPECT_EQ(cards.exit_code, 1) << cards.out;
    const std::string sheet = read_file(home / "out/index.html").value_or("");
    for (const std::string& words : expected) {
        SCOPED_TRACE(words);
        EXPECT_NE(check.out.find("warning: draft: "), std::string::npos);
        EXPECT_NE(check.out.find(words), std::string::npos) << check.out;
        EXPECT_NE(cards.out.find(words), std::string::npos) << cards.out;
        EXPECT_NE(sheet.find(html_escaped(words)), std::string::npos);
    }
    // The warnings are the same lines in both, but for their label.
    std::vector<std::string> from_check, from_cards;
    const std::regex warning(R"(warning: (draft|cards): ([^\n]*))");
    for (auto it = std::sregex_iterator(check.out.begin(), check.out.end(), warning);
         it != std::sregex_iterator(); ++it)
        from_check.push_back((*it)[2]);
    for (auto it = std::sregex_iterator(cards.out.begin(), cards.out.end(), warning);
         it != std::sregex_iterator(); ++it)
        from_cards.push_back((*it)[2]);
    EXPECT_EQ(from_check, from_cards);
}

TEST(Cards, ACleanDraftIsReadyAndAMissingOneHasNothingToShow) {
    TempDir home;
    write_file(
        home / "lista.json",
        R"({"produtos": [{"codbarras": "7891000100103", "nome": "Cafe", "preco": "R$ 17,90",)"
        R"( "codadd": "7891000055120"}]})");
    const Outcome clean = run({"--check", home / "lista.json"}, home);
    EXPECT_EQ(clean.exit_code, 0) << clean.out;
    EXPECT_NE(clean.out.find("result: ready, with 1 product and nothing to warn about"),
              std::string::npos)
        << clean.out;
    EXPECT_EQ(clean.out.find("warning"), std::string::npos) << clean.out;

    const Outcome missing = run({"--check", home / "none.json"}, home);
    EXPECT_EQ(missing.exit_code, 2) << missing.out;
    const Outcome nothing = run({"--cards", home / "out", home / "none.json"}, home);
    EXPECT_EQ(nothing.exit_code, 2) << nothing.out;
    const Outcome no_folder = run({"--cards"}, home);
    EXPECT_EQ(no_folder.exit_code, 2);
}

// Without FILE, the catalogue the program would use: here the service cannot be reached, so
// lista.json of the data folder, with its photos; nothing is written in the data folder.
TEST(Cards, WithoutAFileTheCatalogueInUseIsDrawn) {
    TempDir home;
    const std::string data = home / "data";
    fs::create_directories(data + "/fotos");
    fs::copy_file(EXAMPLES + "/fotos/cafe.png", data + "/fotos/cafe.png");
    write_file(data + "/config_url.txt", "http://127.0.0.1:9");
    write_file(
        data + "/lista.json",
        R"({"produtos": [{"codbarras": "7891000100103", "nome": "Cafe", "preco": "R$ 17,90",)"
        R"( "codadd": "7891000055120", "foto": "cafe.png"}]})");
    const auto before = listing(data);
    const Outcome r = run({"--cards", home / "out"}, home, data);
    EXPECT_EQ(listing(data), before);
    EXPECT_NE(r.out.find("cards: lista.json: 2 cards on 6 screens"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists(home / "out/001-7891000100103-1920x1080.png"));
    EXPECT_TRUE(fs::exists(home / "out/002-diagnostic-7890000000001-800x600.png"));
    EXPECT_LE(r.exit_code, 1) << r.out;
}

// The sheet in a real browser, straight from its folder: every card shows, each with the red strip
// at its left and the countdown bar at its right, running the card's height.
TEST(Cards, TheSheetShowsEveryCardInABrowser) {
    std::string browser;
    for (const char* name : {"chromium", "chromium-browser", "google-chrome"})
        if (browser.empty())
            browser = chomp(run_capture({"sh", "-c", std::string("command -v ") + name}));
    if (browser.empty())
        GTEST_SKIP() << "no chromium on this machine (scripts/install-deps.sh test installs it)";
    TempDir home;
    const Outcome r = run({"--cards", home / "out", EXAMPLES + "/lista.json"}, home);
    ASSERT_LE(r.exit_code, 1) << r.out;
    const std::string shot = home / "sheet.png";
    ChildProcess p({browser, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                    "--user-data-dir=" + (home / "browser"), "--window-size=3000,5400",
                    "--screenshot=" + shot, "file://" + (home / "out/index.html")},
                   {{"HOME", home.path()}, {"DISPLAY", ""}}, home / "browser.txt",
                   home / "browser-errors.txt");
    ASSERT_GE(p.wait_exit(120s), 0);
    const QImage image(QString::fromStdString(shot));
    ASSERT_FALSE(image.isNull()) << read_file(home / "browser-errors.txt").value_or("");

    // Red runs down a column at least as high as the lowest panel (420 px on 800 x 600), grouped
    // into strips side by side: two per card.
    const QColor red("#ec3013");
    const auto is_red = [&](int x, int y) {
        const QColor c = image.pixelColor(x, y);
        return std::abs(c.red() - red.red()) + std::abs(c.green() - red.green()) +
                   std::abs(c.blue() - red.blue()) <
               24;
    };
    std::set<std::pair<int, int>> tops;  // (x, top) of each tall red run
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height();) {
            if (!is_red(x, y)) {
                ++y;
                continue;
            }
            const int top = y;
            while (y < image.height() && is_red(x, y)) ++y;
            if (y - top >= 400) tops.insert({x, top});
        }
    }
    int strips = 0;
    std::set<std::pair<int, int>> seen;
    for (const auto& [x, top] : tops) {
        if (seen.count({x - 1, top})) {
            seen.insert({x, top});
            continue;
        }
        seen.insert({x, top});
        ++strips;
    }
    EXPECT_EQ(strips, 2 * 6 * 6);
}

}  // namespace
}  // namespace brivatag
