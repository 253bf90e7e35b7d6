// Any bytes through the reader; whatever reads goes through the writer, back through the reader,
// and through the normalisation in the places a document can hold it.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "catalogue/normalise.h"
#include "catalogue/text_form.h"
#include "json/io.h"

using namespace brivatag;

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

void normalise_and_check(const Json& document) {
    Config c = normalise(document);
    require(c.auto_fecha >= 1000 && c.auto_fecha <= 120000);
    for (const auto& [code, entry] : c.produtos.in_order()) {
        require(!code.empty() && trim(code) == code);
        require(c.produtos.lookup(code) != nullptr);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto v = read_json(text, &error);
    require(v.has_value() || !error.empty());
    if (!v) return 0;

    // Read in place from a text the values keep: the same value, whole once the text's first
    // owner is gone.
    {
        auto kept = std::make_shared<const std::string>(text);
        ReadOptions options;
        options.keep_text = kept;
        auto in_place = read_json(*kept, options).value;
        kept.reset();
        require(in_place && *in_place == *v);
    }

    std::string written;
    if (write_json(*v, written)) {
        // The cache form reads back as the same value and is a fixed point of the writer.
        auto again = read_json(written);
        require(again && *again == *v);
        std::string once_more;
        require(write_json(*again, once_more) && once_more == written);
        require(written.find('\n') == std::string::npos);
    }

    const std::string t = text_of(*v);
    require(!(v->is_array() || v->is_object()) || !t.empty());
    (void)truthy(*v);
    (void)trim(t);

    normalise_and_check(*v);
    JsonMembers m;
    m.emplace_back("segundos_popup", *v);
    m.emplace_back("som", *v);
    JsonMembers entry;
    entry.emplace_back("codbarras", *v);
    m.emplace_back("produtos", Json::array({*v, Json::object(std::move(entry))}));
    normalise_and_check(Json::object(std::move(m)));
    return 0;
}
