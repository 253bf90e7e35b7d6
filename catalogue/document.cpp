// The local sources, the order in which sources are tried, and the normalisation of the chosen
// document into a settings snapshot.

#include "catalogue/document.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "catalogue/json_detail.h"
#include "catalogue/json_io.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace brivatag {

namespace {

constexpr double DEFAULT_SECONDS = 6.0;
constexpr double MIN_SECONDS = 1.0;
constexpr double MAX_SECONDS = 120.0;

// First code point of each run of ten decimal digits (Unicode general category Nd), whose
// values are 0 to 9 in order.
constexpr char32_t ND_STARTS[] = {
    0x30,    0x660,   0x6F0,   0x7C0,   0x966,   0x9E6,   0xA66,   0xAE6,   0xB66,   0xBE6,
    0xC66,   0xCE6,   0xD66,   0xDE6,   0xE50,   0xED0,   0xF20,   0x1040,  0x1090,  0x17E0,
    0x1810,  0x1946,  0x19D0,  0x1A80,  0x1A90,  0x1B50,  0x1BB0,  0x1C40,  0x1C50,  0xA620,
    0xA8D0,  0xA900,  0xA9D0,  0xA9F0,  0xAA50,  0xABF0,  0xFF10,  0x104A0, 0x10D30, 0x11066,
    0x110F0, 0x11136, 0x111D0, 0x112F0, 0x11450, 0x114D0, 0x11650, 0x116C0, 0x11730, 0x118E0,
    0x11950, 0x11C50, 0x11D50, 0x11DA0, 0x11F50, 0x16A60, 0x16AC0, 0x16B50, 0x1D7CE, 0x1D7D8,
    0x1D7E2, 0x1D7EC, 0x1D7F6, 0x1E140, 0x1E2F0, 0x1E4F0, 0x1E950, 0x1FBF0,
};

// The value of a decimal digit of any script, or -1.
int digit_value(char32_t c) {
    const char32_t* it = std::upper_bound(std::begin(ND_STARTS), std::end(ND_STARTS), c);
    if (it == std::begin(ND_STARTS)) return -1;
    char32_t start = *(it - 1);
    return c - start < 10 ? static_cast<int>(c - start) : -1;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return (x >= 'A' && x <= 'Z' ? x + 32 : x) == y;
           });
}

// A text of seconds: blanks around it, an optional sign, then a decimal number (digits of any
// script, single underscores between digits, optional exponent) or inf, infinity or nan.
std::optional<double> seconds_of_text(const std::string& raw) {
    const std::string t = trim(raw);
    std::string ascii;
    const auto* p = reinterpret_cast<const unsigned char*>(t.data());
    const auto* end = p + t.size();
    while (p != end) {
        if (*p < 0x80) {
            ascii += static_cast<char>(*p++);
            continue;
        }
        char32_t cp;
        std::size_t n = detail::decode_utf8_sequence(p, end, cp);
        int v = n ? digit_value(cp) : -1;
        if (v < 0) return std::nullopt;
        ascii += static_cast<char>('0' + v);
        p += n;
    }

    std::string_view s = ascii;
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    const double sign = negative ? -1.0 : 1.0;
    if (equal_ignoring_case(s, "inf") || equal_ignoring_case(s, "infinity")) {
        return sign * std::numeric_limits<double>::infinity();
    }
    if (equal_ignoring_case(s, "nan")) return std::numeric_limits<double>::quiet_NaN();

    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    std::string clean = negative ? "-" : "";
    std::size_t i = 0;
    // Digits with single underscores between them; returns how many digits.
    auto digits = [&] {
        std::size_t n = 0;
        while (i < s.size()) {
            if (digit(s[i])) {
                clean += s[i++];
                ++n;
            } else if (s[i] == '_' && n > 0 && i + 1 < s.size() && digit(s[i + 1])) {
                ++i;
            } else {
                break;
            }
        }
        return n;
    };
    std::size_t n = digits();
    if (i < s.size() && s[i] == '.') {
        clean += s[i++];
        n += digits();
    }
    if (n == 0) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        clean += s[i++];
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) clean += s[i++];
        if (digits() == 0) return std::nullopt;
    }
    if (i != s.size()) return std::nullopt;
    return detail::parse_double(clean);
}

