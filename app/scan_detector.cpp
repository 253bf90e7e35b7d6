#include "app/scan_detector.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace brivatag {

namespace {

struct Band {
    char32_t lo, hi;
};
constexpr Band ALNUM[] = {
#include "app/unicode_alnum_table.inc"
};

bool e_alnum(char32_t c) {
    auto it = std::upper_bound(std::begin(ALNUM), std::end(ALNUM), c,
                               [](char32_t v, const Band& f) { return v < f.lo; });
    return it != std::begin(ALNUM) && c <= (it - 1)->hi;
}

// Decodes `s` when it is exactly one well-formed UTF-8 code point.
bool one_code_point(std::string_view s, char32_t& cp) {
    if (s.empty()) return false;
    auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
    std::size_t len;
    char32_t min;
    if (b(0) < 0x80) {
        len = 1, cp = b(0), min = 0;
    } else if ((b(0) & 0xE0) == 0xC0) {
        len = 2, cp = b(0) & 0x1F, min = 0x80;
    } else if ((b(0) & 0xF0) == 0xE0) {
        len = 3, cp = b(0) & 0x0F, min = 0x800;
    } else if ((b(0) & 0xF8) == 0xF0) {
        len = 4, cp = b(0) & 0x07, min = 0x10000;
    } else {
        return false;
    }
    if (s.size() != len) return false;
    for (std::size_t i = 1; i < len; ++i) {
        if ((b(i) & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (b(i) & 0x3F);
    }
    return cp >= min && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
}

}  // namespace

bool is_character_key(std::string_view nome) {
    char32_t cp;
    return one_code_point(nome, cp) && e_alnum(cp);
}

void CodeQueue::push(std::string code) {
    std::lock_guard lk(mu_);
    codes_.push_back(std::move(code));
}

bool CodeQueue::pop(std::string& code) {
    std::lock_guard lk(mu_);
    if (codes_.empty()) return false;
    code = std::move(codes_.front());
    codes_.pop_front();
    return true;
}

ScanDetector::ScanDetector(std::function<double()> now_seconds,
                           const std::atomic<double>& inject_until)
    : now_seconds_(std::move(now_seconds)), inject_until_(inject_until) {
    // Room for any real barcode, so collecting a character never allocates.
    buf.reserve(256);
}

void ScanDetector::end_burst(std::unique_lock<std::mutex>& lk) {
    if (buf.empty()) return;
    const bool longo = n_chars >= MIN_DIGITOS;
    std::string code;
    if (longo) code.assign(buf);  // copy, so buf keeps its capacity
    buf.clear();
    n_chars = 0;
    lk.unlock();
    if (longo) fila.push(std::move(code));
}

void ScanDetector::on_key(const KeyEvent& e) {
    if (e.kind != "down") return;
    // Timed by the system's stamp where there is one: a stall of this thread in the middle of a
    // burst must neither split it nor pack a person's slow keys into what looks like a scan.
    const double t = e.time > 0.0 ? e.time : now_seconds_();
    // Strict: from the deadline on, keys count again.
    if (t < inject_until_.load(std::memory_order_relaxed)) return;
    if (e.name == "enter" || e.name == "return") {
        std::unique_lock lk(mu_);
        end_burst(lk);
        return;
    }
    if (!is_character_key(e.name)) return;  // other keys neither end a burst nor time it
    std::lock_guard lk(mu_);
    if (t - last_t > GAP_MAX) {
        buf.clear();
        n_chars = 0;
    }
    buf.append(e.name);
    ++n_chars;
    last_t = t;
}

void ScanDetector::flush_on_silence() {
    std::unique_lock lk(mu_);
    if (buf.empty() || now_seconds_() - last_t <= BURST_END) return;
    end_burst(lk);
}

}  // namespace brivatag
