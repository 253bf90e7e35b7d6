// The normalisation of a chosen document into a settings snapshot.

#include "catalogue/normalise.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "catalogue/companion_code.h"
#include "catalogue/gtin.h"
#include "catalogue/key_spelling.h"
#include "catalogue/keys.h"
#include "catalogue/scan_code.h"
#include "catalogue/seconds.h"
#include "catalogue/text_form.h"

namespace brivatag {

namespace {

// True when trim() would give `s` back unchanged and it is not empty: both ends are ASCII and
// not blank.
bool no_blank_ends(std::string_view s) {
    auto plain = [](unsigned char c) { return c > 0x20 && c < 0x80; };
    return !s.empty() && plain(s.front()) && plain(s.back());
}

// The findings of one document, made beside the normalisation: the same values, read by the same
// functions.
class Findings {
  public:
    Findings(const Json& document, const Config& config, DocumentReport& report)
        : doc_(document), config_(config), report_(report) {}

    void run() {
        switch_as_text(KEY_DIAGNOSTICO);
        switch_as_text(KEY_SOM);
        display_time();
        unknown_keys(doc_, document_keys(), Rule::UnknownKey, 0);
        products();
    }

  private:
    Finding& add(Rule rule, std::size_t entry = 0, const std::string& code = {}) {
        Finding f;
        f.rule = rule;
        f.entry = entry;
        f.code = code;
        return report_.findings.emplace_back(std::move(f));
    }

    // Keys the program never reads: a typo loses what they hold without a word.
    void unknown_keys(const Json& object, const std::vector<std::string_view>& known, Rule rule,
                      std::size_t entry, const std::string& code = {}) {
        for (const JsonMember& m : object.members()) {
            if (std::find(known.begin(), known.end(), m.first) != known.end()) continue;
            Finding& f = add(rule, entry, code);
            f.key = m.first;
            f.suggestion = likely_key(m.first, known);
        }
    }

    // A code is typed and scanned as text: a number loses its leading zeros, and a GTIN with a
    // wrong last digit is a barcode no scanner reads.
    void code_form(const Json& v, const char* key, std::size_t entry, const std::string& product,
                   const std::string& code) {
        if (v.is_integer()) {
            Finding& f = add(Rule::CodeIsNumber, entry, product);
            f.key = key;
            f.value = v;
            if (const auto padded = gtin_with_lost_zeros(code)) {
                f.suggestion = *padded;
                return;
            }
        }
        if (looks_like_gtin(code) && !is_valid_gtin(code)) {
            Finding& f = add(Rule::WrongCheckDigit, entry, product);
            f.key = key;
            f.value = v;
            f.check_digit = *gtin_check_digit(code);
        }
    }

    // What the card shows of a product, and what its button adds.
    void contents(const Json& entry, const std::string& code, std::size_t n) {
        if (trim(text_or_empty(entry.get(KEY_NOME))).empty()) add(Rule::NoName, n, code);
        const Json* price = entry.get(KEY_PRECO);
        if (trim(text_or_empty(price)).empty())
            add(Rule::NoPrice, n, code);
        else if (!price->is_string())
            add(Rule::PriceNotText, n, code).value = *price;
        if (companion_code(entry) == code) add(Rule::CompanionIsOwnCode, n, code);
    }

    static std::string text_or_empty(const Json* v) {
        return v && !v->is_null() ? text_of(*v) : std::string();
    }

    // Any text but the empty one counts as true.
    void switch_as_text(const char* key) {
        const Json* v = doc_.get(key);
        if (!v || !v->is_string()) return;
        Finding& f = add(Rule::SwitchIsText);
        f.key = key;
        f.value = *v;
        f.read_as = truthy(*v);
    }

    void display_time() {
        const Json* v = doc_.get(KEY_SEGUNDOS_POPUP);
        if (!v) return;
        const std::optional<double> seconds = seconds_of(v);
        if (seconds && *seconds >= MIN_SECONDS && *seconds <= MAX_SECONDS) return;
        Finding& f = add(seconds ? Rule::SecondsOutOfRange : Rule::SecondsUnreadable);
        f.value = *v;
        f.used_ms = config_.auto_fecha;
    }

