// The card's photo: embedded or from fotos/, decoded at the size the card needs.

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <filesystem>
#include <utility>

#include "catalogue/keys.h"
#include "disk/path.h"
#include "disk/regular_file.h"
#include "panel/card_measures.h"
#include "panel/geometry.h"
#include "panel/photo.h"

namespace brivatag {

namespace {

// What an embedded photo weighs, as it is decoded: its size as written, its bytes, its format.
struct PhotoWeight {
    QSize size;
    qint64 bytes = 0;
    QByteArray format;
};

constexpr int DECODE_LIMIT_MB = static_cast<int>(MAX_DECODE_BYTES >> 20);
// Above this a format that can decode at the card's size does, rather than decode whole.
constexpr qint64 SCALED_DECODE_BYTES = 128LL << 20;

// What the image of `format` takes a pixel once decoded whole.
int bytes_per_pixel(QImage::Format format) {
    const int bits = QImage::toPixelFormat(format).bitsPerPixel();
    return bits > 0 ? (bits + 7) / 8 : 4;
}

int ceil_div(int a, int b) {
    return (a + b - 1) / b;
}

// The subsampling factor for an image of `size` in a box of `tw` x `th`.
int factor_for(QSize size, int tw, int th) {
    return std::max({1, ceil_div(size.width(), tw), ceil_div(size.height(), th)});
}

// Whether the JPEG on `device` may be progressive: its frame header, found by walking the
// segments in the first 256 KB, says so, or is not there at all.
bool maybe_progressive_jpeg(QIODevice& device) {
    const qint64 pos = device.pos();
    if (!device.seek(0)) return true;
    const QByteArray head = device.peek(256 * 1024);
    device.seek(pos);
    const auto at = [&](qsizetype i) { return static_cast<unsigned char>(head[i]); };
    qsizetype i = 2;  // after the start-of-image marker
    while (i + 4 <= head.size()) {
        if (at(i) != 0xFF) return true;
        const unsigned char marker = at(i + 1);
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) return marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
        i += 2 + ((at(i + 2) << 8) | at(i + 3));
    }
    return true;
}

// Decodes at the size the card needs. Formats that can decode at a reduced size themselves
// (JPEG: a fraction of the work and memory; PNG: a row at a time) are asked for the final size
// straight away when they would take more than the limit whole; the others are decoded whole and
// subsampled. A refusal says which limit the image met.
QImage decode(QIODevice& device, int tw, int th, PhotoWeight* weight, PhotoProblem* refused) {
    QImageReader reader(&device);
    reader.setAllocationLimit(DECODE_LIMIT_MB);
    const QSize declared = reader.size();  // from the header, before any decoding
    if (weight) {
        weight->size = declared;
        weight->format = reader.format();
    }
    const auto refuse = [&](PhotoProblem why) {
        *refused = why;
        return QImage();
    };
    if (declared.isValid()) {
        const qint64 pixels = static_cast<qint64>(declared.width()) * declared.height();
        if (pixels > MAX_PHOTO_PIXELS) return refuse(PhotoProblem::TooManyPixels);
        const bool jpeg = reader.format() == "jpeg";
        if (jpeg && pixels > MAX_PROGRESSIVE_PIXELS && maybe_progressive_jpeg(device))
            return refuse(PhotoProblem::Progressive);
        const int per_pixel = bytes_per_pixel(reader.imageFormat());
        const qint64 whole = pixels * per_pixel;
        // 16-bit PNGs are decoded whole whatever size is asked for: subsampled exactly after.
        const bool row_by_row =
            reader.format() == "png" && per_pixel <= 4 && whole > SCALED_DECODE_BYTES;
        const int f = factor_for(declared, tw, th);
        const bool scaled =
            f > 1 && (jpeg || row_by_row) && reader.supportsOption(QImageIOHandler::ScaledSize);
        if (scaled) {
            reader.setScaledSize(
                QSize(ceil_div(declared.width(), f), ceil_div(declared.height(), f)));
            reader.setQuality(0);  // the last step picks pixels, never smooths
        } else if (whole > MAX_DECODE_BYTES) {
            return refuse(PhotoProblem::DecodeTooLarge);
        }
    }
    QImage img = reader.read();
    if (img.isNull()) return {};
    // Exact for what was decoded whole; a no-op for what came scaled.
    return subsample(img, factor_for(img.size(), tw, th));
}

QImage none(PhotoProblem* problem, PhotoProblem why) {
    if (problem) *problem = why;
    return {};
}

QImage decoded(QIODevice& device, int tw, int th, PhotoProblem* problem,
               PhotoWeight* weight = nullptr) {
    PhotoProblem refused = PhotoProblem::Undecodable;
    QImage img = decode(device, tw, th, weight, &refused);
    if (img.isNull()) return none(problem, refused);
    if (problem) *problem = PhotoProblem::None;
    return img;
}

// Hands `use` foto_data's bytes as a device, or says why there are none (and gives what `use`
// gives for nothing).
template <class Use>
auto with_embedded(const Produto& prod, PhotoProblem* problem, PhotoWeight* weight, Use use) {
    using Result = decltype(use(std::declval<QIODevice&>()));
    const auto nothing = [&](PhotoProblem why) {
        if (problem) *problem = why;
        return Result{};
    };
    const Json* v = prod.get(KEY_FOTO_DATA);
    if (!v) return nothing(PhotoProblem::Absent);
    if (!v->is_string()) return nothing(PhotoProblem::NotText);
    const std::string_view s = v->text();
    const auto comma = s.find(',');
    if (s.rfind("data:image", 0) != 0 || comma == std::string_view::npos)
        return nothing(PhotoProblem::NotDataAddress);
    const auto base64 = static_cast<qsizetype>(s.size() - comma - 1);
    if (base64 / 4 * 3 > MAX_PHOTO_BYTES) return nothing(PhotoProblem::TooLarge);
    // Strict: data that is not base64 gives no photo, even when part of it would decode.
    auto bytes =
        QByteArray::fromBase64Encoding(QByteArray::fromRawData(s.data() + comma + 1, base64),
                                       QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes) return nothing(PhotoProblem::NotBase64);
    if (weight) weight->bytes = (*bytes).size();
    QBuffer buf(&*bytes);
    if (!buf.open(QIODevice::ReadOnly)) return nothing(PhotoProblem::Undecodable);
    return use(buf);
}

// The file `foto` names in fotos/, or an empty path (and why) when it names none.
std::filesystem::path file_path(const Produto& prod, const std::string& base_dir,
                                PhotoProblem* problem) {
    const auto nothing = [&](PhotoProblem why) {
        if (problem) *problem = why;
        return std::filesystem::path();
    };
    const Json* v = prod.get(KEY_FOTO);
    if (!v) return nothing(PhotoProblem::Absent);
    if (!v->is_string()) return nothing(PhotoProblem::NotText);
    const std::string name(v->text());
    if (!photo_name_is_safe(name)) return nothing(PhotoProblem::OutsideFotos);
    return path_from_utf8(join_path(join_path(base_dir, "fotos"), name));
}

PhotoProblem open_problem(const RegularFile& opened) {
    switch (opened.failure()) {
        case RegularFile::Failure::None:
            break;
        case RegularFile::Failure::Missing:
            return PhotoProblem::Missing;
        case RegularFile::Failure::NotAFile:
            return PhotoProblem::NotAFile;
        case RegularFile::Failure::InUse:
        case RegularFile::Failure::Unreadable:
            return PhotoProblem::Unreadable;
    }
    if (opened.size() > static_cast<std::uint64_t>(MAX_PHOTO_BYTES)) return PhotoProblem::TooLarge;
    return PhotoProblem::None;
}

// Hands `use` the file `foto` names as a device, read as the decoder goes (never whole), with its
// stamp; or says why there is none.
template <class Use>
auto with_file(const Produto& prod, const std::string& base_dir, PhotoProblem* problem, Use use) {
    using Result = decltype(use(std::declval<QIODevice&>(), FileStamp{}));
    const auto nothing = [&](PhotoProblem why) {
        if (problem) *problem = why;
        return Result{};
    };
    const std::filesystem::path path = file_path(prod, base_dir, problem);
    if (path.empty()) return Result{};
    // Opened once, without waiting on a FIFO or a device, and decoded from that same open file.
    RegularFile opened(path);
    if (const PhotoProblem why = open_problem(opened); why != PhotoProblem::None)
        return nothing(why);
    const FileStamp stamp = opened.stamp();
    const int fd = opened.release_descriptor();
    QFile f;
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        RegularFile::close_descriptor(fd);
        return nothing(PhotoProblem::Unreadable);
    }
    return use(f, stamp);
}

