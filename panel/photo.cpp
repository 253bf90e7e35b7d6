// The card's photo: embedded or from fotos/, decoded at the size the card needs.

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImageReader>
#include <algorithm>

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

QImage embedded_at(const Produto& prod, int tw, int th, PhotoProblem* problem,
                   PhotoWeight* weight = nullptr) {
    const Json* v = prod.get(KEY_FOTO_DATA);
    if (!v) return none(problem, PhotoProblem::Absent);
    if (!v->is_string()) return none(problem, PhotoProblem::NotText);
    const std::string_view s = v->text();
    const auto comma = s.find(',');
    if (s.rfind("data:image", 0) != 0 || comma == std::string_view::npos)
        return none(problem, PhotoProblem::NotDataAddress);
    const auto base64 = static_cast<qsizetype>(s.size() - comma - 1);
    if (base64 / 4 * 3 > MAX_PHOTO_BYTES) return none(problem, PhotoProblem::TooLarge);
    // Strict: data that is not base64 gives no photo, even when part of it would decode.
    auto bytes =
        QByteArray::fromBase64Encoding(QByteArray::fromRawData(s.data() + comma + 1, base64),
                                       QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes) return none(problem, PhotoProblem::NotBase64);
    if (weight) weight->bytes = (*bytes).size();
    QBuffer buf(&*bytes);
    if (!buf.open(QIODevice::ReadOnly)) return none(problem, PhotoProblem::Undecodable);
    return decoded(buf, tw, th, problem, weight);
}

QImage file_at(const Produto& prod, const std::string& base_dir, int tw, int th,
               PhotoProblem* problem) {
    const Json* v = prod.get(KEY_FOTO);
    if (!v) return none(problem, PhotoProblem::Absent);
    if (!v->is_string()) return none(problem, PhotoProblem::NotText);
    const std::string name(v->text());
    if (!photo_name_is_safe(name)) return none(problem, PhotoProblem::OutsideFotos);
    // Opened once, without waiting on a FIFO or a device, and decoded from that same open file.
    RegularFile opened(path_from_utf8(join_path(join_path(base_dir, "fotos"), name)));
    switch (opened.failure()) {
        case RegularFile::Failure::None:
            break;
        case RegularFile::Failure::Missing:
            return none(problem, PhotoProblem::Missing);
        case RegularFile::Failure::NotAFile:
            return none(problem, PhotoProblem::NotAFile);
        case RegularFile::Failure::InUse:
        case RegularFile::Failure::Unreadable:
            return none(problem, PhotoProblem::Unreadable);
    }
    if (opened.size() > static_cast<std::uint64_t>(MAX_PHOTO_BYTES))
        return none(problem, PhotoProblem::TooLarge);
    const int fd = opened.release_descriptor();
    QFile f;
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        RegularFile::close_descriptor(fd);
        return none(problem, PhotoProblem::Unreadable);
    }
    return decoded(f, tw, th, problem);  // read as the decoder goes, never whole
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

QImage load_photo(const Produto& prod, const std::string& base_dir, QSize box) {
    const int tw = std::max(box.width(), 1), th = std::max(box.height(), 1);
    // Whatever happens to the photo, out of memory included, the card goes on without it.
    try {
        QImage img = embedded_at(prod, tw, th, nullptr);
        if (img.isNull()) img = file_at(prod, base_dir, tw, th, nullptr);
        return img;
    } catch (...) {
        return {};
    }
}

QImage load_photo(const Produto& prod, const std::string& base_dir, int W, int H, double ratio) {
    return load_photo_for_screen(prod, base_dir, photo_box(W, H), ratio);
}

QImage load_photo_for_screen(const Produto& prod, const std::string& base_dir, QSize box,
                             qreal dpr) {
    if (!(dpr > 1)) return load_photo(prod, base_dir, box);
    // Truncated, so that the photo never exceeds the box once it is shown at its logical size.
    const QSize device(static_cast<int>(box.width() * dpr), static_cast<int>(box.height() * dpr));
    QImage img = load_photo(prod, base_dir, device);
    img.setDevicePixelRatio(dpr);
    return img;
}

}  // namespace brivatag
