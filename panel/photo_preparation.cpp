// The card-size photos decoded ahead: the thread's loop, the order (most costly first), the
// compact form and the checks that a prepared photo is still what the card would decode.

#include "panel/photo_preparation.h"

#include <QBuffer>
#include <QImageWriter>
#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

#include "catalogue/keys.h"
#include "platform/platform.h"

namespace brivatag {

namespace {

bool names_a_photo(const Produto& prod) {
    return prod.get(KEY_FOTO) || prod.get(KEY_FOTO_DATA);
}

bool same_snapshot(const std::weak_ptr<const Config>& a, const ConfigPtr& b) {
    return !a.expired() && !a.owner_before(b) && !b.owner_before(a);
}

QImage restore(const QByteArray& png, QImage::Format format, qreal dpr) {
    QImage img;
    if (!img.loadFromData(png, "PNG")) return {};
    if (img.format() != format) img = img.convertToFormat(format);
    img.setDevicePixelRatio(dpr);
    return img;
}

// The photo as PNG, kept only when it decodes back to exactly the same pixels in the same format.
std::optional<QByteArray> compact(const QImage& img) {
    QByteArray png;
    QBuffer out(&png);
    if (!out.open(QIODevice::WriteOnly)) return std::nullopt;
    QImageWriter writer(&out, "png");
    if (!writer.write(img)) return std::nullopt;
    out.close();
    if (restore(png, img.format(), img.devicePixelRatio()) != img) return std::nullopt;
    return png;
}

}  // namespace

PhotoPreparation::PhotoPreparation(std::string base_dir, std::function<double()> clock,
                                   std::size_t budget, qint64 prepare_from)
    : base_dir_(std::move(base_dir)),
      clock_(std::move(clock)),
      budget_(budget),
      prepare_from_(prepare_from) {}

PhotoPreparation::~PhotoPreparation() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        waiting_.reset();
    }
    woken_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void PhotoPreparation::prepare(const ConfigPtr& config, QSize box, qreal dpr) {
    if (!config) return;
    if (same_snapshot(asked_, config) && box == asked_box_ && dpr == asked_dpr_) return;
    asked_ = config;
    asked_box_ = box;
    asked_dpr_ = dpr;
    const auto& entries = config->produtos.in_order();
    const bool any = std::any_of(entries.begin(), entries.end(),
                                 [](const auto& e) { return names_a_photo(e.second); });
    std::lock_guard<std::mutex> lock(mutex_);
    // A new snapshot never shows an older photo: those go now, whatever the thread is doing,
    // and only the new job may take over those that still are what the new entries give.
    auto job = std::make_unique<Job>(Job{config, box, dpr, nullptr, {}});
    if (!photos_.empty() && made_box_ == box && made_dpr_ == dpr) {
        job->previous = made_for_.lock();
        if (job->previous) job->carried = std::move(photos_);
    } else if (waiting_) {  // not begun yet: what it would have taken over passes on
        job->previous = std::move(waiting_->previous);
        job->carried = std::move(waiting_->carried);
    }
    photos_.clear();
    held_ = 0;
    made_for_.reset();
    news_ = true;  // the job in hand, if any, ends at its next step
    woken_.notify_all();
    if (!any) {
        waiting_.reset();  // nothing to prepare: no thread is started for it
        return;
    }
    waiting_ = std::move(job);
    if (thread_.joinable()) return;  // it takes the job when the one in hand ends
    try {
        thread_ = std::thread([this] {
            lower_thread_priority();
            run();
        });
    } catch (...) {  // no thread: every photo is decoded at its show, as without preparation
        waiting_.reset();
    }
}

void PhotoPreparation::showing() {
    last_show_ = clock_();
}

// The thread waits for the next job rather than end: a thread that has used the toolkit and
// ends runs the toolkit's clean-up for it, which the Windows build does not survive.
void PhotoPreparation::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            woken_.wait(lock, [this] { return stop_.load() || waiting_ != nullptr; });
            if (stop_) return;
            job = std::move(*waiting_);
            waiting_.reset();
            busy_ = true;
            news_ = false;
            made_for_ = job.config;
            made_box_ = job.box;
            made_dpr_ = job.dpr;
        }
        prepare_all(job);
        job = {};  // a replaced snapshot is not kept alive by the thread
        // What the decoding freed goes back to the system rather than stay with the process.
        release_free_memory();
        std::lock_guard<std::mutex> lock(mutex_);
        busy_ = false;
    }
}

