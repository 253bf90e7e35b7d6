#pragma once
// What the document rules find while they build a snapshot: every kind of finding declared once,
// here. The program ignores them; `--check` renders them, each kind in one place
// (check/findings_text.cpp), so that a rule and its words cannot drift apart.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "json/json.h"

namespace brivatag {

// Why an entry's photo gives the card none (the card's loader says it).
enum class PhotoProblem {
    None,            // it gives one
    Absent,          // the key is not there
    NotText,         // the key's value is not a text
    NotDataAddress,  // foto_data is not a data:image address with a comma
    NotBase64,       // foto_data's data is not base64
    OutsideFotos,    // foto names a place outside fotos/
    Missing,         // no such file in fotos/
    NotAFile,        // a folder or another kind of entry
    TooLarge,        // over the size a product photo can have (MAX_PHOTO_BYTES)
    Unreadable,      // the file cannot be opened
    Undecodable,     // the bytes are not an image the program reads
    TooManyPixels,   // it claims more pixels than any photo has (MAX_PHOTO_PIXELS)
    Progressive,     // a progressive JPEG above MAX_PROGRESSIVE_PIXELS
    DecodeTooLarge,  // a format decoded whole, whose image would take over MAX_DECODE_BYTES
};

enum class Rule : std::uint8_t {
    // The document's own keys.
    SwitchIsText,       // diagnostico or som is a text: read as `read_as`
    SecondsUnreadable,  // segundos_popup is no number of seconds: `used_ms` instead
    SecondsOutOfRange,  // segundos_popup is outside MIN_SECONDS..MAX_SECONDS: `used_ms` instead
    ProdutosNotList,    // produtos is not a list: no products
    // One entry of produtos, in the order of the list.
    EntryNotObject,    // passed over
    EntryWithoutCode,  // no codbarras, or only blanks: passed over
    CodeIsDecimal,     // codbarras is a decimal number, which no scan gives
    CodeNotScannable,  // codbarras is no code a scan gives (is_scannable)
    // One product: the entry its code takes (the last of the list), after the entries.
    DuplicateCode,          // `entries` hold the same code: the last is used, at the first's place
    CompanionEmpty,         // codadd is empty: no add button
    CompanionInvisible,     // codadd holds `character`, which shows nothing: no add button
    CompanionNotScannable,  // codadd is no code a scan gives: the POS may not take it
    PhotoDataProblem,       // foto_data gives no photo: `photo` says why
    PhotoFileProblem,       // foto gives no photo (foto_data gave none either): `photo` says why
    PhotoOversized,         // foto_data is far larger than the card shows it: `photo_size`
};

// The numbers of an embedded photo far larger than the card shows it.
struct PhotoSize {
    int width = 0, height = 0;          // as written
    int box_width = 0, box_height = 0;  // the most the card shows
    std::uint64_t bytes = 0;            // decoded from base64
    std::uint64_t written = 0;          // the text of foto_data
    std::uint64_t at_card = 0;          // the text it would take at card size
};

struct Finding {
    Rule rule;
    // The entry of produtos it is about, from 1; 0 for the document's own keys. A product's
    // finding stands at the entry that is used, a duplicate's at the first entry of the code.
    std::size_t entry = 0;
    std::string code;  // the product's code (catalogue_key), for the product's findings
    std::string key;   // the key it is about (SwitchIsText)
    Json value;        // the value as written, where one is told
    std::vector<std::size_t> entries;  // DuplicateCode: every entry holding the code
    char32_t character = 0;            // CompanionInvisible
    bool read_as = false;              // SwitchIsText
    int used_ms = 0;                   // SecondsUnreadable, SecondsOutOfRange
    PhotoProblem photo = PhotoProblem::None;
    PhotoSize photo_size;  // PhotoOversized
};

// What the normalisation found in one document, in order: the document's keys, then each entry,
// then each product in the order of the catalogue.
struct DocumentReport {
    std::vector<Finding> findings;
    // For each product of the snapshot, in its order: the entry of produtos (from 1) it takes.
    std::vector<std::size_t> used_entries;
};

}  // namespace brivatag
