// The JSON value: construction, access and equality.

#include "json/json.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <new>

namespace brivatag {

namespace {

const std::string& empty_text() {
    static const std::string empty;
    return empty;
}

const JsonArray& empty_list() {
    static const JsonArray empty;
    return empty;
}

const std::vector<JsonMember>& empty_members() {
    static const std::vector<JsonMember> empty;
    return empty;
}

// "-0", "00" and "-000" are all zero; equality of integers is by value.
std::string_view no_minus_zero(std::string_view digits) {
    if (!digits.empty() && digits.front() == '-' &&
        digits.find_first_not_of('0', 1) == std::string_view::npos) {
        return digits.substr(1);
    }
    return digits;
}

}  // namespace

Json::Json(const Json& o) {
    copy_from(o);
}

Json& Json::operator=(const Json& o) {
    if (this != &o) {
        Json copy(o);
        destroy();
        move_from(std::move(copy));
    }
    return *this;
}

Json Json::boolean(bool b) {
    Json j;
    j.type_ = Type::Bool;
    j.b_ = b;
    return j;
}

Json Json::integer(std::string digits) {
    Json j;
    new (&j.s_) std::string(std::move(digits));
    j.type_ = Type::Integer;
    return j;
}

Json Json::number(double d) {
    Json j;
    j.type_ = Type::Double;
    j.d_ = d;
    return j;
}

Json Json::string(std::string s) {
    Json j;
    new (&j.s_) std::string(std::move(s));
    j.type_ = Type::String;
    return j;
}

Json Json::array(JsonArray items) {
    auto p = std::make_shared<const JsonArray>(std::move(items));
    Json j;
    new (&j.a_) std::shared_ptr<const JsonArray>(std::move(p));
    j.type_ = Type::Array;
    return j;
}

Json Json::object(JsonMembers members) {
    auto keys = std::make_shared<JsonKeys>();
    std::vector<JsonMember> held;
    held.reserve(members.size());
    for (auto& [key, value] : members) {
        held.emplace_back(keys->emplace_back(std::move(key)), std::move(value));
    }
    return object(std::move(held), std::move(keys));
}

Json Json::object(std::vector<JsonMember> members, std::shared_ptr<const JsonKeys> keys) {
    auto p = std::make_shared<const JsonObject>(JsonObject{std::move(members), std::move(keys)});
    Json j;
    new (&j.o_) std::shared_ptr<const JsonObject>(std::move(p));
    j.type_ = Type::Object;
    return j;
}

double Json::as_double() const {
    if (type_ == Type::Double) return d_;
    if (type_ != Type::Integer) return 0.0;
    std::string_view t = s_;
    bool negative = !t.empty() && t.front() == '-';
    if (negative) t.remove_prefix(1);
    double v = 0.0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    if (r.ec == std::errc::result_out_of_range) v = std::numeric_limits<double>::infinity();
    return negative ? -v : v;
}

const std::string& Json::text() const {
    return (type_ == Type::String || type_ == Type::Integer) ? s_ : empty_text();
}

const JsonArray& Json::items() const {
    return type_ == Type::Array ? *a_ : empty_list();
}

const std::vector<JsonMember>& Json::members() const {
    return type_ == Type::Object ? o_->members : empty_members();
}

const Json* Json::get(std::string_view key) const {
    if (type_ != Type::Object) return nullptr;
    for (const JsonMember& m : o_->members) {
        if (m.first == key) return &m.second;
    }
    return nullptr;
}

// Doubles compare by bits so that NaN equals itself and 0.0 differs from -0.0: two values are
// equal when writing them gives the same text.
bool operator==(const Json& a, const Json& b) {
    if (a.type_ != b.type_) return false;
    switch (a.type_) {
        case Json::Type::Null:
            return true;
        case Json::Type::Bool:
            return a.b_ == b.b_;
        case Json::Type::Double:
            if (std::isnan(a.d_)) return std::isnan(b.d_);
            return a.d_ == b.d_ && std::signbit(a.d_) == std::signbit(b.d_);
        case Json::Type::Integer:
            return no_minus_zero(a.s_) == no_minus_zero(b.s_);
        case Json::Type::String:
            return a.s_ == b.s_;
        case Json::Type::Array:
            return a.a_ == b.a_ || *a.a_ == *b.a_;
        case Json::Type::Object:
            return a.o_ == b.o_ || a.o_->members == b.o_->members;
    }
    return false;
}

}  // namespace brivatag
