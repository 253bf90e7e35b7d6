// `brivatag --check` on a table of data folders: the real program, without a display, against a
// local configuration service. Each folder holds one thing the check must say; every run must
// leave the folder and the user's home exactly as they were.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cloud/endpoint.h"
#include "tests/cloud/cloud_support.h"
#include "tests/support/files.h"

namespace brivatag {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string PROGRAM = BRIVATAG_BINARY_DIR "/app/brivatag";

// A document the service serves, with a photo that the clean folder has.
const std::string GOOD_DOCUMENT =
    R"({"produtos": [{"codbarras": "7891000100103", "nome": "Cafe", "preco": "R$ 17,90",)"
    R"( "codadd": "7891000055120", "foto": "cafe.png"}]})";

// A list whose single product carries `extra` members (and replaces the code when it sets one).
std::string list_with(const std::string& extra, const std::string& code = R"("7891000100103")") {
    return R"({"produtos": [{"codbarras": )" + code + R"(, "nome": "Cafe", "preco": "R$ 17,90")" +
           (extra.empty() ? "" : ", " + extra) + "}]}";
}

// `ascii` as Windows Notepad saves it in its UTF-16 encodings, byte-order mark first.
std::string utf16(const std::string& ascii, bool little_endian) {
    std::string out = little_endian ? "\xFF\xFE" : "\xFE\xFF";
    for (const char c : ascii) out += little_endian ? std::string{c, '\0'} : std::string{'\0', c};
    return out;
}

struct Case {
    const char* name;
    // File name -> content. "{route}" in a content is replaced by the address of that route of
    // the local service ({closed}: a refused port; {mute}: one that never answers; {tls}: a
    // server with a certificate nobody trusts); "{png}" by a real photo, "{half png}" by its first
    // half.
    std::map<std::string, std::string> files;
    int exit_code;
    // Each is found in exactly one warning line, and there are no other warning lines.
    std::vector<std::string> warnings;
    // Lines of the report that must be there as they are; one starting with '~': a line that
    // holds the rest.
    std::vector<std::string> lines = {};
    // The data folder's name (BA_HOME's last part), as bytes.
    std::string folder = "data";
    // The data folder as the check sees it: as it is, mounted read-only, on a full disk, or as
    // a user who may not write in it (the check runs as nobody).
    enum class Disk { AsIs, ReadOnly, Full, NotOurs } disk = Disk::AsIs;
    // Another process holds the data folder's lock while the check runs, as a running copy does.
    bool locked = false;
};

// What a folder without a usable config_url.txt is told: nothing to fetch, unless the build built
// an address in, whose fetch then fails offline (a proxy that refuses, below).
// `why` says what is wrong with config_url.txt ("is empty", "cannot be read").
std::vector<std::string> without_service(const std::string& why) {
    if (names_a_service(DEFAULT_CONFIG_BASE))
        return {"config_url.txt " + why + ": the built-in address is used",
                "service: the fetch failed"};
    return {"no service configured: config_url.txt " + why};
}
// The report's service line for such a folder.
std::string service_line_without(const std::string& why) {
    if (names_a_service(DEFAULT_CONFIG_BASE))
        return "~(the built-in address: config_url.txt " + why + ")";
    return "service: none (config_url.txt " + why + ")";
}
std::vector<std::string> without_service_missing() {
    if (names_a_service(DEFAULT_CONFIG_BASE)) return {"service: the fetch failed: network error"};
    return {"no service configured: config_url.txt is missing"};
}

const std::map<std::string, std::string> CLEAN_FOLDER = {{"config_url.txt", "{good}\n"},
                                                         {"fotos/cafe.png", "{png}"}};

std::map<std::string, std::string> clean_plus(std::map<std::string, std::string> more) {
    more.insert(CLEAN_FOLDER.begin(), CLEAN_FOLDER.end());
    return more;
}

const Case CASES[] = {
    {"clean",
     CLEAN_FOLDER,
     0,
     {},
     {"service: {good}/api/config (from config_url.txt)", "fetch: a document with 1 product",
      "config_cache.json: missing", "lista.json: missing", "in use: the service's document",
      "diagnostico: off", "som: on", "segundos_popup: 6 s", "products: 1",
      "running: no Brivatag holds this data folder's lock",
      "session: cannot be told here (no display named)",
      "screen: cannot be told here (no display named)",
      "result: ready, with 1 product and nothing to warn about"}},
    {"clean, a copy running on it",
     CLEAN_FOLDER,
     0,
     {},
     {"running: yes: another process holds this data folder's lock, as a running Brivatag does",
      "brivatag.lock: in use by another process (a Brivatag running on this folder, or a program "
      "holding the file): a second start ends at once",
      "in use: the service's document"},
     "data",
     Case::Disk::AsIs,
     true},
    {"clean, a copy running on it that wrote its process id in the lock",
     clean_plus({{"brivatag.lock", "4242\n"}}),
     0,
     {},
     {"running: yes: process 4242 holds this data folder's lock, as a running Brivatag does"},
     "data",
     Case::Disk::AsIs,
     true},
    {"empty folder",
     {},
     2,
     without_service_missing(),
     {"in use: none: an empty catalogue", "products: 0",
      "error: no source gives a product: the panel will never appear"}},
    {"no config_url.txt, the list in use",
     {{"lista.json", list_with("")}},
     1,
     without_service_missing(),
     {"lista.json: read, 1 product", "in use: lista.json"}},
    {"unreachable service, the list in use",
     {{"config_url.txt", "{closed}"}, {"lista.json", list_with("")}},
     1,
     {"service: the fetch failed: network error: Connection refused"},
     {"fetch: failed", "lista.json: read, 1 product", "in use: lista.json"}},
    {"service answers 404",
     {{"config_url.txt", "{404}"}, {"lista.json", list_with("")}},
     1,
     {"service: the fetch failed: HTTP status 404"}},
    {"service answers a list",
     {{"config_url.txt", "{array}"}, {"lista.json", list_with("")}},
     1,
     {"service: the fetch failed: the answer is not a JSON object holding produtos"}},
    {"service answers a web page",
     {{"config_url.txt", "{html}"}, {"lista.json", list_with("")}},
     1,
     {"service: the fetch failed: the answer is not JSON: invalid value at line 1, column 1"}},
    {"service with an untrusted certificate",
     {{"config_url.txt", "{tls}"}, {"lista.json", list_with("")}},
     1,
     {"service: the fetch failed: TLS error"}},
    {"service that never answers",
     {{"config_url.txt", "{mute}"}, {"lista.json", list_with("")}},
     1,
     {"service: the fetch failed: time-out: no progress for 7 s"}},
    {"a document that cannot be cached",
     {{"config_url.txt", "{surrogate}"}, {"lista.json", list_with("")}},
     1,
     {"service: the document cannot be cached (lone surrogate): the program counts the fetch "
      "as failed"},
     {"in use: lista.json"}},
    {"config_url.txt saved with a byte-order mark",
     clean_plus({{"config_url.txt", "\xEF\xBB\xBF{good}\r\n"}}),
     1,
     {"config_url.txt: begins with a byte-order mark (skipped)"},
     {"in use: the service's document"}},
    {"config_url.txt empty",
     {{"config_url.txt", " \n"}, {"lista.json", list_with("")}},
     1,
     without_service("is empty")},
    {"lista.json saved with a byte-order mark",
     clean_plus({{"lista.json", "\xEF\xBB\xBF" + list_with("")}}),
     1,
     {"lista.json: begins with a byte-order mark (skipped)"},
     {"lista.json: read, 1 product"}},
    {"lista.json saved as UTF-16 LE",
     clean_plus({{"lista.json", utf16(list_with(""), true)}}),
     1,
     {"lista.json: saved as UTF-16 LE; save it as UTF-8: passed over"},
     {"lista.json: not UTF-8 text", "in use: the service's document"}},
    {"lista.json saved as UTF-16 BE, nothing else",
     {{"config_url.txt", "{closed}"}, {"lista.json", utf16(list_with(""), false)}},
     2,
     {"service: the fetch failed", "lista.json: saved as UTF-16 BE; save it as UTF-8: passed over"},
     {"lista.json: not UTF-8 text", "in use: none: an empty catalogue"}},
    {"config_url.txt saved as UTF-16 LE",
     {{"config_url.txt", utf16("http://127.0.0.1:1", true)}, {"lista.json", list_with("")}},
     1,
     without_service("saved as UTF-16 LE; save it as UTF-8")},
    {"a cache that is not JSON, the list in use",
     {{"config_url.txt", "{closed}"},
      {"config_cache.json", "{\n  \"produtos\": [\n    {\"codbarras\": 1234567,}\n  ]\n}"},
      {"lista.json", list_with("")}},
     1,
     {"service: the fetch failed",
      "config_cache.json: not valid JSON: key expected at line 3, column 27: passed over"},
     {"in use: lista.json"}},
    {"a cache holding only null hides the list",
     {{"config_url.txt", "{closed}"}, {"config_cache.json", "null"}, {"lista.json", list_with("")}},
     2,
     {"service: the fetch failed",
      "config_cache.json: holds only null: the program stops there with no products and does "
      "not read lista.json"},
     {"in use: config_cache.json"}},
    {"the service away, its last document in the cache, written just now",
     {{"config_url.txt", "{closed}"}, {"config_cache.json", list_with("")}},
     1,
     {"service: the fetch failed"},
     {"~config_cache.json: read, 1 product, written ",
      "~ UTC (0 minutes ago, at the last accepted fetch)", "in use: config_cache.json"}},
    {"a cache that is a list, passed over",
     {{"config_url.txt", "{closed}"}, {"config_cache.json", "[1]"}, {"lista.json", list_with("")}},
     1,
     {"service: the fetch failed", "config_cache.json: is not a JSON object: passed over"},
     {"in use: lista.json"}},
    {"a list without products",
     {{"config_url.txt", "{closed}"}, {"lista.json", R"({"produtos": []})"}},
     2,
     {"service: the fetch failed"},
     {"lista.json: read, 0 products"}},
    {"a code too short to scan",
     clean_plus({{"lista.json", list_with("", R"("12345")")}}),
     1,
     {R"(lista.json: product "12345" (entry 1): codbarras can never be scanned)"}},
    {"a code with a hyphen",
     clean_plus({{"lista.json", list_with("", R"("789-100100103")")}}),
     1,
     {R"(lista.json: product "789-100100103" (entry 1): codbarras can never be scanned)"}},
    {"a code written as a decimal number",
     clean_plus({{"lista.json", list_with("", "7891000100103.0")}}),
     1,
     {R"(lista.json: product "7891000100103.0" (entry 1): codbarras is written as a decimal number)"}},
    {"a code that appears twice",
     clean_plus({{"lista.json",
                  R"({"produtos": [{"codbarras": "7891000100103", "nome": "A"},)"
                  R"( {"codbarras": "7896004000855", "nome": "B", "preco": "R$ 1,00"},)"
                  R"( {"codbarras": " 7891000100103 ", "nome": "A", "preco": "R$ 2,00"}]})"}}),
     1,
     {R"(lista.json: product "7891000100103": codbarras appears in entries 1 and 3: entry 3 is )"
      R"(used, in the place of entry 1)"}},
    {"an empty companion code",
     clean_plus({{"lista.json", list_with(R"("codadd": "  ")")}}),
     1,
     {R"(lista.json: product "7891000100103" (entry 1): codadd is empty: the card has no add button)"}},
    {"a companion code too short to scan",
     clean_plus({{"lista.json", list_with(R"("codadd": "123")")}}),
     1,
     {R"(codadd "123" is not a code a scanner gives)"}},
    {"a companion code with a line break inside",
     clean_plus({{"lista.json", list_with(R"("codadd": "789100\necho x")")}}),
     1,
     {R"(codadd "789100\u000Aecho x" holds a control character (U+000A))"}},
    {"a companion code ending in NUL",
     clean_plus({{"lista.json", list_with(R"("codadd": "789100\u0000")")}}),
     1,
     {R"(codadd "789100\u0000" holds a control character (U+0000): the card has no add button)"}},
    {"a companion code with a right-to-left override",
     clean_plus({{"lista.json", list_with(R"("codadd": "789100\u202e321")")}}),
     1,
     {R"(codadd "789100\u202E321" holds an invisible format character (U+202E RIGHT-TO-LEFT )"
      R"(OVERRIDE))"}},
    {"a companion code with a zero-width space",
     clean_plus({{"lista.json", list_with(R"("codadd": "789\u200b100")")}}),
     1,
     {R"(codadd "789\u200B100" holds an invisible format character (U+200B ZERO WIDTH SPACE))"}},
    {"a companion code with a byte-order mark inside",
     clean_plus({{"lista.json", list_with(R"("codadd": "789\ufeff100")")}}),
     1,
     {R"((U+FEFF ZERO WIDTH NO-BREAK SPACE))"}},
    {"a companion code with a bidirectional isolate",
     clean_plus({{"lista.json", list_with(R"("codadd": "789\u2066100")")}}),
     1,
     {R"((U+2066 LEFT-TO-RIGHT ISOLATE))"}},
    {"a companion code with a soft hyphen",
     clean_plus({{"lista.json", list_with(R"("codadd": "789\u00ad100")")}}),
     1,
     {R"((U+00AD SOFT HYPHEN))"}},
    {"a companion code with a word joiner",
     clean_plus({{"lista.json", list_with(R"("codadd": "789\u2060100")")}}),
     1,
     {R"((U+2060 WORD JOINER))"}},
    {"a companion code with a tag character",
     clean_plus({{"lista.json", list_with(R"("codadd": "789100\udb40\udc41")")}}),
     1,
     {R"(codadd "789100\uDB40\uDC41" holds an invisible format character (U+E0041 TAG LATIN )"
      R"(CAPITAL LETTER A))"}},
    {"a photo that is not there",
     clean_plus({{"lista.json", list_with(R"("foto": "leite.png")")}}),
     1,
     {R"(lista.json: product "7891000100103" (entry 1): foto "leite.png" is not in fotos/)"}},
    {"a photo outside fotos/",
     clean_plus({{"lista.json", list_with(R"("foto": "../lista.json")")}}),
     1,
     {R"(foto "../lista.json" names a place outside fotos/)"}},
    {"a photo that is a folder",
     clean_plus({{"lista.json", list_with(R"("foto": "pasta")")}, {"fotos/pasta/x", ""}}),
     1,
     {R"(foto "pasta" is not a file)"}},
    {"a photo that is not an image",
     clean_plus({{"lista.json", list_with(R"("foto": "nota.png")")}, {"fotos/nota.png", "hello"}}),
     1,
     {R"(foto "nota.png" does not decode as an image)"}},
    {"a photo cut short",
     clean_plus({{"lista.json", list_with(R"("foto": "metade.png")")},
                 {"fotos/metade.png", "{half png}"}}),
     1,
     {R"(foto "metade.png" does not decode as an image)"}},
    {"embedded photo data that is not base64",
     clean_plus({{"lista.json", list_with(R"("foto_data": "data:image/png;base64,@@@@")")}}),
     1,
     {R"(lista.json: product "7891000100103" (entry 1): foto_data holds data that is not base64)"}},
    {"embedded photo data that is no image, a good file beside it",
     clean_plus(
         {{"lista.json",
           list_with(R"("foto_data": "data:image/png;base64,aGVsbG8=", "foto": "cafe.png")")}}),
     1,
     {"foto_data does not decode as an image"}},
    {"a switch given as text",
     clean_plus({{"lista.json", R"({"diagnostico": "false", "produtos": []})"}}),
     1,
     {R"(lista.json: diagnostico: "false" is a text, not true or false: read as on)"}},
    {"a display time out of range",
     clean_plus({{"lista.json", R"({"segundos_popup": 500, "produtos": []})"}}),
     1,
     {"lista.json: segundos_popup: 500 is out of range (1 to 120 s): 120 s is used"}},
    {"a display time with a decimal comma",
     clean_plus({{"lista.json", R"({"segundos_popup": "7,5", "produtos": []})"}}),
     1,
     {R"(lista.json: segundos_popup: "7,5" cannot be read as seconds (a decimal comma? write )"
      R"(7.5): 6 s is used)"}},
    {"the service's document is checked as well",
     clean_plus({{"config_url.txt", "{switches}"}}),
     1,
     {R"(service: som: "0" is a text, not true or false: read as on)"},
     {"som: on", "segundos_popup: 7.5 s"}},
    {"a service that redirects to itself",
     {{"config_url.txt", "{loop}"}, {"lista.json", list_with("")}},
     1,
     {"service: the fetch failed: a redirect loop: more than 10 redirects"},
     {"in use: lista.json"}},
    {"a base address holding a '#': what follows it is never sent",
     clean_plus({{"config_url.txt", "{good}/x#part"}}),
     1,
     {"config_url.txt: the address {good}/x#part holds a '?' or '#'"},
     {"service: {good}/x (from config_url.txt)", "in use: the service's document"}},
    {"a base address holding a '?': the path ends before it",
     clean_plus({{"config_url.txt", "{good}/x?k=v"}}),
     1,
     {"config_url.txt: the address {good}/x?k=v holds a '?' or '#'"},
     {"service: {good}/x?k=v/api/config (from config_url.txt)", "in use: the service's document"}},
    {"config_url.txt naming no scheme",
     {{"config_url.txt", "config.example.com\n"}, {"lista.json", list_with("")}},
     1,
     {R"(config_url.txt: "config.example.com" is not an address: it does not begin with https:// )"
      R"((or http://): every fetch fails)"},
     {R"(service: "config.example.com" (from config_url.txt): not an address)",
      "in use: lista.json"}},
    {"config_url.txt naming a host and a port, no scheme",
     {{"config_url.txt", "config.example.com:8080"}, {"lista.json", list_with("")}},
     1,
     {R"("config.example.com:8080" is not an address: it does not begin with https://)"}},
    {"config_url.txt holding two lines",
     {{"config_url.txt", "{good}\r\n{good}\r\n"}, {"lista.json", list_with("")}},
     1,
     {R"(config_url.txt: "{good}\u000D\u000A{good}" is not an address: config_url.txt holds more )"
      R"(than one line; write the one address alone: every fetch fails)"},
     {R"(service: "{good}\u000D\u000A{good}" (from config_url.txt): not an address)"}},
    {"config_url.txt holding the address in quotes",
     {{"config_url.txt", "\"{good}\""}, {"lista.json", list_with("")}},
     1,
     {R"(config_url.txt: ""{good}"" is not an address: it is in quotes; write the address )"
      R"(without them: every fetch fails)"}},
    {"config_url.txt naming a file",
     {{"config_url.txt", "file:///etc/passwd"}, {"lista.json", list_with("")}},
     1,
     {R"("file:///etc/passwd" is not an address: only https:// and http:// addresses are fetched)"}},
    {"config_url.txt holding a blank inside the name",
     {{"config_url.txt", "https://config example.com"}, {"lista.json", list_with("")}},
     1,
     {R"("https://config example.com" is not an address: it is not a web address)"}},
    {"config_url.txt that fails to read",
     {{"config_url.txt", "{link:/proc/self/mem}"}, {"lista.json", list_with("")}},
     1,
     without_service("cannot be read"),
     {service_line_without("cannot be read")}},
    {"a folder at the cache's temporary name: the fetch cannot be cached",
     clean_plus({{"config_cache.json.tmp/x", ""}, {"lista.json", list_with("")}}),
     1,
     {"config_cache.json: cannot be written (a folder stands at config_cache.json.tmp): the "
      "program counts every fetch as failed"},
     {"fetch: a document that cannot be cached", "in use: lista.json"}},
    {"a full disk: the fetch cannot be cached",
     clean_plus({{"lista.json", list_with("")}}),
     1,
     {"config_cache.json: cannot be written (the disk has 0 bytes free, the cache needs"},
     {"fetch: a document that cannot be cached", "in use: lista.json"},
     "data",
     Case::Disk::Full},
    {"a read-only data folder: the fetch cannot be cached",
     clean_plus({{"lista.json", list_with("")}}),
     1,
     {"data folder: cannot be written"},
     {"fetch: a document that cannot be cached (see the data folder)", "in use: lista.json",
      "brivatag.lock: cannot be taken"},
     "data",
     Case::Disk::ReadOnly},
    {"a data folder this user may not write in: the fetch cannot be cached",
     clean_plus({{"lista.json", list_with("")}}),
     1,
     {"data folder: cannot be written (this user may not make files in it: its permissions)"},
     {"fetch: a document that cannot be cached (see the data folder)", "in use: lista.json"},
     "data",
     Case::Disk::NotOurs},
    {"lista.json saved as UTF-16 LE without a byte-order mark",
     clean_plus({{"lista.json", utf16(list_with(""), true).substr(2)}}),
     1,
     {"lista.json: saved as UTF-16 LE without a byte-order mark; save it as UTF-8: passed over"},
     {"lista.json: not UTF-8 text", "in use: the service's document"}},
    {"lista.json saved as UTF-16 BE without a byte-order mark",
     clean_plus({{"lista.json", utf16(list_with(""), false).substr(2)}}),
     1,
     {"lista.json: saved as UTF-16 BE without a byte-order mark; save it as UTF-8: passed over"}},
    {"a base address ending in /api/config: asked twice, told to drop it",
     clean_plus({{"config_url.txt", "{good}/api/config\n"}}),
     1,
     {"config_url.txt: the address {good}/api/config ends in /api/config, which the program adds "
      "itself: it asks {good}/api/config/api/config; drop /api/config from config_url.txt"},
     {"service: {good}/api/config/api/config (from config_url.txt)",
      "in use: the service's document"}},
    {"invisible and direction-changing characters are escaped",
     clean_plus({{"lista.json", list_with("", R"("78\u200b91000\u202e1001\u206603")")}}),
     1,
     {R"(lista.json: product "78\u200B91000\u202E1001\u206603" (entry 1): codbarras can never )"
      R"(be scanned)"}},
    {"a data folder whose name is not UTF-8",
     {{"config_url.txt", "{closed}"}, {"lista.json", list_with("")}},
     1,
     {"service: the fetch failed"},
     {"~data\\xE9 (from BA_HOME)", "lista.json: read, 1 product", "in use: lista.json"},
     "data\xE9"},
};

// Every file below `dir` with its bytes, and every folder, to see that nothing was written.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
    std::map<std::string, std::string> out;
    if (!fs::exists(dir)) return out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const std::string rel = e.path().lexically_relative(dir).string();
        // Links are not followed: one may lead to itself, or to a file that fails to read.
        std::error_code ec;
        const fs::file_type type = e.symlink_status(ec).type();
        out[rel] = type == fs::file_type::regular ? read_file(e.path().string()).value_or("?")
                   : type == fs::file_type::symlink
                       ? "<link " + fs::read_symlink(e.path(), ec).string() + ">"
                       : "<other>";
    }
    return out;
}

Route answer(int status, const std::string& body) {
    Route r;
    r.status = status;
    r.body = body;
    return r;
}

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
    for (auto at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

class Check : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        work_ = new TempDir();
        certs_ = new Certificates((*work_) / "certs");
        plain_ = new ConfigServer();
        tls_ = new ConfigServer(certs_->self_signed_cert, certs_->self_signed_key);
        Route surrogate;
        surrogate.body = R"({"produtos": [{"codbarras": "7891000100103"}], "x": "\ud800"})";
        Route loop;
        loop.status = 302;
        loop.headers = {{"Location", "/loop/api/config"}};
        Route switches;
        switches.body = R"({"som": "0", "segundos_popup": 7.5, )" + GOOD_DOCUMENT.substr(1);
        plain_->set_routes({{"good", answer(200, GOOD_DOCUMENT)},
                            {"404", answer(404, "not here")},
                            {"array", answer(200, "[]")},
                            {"html", answer(200, "<html>maintenance</html>")},
                            {"surrogate", surrogate},
                            {"switches", switches},
                            {"loop", loop}});
        tls_->set_routes({{"", answer(200, GOOD_DOCUMENT)}});
    }
    static void TearDownTestSuite() {
        delete tls_;
        delete plain_;
        delete certs_;
        delete work_;
    }

    std::string expand(const std::string& text) const {
        std::string s = text;
        for (const char* route : {"good", "404", "array", "html", "surrogate", "switches", "loop"})
            s = replace_all(s, std::string("{") + route + "}", plain_->base(route));
        s = replace_all(s, "{closed}", "http://127.0.0.1:" + std::to_string(closed_port()));
        s = replace_all(s, "{mute}", "http://127.0.0.1:" + std::to_string(plain_->mute_port()));
        s = replace_all(s, "{tls}", tls_->base());
        return s;
    }

    // Makes one entry of a case's data folder: a file, or what a marker names ("{png}": a real
    // photo; "{link:<target>}": a link; "{kind:<n>}": the n-th of not_a_file_kinds()).
    void make_entry(const fs::path& p, const std::string& content, const std::string& png) const {
        fs::create_directories(p.parent_path());
        if (content.rfind("{link:", 0) == 0) {
            fs::create_symlink(content.substr(6, content.size() - 7), p);
        } else if (content.rfind("{kind:", 0) == 0) {
            ASSERT_TRUE(not_a_file_kinds().at(std::stoul(content.substr(6))).make(p));
        } else {
            write_file(p.string(), content == "{png}"        ? png
                                   : content == "{half png}" ? png.substr(0, png.size() / 2)
                                                             : expand(content));
        }
    }

    // The command line: the program without a display and without the machine's proxy, on a
    // private mount of the data folder where the case asks for a read-only or a full disk.
    std::vector<std::string> command(const Case& c, const fs::path& root, const fs::path& data,
                                     const fs::path& home) const {
        std::vector<std::string> argv;
        if (c.disk == Case::Disk::NotOurs) {
            // Nobody may pass through the test's folders and read the files, but not write.
            fs::permissions(work_->path(), fs::perms::owner_all | fs::perms::others_exec);
            fs::permissions(root, fs::perms::owner_all | fs::perms::others_exec);
            argv = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        } else if (c.disk != Case::Disk::AsIs) {
            const fs::path staged = root / "staged";
            fs::copy(data, staged, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
            const std::string mount =
                c.disk == Case::Disk::ReadOnly
                    ? R"(mount --bind "$1" "$1" && mount -o remount,bind,ro "$1")"
                    : R"(mount -t tmpfs -o size=64k tmpfs "$1" && cp -a "$2"/. "$1"/ && )"
                      R"({ head -c 1048576 /dev/zero > "$1"/filler 2>/dev/null; true; })";
            argv = {"unshare",
                    "-m",
                    "sh",
                    "-c",
                    mount + R"( && shift 2 && exec "$@")",
                    "sh",
                    data.string(),
                    staged.string()};
        }
        argv.insert(argv.end(),
                    {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "XDG_SESSION_TYPE"});
        for (const char* v : {"http_proxy", "https_proxy", "all_proxy", "no_proxy", "HTTP_PROXY",
                              "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY"})
            argv.insert(argv.end(), {"-u", v});
        // The built-in service address goes to a proxy that refuses, so that a folder that does
        // not name a service fails its fetch at once and offline.
        const auto url = c.files.find("config_url.txt");
        if (url == c.files.end() || expand(url->second).find("://") == std::string::npos) {
            const std::string proxy = "http://127.0.0.1:" + std::to_string(closed_port());
            argv.insert(argv.end(), {"http_proxy=" + proxy, "https_proxy=" + proxy});
        }
        argv.insert(argv.end(), {"QT_QPA_PLATFORM=xcb", "HOME=" + home.string(),
                                 "BA_HOME=" + data.string(), PROGRAM, "--check"});
        return argv;
    }

    // Runs the check on the case's folder and holds its report to the case.
    void run_case(const Case& c) {
        SCOPED_TRACE(c.name);
        static const std::string png =
            read_file(std::string(BRIVATAG_SOURCE_DIR "/examples/fotos/cafe.png")).value();
        const fs::path root = fs::path(work_->path()) / ("case-" + std::to_string(cases_++));
        const fs::path data = root / c.folder, home = root / "home";
        fs::create_directories(data);
        fs::create_directories(home);
        for (const auto& [name, content] : c.files) make_entry(data / name, content, png);
        ChildProcess holder;
        if (c.locked) {
            holder =
                ChildProcess({"flock", "-x", (data / "brivatag.lock").string(), "sleep", "600"});
            ASSERT_TRUE(wait_until(
                [&] {
                    const int fd = ::open((data / "brivatag.lock").c_str(), O_RDONLY);
                    const bool taken = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0;
                    if (fd >= 0) ::close(fd);
                    return taken;
                },
                10s));
        }
        const auto before = snapshot(data);

        const fs::path report = root / "report.txt", errors = root / "errors.txt";
        ChildProcess p(command(c, root, data, home), {}, report.string(), errors.string());
        const int status = p.wait_exit(60s);
        const std::string out = read_file(report.string()).value_or("");
        ASSERT_NE(status, -1) << "did not end\n" << out;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.exit_code) << out;

        std::vector<std::string> warnings;
        std::istringstream lines(out);
        std::set<std::string> all;
        for (std::string line; std::getline(lines, line);) {
            all.insert(line);
            if (line.rfind("warning: ", 0) == 0) warnings.push_back(line);
        }
        const auto holding = [](const std::vector<std::string>& in, const std::string& want) {
            return std::count_if(in.begin(), in.end(), [&](const std::string& l) {
                return l.find(want) != std::string::npos;
            });
        };
        EXPECT_EQ(warnings.size(), c.warnings.size()) << out;
        for (const std::string& w : c.warnings)
            EXPECT_EQ(holding(warnings, expand(w)), 1) << expand(w) << "\n" << out;
        const std::vector<std::string> every(all.begin(), all.end());
        for (const std::string& l : c.lines) {
            if (l.rfind('~', 0) == 0)
                EXPECT_EQ(holding(every, expand(l.substr(1))), 1) << l << "\n" << out;
            else
                EXPECT_EQ(all.count(expand(l)), 1u) << l << "\n" << out;
        }

        // The report is all: nothing of the toolkit's or its image libraries' own.
        EXPECT_EQ(read_file(errors.string()).value_or("?"), "");
        EXPECT_EQ(snapshot(data), before) << "the check wrote in the data folder";
        EXPECT_TRUE(fs::is_empty(home)) << "the check wrote in the user's home";
    }

    static inline TempDir* work_ = nullptr;
    static inline Certificates* certs_ = nullptr;
    static inline ConfigServer* plain_ = nullptr;
    static inline ConfigServer* tls_ = nullptr;
    static inline int cases_ = 0;
};

TEST_F(Check, EachDataFolderGetsItsVerdictAndWarnings) {
    ASSERT_TRUE(certs_->ok && plain_->ok() && tls_->ok());
    for (const Case& c : CASES) run_case(c);
}

// A FIFO, a folder, a link to itself or a device in the place of each file of the data folder:
// the check ends, says what the program will do, and the program's choice follows from it.
TEST_F(Check, AnythingButAFileInTheDataFolderIsToldAndPassedOver) {
    ASSERT_TRUE(plain_->ok());
    const std::string product = list_with("");
    for (std::size_t k = 0; k < not_a_file_kinds().size(); ++k) {
        const std::string kind = "{kind:" + std::to_string(k) + "}";
        const bool folder = std::string(not_a_file_kinds()[k].what) == "a folder";
        const std::string name = not_a_file_kinds()[k].what;
        const std::vector<Case> cases = {
            {"brivatag.lock",
             clean_plus({{"brivatag.lock", kind}}),
             1,
             {"where the lock should be: the program runs without it"},
             {"brivatag.lock: cannot be taken", "in use: the service's document"}},
            {"config_url.txt",
             {{"config_url.txt", kind}, {"lista.json", product}},
             1,
             without_service("is not a file"),
             {"in use: lista.json"}},
            // The program's atomic write replaces anything at the name but a folder.
            {"config_cache.json",
             clean_plus({{"config_cache.json", kind}, {"lista.json", product}}),
             1,
             folder ? std::vector<std::string>{"config_cache.json: cannot be written (a folder "
                                               "stands at config_cache.json)",
                                               "config_cache.json: is not a file: passed over"}
                    : std::vector<std::string>{"config_cache.json: is not a file: passed over"},
             {folder ? "in use: lista.json" : "in use: the service's document",
              "config_cache.json: not a file"}},
            {"lista.json",
             clean_plus({{"lista.json", kind}}),
             1,
             {"lista.json: is not a file: passed over"},
             {"lista.json: not a file", "in use: the service's document"}},
            {"fotos/cafe.png",
             clean_plus({{"fotos/cafe.png", kind}}),
             1,
             {R"(service: product "7891000100103" (entry 1): foto "cafe.png" is not a file)"}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(name);
            run_case(c);
        }
    }
}

// An option the program does not know: one line naming the known ones and exit code 2, before
// anything starts (here without a display, where a start would end with 1 and "no graphical
// session"). A word that is no option passes, and the program goes on to start.
TEST(CommandLine, AnOptionTheProgramDoesNotKnowIsRefused) {
    struct Row {
        std::vector<std::string> args;
        int exit_code;
        std::string line;  // found in the error output
    };
    const std::vector<Row> rows = {
        {{"/check"}, 2, "brivatag: unknown option /check: the options are --check"},
        {{"-check"}, 2, "unknown option -check:"},
        {{"--CHECK"}, 2, "unknown option --CHECK:"},
        {{"/?"}, 2, "unknown option /?:"},
        {{"-h"}, 2, "--demo (one card, then the program ends), --version and --help"},
        {{"--demo", "--demo=1"}, 2, "unknown option --demo=1:"},
        {{"--check", "-x"}, 2, "unknown option -x:"},
        {{"-"}, 2, "unknown option -:"},
        {{"--demo\x1b[2J"}, 2, "unknown option --demo\\u001B[2J:"},
        {{"word", "--demo"}, 1, "no graphical session"},
    };
    TempDir dir;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.args.front());
        std::vector<std::string> argv = {"env",
                                         "-u",
                                         "DISPLAY",
                                         "-u",
                                         "WAYLAND_DISPLAY",
                                         "QT_QPA_PLATFORM=xcb",
                                         "BA_HOME=" + dir.path(),
                                         PROGRAM};
        argv.insert(argv.end(), r.args.begin(), r.args.end());
        const std::string out = dir.path() + "/out.txt", err = dir.path() + "/err.txt";
        ChildProcess p(argv, {}, out, err);
        const int status = p.wait_exit(30s);
        ASSERT_NE(status, -1) << "did not end";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == r.exit_code) << status;
        const std::string errors = read_file(err).value_or("");
        EXPECT_NE(errors.find(r.line), std::string::npos) << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        EXPECT_EQ(read_file(out).value_or("?"), "");
    }
}

}  // namespace
}  // namespace brivatag