std::optional<double> seconds_of(const Json* v) {
    if (v == nullptr) return DEFAULT_SECONDS;
    switch (v->type()) {
        case Json::Type::Integer: {
            double d = v->as_double();
            if (std::isinf(d)) return std::nullopt;  // too large for a double
            return d;
        }
        case Json::Type::Double:
            return v->as_double();
        case Json::Type::Bool:
            return v->as_bool() ? 1.0 : 0.0;
        case Json::Type::String:
            return seconds_of_text(v->text());
        default:
            return std::nullopt;
    }
}

int auto_close_of(const Json* v) {
    double s = seconds_of(v).value_or(DEFAULT_SECONDS);
    // Written out rather than std::min/std::max so that NaN ends at the lower bound: each bound
    // replaces the value only when a comparison with it holds.
    if (MAX_SECONDS < s) s = MAX_SECONDS;
    if (!(s > MIN_SECONDS)) s = MIN_SECONDS;
    return static_cast<int>(s * 1000.0);
}

// A file's bytes, not zeroed first. A large file gets memory of its own with transparent huge
// pages asked for where the system has them: loading a big document otherwise spends more time
// in page faults than in parsing.
class Bytes {
  public:
    explicit Bytes(std::size_t n) { grow(std::max<std::size_t>(n, 4096)); }
    Bytes(const Bytes&) = delete;
    Bytes& operator=(const Bytes&) = delete;
    ~Bytes() { release(dados_, size_, mapped_); }

    char* dados() { return dados_; }
    std::size_t size() const { return size_; }

    // The first `n` bytes will not be read again. In a mapping of our own their pages go back
    // to the system, so that the text and the values built from it are not both held in full.
    // Whole huge pages only: giving back part of one splits it, which makes the rest of the read
    // several times slower. A smaller block keeps its pages: it comes from the heap and is
    // likely used again, and faulting pages back in costs more than the parse.
    void release_fn(std::size_t n) {
#if defined(__linux__)
        constexpr std::uintptr_t HUGE_DOC = 2u << 20;
        const auto base = reinterpret_cast<std::uintptr_t>(dados_);
        const std::uintptr_t end = (base + std::min(n, size_)) & ~(HUGE_DOC - 1);
        if (mapped_ && end > base + released_) {
            madvise(dados_ + released_, end - base - released_, MADV_DONTNEED);
            released_ = end - base;
        }
#else
        (void)n;
#endif
    }

    // Keeps the content.
    void grow(std::size_t n) {
        bool mapped = false;
        char* fresh = nullptr;
#if defined(__linux__)
        if (n >= LARGE_DOC) {
            void* m = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (m != MAP_FAILED) {
                madvise(m, n, MADV_HUGEPAGE);
                fresh = static_cast<char*>(m);
                mapped = true;
            }
        }
#endif
        if (!fresh) fresh = new char[n];
        if (dados_) std::memcpy(fresh, dados_, size_);
        release(dados_, size_, mapped_);
        dados_ = fresh;
        size_ = n;
        mapped_ = mapped;
        released_ = 0;
    }

  private:
    static constexpr std::size_t LARGE_DOC = 4u << 20;

    static void release(char* p, [[maybe_unused]] std::size_t n, bool mapped) {
#if defined(__linux__)
        if (mapped) {
            munmap(p, n);
            return;
        }
#endif
        (void)mapped;
        delete[] p;
    }

    char* dados_ = nullptr;
    std::size_t size_ = 0;
    bool mapped_ = false;
    std::size_t released_ = 0;
};