void PhotoPreparation::take_over(Job& job) {
    const auto same = [](const Produto& a, const Produto& b, std::string_view key) {
        const Json *x = a.get(key), *y = b.get(key);
        return x && y ? *x == *y : x == y;
    };
    for (const auto& [code, prod] : job.config->produtos.in_order()) {
        if (superseded()) break;
        const Produto* before = job.previous->produtos.lookup(code);
        const auto found = before ? job.carried.find(before) : job.carried.end();
        if (found == job.carried.end()) continue;
        if (!same(prod, *before, KEY_FOTO_DATA) || !same(prod, *before, KEY_FOTO)) continue;
        if (!photo_source_unchanged(prod, base_dir_, found->second.source)) continue;
        std::lock_guard<std::mutex> lock(mutex_);
        if (superseded() || !same_snapshot(made_for_, job.config)) break;
        const auto bytes = static_cast<std::size_t>(found->second.png.size());
        if (held_ + bytes > budget_) continue;
        held_ += bytes;
        photos_.emplace(&prod, std::move(found->second));
    }
    job.carried.clear();
    job.previous.reset();
}

void PhotoPreparation::prepare_all(Job& job) {
    if (job.previous) take_over(job);
    struct Candidate {
        const Produto* prod;
        qint64 cost;
    };
    std::vector<Candidate> list;
    for (const auto& [code, prod] : job.config->produtos.in_order()) {
        if (superseded()) return;
        if (!names_a_photo(prod)) continue;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (photos_.count(&prod)) continue;  // taken over
        }
        const qint64 cost = photo_cost(prod, base_dir_);
        if (cost >= prepare_from_) list.push_back({&prod, cost});
    }
    // Most costly first: when the budget runs out, what is left is what holds a card back least.
    std::stable_sort(list.begin(), list.end(),
                     [](const Candidate& a, const Candidate& b) { return a.cost > b.cost; });
    for (const Candidate& c : list) {
        yield_to_shows();
        if (superseded()) return;
        PhotoSource source;
        std::optional<QByteArray> png;
        QImage::Format format = QImage::Format_Invalid;
        qreal dpr = 1.0;
        try {
            const QImage img = load_photo_for_screen(*c.prod, base_dir_, job.box, job.dpr, &source);
            if (img.isNull()) continue;
            format = img.format();
            dpr = img.devicePixelRatio();
            png = compact(img);
        } catch (...) {  // out of memory: this photo is decoded at its show
            continue;
        }
        if (!png) continue;
        std::lock_guard<std::mutex> lock(mutex_);
        if (superseded() || !same_snapshot(made_for_, job.config)) return;
        const auto bytes = static_cast<std::size_t>(png->size());
        if (held_ + bytes > budget_) continue;  // a smaller one may still fit
        held_ += bytes;
        photos_.emplace(c.prod, Photo{std::move(*png), format, dpr, source});
    }
}

void PhotoPreparation::yield_to_shows() const {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        const double left = YIELD_AFTER_SHOW_S - (clock_() - last_show_.load());
        if (left <= 0 || superseded()) return;
        woken_.wait_for(lock, std::chrono::duration<double>(std::min(left, 0.1)));
    }
}

QImage PhotoPreparation::prepared(const Produto& prod, const Config* current, QSize box,
                                  qreal dpr) const {
    Photo photo;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const ConfigPtr made = made_for_.lock();
        if (!made || made.get() != current || box != made_box_ || dpr != made_dpr_) return {};
        const auto found = photos_.find(&prod);
        if (found == photos_.end()) return {};
        photo = found->second;  // the bytes are shared, not copied
    }
    if (!photo_source_unchanged(prod, base_dir_, photo.source)) return {};
    return restore(photo.png, photo.format, photo.dpr);
}

bool PhotoPreparation::done() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return !busy_ && !waiting_;
}

std::size_t PhotoPreparation::bytes_held() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return held_;
}

std::size_t PhotoPreparation::photos_held() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return photos_.size();
}

}  // namespace brivatag
