// Loading the catalogue document: our carregar_config against python3's json.loads and
// RapidJSON's DOM parser on two generated documents, with the peak memory of one load; then
// the peak memory and time of loading 200 MB documents of tiny values, which the value budget
// refuses.
//
// Run: bench_catalogue_load            (prints the tables)
//      bench_catalogue_load N          (the same with N repetitions of each load)
//      bench_catalogue_load --mem FILE (internal: one load in a fresh process, prints its memory)

#include <malloc.h>
#include <rapidjson/document.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue/sources.h"

using namespace brivatag;
namespace fs = std::filesystem;

namespace {

// ---- the documents -------------------------------------------------------------------------

std::string code(std::mt19937& rng) {
    // Always 13 digits: the fixed "789" and ten random ones. No check digit is computed and
    // nothing prevents a repeat, so two products may carry the same code.
    std::string s = "789";
    for (int i = 0; i < 10; ++i) s += static_cast<char>('0' + rng() % 10);
    return s;
}

// Whole words are added until the text holds at least `size` bytes, so it may run past by part of
// a word. Bytes count, not letters: "café" takes five. The accented words put multi-byte UTF-8 in
// the document, which gives the validating parsers something to check.
std::string sentence(std::mt19937& rng, std::size_t size) {
    static const char* words[] = {
        "Leve",    "também",  "o",      "acompanhamento", "ideal", "para", "seu",      "café",
        "da",      "manhã",   "pão",    "queijo",         "suco",  "com",  "desconto", "na",
        "segunda", "unidade", "oferta", "válida"};
    std::string s;
    while (s.size() < size) {
        if (!s.empty()) s += ' ';
        s += words[rng() % std::size(words)];
    }
    return s;
}

// Random characters of the base64 alphabet, with no padding and no picture behind them: the text
// only has the bulk of an embedded photo. None of these characters needs escaping in a JSON
// string.
std::string base64(std::mt19937& rng, std::size_t size) {
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string s(size, 'A');
    // The array also holds the string's closing NUL at index 64; the remainder stops at 63 and
    // never picks it.
    for (char& c : s) c = alphabet[rng() % 64];
    return s;
}

// `n` products; with `photo_bytes` > 0 each carries an embedded photo of that many base64 chars.
std::string document(std::size_t n, std::size_t photo_bytes) {
    // A fixed seed, so that one build generates the same documents on each run and its figures can
    // be compared between runs.
    std::mt19937 rng(7);
    std::string s =
        "{\"diagnostico\": false, \"som\": true, \"segundos_popup\": 8, \"produtos\": [";
    for (std::size_t i = 0; i < n; ++i) {
        if (i) s += ", ";
        const std::string cod = code(rng);
        // The photo's name repeats the product's own code, while `codadd` draws a new one. The
        // cents are 10 + 0..89, so they always have two digits and need no zero padding.
        s += "{\"codbarras\": \"" + cod + "\", \"nome\": \"" + sentence(rng, 40) +
             "\", \"preco\": \"+R$ " + std::to_string(rng() % 100) + "," +
             std::to_string(10 + rng() % 90) + "\", \"mensagem\": \"" + sentence(rng, 120) +
             "\", \"codadd\": \"" + code(rng) + "\", \"estoque\": " + std::to_string(rng() % 500) +
             ", \"peso\": " + std::to_string(rng() % 1000) + ".25, \"foto\": \"" + cod + ".png\"";
        if (photo_bytes)
            s += ", \"foto_data\": \"data:image/png;base64," + base64(rng, photo_bytes) + "\"";
        s += "}";
    }
    s += "]}";
    return s;
}

std::string read_file(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Returns what the command wrote to its standard output; its exit status is not looked at. A
// command that cannot start gives an empty text, which the callers' number extraction leaves as
// zeros.
std::string run_command(const std::string& command) {
    std::string out;
    if (FILE* f = popen(command.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
        pclose(f);
    }
    return out;
}

// ---- timing --------------------------------------------------------------------------------

struct Timing {
    double best = 0, median = 0;  // seconds
};

// Runs `f` once untimed and then `repeats` times. `repeats` must be at least 1, since the first
// element of the sorted times is read. For an even count the median is the upper of the two middle
// values: of 40 times, `t[20]`, the 21st smallest.
Timing measure(int repeats, const std::function<void()>& f) {
    f();  // warm the page cache and the allocator
    std::vector<double> t;
    for (int i = 0; i < repeats; ++i) {
        auto a = std::chrono::steady_clock::now();
        f();
        t.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count());
    }
    std::sort(t.begin(), t.end());
    return {t.front(), t[t.size() / 2]};
}

// Follows `measure` step by step, with one untimed load, sorted times and the same median index,
// so that the two sets of figures compare. The file is read before the clock starts and the
// interpreter's start-up is not timed.
const char* const PYTHON_LOADS = R"(
import json, sys, time
data = open(sys.argv[1], "rb").read()
json.loads(data)
t = []
for _ in range(int(sys.argv[2])):
    a = time.perf_counter()
    json.loads(data)
    t.append(time.perf_counter() - a)
t.sort()
print(t[0], t[len(t) // 2])
)";

// When the script prints nothing, both times stay 0 and the table shows 0 MB/s for python.
Timing python(const fs::path& script, const fs::path& doc, int repeats) {
    Timing t;
    std::istringstream(run_command("/usr/bin/python3 " + script.string() + " " + doc.string() +
                                   " " + std::to_string(repeats))) >>
        t.best >> t.median;
    return t;
}

// ---- memory --------------------------------------------------------------------------------

long status_kb(const char* field) {
    // `field` includes its colon and must begin the row. atol skips the blanks and stops at the
    // unit: "VmRSS:   1234 kB" gives 1234. A field that is not found gives -1.
    std::ifstream f("/proc/self/status");
    std::string row;
    while (std::getline(f, row)) {
        if (row.rfind(field, 0) == 0) return std::atol(row.c_str() + std::strlen(field));
    }
    return -1;
}

// In a fresh process set up as the program's memory is (a fixed mmap threshold, and what a load
// freed handed back after it): reset the high-water mark, load once, report peak and kept
// memory, the time and the count of products.
int memory_mode(const char* path) {
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);
    Sources sources{nullptr, "", path};
    // The temporary stream is closed at the end of this statement, so the reset has reached the
    // kernel before the next line takes the baseline.
    std::ofstream("/proc/self/clear_refs") << "5";  // resets VmHWM to the current RSS
    const long before = status_kb("VmRSS:");
    const auto t0 = std::chrono::steady_clock::now();
    // `c` must live until the last reading of VmRSS: the kept figure is the memory it holds.
    Config c = carregar_config(sources, false);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    malloc_trim(0);
    const long peak = status_kb("VmHWM:");
    const long after = status_kb("VmRSS:");
    // The parent process reads these by position: peak, kept, products, seconds. A new figure
    // belongs at the end, because main reads only the first two.
    std::printf("%ld %ld %zu %.3f\n", peak - before, after - before, c.produtos.size(), seconds);
    return 0;
}

// `n` bytes of a document whose produtos are one tiny value repeated: "0," or "[],".
std::string tiny_values(std::size_t n, const std::string& value) {
    // The last value is added apart, without a comma, as JSON requires. The size lands within a
    // few bytes of `n`: for "0" and 200,000,000 the 14-byte opening grows to 199,999,996, and
    // "0]}" makes it 199,999,999, with about 100 million values.
    std::string s = "{\"produtos\": [";
    while (s.size() + value.size() + 3 < n) s += value + ",";
    s += value + "]}";
    return s;
}

// The documents of tiny values: what one load in a fresh process takes, and how long.
void tiny_table(const fs::path& folder, const std::string& self) {
    std::printf("\n%-22s %8s | %8s %9s %9s %9s\n", "document", "MB", "products", "seconds",
                "peak MB", "kept MB");
    for (const char* value : {"0", "[]"}) {
        const fs::path file = folder / "tiny.json";
        // The temporary stream closes at the semicolon, so the child process finds the whole file
        // on disk.
        std::ofstream(file, std::ios::binary) << tiny_values(200'000'000, value);
        long peak_kb = 0, kept_kb = 0;
        std::size_t products = 0;
        double seconds = 0;
        std::istringstream(run_command(self + " --mem " + file.string())) >> peak_kb >> kept_kb >>
            products >> seconds;
        const std::string name = std::string("200 MB of ") + value + ",";
        std::printf("%-22s %8.2f | %8zu %9.2f %9.0f %9.0f\n", name.c_str(),
                    static_cast<double>(fs::file_size(file)) / 1e6, products, seconds,
                    peak_kb / 1024.0, kept_kb / 1024.0);
        // Removed before the next one is written, so only one 200 MB document takes up disk space
        // at a time.
        fs::remove(file);
    }
    std::printf(
        "\nOne load by carregar_config in a fresh process; 0 products: the document was refused "
        "(its\nvalues would pass the budget). kept = resident after the load, freed memory "
        "handed back.\n");
}

}  // namespace

int main(int argc, char** argv) {
    // Handled before anything else, so that the child creates no folder and allocates little
    // before its baseline.
    if (argc == 3 && std::string(argv[1]) == "--mem") return memory_mode(argv[2]);
    // 0 means that each case uses its own count. An argument that is not a number reads as 0 and
    // is raised to 1.
    const int repeats = argc == 2 ? std::max(1, std::atoi(argv[1])) : 0;

    // mkdtemp replaces the X's in place, so this must be a writable array.
    char name_template[] = "/tmp/brivatag-bench-XXXXXX";
    if (!mkdtemp(name_template)) return 1;
    const fs::path folder = name_template;
    const fs::path script = folder / "loads.py";
    std::ofstream(script) << PYTHON_LOADS;
    // An absolute path, so the program can start itself again whatever argv[0] or the working
    // directory is.
    const std::string self = fs::read_symlink("/proc/self/exe").string();

    struct Case {
        const char* name;
        std::size_t products, photo_bytes;
        int repeats;
    };
    const Case cases[] = {{"10k products", 10000, 0, 40}, {"300 photos", 300, 133000, 15}};

    std::printf("%-13s %8s | %9s %9s %9s %9s | %7s %7s %9s | %9s %9s\n", "document", "MB",
                "ours MB/s", "python", "rapidjson", "rj strict", "vs py", "vs rj", "vs strict",
                "peak/size", "kept/size");
    for (const Case& c : cases) {
        const fs::path file =
            folder / (std::string("lista-") + std::to_string(c.products) + ".json");
        std::ofstream(file, std::ios::binary) << document(c.products, c.photo_bytes);
        const std::string bytes = read_file(file);
        const double mb = static_cast<double>(bytes.size()) / 1e6;

        Sources sources{nullptr, "", file.string()};
        // Collects a result from each load, so that the work has a visible use; it stays 0 only if
        // no load gave a product and no parse succeeded.
        std::size_t n = 0;
        const int reps = repeats > 0 ? repeats : c.repeats;
        Timing ours = measure(reps, [&] { n += carregar_config(sources, false).produtos.size(); });
        // The Document is built and destroyed inside the timed call, so freeing the tree counts,
        // as it does for the Config in `ours`.
        Timing rj = measure(reps, [&] {
            rapidjson::Document d;
            d.Parse(bytes.data(), bytes.size());
            n += d.HasParseError() ? 0 : 1;
        });
        Timing rj_strict = measure(reps, [&] {
            rapidjson::Document d;
            d.Parse<rapidjson::kParseValidateEncodingFlag | rapidjson::kParseFullPrecisionFlag |
                    rapidjson::kParseNanAndInfFlag>(bytes.data(), bytes.size());
            n += d.HasParseError() ? 0 : 1;
        });
        Timing py = python(script, file, reps);

        long peak_kb = 0, kept_kb = 0;
        std::istringstream(run_command(self + " --mem " + file.string())) >> peak_kb >> kept_kb;
        // /proc counts in units of 1024 bytes, so the size is converted to the same unit before
        // the ratios; `mb` above uses 10^6 bytes.
        const double kb = static_cast<double>(bytes.size()) / 1024.0;

        // A median of 0 gives 0 instead of a division by zero. In the ratios printed below, a
        // value above 1 means that ours is the faster.
        auto mbs = [&](const Timing& t) { return t.median > 0 ? mb / t.median : 0.0; };
        std::printf("%-13s %8.2f | %9.0f %9.0f %9.0f %9.0f | %7.2f %7.2f %9.2f | %9.2f %9.2f\n",
                    c.name, mb, mbs(ours), mbs(py), mbs(rj), mbs(rj_strict), mbs(ours) / mbs(py),
                    mbs(ours) / mbs(rj), mbs(ours) / mbs(rj_strict), peak_kb / kb, kept_kb / kb);
        if (n == 0) std::printf("(nothing loaded)\n");
    }
    std::printf(
        "\nMB/s from the median of the repetitions. ours = carregar_config from a lista file (file "
        "read,\nparse, normalisation); python = json.loads on the bytes; rapidjson = "
        "Document::Parse in memory\n(rj strict: with UTF-8 validation and full-precision "
        "numbers). peak/size = high-water RSS\nof one load in a fresh process over the "
        "document's size; kept/size = what the snapshot keeps.\n");
    // Only the variable's presence counts: even an empty value skips the 200 MB documents.
    if (!std::getenv("BENCH_NO_TINY")) tiny_table(folder, self);
    if (std::getenv("BENCH_KEEP")) {
        std::printf("documents kept in %s\n", folder.c_str());
    } else {
        fs::remove_all(folder);
    }
    return 0;
}
