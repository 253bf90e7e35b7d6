/*
 * Finds entries by code through an index laid over a vector that keeps insertion order. Each index
 * slot holds a position plus one, with 0 for free, and collisions move on to the next slot.
 * Insertion grows the index before it searches, which keeps at least half the slots free, so a
 * search for an absent code ends.
 */
#include <functional>

#include "catalogue/config.h"

namespace brivatag {

namespace {

std::size_t hash_de(std::string_view s) {
    return std::hash<std::string_view>{}(s);
}

}  // namespace

// The slot of `codigo`, or the free slot where it would go.
std::size_t Catalogo::procurar(std::string_view codigo, std::size_t hash) const {
    const std::size_t mascara = indice_.size() - 1;
    for (std::size_t i = hash & mascara;; i = (i + 1) & mascara) {
        std::uint32_t pos = indice_[i];
        if (pos == 0 || ordem_[pos - 1].first == codigo) return i;
    }
}

void Catalogo::reindexar(std::size_t capacidade) {
    indice_.assign(capacidade, 0);
    const std::size_t mascara = capacidade - 1;
    for (std::size_t pos = 0; pos < ordem_.size(); ++pos) {
        std::size_t i = hash_de(ordem_[pos].first) & mascara;
        while (indice_[i] != 0) i = (i + 1) & mascara;
        indice_[i] = static_cast<std::uint32_t>(pos + 1);
    }
}

void Catalogo::reservar(std::size_t n) {
    ordem_.reserve(n);
    std::size_t capacidade = 16;
    while (capacidade < 2 * n) capacidade *= 2;
    if (capacidade > indice_.size()) reindexar(capacidade);
}

void Catalogo::inserir(const std::string& codigo, Produto entrada) {
    // Growing comes before the search because it moves the slots. With 16 slots, 8 entries fit; at
    // the ninth, 18 > 16 and the index doubles to 32.
    if (2 * (ordem_.size() + 1) > indice_.size()) {
        reindexar(indice_.empty() ? 16 : 2 * indice_.size());
    }
    const std::size_t i = procurar(codigo, hash_de(codigo));
    if (indice_[i] != 0) {
        ordem_[indice_[i] - 1].second = std::move(entrada);
        return;
    }
    ordem_.emplace_back(codigo, std::move(entrada));
    indice_[i] = static_cast<std::uint32_t>(ordem_.size());
}

const Produto* Catalogo::buscar(const std::string& codigo) const {
    // Without slots the mask would wrap round and the search read outside the index.
    if (indice_.empty()) return nullptr;
    const std::size_t i = procurar(codigo, hash_de(codigo));
    return indice_[i] != 0 ? &ordem_[indice_[i] - 1].second : nullptr;
}

}  // namespace brivatag
