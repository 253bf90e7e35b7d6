// The diagnostic entry: what the panel shows of a code that is not in the list.

#include "catalogue/diagnostic_entry.h"

#include "catalogue/keys.h"

namespace brivatag {

Produto diagnostic_entry(const std::string& code) {
    return Json::object({{KEY_NOME, Json::string(code)},
                         {KEY_MENSAGEM, Json::string("(nao esta na lista)")},
                         {KEY_CODBARRAS, Json::string(code)}});
}

}  // namespace brivatag
