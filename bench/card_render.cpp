// Cost of showing a card whose photo is a 2000 x 1500 PNG file: `Panel::mostrar` (which renders
// the card synchronously, photo included), the same followed by the event processing that lays
// it out and paints it, a card without a photo for comparison, and the photo's load + subsample
// (`load_photo`) alone, split into decoding and subsampling, beside the toolkit's own scaled PNG
// read; a 48-megapixel camera JPEG's load; a card whose name and message are 10 million
// characters long. Offscreen platform.
//
// Usage: bench_card_render [repetitions=40]

#include <unistd.h>

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "json/json.h"
#include "panel/panel.h"

namespace {

using namespace brivatag;
namespace fs = std::filesystem;
using clk = std::chrono::steady_clock;

// Timers that never fire: each repetition starts from a hidden panel, as after a display time.
class StillTimers : public TimerSource {
  public:
    Handle schedule(int, std::function<void()>) override { return next_++; }
    void cancel(Handle) override {}

  private:
    Handle next_ = 1;
};

// A photo-like picture: smooth colour fields, a few shapes and light grain, so that the PNG
// compresses about as a product photo does rather than as a flat fill or as pure noise.
QImage make_photo(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> grain(-6, 6);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int g = grain(rng);
            row[x] = qRgb(std::clamp(60 + 150 * x / w + g, 0, 255),
                          std::clamp(40 + 120 * y / h + g, 0, 255),
                          std::clamp(90 + 60 * (x + y) / (w + h) + g, 0, 255));
        }
    }
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor("#6b3e26"));
    p.drawEllipse(QPoint(w / 2, h / 2), w / 4, h / 3);
    p.setBrush(QColor("#f2e8d5"));
    p.drawRect(w / 8, h / 8, w / 5, h / 4);
    return img;
}

double ms_since(clk::time_point t0) {
    return std::chrono::duration<double, std::milli>(clk::now() - t0).count();
}

struct Row {
    const char* what;
    std::vector<double> ms;
};

void print_row(Row r) {
    std::sort(r.ms.begin(), r.ms.end());
    const std::size_t n = r.ms.size();
    const double median = n % 2 ? r.ms[n / 2] : (r.ms[n / 2 - 1] + r.ms[n / 2]) / 2;
    const std::size_t p95 = std::min(n - 1, (n * 95 + 99) / 100 - 1);
    std::printf("%-48s %4zu %8.2f %8.2f %8.2f %8.2f\n", r.what, n, median, r.ms[p95], r.ms.front(),
                r.ms.back());
}

std::string loadavg() {
    std::ifstream f("/proc/loadavg");
    std::string s;
    std::getline(f, s);
    return s;
}

// The offscreen plugin warns at every raise(); the table is the only output wanted.
void quiet(QtMsgType type, const QMessageLogContext&, const QString& msg) {
    if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(msg));
}

}  // namespace

