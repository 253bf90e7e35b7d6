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
#include <chrono>
#include <memory>

#include "catalogue/cloud.h"
#include "catalogue/json_io.h"

namespace brivatag {

namespace {

// Per-step limit: no progress for this long while connecting or receiving fails the fetch.
constexpr int TIMEOUT_MS = 7000;
constexpr int MAX_REDIRECTS = 10;

bool fail(std::string* error, const char* reason) {
    if (error) *error = reason;
    return false;
}

std::string url_with_time(const std::string& config_url) {
    // Whole seconds, the fraction dropped.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now).count();
    return config_url + "?t=" + std::to_string(seconds);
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

// The body of a GET that ended in a 2xx status, after redirects; nothing otherwise.
std::optional<QByteArray> download(const QUrl& url, std::string* error) {
    // Only web addresses: an override naming file: or qrc: must not read local files.
    if (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")) {
        fail(error, "invalid address");
        return std::nullopt;
    }
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    // A manager per fetch, so no connection, cookie or cached answer carries over.
    QNetworkAccessManager network;
    QEventLoop loop;
    std::unique_ptr<QNetworkReply> answer(network.get(request(url)));
    QObject::connect(answer.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // 7 s without progress, connecting or receiving, fails the fetch. A precise timer of our own:
    // the toolkit's transfer time-out is coarse and fires up to 5 % early.
    QTimer stopped;
    stopped.setSingleShot(true);
    stopped.setTimerType(Qt::PreciseTimer);
    bool timed_out = false;
    QObject::connect(&stopped, &QTimer::timeout, answer.get(), [&timed_out, &answer] {
        timed_out = true;
        answer->abort();
    });
    const auto progress = [&stopped] { stopped.start(TIMEOUT_MS); };
    QObject::connect(answer.get(), &QNetworkReply::downloadProgress, &stopped, progress);
    QObject::connect(answer.get(), &QNetworkReply::uploadProgress, &stopped, progress);
    QObject::connect(answer.get(), &QNetworkReply::encrypted, &stopped, progress);
    QObject::connect(answer.get(), &QNetworkReply::metaDataChanged, &stopped, progress);
    QObject::connect(answer.get(), &QNetworkReply::redirected, &stopped, progress);
    progress();
    if (!answer->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);

    const QVariant status = answer->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int code = status.isValid() ? status.toInt() : 0;
    // The reasons are for `--check`; the program itself never shows them.
    if (status.isValid() && (code < 200 || code > 299)) {
        if (error) *error = "HTTP status " + std::to_string(code);
        return std::nullopt;
    }
    if (answer->error() != QNetworkReply::NoError || !status.isValid()) {
        if (error) {
            const std::string detail = answer->errorString().toStdString();
            if (timed_out)
                *error = "time-out: no progress for " + std::to_string(TIMEOUT_MS / 1000) + " s";
            else if (answer->error() == QNetworkReply::SslHandshakeFailedError)
                *error = "TLS error: " + detail;
            else
                *error = "network error: " + detail;
        }
        return std::nullopt;
    }
    return answer->readAll();
}

std::optional<Json> fetch(const std::string& config_url, std::string* error) {
    const auto body = download(QUrl(QString::fromStdString(url_with_time(config_url))), error);
    if (!body) return std::nullopt;
    // The reader rejects invalid UTF-8 and a byte-order mark.
    std::string why;
    auto parsed = read_json(std::string_view(body->constData(), body->size()), &why);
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

std::optional<Json> fetch_document(const std::string& config_url, std::string* error) {
    try {
        return fetch(config_url, error);
    } catch (...) {
        if (error) *error = "out of memory";
    }
    return std::nullopt;
}

std::optional<Json> _buscar_nuvem(const std::string& config_url, const std::string& cache_file,
                                  std::string* error) {
    try {
        auto document = fetch(config_url, error);
        if (!document) return std::nullopt;
        std::string text;
        if (!write_json(*document, text, error)) return std::nullopt;
        if (!_gravar_atomico(cache_file, text, error)) return std::nullopt;
        return document;
    } catch (...) {
        if (error) *error = "out of memory";
    }
    return std::nullopt;
}

}  // namespace brivatag
