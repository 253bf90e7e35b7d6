#pragma once
// The card's photo: from the entry's embedded data or from a file of fotos/.

#include <QImage>
#include <string>

#include "catalogue/catalogue.h"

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
// Why one of those gave no image.
enum class PhotoProblem {
    None,            // it gave one
    Absent,          // the key is not there
    NotText,         // the key's value is not a text
    NotDataAddress,  // foto_data is not a data:image address with a comma
    NotBase64,       // foto_data's data is not base64
    OutsideFotos,    // foto names a place outside fotos/
    Missing,         // no such file in fotos/
    NotAFile,        // a folder or another kind of entry
    TooLarge,        // over the size a product photo can have (64 MB)
    Unreadable,      // the file cannot be opened
    Undecodable,     // the bytes are not an image the program reads
};
QImage embedded_photo(const Produto& prod, PhotoProblem* problem = nullptr);
QImage photo_file(const Produto& prod, const std::string& base_dir,
                  PhotoProblem* problem = nullptr);
// Keeps the pixels of columns and rows 0, f, 2f, ...; the image itself when f <= 1.
QImage subsample(const QImage& img, int f);
// Whether `name` names a place inside fotos/ (relative, no drive, no "..").
bool photo_name_is_safe(const std::string& name);

}  // namespace brivatag
