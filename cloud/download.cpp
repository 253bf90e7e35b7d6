// One GET of the configuration service: the request, its timers, the body under its cap, and
// the reason a download failed.

#include "cloud/download.h"

#include <QNetworkRequest>
#include <QVariant>
#include <algorithm>
#include <new>

#include "text/amounts.h"

namespace brivatag {

namespace {

constexpr int MAX_REDIRECTS = 10;
// What the toolkit may hold unread: beyond it, the rest of the body waits in the connection, so
// that only our own buffer, checked against the cap, grows with the body.
constexpr qint64 READ_BUFFER = 1 << 20;

QNetworkRequest request(const QUrl& url) {
    QNetworkRequest req(url);
    req.setRawHeader("User-Agent", "Mozilla/5.0 (Windows NT 10.0; Win64; x64) Brivatag");
    req.setRawHeader("Cache-Control", "no-cache");
    // Qt would otherwise ask for gzip and deflate.
    req.setRawHeader("Accept-Encoding", "identity");
    // Never from https down to http.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     QNetworkRequest::NoLessSafeRedirectPolicy);
    req.setMaximumRedirectsAllowed(MAX_REDIRECTS);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    req.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    req.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    return req;
}

}  // namespace

// The reasons are for `--check`; the program itself never shows them.
std::string stop_reason(DownloadStop stop, const FetchLimits& limits) {
    switch (stop) {
        case DownloadStop::TooLarge:
            return "the answer is larger than the cap of " + std::to_string(limits.max_body >> 20) +
                   " MiB";
        case DownloadStop::NoProgress:
            return "time-out: no progress for " + seconds_text(limits.step_ms);
        case DownloadStop::Deadline:
            return "time-out: the fetch took over " + seconds_text(limits.deadline_ms);
        case DownloadStop::NoMemory:
            return "out of memory";
        case DownloadStop::None:
            break;
    }
    return {};
}

std::string answer_problem(const QNetworkReply& answer) {
    // A loop ends on a redirect, whose status says nothing of why the fetch failed.
    if (answer.error() == QNetworkReply::TooManyRedirectsError)
        return "a redirect loop: more than " + std::to_string(MAX_REDIRECTS) + " redirects";
    if (answer.error() == QNetworkReply::InsecureRedirectError)
        return "a redirect from https to http, which is refused";
    const QVariant status = answer.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int code = status.isValid() ? status.toInt() : 0;
    if (status.isValid() && (code < 200 || code > 299))
        return "HTTP status " + std::to_string(code);
    if (answer.error() == QNetworkReply::NoError && status.isValid()) return {};
    const std::string detail = answer.errorString().toStdString();
    if (answer.error() == QNetworkReply::SslHandshakeFailedError) return "TLS error: " + detail;
    return "network error: " + detail;
}

Download::Download(const QUrl& url, const FetchLimits& limits)
    : limits_(limits), answer_(network_.get(request(url))) {
    answer_->setReadBufferSize(READ_BUFFER);
    QNetworkReply* answer = answer_.get();
    QObject::connect(answer, &QNetworkReply::finished, &loop_, &QEventLoop::quit);

    // No progress for a step fails the fetch: connecting, then waiting for the headers once the
    // request is out, then each piece of the body, each with a step of its own. A precise timer
    // of our own: the toolkit's transfer time-out is coarse and fires up to 5 % early.
    for (QTimer* timer : {&stalled_, &deadline_}) {
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
    }
    QObject::connect(&stalled_, &QTimer::timeout, &loop_,
                     [this] { stop_with(DownloadStop::NoProgress); });
    const auto progressed = [this] { progress(); };
    QObject::connect(answer, &QNetworkReply::downloadProgress, &loop_, progressed);
    QObject::connect(answer, &QNetworkReply::uploadProgress, &loop_, progressed);
    QObject::connect(answer, &QNetworkReply::socketStartedConnecting, &loop_, progressed);
    QObject::connect(answer, &QNetworkReply::requestSent, &loop_, progressed);
    QObject::connect(answer, &QNetworkReply::encrypted, &loop_, progressed);
    QObject::connect(answer, &QNetworkReply::metaDataChanged, &loop_, progressed);
    QObject::connect(answer, &QNetworkReply::redirected, &loop_, progressed);
    // And the whole exchange has its deadline, however steadily it trickles.
    QObject::connect(&deadline_, &QTimer::timeout, &loop_,
                     [this] { stop_with(DownloadStop::Deadline); });
    QObject::connect(answer, &QNetworkReply::metaDataChanged, &loop_, [this] { check_length(); });
    QObject::connect(answer, &QNetworkReply::readyRead, &loop_, [this] { take(); });
}

void Download::stop_with(DownloadStop why) {
    if (stop_ == DownloadStop::None) stop_ = why;
    answer_->abort();
}

void Download::progress() {
    stalled_.start(limits_.step_ms);
}

// A length announced beyond the cap is refused before a byte of the body is read.
void Download::check_length() {
    const QVariant length = answer_->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toULongLong() > limits_.max_body)
        stop_with(DownloadStop::TooLarge);
}

// The body is taken as it comes and checked against the cap while it arrives. No exception may
// cross the toolkit's event loop: running out of memory is noted and raised after it.
void Download::take() {
    try {
        for (qint64 n; stop_ == DownloadStop::None && (n = answer_->bytesAvailable()) > 0;) {
            if (body_.size() + static_cast<std::size_t>(n) > limits_.max_body) {
                stop_with(DownloadStop::TooLarge);
                return;
            }
            const std::size_t before = body_.size();
            body_.resize(before + static_cast<std::size_t>(n));
            const qint64 got = answer_->read(body_.data() + before, n);
            body_.resize(before + static_cast<std::size_t>(std::max<qint64>(got, 0)));
            if (got <= 0) return;
        }
    } catch (const std::bad_alloc&) {
        stop_with(DownloadStop::NoMemory);
    }
}

std::optional<std::string> Download::run(std::string* error) {
    progress();
    deadline_.start(limits_.deadline_ms);
    if (!answer_->isFinished()) loop_.exec(QEventLoop::ExcludeUserInputEvents);
    if (stop_ == DownloadStop::None) take();  // whatever came with the end
    QObject::disconnect(answer_.get(), nullptr, nullptr, nullptr);
    if (stop_ == DownloadStop::NoMemory) throw std::bad_alloc();
    std::string why =
        stop_ != DownloadStop::None ? stop_reason(stop_, limits_) : answer_problem(*answer_);
    if (!why.empty()) {
        if (error) *error = std::move(why);
        return std::nullopt;
    }
    return std::move(body_);
}

}  // namespace brivatag