    void products() {
        const Json* list = doc_.get(KEY_PRODUTOS);
        if (!list) return;
        if (!list->is_array()) {
            add(Rule::ProdutosNotList);
            return;
        }
        std::unordered_map<std::string, std::vector<std::size_t>> entries_of;  // 1-based
        std::vector<std::string> order;
        std::size_t n = 0;
        for (const Json& entry : list->items()) {
            ++n;
            if (!entry.is_object()) {
                add(Rule::EntryNotObject, n);
                continue;
            }
            const std::string code = catalogue_key(entry);
            if (code.empty()) {
                add(Rule::EntryWithoutCode, n);
                continue;
            }
            unknown_keys(entry, entry_keys(), Rule::EntryUnknownKey, n, code);
            auto& seen = entries_of[code];
            if (seen.empty()) order.push_back(code);
            seen.push_back(n);
            if (entry.get(KEY_CODBARRAS)->type() == Json::Type::Double)
                add(Rule::CodeIsDecimal, n, code);
            else if (!is_scannable(code))
                add(Rule::CodeNotScannable, n, code);
            code_form(*entry.get(KEY_CODBARRAS), KEY_CODBARRAS, n, code, code);
        }
        for (const std::string& code : order) {
            const auto& seen = entries_of[code];
            if (seen.size() > 1) add(Rule::DuplicateCode, seen.front(), code).entries = seen;
            // What the card shows comes from the entry that is used.
            report_.used_entries.push_back(seen.back());
            const Json& used = list->items()[seen.back() - 1];
            contents(used, code, seen.back());
            companion(used, code, seen.back());
        }
    }

    // As written: the card drops a code with an invisible character.
    void companion(const Json& entry, const std::string& product_code, std::size_t n) {
        const Json* v = entry.get(KEY_CODADD);
        if (!v) return;
        const std::string code = trim(text_of(*v));
        if (code.empty()) {
            add(Rule::CompanionEmpty, n, product_code).value = *v;
        } else if (const auto found = first_invisible_character(code)) {
            Finding& f = add(Rule::CompanionInvisible, n, product_code);
            f.value = *v;
            f.character = found->c;
        } else {
            if (!is_scannable(code)) add(Rule::CompanionNotScannable, n, product_code).value = *v;
            code_form(*v, KEY_CODADD, n, product_code, code);
        }
    }

    const Json& doc_;
    const Config& config_;
    DocumentReport& report_;
};

}  // namespace

std::string catalogue_key(const Json& entry) {
    if (!entry.is_object()) return {};
    const Json* cod = entry.get(KEY_CODBARRAS);
    if (!cod) return {};
    if (cod->is_string() && no_blank_ends(cod->text()))
        return std::string(cod->text());  // the usual case
    return trim(text_of(*cod));
}

// Documents of the wrong shape never stop the program:
// - a source (local file or cloud answer) that is neither an object nor null counts as failed,
//   and the search moves on to the next source;
// - a `produtos` that is not an array gives an empty catalogue, the switches being read as usual;
// - an element of `produtos` that is not an object is passed over alone.
// Running out of memory is not a source failure: it leaves as an exception, so that a sync keeps
// the snapshot in force instead of publishing an empty one.
Config normalise(const Json& document, DocumentReport* report) {
    Config c;
    if (const Json* produtos = document.get(KEY_PRODUTOS); produtos && produtos->is_array()) {
        c.produtos.reserve(produtos->items().size());
        for (const Json& entry : produtos->items()) {
            const std::string code = catalogue_key(entry);
            if (!code.empty()) c.produtos.insert(code, entry);
        }
    }
    const Json* diag = document.get(KEY_DIAGNOSTICO);
    c.diag = diag && truthy(*diag);
    const Json* som = document.get(KEY_SOM);
    c.som = !som || truthy(*som);
    c.auto_fecha = auto_close_of(document.get(KEY_SEGUNDOS_POPUP));
    if (report) Findings(document, c, *report).run();
    return c;
}

}  // namespace brivatag
