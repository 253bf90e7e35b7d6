#pragma once
// The card-size photos of a snapshot's products, decoded ahead on a thread of their own, so that
// a camera photo never holds its card back. The thread touches no widget (it makes QImages
// only), runs at the lowest priority and pauses after each show; what it makes is held re-encoded
// as PNG (lossless, a fraction of the pixels' size) within PREPARED_PHOTOS_BYTES. No thread is
// started until a snapshot names a photo.

#include <QImage>
#include <QSize>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "catalogue/config.h"
#include "panel/photo.h"

namespace brivatag {

// The most the prepared photos of one snapshot may hold. A camera photo at the card's size on a
// 1920 x 1080 screen takes 70 to 220 KB as PNG (subsampled, it keeps its grain): 300 and more.
inline constexpr std::size_t PREPARED_PHOTOS_BYTES = 64u << 20;
// Photos that cost less than this to decode (photo_cost: a 2-megapixel JPEG, a half-megapixel
// PNG, a few milliseconds) are decoded at the show as before: preparing them would hold memory
// for a card that is not held back.
inline constexpr qint64 PREPARE_FROM_COST = 2'000'000;
// How long the preparation waits after a show began before it decodes again.
inline constexpr double YIELD_AFTER_SHOW_S = 1.0;

class PhotoPreparation {
  public:
    // `clock` gives seconds on a steady clock (the yield after a show goes by it); photos that
    // cost less than `prepare_from` are left to their show.
    PhotoPreparation(std::string base_dir, std::function<double()> clock,
                     std::size_t budget = PREPARED_PHOTOS_BYTES,
                     qint64 prepare_from = PREPARE_FROM_COST);
    // Stops the thread (after the photo it is decoding) and waits for it.
    ~PhotoPreparation();
    PhotoPreparation(const PhotoPreparation&) = delete;
    PhotoPreparation& operator=(const PhotoPreparation&) = delete;

    // GUI thread. Prepares the photos of `config` for a photo box of `box` at `dpr`, unless that
    // is what is prepared or being prepared already (cheap: called at every tick). The photos of
    // an earlier snapshot are let go at once.
    void prepare(const ConfigPtr& config, QSize box, qreal dpr);
    // GUI thread. A show begins: the preparation decodes nothing for YIELD_AFTER_SHOW_S.
    void showing();
    // The prepared photo of `prod`, exactly as load_photo_for_screen would give it, when it was
    // made for the snapshot `current`, the same box and ratio, and its source still gives the
    // same picture (the same file, size and time); otherwise a null image.
    QImage prepared(const Produto& prod, const Config* current, QSize box, qreal dpr) const;

    // Whether the last preparation asked for is done (for tests and benchmarks).
    bool done() const;
    std::size_t bytes_held() const;
    std::size_t photos_held() const;

  private:
    struct Photo {
        QByteArray png;
        QImage::Format format = QImage::Format_Invalid;
        qreal dpr = 1.0;
        PhotoSource source;
    };
    using Photos = std::unordered_map<const Produto*, Photo>;
    struct Job {
        ConfigPtr config;
        QSize box;
        qreal dpr = 1.0;
        // What was prepared for the snapshot before, at the same box and ratio: a photo whose
        // entry and source are unchanged is taken over rather than decoded again at every sync.
        ConfigPtr previous;
        Photos carried;
    };

    void run();
    void prepare_all(Job& job);
    void take_over(Job& job);
    bool superseded() const { return news_.load() || stop_.load(); }
    void yield_to_shows() const;

    const std::string base_dir_;
    const std::function<double()> clock_;
    const std::size_t budget_;
    const qint64 prepare_from_;
    std::atomic<double> last_show_{-1e9};
    std::atomic<bool> stop_{false};
    std::atomic<bool> news_{false};  // a newer job waits: the running one ends

    // GUI thread only: what was asked last, not kept alive by the asking.
    std::weak_ptr<const Config> asked_;
    QSize asked_box_;
    qreal asked_dpr_ = 0;

    mutable std::mutex mutex_;
    mutable std::condition_variable woken_;
    std::unique_ptr<Job> waiting_;  // the next job
    bool busy_ = false;             // a job is being worked on
    std::thread thread_;            // started with the first job, waits for the next one
    // What is prepared: for the snapshot `made_for_` (not kept alive by it), its entries by
    // address (they live as long as the snapshot does).
    std::weak_ptr<const Config> made_for_;
    QSize made_box_;
    qreal made_dpr_ = 0;
    Photos photos_;
    std::size_t held_ = 0;
};

}  // namespace brivatag
