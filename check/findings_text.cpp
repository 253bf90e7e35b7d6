// The words of every finding. Each number in them is the constant the program uses.

#include "check/findings_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "catalogue/scan_code.h"
#include "catalogue/seconds.h"
#include "catalogue/text_form.h"
#include "check/printable.h"
#include "json/io.h"
#include "panel/photo.h"
#include "text/amounts.h"
#include "text/characters.h"
#include "text/format_characters.h"

namespace brivatag {

namespace {

std::string code_point_name(char32_t c) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
    return name;
}

// What an invisible character is, for a person: "a control character (U+000A)", "an invisible
// format character (U+202E RIGHT-TO-LEFT OVERRIDE)".
std::string invisible_character_text(char32_t c) {
    if (is_control_character(c)) return "a control character (" + code_point_name(c) + ")";
    return "an invisible format character (" + code_point_name(c) + " " +
           std::string(format_character_name(c)) + ")";
}

// A JSON value as it is written in the document, quoted when it is a text. Escaped: a
// bidirectional control would reorder the line on the terminal.
std::string as_written(const Json& v) {
    if (v.is_string()) return "\"" + printable(v.text()) + "\"";
    std::string out;
    if (!write_json(v, out)) out = text_of(v);
    return printable(out);
}

std::string product(const Finding& f) {
    return "product \"" + printable(f.code) + "\" (entry " + std::to_string(f.entry) + ")";
}

// What a scan gives, as the rules of catalogue/scan_code.h have it.
std::string scan_gives() {
    return "at least " + std::to_string(MIN_DIGITOS) + " characters, only letters and digits";
}

std::string photo_problem_text(PhotoProblem p) {
    switch (p) {
        case PhotoProblem::NotText:
            return "is not a text";
        case PhotoProblem::NotDataAddress:
            return "is not a data:image address (data:image/png;base64,...)";
        case PhotoProblem::NotBase64:
            return "holds data that is not base64";
        case PhotoProblem::OutsideFotos:
            return "names a place outside fotos/";
        case PhotoProblem::Missing:
            return "is not in fotos/";
        case PhotoProblem::NotAFile:
            return "is not a file";
        case PhotoProblem::TooLarge:
            return "is over the size cap of " + cap_text(MAX_PHOTO_BYTES) +
                   ": the card shows no photo";
        case PhotoProblem::Unreadable:
            return "cannot be read";
        case PhotoProblem::Undecodable:
            return "does not decode as an image (PNG, GIF, JPEG, PPM or PGM)";
        case PhotoProblem::TooManyPixels:
            return "claims more than " + std::to_string(MAX_PHOTO_PIXELS / 1'000'000) +
                   " megapixels, more than a product photo can have: the card shows no photo";
        case PhotoProblem::Progressive:
            return "is a progressive JPEG of more than " +
                   std::to_string(MAX_PROGRESSIVE_PIXELS / 1'000'000) +
                   " megapixels, which would take too much memory to decode: the card shows no "
                   "photo (save it as a baseline JPEG, or smaller)";
        case PhotoProblem::DecodeTooLarge:
            return "would take more than " + cap_text(MAX_DECODE_BYTES) +
                   " decoded whole (GIF, PPM, PGM and 16-bit PNG are decoded whole): the card "
                   "shows no photo (save it as an 8-bit PNG or a JPEG, or smaller)";
        case PhotoProblem::None:
        case PhotoProblem::Absent:
            break;
    }
    return "";
}

// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i ? i + 1 == items.size() ? " and " : ", " : "") + items[i];
    return out;
}

// "2", "2 and 5", "2, 4 and 5".
std::string entries_text(const std::vector<std::size_t>& entries) {
    std::vector<std::string> items;
    for (const std::size_t n : entries) items.push_back(std::to_string(n));
    return listed(items);
}

std::string on_screens(const Finding& f) {
    return "on the " + listed(f.screens) + (f.screens.size() == 1 ? " screen" : " screens");
}

