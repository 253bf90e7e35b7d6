#pragma once
// The JSON value model shared by the reader, the cache writer and every reader of the catalogue.
// Values are immutable once built; arrays and objects are shared, so copying an entry is cheap
// and it stays alive for as long as anyone holds it. Strings are held by value; the keys of
// objects are held once for all the objects of a document, which repeat the same few keys.

#include <cstdint>
#include <deque>
#include <memory>
#include <new>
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

// The texts of the keys of one document's objects (or of one object built in code): each held
// once, at an address that never changes.
using JsonKeys = std::deque<std::string>;

// A member of an object as it is held: its key refers into the keys of its document.
struct JsonMember;
struct JsonObject;

class Json {
  public:
    enum class Type { Null, Bool, Integer, Double, String, Array, Object };

    Json() noexcept {}  // null
    Json(const Json& o);
    Json(Json&& o) noexcept { move_from(std::move(o)); }
    Json& operator=(const Json& o);
    Json& operator=(Json&& o) noexcept {
        if (this != &o) {
            destroy();
            move_from(std::move(o));
        }
        return *this;
    }
    ~Json() { destroy(); }

    static Json boolean(bool b);
    // `digits`: an optional '-' and decimal digits, exactly as written in the document.
    static Json integer(std::string digits);
    static Json number(double d);
    static Json string(std::string s);
    static Json array(JsonArray items);
    static Json object(JsonMembers members);
    // An object whose members' keys live in `keys`.
    static Json object(std::vector<JsonMember> members, std::shared_ptr<const JsonKeys> keys);

    Type type() const { return type_; }
    bool is_null() const { return type_ == Type::Null; }
    bool is_bool() const { return type_ == Type::Bool; }
    bool is_integer() const { return type_ == Type::Integer; }
    bool is_double() const { return type_ == Type::Double; }
    bool is_number() const { return type_ == Type::Integer || type_ == Type::Double; }
    bool is_string() const { return type_ == Type::String; }
    bool is_array() const { return type_ == Type::Array; }
    bool is_object() const { return type_ == Type::Object; }

    bool as_bool() const { return type_ == Type::Bool && b_; }
    // The double; for an integer its value correctly rounded (an infinity when too large); 0 for
    // other types.
    double as_double() const;
    // The text of a string, or the exact digits of an integer; empty for other types.
    const std::string& text() const;
    const JsonArray& items() const;                  // empty for non-arrays
    const std::vector<JsonMember>& members() const;  // empty for non-objects; unique keys

    // Member lookup on an object; nullptr when absent or when this is not an object.
    const Json* get(std::string_view key) const;

    friend bool operator==(const Json& a, const Json& b);

  private:
    friend struct detail::Access;

    // Inline: values are moved several times while a document is read.
    void destroy() noexcept {
        switch (type_) {
            case Type::Integer:
            case Type::String:
                s_.~basic_string();
                break;
            case Type::Array:
                a_.~shared_ptr();
                break;
            case Type::Object:
                o_.~shared_ptr();
                break;
            default:
                break;
        }
        type_ = Type::Null;
        d_ = 0.0;
    }
    void copy_from(const Json& o) { take_from(o); }
    void move_from(Json&& o) noexcept {
        take_from(std::move(o));
        o.destroy();
    }
    // On a value whose union holds no object (just built, or just destroyed): copies from a
    // const value, moves from an rvalue.
    template <class Source>
    void take_from(Source&& o) {
        switch (o.type_) {
            case Type::Integer:
            case Type::String:
                new (&s_) std::string(std::forward<Source>(o).s_);
                break;
            case Type::Array:
                new (&a_) std::shared_ptr<const JsonArray>(std::forward<Source>(o).a_);
                break;
            case Type::Object:
                new (&o_) std::shared_ptr<const JsonObject>(std::forward<Source>(o).o_);
                break;
            default:
                d_ = o.d_;
                break;
        }
        type_ = o.type_;
        b_ = o.b_;
    }

    // Strings and integer digits live inline (one allocation at most, none when short); arrays
    // and objects are shared. A member then costs 48 bytes, its key being shared.
    Type type_ = Type::Null;
    bool b_ = false;
    union {
        double d_ = 0.0;
        std::string s_;
        std::shared_ptr<const JsonArray> a_;
        std::shared_ptr<const JsonObject> o_;
    };
};

struct JsonMember {
    JsonMember(const std::string& key, Json value) : first(key), second(std::move(value)) {}
    const std::string& first;
    Json second;
    friend bool operator==(const JsonMember& a, const JsonMember& b) {
        return (&a.first == &b.first || a.first == b.first) && a.second == b.second;
    }
};

struct JsonObject {
    std::vector<JsonMember> members;
    std::shared_ptr<const JsonKeys> keys;  // what the members' keys refer to
};

}  // namespace brivatag
