// The cloud fetch: one GET of the configuration service, its checks and the cache write.

#include <QByteArray>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>
#include <chrono>
#include <memory>
#include <new>

#include "catalogue/cloud.h"
#include "catalogue/json_io.h"

namespace brivatag {

namespace {

constexpr int MAX_REDIRECTS = 10;
// What the toolkit may hold unread: beyond it, the rest of the body waits in the connection, so
// that only our own buffer, checked against the cap, grows with the body.
constexpr qint64 READ_BUFFER = 1 << 20;

bool fail(std::string* error, const char* reason) {
    if (error) *error = reason;
    return false;
}

QUrl requested_url(const std::string& config_url) {
    // The address as it is parsed: what follows a '#' is never sent.
    return QUrl(QString::fromStdString(config_url)).adjusted(QUrl::RemoveFragment);
}

QUrl url_with_time(const std::string& config_url) {
    // Whole seconds, the fraction dropped.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now).count();
    QUrl url = requested_url(config_url);
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("t"), QString::number(seconds));
    url.setQuery(query);
    return url;
}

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

// "7 s", "1.5 s": a limit as --check prints it.
std::string seconds_text(int ms) {
    std::string s = std::to_string(ms / 1000);
    if (ms % 1000) s += "." + std::to_string(ms % 1000 / 100);
    return s + " s";
}

// Why a fetch was stopped before it ended by itself.
enum class Stop { None, NoProgress, Deadline, TooLarge, NoMemory };

// The body of a GET that ended in a 2xx status, after redirects; nothing otherwise.
std::optional<std::string> download(const QUrl& url, const FetchLimits& limits,
                                    std::string* error) {
    // Only web addresses: an override naming file: or qrc: must not read local files.
    if (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")) {
        fail(error, "invalid address");
        return std::nullopt;
    }
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    std::string body;
    Stop stop = Stop::None;
    // A manager per fetch, so no connection, cookie or cached answer carries over.
    QNetworkAccessManager network;
    QEventLoop loop;
    std::unique_ptr<QNetworkReply> answer(network.get(request(url)));
    answer->setReadBufferSize(READ_BUFFER);
    const auto stop_with = [&](Stop why) {
        if (stop == Stop::None) stop = why;
        answer->abort();
    };
    QObject::connect(answer.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);

    // No progress for a step fails the fetch: connecting, then waiting for the headers once the
    // request is out, then each piece of the body, each with a step of its own. A precise timer
    // of our own: the toolkit's transfer time-out is coarse and fires up to 5 % early.
    QTimer stopped;
    stopped.setSingleShot(true);
    stopped.setTimerType(Qt::PreciseTimer);
    QObject::connect(&stopped, &QTimer::timeout, [&] { stop_with(Stop::NoProgress); });
    const auto progress = [&stopped, &limits] { stopped.start(limits.step_ms); };
    QObject::connect(answer.get(), &QNetworkReply::downloadProgress, &stopped, progress);
    QObject::connect(answer.get(), &QNetworkReply::uploadProgress, &stopped, progress);
    QObject::connect(answer.get(), &QNetworkReply::socketStartedConnecting, &stopped, progress);
    QObject::connect(answer.get(), &QNetworkReply::requestSent, &stopped, progress);
    QObject::connect(answer.get(), &QNetworkReply::encrypted, &stopped, progress);
    QObject::connect(answer.get(), &QNetworkReply::metaDataChanged, &stopped, progress);
    QObject::connect(answer.get(), &QNetworkReply::redirected, &stopped, progress);
    // And the whole exchange has its deadline, however steadily it trickles.
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    QObject::connect(&deadline, &QTimer::timeout, [&] { stop_with(Stop::Deadline); });

    // A length announced beyond the cap is refused before a byte of the body is read.
    QObject::connect(answer.get(), &QNetworkReply::metaDataChanged, [&] {
        const QVariant length = answer->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toULongLong() > limits.max_body) stop_with(Stop::TooLarge);
    });
    // The body is taken as it comes and checked against the cap while it arrives. No exception
    // may cross the toolkit's event loop: running out of memory is noted and raised after it.
    const auto take = [&] {
        try {
            for (qint64 n; stop == Stop::None && (n = answer->bytesAvailable()) > 0;) {
                if (body.size() + static_cast<std::size_t>(n) > limits.max_body) {
                    stop_with(Stop::TooLarge);
                    return;
                }
                const std::size_t before = body.size();
                body.resize(before + static_cast<std::size_t>(n));
                const qint64 got = answer->read(body.data() + before, n);
                body.resize(before + static_cast<std::size_t>(std::max<qint64>(got, 0)));
                if (got <= 0) return;
            }
        } catch (const std::bad_alloc&) {
            stop_with(Stop::NoMemory);
        }
    };
    QObject::connect(answer.get(), &QNetworkReply::readyRead, take);

