// The warnings about one configuration document: its switches, its product codes, companion
// codes and photos. Each rule is the program's own function; these lines only say what it did.

#include <QBuffer>
#include <QImageWriter>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "app/check.h"
#include "app/scan_detector.h"
#include "catalogue/companion_code.h"
#include "catalogue/keys.h"
#include "catalogue/normalise.h"
#include "catalogue/seconds.h"
#include "catalogue/text_form.h"
#include "json/io.h"
#include "panel/photo.h"
#include "text/characters.h"
#include "text/format_characters.h"
#include "text/utf8.h"

namespace brivatag {

namespace {

// Turns one configuration document into warning lines that each start with the caller's label.
// document_warnings makes a DocumentCheck and calls run, which looks at the switches, the display
// time and then the products. Findings about the whole document go straight to warnings_, while
// those about a product are filed under an entry number in by_entry_ and sorted in afterwards. The
// photo check also adds up in shrink_ what smaller photos would save, so the closing line about
// the total can only be written after all products are done. Values taken from the document are
// escaped before they enter a line.
std::string code_point_name(char32_t c) {
    char name[16];
    // At least four hexadecimal digits, more when needed: 0x0A gives U+000A and 0xE0001 gives
    // U+E0001. Even eight digits fit the buffer.
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
    return name;
}

// What an invisible character is, for a person: "a control character (U+000A)", "an invisible
// format character (U+202E RIGHT-TO-LEFT OVERRIDE)".
std::string invisible_character_text(char32_t c) {
    // Control characters are sorted out first, so a format name is looked up only for the rest.
    // The caller passes a character that first_invisible_character has found, not an arbitrary
    // one.
    if (is_control_character(c)) return "a control character (" + code_point_name(c) + ")";
    return "an invisible format character (" + code_point_name(c) + " " +
           std::string(format_character_name(c)) + ")";
}

// A JSON value as it is written in the document, quoted when it is a text.
std::string as_written(const Json& v) {
    // The quotes are added after printable has cut the text, so a long value still ends with its
    // closing quote.
    if (v.is_string()) return "\"" + printable(v.text()) + "\"";
    std::string out;
    // When the value cannot be written as JSON, its plain text replaces whatever the attempt left
    // in out.
    if (!write_json(v, out)) out = text_of(v);
    return printable(out);
}

std::string seconds_text(int ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", ms / 1000.0);
    return text;
}

// Each phrase completes a sentence that begins with the key, as in "foto_data is not a text". The
// default covers None and Absent, which the callers filter out before they ask.
const char* photo_problem_text(PhotoProblem p) {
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
            return "is over the size cap of 64 MB: the card shows no photo";
        case PhotoProblem::Unreadable:
            return "cannot be read";
        case PhotoProblem::Undecodable:
            return "does not decode as an image (PNG, GIF, JPEG, PPM or PGM), or is larger "
                   "than a product photo can be";
        default:
            return "";
    }
}

class DocumentCheck {
  public:
    DocumentCheck(const std::string& label, const Json& document, const std::string& base_dir)
        : label_(label), doc_(document), base_dir_(base_dir) {}

    std::vector<std::string> run() {
        switch_as_text(KEY_DIAGNOSTICO);
        switch_as_text("som");
        display_time();
        products();
        // Products in the order of their entries; a duplicate at its first entry.
        std::stable_sort(by_entry_.begin(), by_entry_.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& [entry, what] : by_entry_) warnings_.push_back(std::move(what));
        if (shrink_ > 0)
            warn("the embedded photos at card size would make the document " + size_text(shrink_) +
                 " smaller, for every checkout at every sync (see docs/serving.md)");
        return std::move(warnings_);
    }

  private:
    void warn(const std::string& what) { warnings_.push_back(label_ + ": " + what); }
    void warn(std::size_t entry, const std::string& what) {
        by_entry_.emplace_back(entry, label_ + ": " + what);
    }

    // Any text but the empty one counts as true.
    void switch_as_text(const char* key) {
        const Json* v = doc_.get(key);
        if (!v || !v->is_string()) return;
        // The text "false" in quotes therefore turns the switch on, and the warning says so.
        // Values that are not texts have returned above without a word.
        warn(std::string(key) + ": " + as_written(*v) + " is a text, not true or false: read as " +
             (truthy(*v) ? "on" : "off"));
    }

