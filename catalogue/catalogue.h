#pragma once
// The product entries of one settings snapshot, by code.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/json.h"

namespace brivatag {

// One product entry: the parsed object itself, kept whole.
using Produto = Json;

// A hash map from code text to entry that also remembers the order of first insertion.
class Catalogue {
  public:
    // A new code goes to the end; a known code takes the new entry and keeps its place.
    void insert(const std::string& code, Produto entry);
    // Room for `n` codes, so that a large catalogue is built without regrowing.
    void reserve(std::size_t n);
    const Produto* lookup(const std::string& code) const;
    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    // Entries in map order (first insertion of each code).
    const std::vector<std::pair<std::string, Produto>>& in_order() const { return entries_; }

  private:
    std::size_t probe(std::string_view code, std::size_t hash) const;
    void rehash(std::size_t capacity);

    std::vector<std::pair<std::string, Produto>> entries_;
    // Open addressing over positions in `entries_` (position + 1; 0 is a free slot), so the codes
    // are not stored twice. The size is a power of two and at least twice the count.
    std::vector<std::uint32_t> slots_;
};

}  // namespace brivatag
