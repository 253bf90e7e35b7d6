// Any bytes through the reader; whatever reads goes through the writer, back through the reader,
// and through the normalisation in the places a document can hold it.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "catalogue/documento.h"
#include "catalogue/json_io.h"

using namespace brivatag;

namespace {

void exigir(bool condicao) {
    if (!condicao) std::abort();
}

void normalizar_e_conferir(const Json& documento) {
    Config c = normalizar(documento);
    exigir(c.auto_fecha >= 1000 && c.auto_fecha <= 120000);
    for (const auto& [codigo, entrada] : c.produtos.em_ordem()) {
        exigir(!codigo.empty() && aparar(codigo) == codigo);
        exigir(c.produtos.buscar(codigo) != nullptr);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    std::string_view texto(reinterpret_cast<const char*>(dados), tamanho);
    std::string erro;
    auto v = ler_json(texto, &erro);
    exigir(v.has_value() || !erro.empty());
    if (!v) return 0;

    std::string escrito;
    if (escrever_json(*v, escrito)) {
        // The cache form reads back as the same value and is a fixed point of the writer.
        auto de_novo = ler_json(escrito);
        exigir(de_novo && *de_novo == *v);
        std::string outra_vez;
        exigir(escrever_json(*de_novo, outra_vez) && outra_vez == escrito);
        exigir(escrito.find('\n') == std::string::npos);
    }

    const std::string t = texto_de(*v);
    exigir(!(v->is_array() || v->is_object()) || !t.empty());
    (void)verdade(*v);
    (void)aparar(t);

    normalizar_e_conferir(*v);
    JsonMembers m;
    m.emplace_back("segundos_popup", *v);
    m.emplace_back("som", *v);
    JsonMembers entrada;
    entrada.emplace_back("codbarras", *v);
    m.emplace_back("produtos", Json::array({*v, Json::object(std::move(entrada))}));
    normalizar_e_conferir(Json::object(std::move(m)));
    return 0;
}