QImage embedded_at(const Produto& prod, int tw, int th, PhotoProblem* problem,
                   PhotoWeight* weight = nullptr) {
    return with_embedded(prod, problem, weight, [&](QIODevice& device) {
        return decoded(device, tw, th, problem, weight);
    });
}

QImage file_at(const Produto& prod, const std::string& base_dir, int tw, int th,
               PhotoProblem* problem, FileStamp* stamp = nullptr) {
    return with_file(prod, base_dir, problem, [&](QIODevice& device, const FileStamp& made) {
        if (stamp) *stamp = made;
        return decoded(device, tw, th, problem);
    });
}

// The cost of decoding the image on `device` at card size, from its header.
qint64 header_cost(QIODevice& device) {
    QImageReader reader(&device);
    const QSize declared = reader.size();
    if (!declared.isValid()) return 0;
    const qint64 pixels = static_cast<qint64>(declared.width()) * declared.height();
    if (pixels > MAX_PHOTO_PIXELS) return 0;
    return reader.format() == "jpeg" ? pixels : 4 * pixels;
}

// The photo box of the card on a 1920 x 1080 screen: what a check decodes at.
QSize check_box() {
    const Geometry g = compute_geometry(1920, 1080);
    return photo_box(g.W, g.H);
}

}  // namespace