std::string unknown_key(const Finding& f) {
    return "unknown key \"" + printable(f.key) + "\" is ignored" +
           (f.suggestion.empty() ? "" : ": write \"" + f.suggestion + "\"");
}

// A number as a price a person would write: 17.9 gives "R$ 17,90".
std::string as_price(const Json& v) {
    if (!v.is_number() || !std::isfinite(v.as_double())) return {};
    char text[64];
    std::snprintf(text, sizeof text, "R$ %.2f", v.as_double());
    std::string out = text;
    std::replace(out.begin(), out.end(), '.', ',');
    return out;
}

// The document's own keys and its entries as such: the lines that name no product's entry.
std::string document_text(const Finding& f) {
    switch (f.rule) {
        case Rule::SwitchIsText:
            return f.key + ": " + as_written(f.value) + " is a text, not true or false: read as " +
                   (f.read_as ? "on" : "off");
        case Rule::SecondsUnreadable: {
            const bool comma =
                f.value.is_string() && f.value.text().find(',') != std::string_view::npos;
            return "segundos_popup: " + as_written(f.value) + " cannot be read as seconds" +
                   (comma ? " (a decimal comma? write 7.5)" : "") + ": " + seconds_text(f.used_ms) +
                   " is used";
        }
        case Rule::SecondsOutOfRange:
            return "segundos_popup: " + as_written(f.value) + " is out of range (" +
                   number_text(MIN_SECONDS) + " to " + number_text(MAX_SECONDS) +
                   " s): " + seconds_text(f.used_ms) + " is used";
        case Rule::ProdutosNotList:
            return "produtos is not a list: no products";
        case Rule::UnknownKey:
            return unknown_key(f);
        case Rule::EntryNotObject:
            return "produtos entry " + std::to_string(f.entry) + " is not an object: passed over";
        case Rule::EntryWithoutCode:
            return "produtos entry " + std::to_string(f.entry) + " has no codbarras: passed over";
        case Rule::DuplicateCode:
            return "product \"" + printable(f.code) + "\": codbarras appears in entries " +
                   entries_text(f.entries) + ": entry " + std::to_string(f.entries.back()) +
                   " is used, in the place of entry " + std::to_string(f.entries.front());
        default:
            return "";
    }
}

// A product's keys: its codes, name, price and companion.
std::string entry_text(const Finding& f) {
    switch (f.rule) {
        case Rule::EntryUnknownKey:
            return unknown_key(f);
        case Rule::CodeIsDecimal:
            return "codbarras is written as a decimal number, which no scan gives: write the code "
                   "as a text";
        case Rule::CodeNotScannable:
            return "codbarras can never be scanned: a scan gives " + scan_gives();
        case Rule::CodeIsNumber:
            if (!f.suggestion.empty())
                return f.key + " is written as the number " + as_written(f.value) +
                       ", which lost its leading zero: the code is " + f.suggestion + "; write \"" +
                       f.suggestion + "\", in quotes";
            return f.key + " is written as the number " + as_written(f.value) +
                   ": write it in quotes (\"" + text_of(f.value) +
                   "\"), as a text, so that no leading zero can be lost";
        case Rule::WrongCheckDigit:
            return f.key + " " + as_written(f.value) +
                   " is not a valid barcode: its last digit should be " +
                   std::to_string(f.check_digit) + ", and no scanner gives a code like this one";
        case Rule::NoName:
            return "has no nome: the card's headline is empty";
        case Rule::NoPrice:
            return "has no preco: the card and its add button show no price";
        case Rule::PriceNotText: {
            const std::string price = as_price(f.value);
            return "preco " + as_written(f.value) + " is not a text: the card shows it as " +
                   printable(text_of(f.value)) + ", without a currency" +
                   (price.empty() ? "" : "; write it as a text: \"" + price + "\"");
        }
        case Rule::CompanionIsOwnCode:
            return "codadd is the product's own code: the add button adds the scanned product "
                   "again";
        case Rule::CompanionEmpty:
            return "codadd is empty: the card has no add button";
        case Rule::CompanionInvisible:
            return "codadd " + as_written(f.value) + " holds " +
                   invisible_character_text(f.character) + ": the card has no add button";
        case Rule::CompanionNotScannable:
            return "codadd " + as_written(f.value) + " is not a code a scanner gives (" +
                   scan_gives() + ")";
        default:
            return "";
    }
}

