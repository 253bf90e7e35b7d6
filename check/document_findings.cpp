// The findings of one configuration document. Each rule is the program's own function: the
// normalisation's (catalogue/normalise.cpp) and the card's photo loader (panel/photo.h); what is
// made here is only what a person is told beyond them, the weight of embedded photos.

#include "check/document_findings.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <algorithm>

#include "catalogue/keys.h"
#include "catalogue/normalise.h"
#include "check/findings_text.h"
#include "disk/path.h"
#include "panel/photo.h"

namespace brivatag {

namespace {

std::uint64_t base64_size(std::uint64_t bytes) {
    return (bytes + 2) / 3 * 4;
}

// The photo as the card shows it, saved in its own format (a JPEG at a usual quality).
std::uint64_t card_size_bytes(const QImage& shown, const QByteArray& format) {
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    const bool jpeg = format == "jpeg";
    QImageWriter writer(&out, jpeg ? "jpeg" : "png");
    if (jpeg) writer.setQuality(85);
    // An opaque photo is saved without an alpha channel, as it came.
    bool opaque = true;
    for (int y = 0; opaque && y < shown.height(); ++y)
        for (int x = 0; opaque && x < shown.width(); ++x) opaque = qAlpha(shown.pixel(x, y)) == 255;
    writer.write(opaque ? shown.convertToFormat(QImage::Format_RGB32) : shown);
    return static_cast<std::uint64_t>(bytes.size());
}

// An embedded photo is fetched by every checkout at every sync: one at least twice as wide or as
// high as the card shows it is weight the card never uses.
void oversized(const Json& entry, const PhotoOutcome& o, Finding f, std::vector<Finding>& out) {
    if (o.written.width() <= 2 * o.box.width() && o.written.height() <= 2 * o.box.height()) return;
    const std::string_view data = entry.get(KEY_FOTO_DATA)->text();
    const auto written = static_cast<std::uint64_t>(data.size());
    const std::uint64_t at_card =
        base64_size(card_size_bytes(o.image, o.format)) + data.find(',') + 1;
    if (at_card >= written) return;
    f.rule = Rule::PhotoOversized;
    f.photo_size = {o.written.width(),
                    o.written.height(),
                    o.box.width(),
                    o.box.height(),
                    static_cast<std::uint64_t>(o.bytes),
                    written,
                    at_card};
    out.push_back(std::move(f));
}

// A photo is decoded each time its card is shown, before the card can slide in: one that takes
// longer than a frame of the slide (60 Hz) holds its card back visibly. Timed as the card
// decodes it on the largest screen, the least of three tries (a busy machine only adds).
constexpr qint64 SLOW_PHOTO_MS = 16;

qint64 decode_ms(const Json& entry, const std::string& base_dir, QSize box) {
    qint64 least = -1;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        (void)load_photo(entry, base_dir, box);
        const qint64 ms = t.elapsed();
        least = least < 0 ? ms : std::min(least, ms);
        if (least < SLOW_PHOTO_MS) break;
    }
    return least;
}

void slow(const Json& entry, const PhotoOutcome& o, const std::string& base_dir, Finding f,
          std::vector<Finding>& out) {
    if (o.image.isNull()) return;
    const qint64 ms = decode_ms(entry, base_dir, o.box);
    if (ms < SLOW_PHOTO_MS) return;
    QSize written = o.written;
    auto bytes = static_cast<std::uint64_t>(o.bytes);
    if (o.embedded != PhotoProblem::None) {  // the file of fotos/
        const Json* name = entry.get(KEY_FOTO);
        const QString path = QString::fromStdString(
            join_path(join_path(base_dir, "fotos"), std::string(name->text())));
        written = QImageReader(path).size();
        bytes = static_cast<std::uint64_t>(QFileInfo(path).size());
        f.value = *name;
    }
    const QSize save_at = written.scaled(largest_photo_box(), Qt::KeepAspectRatio);
    f.rule = Rule::PhotoSlowToDecode;
    f.decode_ms = static_cast<int>(ms);
    f.photo_size = {
        written.width(), written.height(), save_at.width(), save_at.height(), bytes, 0, 0};
    out.push_back(std::move(f));
}

// The card tries the embedded photo first and the file only when that gives nothing.
void photo(const Json& entry, const std::string& code, std::size_t n, const std::string& base_dir,
           std::vector<Finding>& out) {
    const PhotoOutcome o = examine_photo(entry, base_dir);
    Finding f;
    f.entry = n;
    f.code = code;
    slow(entry, o, base_dir, f, out);
    if (o.embedded == PhotoProblem::None) {
        oversized(entry, o, std::move(f), out);
        return;
    }
    if (o.embedded != PhotoProblem::Absent) {
        Finding data = f;
        data.rule = Rule::PhotoDataProblem;
        data.photo = o.embedded;
        out.push_back(std::move(data));
    }
    if (o.file != PhotoProblem::None && o.file != PhotoProblem::Absent) {
        f.rule = Rule::PhotoFileProblem;
        f.photo = o.file;
        f.value = *entry.get(KEY_FOTO);
        out.push_back(std::move(f));
    }
}

// The document's own findings, then an entry's, then a product's at the same entry.
int group(Rule r) {
    switch (r) {
        case Rule::SwitchIsText:
        case Rule::SecondsUnreadable:
        case Rule::SecondsOutOfRange:
        case Rule::ProdutosNotList:
        case Rule::UnknownKey:
            return 0;
        case Rule::EntryNotObject:
        case Rule::EntryWithoutCode:
        case Rule::CodeIsDecimal:
        case Rule::CodeNotScannable:
        case Rule::EntryUnknownKey:
            return 1;
        default:
            return 2;
    }
}

}  // namespace

std::vector<Finding> document_findings(const Json& document, const std::string& base_dir,
                                       const std::vector<PreviewCard>* cards) {
    DocumentReport report;
    const Config config = normalise(document, &report);
    std::vector<Finding> findings = std::move(report.findings);
    const std::vector<Finding> on_screens =
        card_findings(cards ? *cards : preview_cards(config, report.used_entries, base_dir, false));
    findings.insert(findings.end(), on_screens.begin(), on_screens.end());
    // The photos of the entries the card shows, in the catalogue's order.
    const Json* list = document.get(KEY_PRODUTOS);
    const auto& products = config.produtos.in_order();
    for (std::size_t i = 0; i < products.size() && list; ++i) {
        const std::size_t n = report.used_entries[i];
        photo(list->items()[n - 1], products[i].first, n, base_dir, findings);
    }
    std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
        return a.entry != b.entry ? a.entry < b.entry : group(a.rule) < group(b.rule);
    });
    return findings;
}

ReportLines document_lines(const std::string& label, const Json& document,
                           const std::string& base_dir, const std::vector<PreviewCard>* cards) {
    return findings_lines(label, document_findings(document, base_dir, cards));
}

}  // namespace brivatag
