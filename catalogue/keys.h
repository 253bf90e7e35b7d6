#pragma once
// The catalogue document's keys, each named once: every reader and writer of a document or an
// entry takes them from here.

namespace brivatag {

// The document's own keys.
inline constexpr const char* KEY_PRODUTOS = "produtos";              // the list of entries
inline constexpr const char* KEY_DIAGNOSTICO = "diagnostico";        // the diagnostic switch
inline constexpr const char* KEY_SOM = "som";                        // the tone switch
inline constexpr const char* KEY_SEGUNDOS_POPUP = "segundos_popup";  // the display time, s

// An entry's keys.
inline constexpr const char* KEY_CODBARRAS = "codbarras";  // the barcode it is found by
inline constexpr const char* KEY_NOME = "nome";            // the name on the card
inline constexpr const char* KEY_PRECO = "preco";          // the price on the card
inline constexpr const char* KEY_MENSAGEM = "mensagem";    // the message on the card
inline constexpr const char* KEY_CODADD = "codadd";        // the companion's code, typed on add
inline constexpr const char* KEY_FOTO = "foto";            // a photo file in fotos/
inline constexpr const char* KEY_FOTO_DATA = "foto_data";  // an embedded photo, a data: address

}  // namespace brivatag
