// Camera photos for the photo benchmark, made with the toolkit.

#include "bench/camera_photos.h"

#include <QImage>
#include <QImageWriter>
#include <QString>
#include <algorithm>

namespace brivatag::bench {

bool write_camera_photo(const std::string& path, int w, int h, std::uint32_t seed) {
    QImage img(w, h, QImage::Format_RGB888);
    if (img.isNull()) return false;
    std::uint32_t noise = seed * 2654435761u + 1;
    for (int y = 0; y < h; ++y) {
        uchar* row = img.scanLine(y);
        for (int x = 0; x < w; ++x) {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            const int grain = static_cast<int>(noise % 25) - 12;
            const int base = (x * 160 / w + y * 80 / h + static_cast<int>(seed * 37)) % 200;
            row[3 * x] = static_cast<uchar>(std::clamp(base + 40 + grain, 0, 255));
            row[3 * x + 1] = static_cast<uchar>(std::clamp(220 - base + grain, 0, 255));
            row[3 * x + 2] = static_cast<uchar>(std::clamp((base * 3) % 256 + grain, 0, 255));
        }
    }
    QImageWriter writer(QString::fromStdString(path), "jpeg");
    writer.setQuality(92);
    return writer.write(img);
}

}  // namespace brivatag::bench