// A product's photo, as the card's loader meets it.
std::string photo_text(const Finding& f) {
    const PhotoSize& s = f.photo_size;
    switch (f.rule) {
        case Rule::PhotoDataProblem:
            return "foto_data " + photo_problem_text(f.photo);
        case Rule::PhotoFileProblem:
            return "foto " + as_written(f.value) + " " + photo_problem_text(f.photo);
        case Rule::PhotoOversized:
            return "foto_data is " + std::to_string(s.width) + "x" + std::to_string(s.height) +
                   " pixels, " + size_text(s.bytes) + " (" + size_text(s.written) +
                   " as written), where the card shows at most " + std::to_string(s.box_width) +
                   "x" + std::to_string(s.box_height) + ": at card size about " +
                   size_text(s.at_card);
        case Rule::PhotoSlowToDecode:
            return "its photo (" +
                   (f.value.is_string() ? "foto " + as_written(f.value)
                                        : std::string("foto_data")) +
                   ", " + std::to_string(s.width) + "x" + std::to_string(s.height) + " pixels, " +
                   size_text(s.bytes) + ") takes about " + std::to_string(f.decode_ms) +
                   " ms to decode each time the card is shown, and the card comes that much "
                   "later: save it at " +
                   std::to_string(s.box_width) + "x" + std::to_string(s.box_height) +
                   " pixels, the most the card shows";
        default:
            return "";
    }
}

// What the card gave up on the screens it was drawn on.
std::string card_text(const Finding& f) {
    const std::string cut = on_screens(f) + ": it is cut and ends with \"…\"";
    const std::string room = on_screens(f) + ", to leave room for the name and the message";
    switch (f.rule) {
        case Rule::CardNameCut:
            return "the name does not fit whole " + cut;
        case Rule::CardPriceCut:
            return "the price does not fit on its line " + cut;
        case Rule::CardMessageCut:
            return "the message does not fit whole " + cut;
        case Rule::CardButtonPriceCut:
            return "the price after \"+  ADICIONAR A VENDA\" does not fit on the add button " + cut;
        case Rule::CardPhotoShrunk:
            return "the photo is shown smaller than its box " + room;
        case Rule::CardPhotoLeftOut:
            return "the photo is left out " + room + ": shorten them";
        default:
            return "";
    }
}

}  // namespace

std::string finding_text(const Finding& f) {
    if (std::string text = document_text(f); !text.empty()) return text;
    for (auto* about_product : {entry_text, photo_text, card_text})
        if (std::string text = about_product(f); !text.empty()) return product(f) + ": " + text;
    return "";
}

void ReportLines::add(const ReportLines& more) {
    warnings.insert(warnings.end(), more.warnings.begin(), more.warnings.end());
    notes.insert(notes.end(), more.notes.begin(), more.notes.end());
}

ReportLines findings_lines(const std::string& label, const std::vector<Finding>& findings) {
    ReportLines out;
    std::vector<std::string>& lines = out.warnings;
    std::uint64_t shrink = 0;  // what the oversized photos would give back at card size
    for (const Finding& f : findings) {
        (weight_of(f.rule) == Weight::Note ? out.notes : lines)
            .push_back(label + ": " + finding_text(f));
        if (f.rule == Rule::PhotoOversized) shrink += f.photo_size.written - f.photo_size.at_card;
    }
    if (shrink > 0)
        lines.push_back(label + ": the embedded photos at card size would make the document " +
                        size_text(shrink) +
                        " smaller, for every checkout at every sync (see docs/serving.md)");
    return out;
}

}  // namespace brivatag
