// The closest known key: letter case first, then the fewest edits, then a key cut short.

#include "catalogue/key_spelling.h"

#include <algorithm>
#include <cctype>

#include "catalogue/keys.h"

namespace brivatag {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Edits between `a` and `b` (insertions, deletions, changes and swaps of two neighbours), counted
// only up to `cap` + 1: the keys are short, a long key costs nothing.
std::size_t edits(const std::string& a, const std::string& b, std::size_t cap) {
    if ((a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) > cap) return cap + 1;
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

constexpr std::size_t MAX_EDITS = 2;
// A start shorter than this says too little ("s" is the start of som and segundos_popup).
constexpr std::size_t MIN_START = 4;

}  // namespace

const std::vector<std::string_view>& document_keys() {
    static const std::vector<std::string_view> keys = {KEY_PRODUTOS, KEY_DIAGNOSTICO, KEY_SOM,
                                                       KEY_SEGUNDOS_POPUP};
    return keys;
}

const std::vector<std::string_view>& entry_keys() {
    static const std::vector<std::string_view> keys = {
        KEY_CODBARRAS, KEY_NOME, KEY_PRECO, KEY_MENSAGEM, KEY_CODADD, KEY_FOTO, KEY_FOTO_DATA};
    return keys;
}

std::string likely_key(std::string_view written, const std::vector<std::string_view>& known) {
    const std::string w = lower(written);
    std::string best;
    std::size_t best_edits = MAX_EDITS + 1;
    for (const std::string_view key : known) {
        const std::size_t n = edits(w, std::string(key), MAX_EDITS);
        if (n < best_edits) {
            best_edits = n;
            best = key;
        }
    }
    if (!best.empty()) return best;
    for (const std::string_view key : known)
        if (w.size() >= MIN_START && key.substr(0, w.size()) == w) return std::string(key);
    return {};
}

}  // namespace brivatag