int main(int argc, char** argv) {
    const int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    qInstallMessageHandler(quiet);
    QApplication qapp(argc, argv);
    _carregar_fontes(BRIVATAG_SOURCE_DIR "/fonts");

    const fs::path dir =
        fs::temp_directory_path() / ("brivatag-bench-card-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "fotos");
    const fs::path photo = dir / "fotos" / "cafe.png";
    if (!make_photo(2000, 1500).save(QString::fromStdString(photo.string()), "PNG")) {
        std::fprintf(stderr, "could not write %s\n", photo.c_str());
        return 1;
    }

    auto entry = [](bool with_photo) {
        JsonMembers m{{"codbarras", Json::string("7891234567895")},
                      {"nome", Json::string("Cafe Torrado 500g")},
                      {"preco", Json::string("R$ 4,99")},
                      {"mensagem", Json::string("Leve o filtro de papel")},
                      {"codadd", Json::string("789100")}};
        if (with_photo) m.emplace_back("foto", Json::string("cafe.png"));
        return Json::object(std::move(m));
    };
    const Produto with_photo = entry(true), no_photo = entry(false);

    StillTimers timers;
    PanelContext ctx;
    ctx.snapshot = [] { return std::make_shared<const Config>(); };
    ctx.add = [](const std::string&) {};
    ctx.base_dir = dir.string();
    ctx.timers = &timers;
    ctx.beep = [] {};
    ctx.screen_w = 1920;
    ctx.screen_h = 1080;
    Panel panel(std::move(ctx));

    auto settle = [&] {
        panel.esconder();
        QCoreApplication::processEvents();
    };
    // One warm-up of each: fonts, image plugins and the window's backing store come to exist.
    panel.mostrar(with_photo);
    QCoreApplication::processEvents();
    settle();
    if (panel.image().isNull()) {
        std::fprintf(stderr, "the card shows no photo\n");
        return 1;
    }

    // A 48-megapixel camera JPEG, made one byte a pixel (the decoder makes it four).
    const fs::path camera = dir / "fotos" / "camera.jpg";
    {
        QImage src(8000, 6000, QImage::Format_Indexed8);
        src.setColorTable({qRgb(107, 62, 38), qRgb(242, 232, 213)});
        for (int y = 0; y < src.height(); ++y) {
            uchar* row = src.scanLine(y);
            for (int x = 0; x < src.width(); ++x) row[x] = ((x / 97) ^ (y / 89)) & 1;
        }
        if (!src.save(QString::fromStdString(camera.string()), "JPEG", 85)) {
            std::fprintf(stderr, "could not write %s\n", camera.c_str());
            return 1;
        }
    }
    JsonMembers camera_members{{"nome", Json::string("Camera")},
                               {"foto", Json::string("camera.jpg")}};
    const Produto camera_entry = Json::object(std::move(camera_members));
    // Texts far longer than a card: 10 million characters of name and of message, of the
    // narrowest glyph, which the card cuts the least.
    const std::string huge(10'000'000, 'i');
    JsonMembers huge_members{{"nome", Json::string(huge)},
                             {"mensagem", Json::string(huge)},
                             {"preco", Json::string("R$ 4,99")}};
    const Produto huge_entry = Json::object(std::move(huge_members));

    const QSize shown = panel.image().size();
    Row show{"Panel::mostrar, 2000x1500 PNG photo", {}};
    Row show_paint{"Panel::mostrar + layout and paint", {}};
    Row show_plain{"Panel::mostrar, no photo", {}};
    Row load{"load_photo (read, decode, subsample)", {}};
    Row decode{"  read + decode the PNG file", {}};
    Row sub{"  subsample to fit", {}};
    Row scaled_png{"  the toolkit's own scaled PNG read, to compare", {}};
    Row jpeg{"load_photo, 8000x6000 camera JPEG", {}};
    Row huge_show{"Panel::mostrar + paint, 10M-char name, message", {}};
    for (int i = 0; i < reps; ++i) {
        auto t0 = clk::now();
        panel.mostrar(with_photo);
        show.ms.push_back(ms_since(t0));
        settle();

        t0 = clk::now();
        panel.mostrar(with_photo);
        QCoreApplication::processEvents();
        show_paint.ms.push_back(ms_since(t0));
        settle();

        t0 = clk::now();
        panel.mostrar(no_photo);
        show_plain.ms.push_back(ms_since(t0));
        settle();

        t0 = clk::now();
        const QImage img =
            load_photo(with_photo, dir.string(), panel.geometry().W, panel.geometry().H);
        load.ms.push_back(ms_since(t0));

        t0 = clk::now();
        QFile f(QString::fromStdString(photo.string()));
        f.open(QIODevice::ReadOnly);
        const QImage full = QImage::fromData(f.readAll());
        decode.ms.push_back(ms_since(t0));

        const int f_w = (full.width() + panel.geometry().W - 46 - 1) / (panel.geometry().W - 46);
        const int f_h =
            (full.height() + int(panel.geometry().H * 0.34) - 1) / int(panel.geometry().H * 0.34);
        t0 = clk::now();
        const QImage small = subsample(full, std::max(f_w, f_h));
        sub.ms.push_back(ms_since(t0));
        if (img.size() != small.size()) {
            std::fprintf(stderr, "subsample mismatch\n");
            return 1;
        }

        t0 = clk::now();
        QImageReader reader(QString::fromStdString(photo.string()));
        reader.setScaledSize(small.size());
        const QImage toolkit_scaled = reader.read();
        scaled_png.ms.push_back(ms_since(t0));

        t0 = clk::now();
        const QImage cam =
            load_photo(camera_entry, dir.string(), panel.geometry().W, panel.geometry().H);
        jpeg.ms.push_back(ms_since(t0));
        if (cam.isNull()) {
            std::fprintf(stderr, "the camera JPEG gave no photo\n");
            return 1;
        }

        t0 = clk::now();
        panel.mostrar(huge_entry);
        QCoreApplication::processEvents();
        huge_show.ms.push_back(ms_since(t0));
        settle();
    }

    std::printf("load average: %s\n", loadavg().c_str());
    std::printf("photo: %s, %lld bytes, shown as %dx%d\n\n", photo.filename().c_str(),
                static_cast<long long>(fs::file_size(photo)), shown.width(), shown.height());
    std::printf("%-48s %4s %8s %8s %8s %8s   (ms)\n", "measure", "n", "median", "p95", "min",
                "max");
    for (Row* r :
         {&show, &show_paint, &show_plain, &load, &decode, &sub, &scaled_png, &jpeg, &huge_show})
        print_row(*r);
    fs::remove_all(dir);
    return 0;
}