    void display_time() {
        const Json* v = doc_.get(KEY_SEGUNDOS_POPUP);
        if (!v) return;
        const int used = normalise(doc_).auto_fecha;
        const std::optional<double> seconds = seconds_of(v);
        if (!seconds) {
            const bool comma = v->is_string() && v->text().find(',') != std::string_view::npos;
            warn("segundos_popup: " + as_written(*v) + " cannot be read as seconds" +
                 (comma ? " (a decimal comma? write 7.5)" : "") + ": " + seconds_text(used) +
                 " is used");
        } else if (!(*seconds >= MIN_SECONDS && *seconds <= MAX_SECONDS)) {
            warn("segundos_popup: " + as_written(*v) +
                 " is out of range (1 to 120 s): " + seconds_text(used) + " is used");
        }
    }

    std::string product(const std::string& code, std::size_t entry) const {
        return "product \"" + printable(code) + "\" (entry " + std::to_string(entry) + ")";
    }

    void products() {
        const Json* list = doc_.get(KEY_PRODUTOS);
        if (!list) return;
        if (!list->is_array()) {
            warn("produtos is not a list: no products");
            return;
        }
        std::map<std::string, std::vector<std::size_t>> entries_of;  // code -> entries, 1-based
        std::vector<std::string> order;
        std::size_t n = 0;
        for (const Json& entry : list->items()) {
            ++n;
            if (!entry.is_object()) {
                warn(n, "produtos entry " + std::to_string(n) + " is not an object: passed over");
                continue;
            }
            const std::string code = catalogue_key(entry);
            if (code.empty()) {
                warn(n, "produtos entry " + std::to_string(n) + " has no codbarras: passed over");
                continue;
            }
            auto& seen = entries_of[code];
            if (seen.empty()) order.push_back(code);
            seen.push_back(n);
            barcode(entry, code, n);
        }
        for (const std::string& code : order) {
            const auto& seen = entries_of[code];
            if (seen.size() > 1) {
                std::string where;
                for (std::size_t i = 0; i < seen.size(); ++i)
                    where +=
                        (i ? i + 1 == seen.size() ? " and " : ", " : "") + std::to_string(seen[i]);
                warn(seen.front(),
                     "product \"" + printable(code) + "\": codbarras appears in entries " + where +
                         ": entry " + std::to_string(seen.back()) +
                         " is used, in the place of entry " + std::to_string(seen.front()));
            }
            // What the card shows comes from the entry that is used.
            const Json& used = list->items()[seen.back() - 1];
            companion(used, code, seen.back());
            photo(used, code, seen.back());
        }
    }

    void barcode(const Json& entry, const std::string& code, std::size_t n) {
        if (entry.get(KEY_CODBARRAS)->type() == Json::Type::Double) {
            warn(n, product(code, n) +
                        ": codbarras is written as a decimal number, which no scan gives: write "
                        "the code "
                        "as a text");
        } else if (!is_scannable(code)) {
            warn(n,
                 product(code, n) +
                     ": codbarras can never be scanned: a scan gives at least 6 characters, only "
                     "letters and digits");
        }
    }

    void companion(const Json& entry, const std::string& product_code, std::size_t n) {
        const Json* v = entry.get(KEY_CODADD);
        if (!v) return;
        const std::string who = product(product_code, n);
        // As written: the card drops a code with an invisible character, which is what is told
        // here, escaped (a bidirectional control would reorder the line on the terminal).
        const std::string code = trim(text_of(*v));
        if (code.empty()) {
            warn(n, who + ": codadd is empty: the card has no add button");
        } else if (const auto found = first_invisible_character(code)) {
            warn(n, who + ": codadd " + as_written(*v) + " holds " +
                        invisible_character_text(found->c) + ": the card has no add button");
        } else if (!is_scannable(code)) {
            warn(n, who + ": codadd " + as_written(*v) +
                        " is not a code a scanner gives (at least 6 characters, only letters and "
                        "digits)");
        }
    }

    // The program tries the embedded photo first and the file only when that gives nothing.
    void photo(const Json& entry, const std::string& product_code, std::size_t n) {
        const std::string who = product(product_code, n);
        PhotoProblem embedded = PhotoProblem::Absent;
        PhotoWeight weight;
        const QImage shown = embedded_photo(entry, &embedded, &weight);
        if (embedded == PhotoProblem::None) {
            oversized(n, who, *entry.get(KEY_FOTO_DATA), weight, shown);
            return;
        }
        if (embedded != PhotoProblem::Absent)
            warn(n, who + ": foto_data " + photo_problem_text(embedded));
        PhotoProblem file = PhotoProblem::Absent;
        photo_file(entry, base_dir_, &file);
        if (file != PhotoProblem::None && file != PhotoProblem::Absent)
            warn(n, who + ": foto " + as_written(*entry.get(KEY_FOTO)) + " " +
                        photo_problem_text(file));
    }

