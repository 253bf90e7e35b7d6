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
    UnknownKey,  // `key` is none of the document's keys: ignored (`suggestion`: the likely one)
    // One entry of produtos, in the order of the list.
    EntryNotObject,    // passed over
    EntryWithoutCode,  // no codbarras, or only blanks: passed over
    CodeIsDecimal,     // codbarras is a decimal number, which no scan gives
    CodeNotScannable,  // codbarras is no code a scan gives (is_scannable)
    EntryUnknownKey,   // `key` is none of an entry's keys: ignored (`suggestion`: the likely one)
    // One product: the entry its code takes (the last of the list), after the entries.
    DuplicateCode,          // `entries` hold the same code: the last is used, at the first's place
    CompanionEmpty,         // codadd is empty: no add button
    CompanionInvisible,     // codadd holds `character`, which shows nothing: no add button
    CompanionNotScannable,  // codadd is no code a scan gives: the POS may not take it
    PhotoDataProblem,       // foto_data gives no photo: `photo` says why
    PhotoFileProblem,       // foto gives no photo (foto_data gave none either): `photo` says why
    PhotoOversized,         // foto_data is far larger than the card shows it: `photo_size`
    PhotoSlowToDecode,      // the photo takes `decode_ms` to decode at each show: `photo_size`
                            // (its pixels and bytes; the box: the size to save it at)
    CodeIsNumber,           // `key` (codbarras or codadd) is a number (`suggestion`: the text it
                            // stands for when leading zeros were lost, gtin_with_lost_zeros)
    WrongCheckDigit,        // `key` looks like a GTIN but ends in the wrong digit: `check_digit`
    NoName,                 // no nome, or only blanks: the card's headline is empty
    NoPrice,                // no preco, or only blanks: no price on the card or the button
    PriceNotText,           // preco is not a text: shown as its text form, without a currency
    CompanionIsOwnCode,     // codadd is the product's own code: the button adds it again
    // The card on the screens it is previewed on (`screens`: their names), as the panel draws it.
    CardNameCut,         // the name does not fit whole: it ends with "…"
    CardPriceCut,        // the price does not fit on its line
    CardMessageCut,      // the message does not fit whole
    CardButtonPriceCut,  // the price after the add button's words does not fit on the button
    CardPhotoShrunk,     // the photo is shown smaller than its box, to leave room for the rows
    CardPhotoLeftOut,    // the photo is left out, to leave room for the rows
};

// What a finding weighs in the verdict. A warning is a mistake to fix: `--check` and `--cards`
// exit 1 for it. A note is told and changes nothing: a photo shown smaller to leave room for the
// rows is how the card fits its texts on a small screen (every product with a photo, a name and a
// message has it at 800x600), not something a person must mend before publishing.
enum class Weight : std::uint8_t { Warning, Note };
constexpr Weight weight_of(Rule rule) {
    return rule == Rule::CardPhotoShrunk ? Weight::Note : Weight::Warning;
}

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
    PhotoSize photo_size;              // PhotoOversized
    std::string suggestion;            // UnknownKey, EntryUnknownKey, CodeIsNumber
    int check_digit = 0;               // WrongCheckDigit
    int decode_ms = 0;                 // PhotoSlowToDecode
    std::vector<std::string> screens;  // the Card... rules
};

// What the normalisation found in one document, in order: the document's keys, then each entry,
// then each product in the order of the catalogue.
struct DocumentReport {
    std::vector<Finding> findings;
    // For each product of the snapshot, in its order: the entry of produtos (from 1) it takes.
    std::vector<std::size_t> used_entries;
};

}  // namespace brivatag