    progress();
    deadline.start(limits.deadline_ms);
    if (!answer->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (stop == Stop::None) take();  // whatever came with the end
    QObject::disconnect(answer.get(), nullptr, nullptr, nullptr);

    // The reasons are for `--check`; the program itself never shows them.
    switch (stop) {
        case Stop::NoMemory:
            throw std::bad_alloc();
        case Stop::TooLarge:
            if (error)
                *error = "the answer is larger than the cap of " +
                         std::to_string(limits.max_body >> 20) + " MiB";
            return std::nullopt;
        case Stop::NoProgress:
            if (error) *error = "time-out: no progress for " + seconds_text(limits.step_ms);
            return std::nullopt;
        case Stop::Deadline:
            if (error) *error = "time-out: the fetch took over " + seconds_text(limits.deadline_ms);
            return std::nullopt;
        case Stop::None:
            break;
    }
    // A loop ends on a redirect, whose status says nothing of why the fetch failed.
    if (answer->error() == QNetworkReply::TooManyRedirectsError) {
        if (error)
            *error = "a redirect loop: more than " + std::to_string(MAX_REDIRECTS) + " redirects";
        return std::nullopt;
    }
    if (answer->error() == QNetworkReply::InsecureRedirectError) {
        fail(error, "a redirect from https to http, which is refused");
        return std::nullopt;
    }
    const QVariant status = answer->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int code = status.isValid() ? status.toInt() : 0;
    if (status.isValid() && (code < 200 || code > 299)) {
        if (error) *error = "HTTP status " + std::to_string(code);
        return std::nullopt;
    }
    if (answer->error() != QNetworkReply::NoError || !status.isValid()) {
        if (error) {
            const std::string detail = answer->errorString().toStdString();
            if (answer->error() == QNetworkReply::SslHandshakeFailedError)
                *error = "TLS error: " + detail;
            else
                *error = "network error: " + detail;
        }
        return std::nullopt;
    }
    return body;
}

std::optional<Json> fetch(const std::string& config_url, const FetchLimits& limits,
                          std::string* error) {
    const auto body = download(url_with_time(config_url), limits, error);
    if (!body) return std::nullopt;
    // The reader rejects invalid UTF-8 and a byte-order mark.
    std::string why;
    auto parsed = read_json(*body, &why);
    if (!parsed) {
        if (error) *error = "the answer is not JSON: " + why;
        return std::nullopt;
    }
    if (!parsed->is_object() || !parsed->get("produtos")) {
        fail(error, "the answer is not a JSON object holding produtos");
        return std::nullopt;
    }
    return parsed;
}

}  // namespace

std::string requested_address(const std::string& config_url) {
    return requested_url(config_url).toString(QUrl::FullyEncoded).toStdString();
}

std::optional<Json> fetch_document(const std::string& config_url, std::string* error) {
    return fetch(config_url, FetchLimits{}, error);
}

std::optional<Json> fetch_and_cache(const std::string& config_url, const std::string& cache_file,
                                    const FetchLimits& limits, std::string* error) {
    try {
        auto document = fetch(config_url, limits, error);
        if (!document) return std::nullopt;
        std::string text;
        if (!write_json(*document, text, error)) return std::nullopt;
        if (!_gravar_atomico(cache_file, text, error)) return std::nullopt;
        return document;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {  // anything else is a failed fetch like any other
        if (error) *error = "unexpected failure";
    }
    return std::nullopt;
}

std::optional<Json> _buscar_nuvem(const std::string& config_url, const std::string& cache_file,
                                  std::string* error) {
    return fetch_and_cache(config_url, cache_file, FetchLimits{}, error);
}

}  // namespace brivatag