// True when aparar() would give `s` back unchanged and it is not empty: both ends are ASCII and
// not blank.
bool no_blank_ends(const std::string& s) {
    auto fora = [](unsigned char c) { return c > 0x20 && c < 0x80; };
    return !s.empty() && fora(s.front()) && fora(s.back());
}

std::filesystem::path path_utf8(const std::string& caminho) {
    return std::filesystem::path(
        std::u8string(reinterpret_cast<const char8_t*>(caminho.data()), caminho.size()));
}

}  // namespace

std::optional<Json> _ler_local(const std::string& caminho, std::string* error) {
    try {
        const auto p = path_utf8(caminho);
        std::error_code ec;
        if (!std::filesystem::is_regular_file(p, ec)) {
            if (error) *error = "not a file";
            return std::nullopt;
        }
        const auto size = std::filesystem::file_size(p, ec);
        std::ifstream f(p, std::ios::binary);
        if (!f) {
            if (error) *error = "cannot open";
            return std::nullopt;
        }
        // One read of the expected size, then whatever the file grew by meanwhile.
        Bytes dados(ec ? 0 : static_cast<std::size_t>(size) + 1);
        std::size_t parsed = 0;
        for (;;) {
            auto n = f.rdbuf()->sgetn(dados.dados() + parsed,
                                      static_cast<std::streamsize>(dados.size() - parsed));
            parsed += static_cast<std::size_t>(std::max<std::streamsize>(n, 0));
            if (parsed < dados.size()) break;
            dados.grow(dados.size() + 65536);
        }
        f.close();
        const detail::ReleaseFn release_fn = [&dados](std::size_t n) { dados.release_fn(n); };
        return detail::read_json(std::string_view(dados.dados(), parsed), error, &release_fn);
    } catch (...) {
        if (error) *error = "cannot read";
        return std::nullopt;
    }
}

// Documents of the wrong shape never stop the program:
// - a source (local file or cloud answer) that is neither an object nor null counts as failed,
//   and the search moves on to the next source;
// - a `produtos` that is not an array gives an empty catalogue, the switches being read as usual;
// - an element of `produtos` that is not an object is passed over alone.
// Running out of memory is not a source failure: it leaves as an exception, so that a sync keeps
// the snapshot in force instead of publishing an empty one.
Config normalise(const Json& document) {
    Config c;
    if (const Json* produtos = document.get("produtos"); produtos && produtos->is_array()) {
        c.produtos.reserve(produtos->items().size());
        for (const Json& entry : produtos->items()) {
            if (!entry.is_object()) continue;
            const Json* cod = entry.get("codbarras");
            if (!cod) continue;
            if (cod->is_string() && no_blank_ends(cod->text())) {
                c.produtos.insert(cod->text(), entry);  // the usual case: no copies
                continue;
            }
            std::string code = trim(text_of(*cod));
            if (!code.empty()) c.produtos.insert(code, entry);
        }
    }
    const Json* diag = document.get("diagnostico");
    c.diag = diag && truthy(*diag);
    const Json* som = document.get("som");
    c.som = !som || truthy(*som);
    c.auto_fecha = auto_close_of(document.get("segundos_popup"));
    return c;
}

Config carregar_config(const Sources& fontes, bool tentar_nuvem) {
    std::optional<Json> doc;
    if (tentar_nuvem && fontes.cloud) {
        try {
            doc = fontes.cloud();
        } catch (...) {
            doc.reset();
        }
        if (doc && !doc->is_object()) doc.reset();
    }
    for (const std::string* file : {&fontes.cache_file, &fontes.lista_file}) {
        if (doc) break;
        if (file->empty()) continue;
        doc = _ler_local(*file);
        if (doc && !doc->is_object() && !doc->is_null()) doc.reset();
    }
    // No source, or a source holding only null: the empty document.
    if (!doc || doc->is_null()) return Config{};
    return normalise(*doc);
}

}  // namespace brivatag
