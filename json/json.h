#pragma once
// The JSON value model that the reader builds, the writer writes and code builds and reads.
// Values are immutable once built; arrays and objects are shared, so copying an entry is cheap
// and it stays alive for as long as anyone holds it. Texts are held by value: up to 14 bytes
// inside the value itself, longer ones in one block of their exact size, or, in what the reader
// builds from a text it was given to keep, where they stand in that text. The keys of objects are
// held once for all the objects of a document, which repeat the same few keys.

#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brivatag {

namespace detail {
struct Access;
}

class Json;
using JsonArray = std::vector<Json>;
// Members in document order, as code builds an object; the reader folds a repeated key (first
// place, last value), so the keys of a document's objects are unique.
using JsonMembers = std::vector<std::pair<std::string, Json>>;

// What the values of one document refer to, kept alive by each of its arrays and objects: the
// texts of the keys of its objects (or of one object built in code), each held once at an address
// that never changes; and the document's text, when its long texts were left in it.
struct JsonStore {
    std::deque<std::string> keys;
    std::shared_ptr<const void> text;
};

// A member of an object as it is held: its key refers into the keys of its document.
struct JsonMember;
struct JsonObject;

class Json {
  public:
    enum class Type : std::uint8_t { Null, Bool, Integer, Double, String, Array, Object };

    Json() noexcept {}  // null
    Json(const Json& o);
    Json(Json&& o) noexcept { steal(o); }
    Json& operator=(const Json& o);
    Json& operator=(Json&& o) noexcept {
        if (this != &o) {
            destroy();
            steal(o);
        }
        return *this;
    }
    ~Json() { destroy(); }

    static Json boolean(bool b);
    // `digits`: an optional '-' and decimal digits, exactly as written in the document.
    static Json integer(std::string_view digits);
    static Json number(double d);
    static Json string(std::string_view s);
    // An array, or an object whose members' keys live in `store`, keeping `store` alive.
    static Json array(JsonArray items, std::shared_ptr<const JsonStore> store = nullptr);
    static Json object(JsonMembers members);
    static Json object(std::vector<JsonMember> members, std::shared_ptr<const JsonStore> store);

    // Texts of up to this many bytes live inside the value; longer ones take a block of their own
    // (or stand in their document's text).
    static constexpr std::size_t SMALL_TEXT = 14;

    Type type() const { return type_; }
    bool is_null() const { return type_ == Type::Null; }
    bool is_bool() const { return type_ == Type::Bool; }
    bool is_integer() const { return type_ == Type::Integer; }
    bool is_double() const { return type_ == Type::Double; }
    bool is_number() const { return type_ == Type::Integer || type_ == Type::Double; }
    bool is_string() const { return type_ == Type::String; }
    bool is_array() const { return type_ == Type::Array; }
    bool is_object() const { return type_ == Type::Object; }

    bool as_bool() const { return type_ == Type::Bool && small_ != 0; }
    // The double; for an integer its value correctly rounded (an infinity when too large); 0 for
    // other types.
    double as_double() const;
    // The text of a string, or the exact digits of an integer; empty for other types. It lives
    // as long as this value, unmoved.
    std::string_view text() const {
        if (type_ != Type::String && type_ != Type::Integer) return {};
        if (small_ <= SMALL_TEXT) return {raw_, small_};
        if (small_ == IN_STORE) {
            std::uint32_t n;
            std::memcpy(&n, raw_ + sizeof(const char*), sizeof n);
            return {load<const char*>(), n};
        }
        const char* block = load<const char*>();
        std::size_t n;
        std::memcpy(&n, block, sizeof n);
        return {block + sizeof n, n};
    }
    const JsonArray& items() const;                  // empty for non-arrays
    const std::vector<JsonMember>& members() const;  // empty for non-objects; unique keys

    // Member lookup on an object; nullptr when absent or when this is not an object.
    const Json* get(std::string_view key) const;

    friend bool operator==(const Json& a, const Json& b);

  private:
    friend struct detail::Access;
    struct ArrayBlock;
    struct ObjectBlock;

    // In `small_` of a string or integer: the text is in a block of its own; or it stands in the
    // text of its document, which the array or object holding the value keeps alive.
    static constexpr std::uint8_t LONG_TEXT = 0xFF;
    static constexpr std::uint8_t IN_STORE = 0xFE;

    template <class T>
    T load() const {
        T v;
        std::memcpy(&v, raw_, sizeof v);
        return v;
    }
    template <class T>
    void store(T v) {
        std::memcpy(raw_, &v, sizeof v);
    }

    void set_text(Type type, std::string_view s);
    void release() noexcept;  // for the types that own something
    void copy_from(const Json& o);

    // Inline: values are moved several times while a document is read.
    void destroy() noexcept {
        // Only a text in a block of its own (no other value has LONG_TEXT), an array and an object
        // own something.
        if (small_ == LONG_TEXT || type_ >= Type::Array) release();
        type_ = Type::Null;
        small_ = 0;
    }
    // On a value that owns nothing: takes what `o` holds and leaves it null.
    void steal(Json& o) noexcept {
        std::memcpy(raw_, o.raw_, sizeof raw_);
        small_ = o.small_;
        type_ = o.type_;
        o.type_ = Type::Null;
        o.small_ = 0;
    }

    // Sixteen bytes, so that a member costs 24, its key being shared. `raw_` holds a short text,
    // or in its first bytes a double or the address of a text block, an array or an object, or
    // the address and the 32-bit length of a text in its document.
    alignas(8) char raw_[SMALL_TEXT] = {};
    std::uint8_t small_ = 0;  // a bool's value, a short text's length, or LONG_TEXT
    Type type_ = Type::Null;
};

static_assert(sizeof(Json) == 16);

struct JsonMember {
    JsonMember(const std::string& key, Json value) : first(key), second(std::move(value)) {}
    const std::string& first;
    Json second;
    friend bool operator==(const JsonMember& a, const JsonMember& b) {
        return (&a.first == &b.first || a.first == b.first) && a.second == b.second;
    }
};

struct JsonObject {
    std::shared_ptr<const JsonStore> store;  // what the members' keys and texts refer to
    std::vector<JsonMember> members;
};

}  // namespace brivatag
