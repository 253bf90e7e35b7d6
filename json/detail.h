#pragma once
// What the reader and the writer share inside the library; private to json/ (callers use io.h,
// json.h and number.h).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "json/json.h"

namespace brivatag::detail {

// Lets the reader fill a value in place instead of moving it into its slot.
struct Access {
    static void set_text(Json& j, std::string_view text, bool integer) {
        j.set_text(integer ? Json::Type::Integer : Json::Type::String, text);
    }
    // A long text left where it stands in the document's text, which the caller keeps alive.
    static void set_text_in_store(Json& j, std::string_view text, bool integer) {
        j.destroy();
        j.store(text.data());
        const auto n = static_cast<std::uint32_t>(text.size());
        std::memcpy(j.raw_ + sizeof(const char*), &n, sizeof n);
        j.small_ = Json::IN_STORE;
        j.type_ = integer ? Json::Type::Integer : Json::Type::String;
    }
};

}  // namespace brivatag::detail
