// The JSON reader: strict UTF-8, RFC 8259 plus NaN, Infinity and -Infinity, exact integers.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "json/detail.h"
#include "json/io.h"
#include "json/number.h"
#include "json/scanner.h"

namespace brivatag {

namespace {

// Deeper documents fail: values are destroyed, compared and written recursively, and data meant
// for people never nests beyond a few levels.
constexpr int MAX_DEPTH = 1000;

// Objects this small find a repeated key faster by a plain scan than by hashing.
constexpr std::size_t MEMBERS_WITHOUT_INDEX = 24;

// What the budget counts besides the slots of arrays and objects: the shared block of one
// container (its count and its vector, with the allocator's header), one entry of a large
// object's key index, one key of the document with its entry in the table of keys, and the
// allocator's header, the length and the rounding on a heap text. Texts up to Json::SMALL_TEXT
// bytes live in the value's slot, keys up to INLINE_KEY in their string.
constexpr std::size_t CONTAINER_BLOCK = 64;
constexpr std::size_t INDEX_ENTRY = 80;
constexpr std::size_t KEY_ENTRY = 96;
constexpr std::size_t HEAP_TEXT_EXTRA = 32;
const std::size_t INLINE_KEY = std::string().capacity();

std::string budget_text(std::size_t bytes) {
    if (bytes % (std::size_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes) + " bytes";
}

class Reader : private detail::Scanner {
  public:
    Reader(std::string_view text, ReadError& error, const ReadOptions& options)
        : Scanner(text, error), budget_(options.value_budget) {
        store_->text = options.keep_text;
    }

    std::optional<Json> read() {
        if (end_ - p_ >= 3 && p_[0] == 0xEF && p_[1] == 0xBB && p_[2] == 0xBF) {
            return fail("byte-order mark");
        }
        skip_whitespace();
        if (p_ == end_) return fail("empty input");
        Json v;
        if (!value(v, 0)) return std::nullopt;
        skip_whitespace();
        if (p_ != end_) return fail("text after the value");
        // A text alone has no array or object to keep the document alive: it gets its own copy.
        if (v.is_string() || v.is_integer()) return Json(v);
        return v;
    }

  private:
    // Counts memory the values are about to take; false, and the read fails, beyond the budget.
    bool spend(std::size_t bytes) {
        spent_ += bytes;
        if (spent_ <= budget_) return true;
        error_.over_budget = true;
        const std::string reason = "too many values: they would take more memory than the " +
                                   budget_text(budget_) + " allowed";
        return error(reason.c_str());
    }
    // A string's text or an integer's digits into `out`: left where it stands in a text the
    // values keep, which costs nothing more; else within the value when short, or in a block.
    bool set_text(Json& out, std::string_view t, bool integer) {
        if (t.size() > Json::SMALL_TEXT && in_place() && points_into_text(t) &&
            t.size() <= UINT32_MAX) {
            detail::Access::set_text_in_store(out, t, integer);
            return true;
        }
        detail::Access::set_text(out, t, integer);
        return t.size() <= Json::SMALL_TEXT || spend(t.size() + HEAP_TEXT_EXTRA);
    }
    // A key, held once in the document's table of keys.
    bool spend_key(const std::string& s) {
        return s.capacity() <= INLINE_KEY || spend(s.capacity() + HEAP_TEXT_EXTRA);
    }

    // `out` is null on entry.
    bool value(Json& out, int depth) {
        switch (*p_) {
            case '{':
                return object(out, depth + 1);
            case '[':
                return array(out, depth + 1);
            case '"': {
                std::string_view s;
                if (!string(text_, s)) return false;
                return set_text(out, s, false);
            }
            case 't':
                if (!literal("true", 4)) return false;
                out = Json::boolean(true);
                return true;
            case 'f':
                if (!literal("false", 5)) return false;
                out = Json::boolean(false);
                return true;
            case 'n':
                return literal("null", 4);
            case 'N':
                if (!literal("NaN", 3)) return false;
                out = Json::number(std::numeric_limits<double>::quiet_NaN());
                return true;
            case 'I':
                if (!literal("Infinity", 8)) return false;
                out = Json::number(std::numeric_limits<double>::infinity());
                return true;
            default:
                return number(out);
        }
    }

    bool number(Json& out) {
        const unsigned char* start = p_;
        if (*p_ == '-') {
            ++p_;
            if (p_ != end_ && *p_ == 'I') {
                if (!literal("Infinity", 8)) return false;
                out = Json::number(-std::numeric_limits<double>::infinity());
                return true;
            }
        }
        if (p_ == end_ || !digit(*p_)) return error("invalid value");
        if (*p_ == '0') {
            ++p_;
        } else {
            while (p_ != end_ && digit(*p_)) ++p_;
        }
        bool is_integer = true;
        if (p_ != end_ && *p_ == '.') {
            is_integer = false;
            ++p_;
            if (p_ == end_ || !digit(*p_)) return error("digit expected after the point");
            while (p_ != end_ && digit(*p_)) ++p_;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            is_integer = false;
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (p_ == end_ || !digit(*p_)) return error("digit expected in the exponent");
            while (p_ != end_ && digit(*p_)) ++p_;
        }
        std::string_view t(reinterpret_cast<const char*>(start), p_ - start);
        if (is_integer) {
            return set_text(out, t, true);
        } else {
            out = Json::number(parse_double(t));
        }
        return true;
    }

    // The size of the last container closed at each depth: siblings tend to have the same
    // shape, so it sizes the next one and most vectors are allocated once, exactly.
    std::size_t guess(std::vector<std::uint32_t>& last_ones, int depth) const {
        auto d = static_cast<std::size_t>(depth);
        return d < last_ones.size() ? last_ones[d] : 0;
    }
    static void remember(std::vector<std::uint32_t>& last_ones, int depth, std::size_t n) {
        auto d = static_cast<std::size_t>(depth);
        if (d >= last_ones.size()) last_ones.resize(d + 1, 0);
        last_ones[d] = static_cast<std::uint32_t>(std::min<std::size_t>(n, UINT32_MAX));
    }

    // Room for one more element. A long array grows towards the count that the bytes read so
    // far predict for the rest of the text (exact for the outermost array), never more than
    // doubling, so it is not copied over and over nor left with much unused room.
    template <class V>
    bool make_room(V& v, const unsigned char* start) {
        const std::size_t n = v.size();
        if (n < v.capacity()) return true;
        std::size_t capacity = n < 8 ? 8 : 2 * n;
        if (n >= 64) {
            const double bytes_each = static_cast<double>(p_ - start) / static_cast<double>(n);
            const double expected = static_cast<double>(end_ - start) / bytes_each;
            const auto with_margin = static_cast<std::size_t>(expected * 1.02) + 16;
            capacity = std::clamp(with_margin, n + 1, 2 * n);
        }
        return reserve(v, capacity);
    }

    // Counted before it is taken; the old block, freed once its values have moved, is not.
    template <class V>
    bool reserve(V& v, std::size_t capacity) {
        if (capacity <= v.capacity()) return true;
        if (!spend((capacity - v.capacity()) * sizeof(typename V::value_type))) return false;
        v.reserve(capacity);
        return true;
    }

    // Room left unused when the guess was too high is given back unless it is small.
    template <class V>
    static void fit(V& v) {
        if (v.capacity() - v.size() > v.size() / 16) v.shrink_to_fit();
    }

    bool array(Json& out, int depth) {
        if (depth > MAX_DEPTH) return error("nested too deep");
        const unsigned char* start = p_;
        ++p_;
        if (!spend(CONTAINER_BLOCK)) return false;
        JsonArray items;
        skip_whitespace();
        if (p_ != end_ && *p_ == ']') {
            ++p_;
            out = Json::array(std::move(items), in_place() ? store_ : nullptr);
            return true;
        }
        if (!reserve(items, guess(guess_arrays_, depth))) return false;
        for (;;) {
            skip_whitespace();
            if (p_ == end_) return error("unterminated array");
            if (!make_room(items, start)) return false;
            // Read in place: inner containers build vectors of their own.
            if (!value(items.emplace_back(), depth)) return false;
            skip_whitespace();
            if (p_ == end_) return error("unterminated array");
            if (*p_ == ',') {
                ++p_;
            } else if (*p_ == ']') {
                ++p_;
                break;
            } else {
                return error("',' or ']' expected");
            }
        }
        remember(guess_arrays_, depth, items.size());
        fit(items);
        out = Json::array(std::move(items), in_place() ? store_ : nullptr);
        return true;
    }

    // The key at p_, as held once for the whole document. Sibling objects tend to list the same
    // keys in the same order, so the key at the same place in the last object at this depth is
    // tried before the table of all keys.
    bool key(const std::string*& out, int depth, std::size_t place) {
        std::string_view key_text;
        if (!string(key_text_, key_text)) return false;
        auto d = static_cast<std::size_t>(depth);
        if (d >= last_keys_.size()) last_keys_.resize(d + 1);
        std::vector<const std::string*>& last = last_keys_[d];
        if (place < last.size() && *last[place] == key_text) {
            out = last[place];
            return true;
        }
        auto known = key_table_.find(key_text);
        if (known == key_table_.end()) {
            if (!spend(KEY_ENTRY)) return false;
            const std::string& held = store_->keys.emplace_back(key_text);
            if (!spend_key(held)) return false;
            known = key_table_.emplace(held, &held).first;
        }
        out = known->second;
        if (place < last.size()) {
            last[place] = out;
        } else if (place == last.size()) {
            last.push_back(out);
        }
        return true;
    }

    // Where `key` already is among `members`, or members.size(). Keys are held once, so the
    // same key is the same address.
    using KeyIndex = std::optional<std::unordered_map<const std::string*, std::size_t>>;
    bool place_of(const std::vector<JsonMember>& members, const std::string* key, KeyIndex& index,
                  std::size_t& found) {
        const std::size_t n = members.size();
        found = n;
        if (n < MEMBERS_WITHOUT_INDEX) {
            for (std::size_t i = 0; i < n; ++i) {
                if (&members[i].first == key) {
                    found = i;
                    break;
                }
            }
            return true;
        }
        if (!index) {
            index.emplace();
            if (!spend(n * INDEX_ENTRY)) return false;
            for (std::size_t i = 0; i < n; ++i) index->emplace(&members[i].first, i);
        }
        auto [it, fresh] = index->emplace(key, n);
        if (!fresh) found = it->second;
        return !fresh || spend(INDEX_ENTRY);
    }

    bool object(Json& out, int depth) {
        if (depth > MAX_DEPTH) return error("nested too deep");
        const unsigned char* start = p_;
        ++p_;
        if (!spend(CONTAINER_BLOCK)) return false;
        std::vector<JsonMember> members;
        skip_whitespace();
        if (p_ != end_ && *p_ == '}') {
            ++p_;
            out = Json::object(std::move(members), store_);
            return true;
        }
        if (!reserve(members, guess(guess_objects_, depth))) return false;
        // For large objects only: key -> position, to fold repeated keys.
        KeyIndex index;
        for (std::size_t place = 0;; ++place) {
            skip_whitespace();
            if (p_ == end_ || *p_ != '"') return error("key expected");
            const std::string* k = nullptr;
            if (!key(k, depth, place)) return false;
            skip_whitespace();
            if (p_ == end_ || *p_ != ':') return error("':' expected");
            ++p_;
            skip_whitespace();
            if (p_ == end_) return error("value expected");

            // A repeated key keeps its first place and takes the last value.
            std::size_t found;
            if (!place_of(members, k, index, found)) return false;
            if (found == members.size()) {
                if (!make_room(members, start)) return false;
                members.emplace_back(*k, Json());
            } else {
                members[found].second = Json();
            }
            if (!value(members[found].second, depth)) return false;

            skip_whitespace();
            if (p_ == end_) return error("unterminated object");
            if (*p_ == ',') {
                ++p_;
            } else if (*p_ == '}') {
                ++p_;
                break;
            } else {
                return error("',' or '}' expected");
            }
        }
        remember(guess_objects_, depth, members.size());
        fit(members);
        out = Json::object(std::move(members), store_);
        return true;
    }

    // Long texts stay where they stand when the values keep the text.
    bool in_place() const { return store_->text != nullptr; }

    const std::size_t budget_;
    std::size_t spent_ = 0;
    std::vector<std::uint32_t> guess_arrays_, guess_objects_;
    // The keys of the document, each held once, its text when kept, and the table of keys.
    std::shared_ptr<JsonStore> store_ = std::make_shared<JsonStore>();
    std::unordered_map<std::string_view, const std::string*> key_table_;
    std::vector<std::vector<const std::string*>> last_keys_;  // by depth, in order
    std::string key_text_;
    std::string text_;  // a string with escapes, decoded
};

}  // namespace

std::string ReadError::describe() const {
    return reason + " at line " + std::to_string(line) + ", column " + std::to_string(column);
}

ReadResult read_json(std::string_view text, const ReadOptions& options) {
    // Running out of memory is no fault of the text: std::bad_alloc leaves, so that the caller
    // can keep what it had instead of taking this for a bad document.
    ReadResult result;
    result.value = Reader(text, result.error, options).read();
    return result;
}

std::optional<Json> read_json(std::string_view text, std::string* error) {
    ReadResult result = read_json(text, ReadOptions{});
    if (!result.value && error) *error = result.error.describe();
    return std::move(result.value);
}

}  // namespace brivatag
