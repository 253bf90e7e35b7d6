// The JSON value: construction, access and equality.

#include "json/json.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <limits>
#include <new>

namespace brivatag {

// The blocks of arrays and objects, shared by every copy of the value; the last copy frees it.
struct Json::ArrayBlock {
    // Starts at one for the value that creates the block; copy_from adds one and unshare takes one
    // off.
    std::atomic<std::size_t> refs{1};
    std::shared_ptr<const JsonStore> store;  // first in, last out: the items may stand in it
    JsonArray items;
};

struct Json::ObjectBlock {
    std::atomic<std::size_t> refs{1};
    JsonObject object;
};

namespace {

const JsonArray& empty_list() {
    // Static, so that items() can hand out a reference that outlives the call even for a value
    // that is no array.
    static const JsonArray empty;
    return empty;
}

const std::vector<JsonMember>& empty_members() {
    static const std::vector<JsonMember> empty;
    return empty;
}

// "-0", "00" and "-000" are all zero; equality of integers is by value.
std::string_view no_minus_zero(std::string_view digits) {
    // The search starts after the sign: "-0" holds nothing but zeros and becomes "0", while "-10"
    // stops at the 1 and keeps its sign.
    if (!digits.empty() && digits.front() == '-' &&
        digits.find_first_not_of('0', 1) == std::string_view::npos) {
        return digits.substr(1);
    }
    return digits;
}

template <class Block>
void unshare(Block* b) noexcept {
    // fetch_sub gives the count before the subtraction, so 1 means this was the last holder. The
    // acquire-release order makes the other holders' work on the block visible before it is
    // deleted.
    if (b->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete b;
}

}  // namespace

// A long text's block: its length, then its bytes.
void Json::set_text(Type type, std::string_view s) {
    // Frees the old content first, so `s` must not view this value's own text. If the allocation
    // below throws, the value is left null.
    destroy();
    // Fourteen bytes still fit inside; fifteen take a block of sizeof n + 15 bytes.
    if (s.size() <= SMALL_TEXT) {
        std::memcpy(raw_, s.data(), s.size());
        small_ = static_cast<std::uint8_t>(s.size());
    } else {
        const std::size_t n = s.size();
        char* block = new char[sizeof n + n];
        std::memcpy(block, &n, sizeof n);
        std::memcpy(block + sizeof n, s.data(), n);
        store<const char*>(block);
        small_ = LONG_TEXT;
    }
    type_ = type;
}

// destroy() calls this for a text only when it is LONG_TEXT, so the delete[] never meets a short
// text or one standing in a document.
void Json::release() noexcept {
    switch (type_) {
        case Type::Integer:
        case Type::String:
            delete[] load<const char*>();
            break;
        case Type::Array:
            unshare(load<ArrayBlock*>());
            break;
        case Type::Object:
            unshare(load<ObjectBlock*>());
            break;
        default:
            break;
    }
}

// Overwrites without freeing, so this value must own nothing on entry.
void Json::copy_from(const Json& o) {
    switch (o.type_) {
        case Type::Integer:
        case Type::String:
            // A copy holds its own text: it may outlive the document the original stands in.
            if (o.small_ == LONG_TEXT || o.small_ == IN_STORE) {
                set_text(o.type_, o.text());
                return;
            }
            break;
        case Type::Array:
            // Relaxed is enough for adding: `o` already holds a reference, so the count cannot
            // reach zero meanwhile.
            o.load<ArrayBlock*>()->refs.fetch_add(1, std::memory_order_relaxed);
            break;
        case Type::Object:
            o.load<ObjectBlock*>()->refs.fetch_add(1, std::memory_order_relaxed);
            break;
        default:
            break;
    }
    // For an array or object this copies the address of the block just counted; for the rest the
    // bytes are the whole value.
    std::memcpy(raw_, o.raw_, sizeof raw_);
    small_ = o.small_;
    type_ = o.type_;
}

Json::Json(const Json& o) {
    copy_from(o);
}

Json& Json::operator=(const Json& o) {
    if (this != &o) {
        // Copied before anything is freed: a failed allocation leaves this value as it was, and
        // `o` may itself stand inside the array or object that destroy() lets go.
        Json copy(o);
        destroy();
        steal(copy);
    }
    return *this;
}

Json Json::boolean(bool b) {
    Json j;
    j.type_ = Type::Bool;
    j.small_ = b ? 1 : 0;
    return j;
}

Json Json::integer(std::string_view digits) {
    Json j;
    j.set_text(Type::Integer, digits);
    return j;
}

Json Json::number(double d) {
    Json j;
    j.store(d);
    j.type_ = Type::Double;
    return j;
}

Json Json::string(std::string_view s) {
    Json j;
    j.set_text(Type::String, s);
    return j;
}

Json Json::array(JsonArray items, std::shared_ptr<const JsonStore> store) {
    auto* block = new ArrayBlock;
    // Items read from a document may point into its text, so the block takes the store along with
    // them.
    block->items = std::move(items);
    block->store = std::move(store);
    Json j;
    j.store(block);
    j.type_ = Type::Array;
    return j;
}

Json Json::object(JsonMembers members) {
    auto store = std::make_shared<JsonStore>();
    std::vector<JsonMember> held;
    held.reserve(members.size());
    for (auto& [key, value] : members) {
        // Each member refers to its key by address, and a deque does not move its elements when it
        // grows at the end. A repeated key is not folded here: both members stay.
        held.emplace_back(store->keys.emplace_back(std::move(key)), std::move(value));
    }
    return object(std::move(held), std::move(store));
}

Json Json::object(std::vector<JsonMember> members, std::shared_ptr<const JsonStore> store) {
    auto* block = new ObjectBlock;
    block->object.members = std::move(members);
    block->object.store = std::move(store);
    Json j;
    j.store(block);
    j.type_ = Type::Object;
    return j;
}

double Json::as_double() const {
    if (type_ == Type::Double) return load<double>();
    if (type_ != Type::Integer) return 0.0;
    std::string_view t = text();
    bool negative = !t.empty() && t.front() == '-';
    if (negative) t.remove_prefix(1);
    double v = 0.0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    // from_chars leaves `v` untouched when the value is out of range, so without this a 400-digit
    // integer would give 0. The sign is put back afterwards, so "-0" gives -0.0.
    if (r.ec == std::errc::result_out_of_range) v = std::numeric_limits<double>::infinity();
    return negative ? -v : v;
}

const JsonArray& Json::items() const {
    return type_ == Type::Array ? load<ArrayBlock*>()->items : empty_list();
}

const std::vector<JsonMember>& Json::members() const {
    return type_ == Type::Object ? load<ObjectBlock*>()->object.members : empty_members();
}

const Json* Json::get(std::string_view key) const {
    // A linear search in member order, so the first of two equal keys wins. The pointer leads into
    // the shared block and holds while some copy keeps that block.
    for (const JsonMember& m : members()) {
        if (m.first == key) return &m.second;
    }
    return nullptr;
}

// Doubles compare by bits so that NaN equals itself and 0.0 differs from -0.0: two values are
// equal when writing them gives the same text.
bool operator==(const Json& a, const Json& b) {
    // Types are compared before values, so the integer 1 and the double 1.0 differ.
    if (a.type_ != b.type_) return false;
    switch (a.type_) {
        case Json::Type::Null:
            return true;
        case Json::Type::Bool:
            return a.small_ == b.small_;
        case Json::Type::Double: {
            const double x = a.load<double>(), y = b.load<double>();
            if (std::isnan(x)) return std::isnan(y);
            return x == y && std::signbit(x) == std::signbit(y);
        }
        case Json::Type::Integer:
            return no_minus_zero(a.text()) == no_minus_zero(b.text());
        case Json::Type::String:
            return a.text() == b.text();
        case Json::Type::Array:
            // Copies share one block, so equal addresses settle it without walking the items;
            // otherwise they are compared one by one, in order.
            return a.load<void*>() == b.load<void*>() || a.items() == b.items();
        case Json::Type::Object:
            // Members are compared in order too, so the same keys in another order make a
            // different object.
            return a.load<void*>() == b.load<void*>() || a.members() == b.members();
    }
    return false;
}

}  // namespace brivatag
