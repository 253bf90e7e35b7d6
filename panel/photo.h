#pragma once
// The card's photo: from the entry's embedded data or from a file of fotos/.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/findings.h"
#include "disk/regular_file.h"

namespace brivatag {

// The photo of `prod` subsampled to fit `box` (pixels of the image), or a null image: the
// embedded photo (`foto_data`), else the file `foto` in fotos/ of `base_dir`.
QImage load_photo(const Produto& prod, const std::string& base_dir, QSize box);
// The same in the photo box of a panel of `W` x `H`, on a screen of `ratio` device pixels to a
// logical one (1.5 at 150 %): the photo keeps that many more pixels and carries the ratio.
QImage load_photo(const Produto& prod, const std::string& base_dir, int W, int H,
                  double ratio = 1.0);
// The same for a screen of `dpr` device pixels to a logical one: `box` is logical, the image is
// decoded to fit it in device pixels and carries `dpr`, so that it stays sharp.
QImage load_photo_for_screen(const Produto& prod, const std::string& base_dir, QSize box,
                             qreal dpr);
// Where a photo came from: what tells later whether its source still gives the same picture. The
// entry and its embedded text never change; a file may be replaced at any time.
struct PhotoSource {
    enum class Kind { None, Embedded, File } kind = Kind::None;
    FileStamp file;  // the file as it was opened, for Kind::File
};
// load_photo_for_screen, telling where the photo came from.
QImage load_photo_for_screen(const Produto& prod, const std::string& base_dir, QSize box, qreal dpr,
                             PhotoSource* source);
// Whether `source` is still what `prod`'s photo comes from: an embedded one always is (the
// entry is immutable); a file when the one at its name now has the same stamp. Opens the file
// (never waiting) but reads none of it.
bool photo_source_unchanged(const Produto& prod, const std::string& base_dir,
                            const PhotoSource& source);
// What decoding `prod`'s photo at card size costs, in the time of decoding one pixel of a JPEG
// at card size (a PNG, decoded whole, costs about four times as much a pixel), from the image's
// header only; 0 when the entry names no photo that could decode.
qint64 photo_cost(const Produto& prod, const std::string& base_dir);

// The most bytes a product photo may have, embedded (decoded from base64) or in fotos/: above it
// a photo is skipped unread. A 48-megapixel camera JPEG is 10 to 25 MB, a 200-megapixel one
// about 60 MB, and nothing larger is a product photo.
inline constexpr qint64 MAX_PHOTO_BYTES = 64LL << 20;
// Declared dimensions above this are refused before any decoding: well beyond the largest camera
// sensors, and bounding the work of an image that claims to be huge.
inline constexpr qint64 MAX_PHOTO_PIXELS = 200'000'000;
// A progressive JPEG holds all its coefficients while it decodes, 3 to 6 bytes a pixel whatever
// the output size: at most 120 MB for this many pixels, which covers any progressive photo.
inline constexpr qint64 MAX_PROGRESSIVE_PIXELS = 20'000'000;
// The most memory an image decoded whole may take, at what its pixels really take decoded (one
// byte for 8-bit grey, four for 8-bit colour, eight for 16-bit colour): 64 megapixels of 8-bit
// colour, 32 of 16-bit. JPEG and 8-bit PNG are decoded at the card's size instead and never need
// it; GIF, PPM, PGM and 16-bit PNG (which the toolkit decodes whole at any size asked) do.
inline constexpr qint64 MAX_DECODE_BYTES = 256LL << 20;

// How the card's loader fares with an entry's photo, tried as the card tries it (the embedded
// photo, then the file when that gives none), in the largest box the card shows a photo in (on a
// 1920 x 1080 screen): what `--check` asks.
struct PhotoOutcome {
    QImage image;                                  // null when the card shows none
    PhotoProblem embedded = PhotoProblem::Absent;  // foto_data's (None when it gave the image)
    PhotoProblem file = PhotoProblem::Absent;      // foto's; Absent when it was not tried
    // The embedded photo that gave the image: its size as written, its bytes (decoded from
    // base64) and its format ("png", "jpeg", ...).
    QSize written;
    qint64 bytes = 0;
    QByteArray format;
    QSize box;  // the box it was decoded for
};
PhotoOutcome examine_photo(const Produto& prod, const std::string& base_dir);

// Keeps the pixels of columns and rows 0, f, 2f, ...; the image itself when f <= 1.
QImage subsample(const QImage& img, int f);
// Whether `name` names a place inside fotos/ (relative, no drive, no "..").
bool photo_name_is_safe(const std::string& name);

}  // namespace brivatag
