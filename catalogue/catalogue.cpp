// The catalogue: a hash map from code to entry that keeps the order of first insertion.

#include <functional>

#include "catalogue/catalogue.h"

namespace brivatag {

namespace {

std::size_t hash_of(std::string_view s) {
    return std::hash<std::string_view>{}(s);
}

}  // namespace

// The slot of `code`, or the free slot where it would go.
std::size_t Catalogue::probe(std::string_view code, std::size_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    // The mask stands in for a modulo and needs a power-of-two size. With 16 slots, hash 31 starts
    // at slot 15 and wraps to 0.
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        std::uint32_t pos = slots_[i];
        if (pos == 0 || entries_[pos - 1].first == code) return i;
    }
}

// `capacity` must be a power of two above the entry count, or the search for a free slot would not
// end. Stored codes are distinct, so none are compared.
void Catalogue::rehash(std::size_t capacity) {
    slots_.assign(capacity, 0);
    const std::size_t mask = capacity - 1;
    for (std::size_t pos = 0; pos < entries_.size(); ++pos) {
        std::size_t i = hash_of(entries_[pos].first) & mask;
        while (slots_[i] != 0) i = (i + 1) & mask;
        slots_[i] = static_cast<std::uint32_t>(pos + 1);
    }
}

// For 100 codes the doubling stops at 256, the first power of two not below 200. A smaller request
// leaves the slots as they are.
void Catalogue::reserve(std::size_t n) {
    entries_.reserve(n);
    std::size_t capacity = 16;
    while (capacity < 2 * n) capacity *= 2;
    if (capacity > slots_.size()) rehash(capacity);
}

void Catalogue::insert(const std::string& code, Produto entry) {
    if (2 * (entries_.size() + 1) > slots_.size()) {
        rehash(slots_.empty() ? 16 : 2 * slots_.size());
    }
    const std::size_t i = probe(code, hash_of(code));
    if (slots_[i] != 0) {
        entries_[slots_[i] - 1].second = std::move(entry);
        return;
    }
    entries_.emplace_back(code, std::move(entry));
    slots_[i] = static_cast<std::uint32_t>(entries_.size());
}

// The pointer leads into `entries_`, so an insertion that makes the vector reallocate invalidates
// it.
const Produto* Catalogue::lookup(const std::string& code) const {
    if (slots_.empty()) return nullptr;
    const std::size_t i = probe(code, hash_of(code));
    return slots_[i] != 0 ? &entries_[slots_[i] - 1].second : nullptr;
}

}  // namespace brivatag
