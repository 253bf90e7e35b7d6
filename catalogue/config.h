#pragma once
// The settings snapshot: what one configuration document becomes. Immutable once built;
// holders replace it as a whole.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/json.h"

namespace brivatag {

// One product entry: the parsed object itself, kept whole.
using Produto = Json;

// A hash map from code text to entry that also remembers the order of first insertion.
class Catalogo {
  public:
    // A new code goes to the end; a known code takes the new entry and keeps its place.
    void inserir(const std::string& codigo, Produto entrada);
    // Room for `n` codes, so that a large catalogue is built without regrowing.
    void reservar(std::size_t n);
    const Produto* buscar(const std::string& codigo) const;
    bool vazio() const { return ordem_.empty(); }
    std::size_t tamanho() const { return ordem_.size(); }
    // Entries in map order (first insertion of each code).
    const std::vector<std::pair<std::string, Produto>>& em_ordem() const { return ordem_; }

  private:
    std::size_t procurar(std::string_view codigo, std::size_t hash) const;
    void reindexar(std::size_t capacidade);

    std::vector<std::pair<std::string, Produto>> ordem_;
    // Open addressing over positions in `ordem_` (position + 1; 0 is a free slot), so the codes
    // are not stored twice. The size is a power of two and at least twice the count.
    std::vector<std::uint32_t> indice_;
};

struct Config {
    Catalogo produtos;
    bool diag = false;
    int auto_fecha = 6000;  // whole milliseconds, 1000 to 120000
    bool som = true;
};

using ConfigPtr = std::shared_ptr<const Config>;

}  // namespace brivatag