PhotoOutcome examine_photo(const Produto& prod, const std::string& base_dir) {
    PhotoOutcome out;
    out.box = check_box();
    PhotoWeight weight;
    out.image = embedded_at(prod, out.box.width(), out.box.height(), &out.embedded, &weight);
    if (out.embedded == PhotoProblem::None) {
        out.written = weight.size;
        out.bytes = weight.bytes;
        out.format = weight.format;
        return out;
    }
    out.image = file_at(prod, base_dir, out.box.width(), out.box.height(), &out.file);
    return out;
}

bool photo_name_is_safe(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
    if (name.find(':') != std::string::npos) return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        const auto end = name.find_first_of("/\\", start);
        const auto part = name.substr(start, end == std::string::npos ? end : end - start);
        if (part == "..") return false;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return true;
}

QImage subsample(const QImage& img, int f) {
    if (f <= 1 || img.isNull()) return img;
    const int w = (img.width() + f - 1) / f, h = (img.height() + f - 1) / f;
    QImage out(w, h, QImage::Format_ARGB32);
    if (out.isNull()) return img;  // no memory: shown unscaled
    // Only the kept pixels are read, in whatever format the decoder gave: converting the whole
    // photo first would cost far more than the sampling.
    for (int y = 0; y < h; ++y) {
        auto* destination = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) destination[x] = img.pixel(x * f, y * f);
    }
    return out;
}

namespace {

QImage load_from_sources(const Produto& prod, const std::string& base_dir, QSize box,
                         PhotoSource* source) {
    const int tw = std::max(box.width(), 1), th = std::max(box.height(), 1);
    PhotoSource found;
    // Whatever happens to the photo, out of memory included, the card goes on without it.
    QImage img;
    try {
        img = embedded_at(prod, tw, th, nullptr);
        if (!img.isNull()) {
            found.kind = PhotoSource::Kind::Embedded;
        } else {
            img = file_at(prod, base_dir, tw, th, nullptr, &found.file);
            if (!img.isNull()) found.kind = PhotoSource::Kind::File;
        }
    } catch (...) {
        img = {};
        found = {};
    }
    if (source) *source = found;
    return img;
}

}  // namespace

QImage load_photo(const Produto& prod, const std::string& base_dir, QSize box) {
    return load_from_sources(prod, base_dir, box, nullptr);
}

bool photo_source_unchanged(const Produto& prod, const std::string& base_dir,
                            const PhotoSource& source) {
    switch (source.kind) {
        case PhotoSource::Kind::None:
            return false;
        case PhotoSource::Kind::Embedded:
            return true;
        case PhotoSource::Kind::File:
            break;
    }
    const std::filesystem::path path = file_path(prod, base_dir, nullptr);
    if (path.empty()) return false;
    const RegularFile now(path);
    return now.ok() && now.stamp() == source.file;
}

qint64 photo_cost(const Produto& prod, const std::string& base_dir) {
    try {
        // The card reads the file only when the embedded photo gives none.
        const qint64 embedded = with_embedded(prod, nullptr, nullptr, header_cost);
        if (embedded > 0) return embedded;
        return with_file(prod, base_dir, nullptr,
                         [](QIODevice& device, const FileStamp&) { return header_cost(device); });
    } catch (...) {
        return 0;
    }
}

QImage load_photo(const Produto& prod, const std::string& base_dir, int W, int H, double ratio) {
    return load_photo_for_screen(prod, base_dir, photo_box(W, H), ratio);
}

QImage load_photo_for_screen(const Produto& prod, const std::string& base_dir, QSize box,
                             qreal dpr) {
    return load_photo_for_screen(prod, base_dir, box, dpr, nullptr);
}

QImage load_photo_for_screen(const Produto& prod, const std::string& base_dir, QSize box, qreal dpr,
                             PhotoSource* source) {
    if (!(dpr > 1)) return load_from_sources(prod, base_dir, box, source);
    // Truncated, so that the photo never exceeds the box once it is shown at its logical size.
    const QSize device(static_cast<int>(box.width() * dpr), static_cast<int>(box.height() * dpr));
    QImage img = load_from_sources(prod, base_dir, device, source);
    img.setDevicePixelRatio(dpr);
    return img;
}

}  // namespace brivatag