    // An embedded photo is fetched by every checkout at every sync: one at least twice as wide
    // or as high as the card shows it is weight the card never uses.
    void oversized(std::size_t n, const std::string& who, const Json& data, const PhotoWeight& w,
                   const QImage& shown) {
        const QSize box = card_photo_box();
        // One side over the limit is enough: for a box of 100x80, a photo of 200x160 returns here
        // and one of 201x90 goes on.
        if (w.size.width() <= 2 * box.width() && w.size.height() <= 2 * box.height()) return;
        const auto written = static_cast<std::uint64_t>(data.text().size());
        // Both sizes count characters of the whole address, so they can be compared. The position
        // of the comma plus one is the length of the header: 22 for "data:image/png;base64,". A
        // photo of 30000 bytes at card size then counts as 40000 + 22 = 40022.
        const std::uint64_t at_card =
            base64_size(card_size_bytes(shown, w.format)) + data.text().find(',') + 1;
        // Many pixels can still pack into few bytes, and then scaling down gains nothing and no
        // warning is due. The test also keeps the unsigned subtraction below from wrapping round.
        if (at_card >= written) return;
        shrink_ += written - at_card;
        warn(n, who + ": foto_data is " + std::to_string(w.size.width()) + "x" +
                    std::to_string(w.size.height()) + " pixels, " + size_text(w.bytes) + " (" +
                    size_text(written) + " as written), where the card shows at most " +
                    std::to_string(box.width()) + "x" + std::to_string(box.height()) +
                    ": at card size about " + size_text(at_card));
    }

    // Every started group of 3 bytes takes 4 characters: 10 bytes make 4 groups and so 16
    // characters.
    static std::uint64_t base64_size(std::uint64_t bytes) { return (bytes + 2) / 3 * 4; }

    // The photo as the card shows it, saved in its own format (a JPEG at a usual quality).
    static std::uint64_t card_size_bytes(const QImage& shown, const QByteArray& format) {
        QByteArray bytes;
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        // Anything but a JPEG is measured as a PNG, a GIF included, so the size is an estimate;
        // the warning says "about".
        const bool jpeg = format == "jpeg";
        QImageWriter writer(&out, jpeg ? "jpeg" : "png");
        if (jpeg) writer.setQuality(85);
        // An opaque photo is saved without an alpha channel, as it came.
        bool opaque = true;
        // Both loops also test opaque, so the scan ends at the first pixel that is not fully
        // opaque.
        for (int y = 0; opaque && y < shown.height(); ++y)
            for (int x = 0; opaque && x < shown.width(); ++x)
                opaque = qAlpha(shown.pixel(x, y)) == 255;
        writer.write(opaque ? shown.convertToFormat(QImage::Format_RGB32) : shown);
        return static_cast<std::uint64_t>(bytes.size());
    }

    const std::string& label_;
    const Json& doc_;
    const std::string& base_dir_;
    std::vector<std::string> warnings_;
    // Entry number, counted from 1, and the finished line with its label.
    std::vector<std::pair<std::size_t, std::string>> by_entry_;
    std::uint64_t shrink_ = 0;  // what the oversized photos would give back at card size
};

}  // namespace

// Units are decimal. Kilobytes are cut down and megabytes rounded to one decimal: 310999 gives
// "310 KB", 999999 gives "999 KB" and 2449999 gives "2.4 MB".
std::string size_text(std::uint64_t bytes) {
    char text[32];
    if (bytes >= 1000000)
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    else if (bytes >= 1000)
        std::snprintf(text, sizeof text, "%llu KB", static_cast<unsigned long long>(bytes / 1000));
    else
        std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
    return text;
}

std::vector<std::string> document_warnings(const std::string& label, const Json& document,
                                           const std::string& base_dir) {
    // The checker is a temporary that ends with this statement, so its references never outlive
    // the arguments; the returned list owns its lines.
    return DocumentCheck(label, document, base_dir).run();
}

}  // namespace brivatag
