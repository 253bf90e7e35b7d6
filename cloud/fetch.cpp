// The cloud fetch: one GET of the configuration service, its checks and the cache write.

#include <QNetworkProxyFactory>
#include <QString>
#include <QUrl>
#include <QUrlQuery>
#include <chrono>
#include <memory>
#include <new>

#include "catalogue/keys.h"
#include "cloud/download.h"
#include "cloud/fetch.h"
#include "disk/atomic_write.h"
#include "disk/unchanged_file.h"
#include "json/io.h"

namespace brivatag {

namespace {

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

// The body of a GET that ended in a 2xx status, after redirects; nothing otherwise.
std::optional<std::string> download(const QUrl& url, const FetchLimits& limits,
                                    std::string* error) {
    // Only web addresses: an override naming file: or qrc: must not read local files.
    if (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")) {
        fail(error, "invalid address");
        return std::nullopt;
    }
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    return Download(url, limits).run(error);
}

std::optional<Json> fetch(const std::string& config_url, const FetchLimits& limits,
                          std::string* error) {
    if (address_problem(config_url) != AddressProblem::None) {
        fail(error, "invalid address");
        return std::nullopt;
    }
    auto body = download(url_with_time(config_url), limits, error);
    if (!body) return std::nullopt;
    // The reader rejects invalid UTF-8 and a byte-order mark.
    // The values keep the body: their long texts are read where they stand.
    auto kept = std::make_shared<const std::string>(std::move(*body));
    ReadOptions options;
    options.keep_text = kept;
    auto [parsed, why] = read_json(*kept, options);
    if (!parsed) {
        if (error) {
            *error = (why.over_budget ? "the answer holds " : "the answer is not JSON: ") +
                     why.describe();
        }
        return std::nullopt;
    }
    if (!parsed->is_object() || !parsed->get(KEY_PRODUTOS)) {
        fail(error, "the answer is not a JSON object holding produtos");
        return std::nullopt;
    }
    return parsed;
}

}  // namespace

bool cache_form(const Json& document, std::string& text, std::size_t max_bytes,
                std::string* error) {
    std::string why;
    if (write_json(document, text, max_bytes, &why)) return true;
    if (error) {
        *error = text.size() > max_bytes ? "its cache form would be larger than the cap of " +
                                               std::to_string(max_bytes >> 20) + " MiB"
                                         : why;
    }
    text.clear();
    text.shrink_to_fit();
    return false;
}

std::string requested_address(const std::string& config_url) {
    return requested_url(config_url).toString(QUrl::FullyEncoded).toStdString();
}

AddressProblem address_problem(const std::string& config_url) {
    // A line break is never part of an address: the parser would keep it, encoded, in the path.
    if (config_url.find_first_of("\r\n") != std::string::npos) return AddressProblem::LineBreak;
    const QUrl url = requested_url(config_url);
    const QString scheme = url.scheme();
    const auto web = [](const QString& s) {
        return s == QLatin1String("https") || s == QLatin1String("http");
    };
    if (url.isValid() && web(scheme) && !url.host().isEmpty()) return AddressProblem::None;
    for (const char* quote : {"\"", "'", "\u201C", "\u201D", "\u2018", "\u2019"})
        if (config_url.find(quote) != std::string::npos) return AddressProblem::Quoted;
    // "name:8080/x" parses as the scheme "name": only "://" makes one a person meant.
    const auto colon = config_url.find("://");
    if (colon == std::string::npos || colon == 0) return AddressProblem::NoScheme;
    return web(QString::fromStdString(config_url.substr(0, colon)).toLower())
               ? AddressProblem::Invalid
               : AddressProblem::NotWeb;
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
        if (!cache_form(*document, text, limits.max_cache, error)) return std::nullopt;
        // The same document as the cache's: renewed, not rewritten.
        if (!renew_if_unchanged(cache_file, text) && !_gravar_atomico(cache_file, text, error))
            return std::nullopt;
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
