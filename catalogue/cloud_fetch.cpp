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

bool falha(std::string* erro, const char* motivo) {
    if (erro) *erro = motivo;
    return false;
}

std::string url_com_tempo(const std::string& config_url) {
    // Whole seconds, the fraction dropped.
    const auto agora = std::chrono::system_clock::now().time_since_epoch();
    const auto segundos = std::chrono::duration_cast<std::chrono::seconds>(agora).count();
    return config_url + "?t=" + std::to_string(segundos);
}

QNetworkRequest pedido(const QUrl& url) {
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
std::optional<QByteArray> baixar(const QUrl& url, std::string* erro) {
    // Only web addresses: an override naming file: or qrc: must not read local files.
    if (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")) {
        falha(erro, "endereco invalido");
        return std::nullopt;
    }
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    // A manager per fetch, so no connection, cookie or cached answer carries over.
    QNetworkAccessManager rede;
    QEventLoop laco;
    std::unique_ptr<QNetworkReply> resposta(rede.get(pedido(url)));
    QObject::connect(resposta.get(), &QNetworkReply::finished, &laco, &QEventLoop::quit);
    // 7 s without progress, connecting or receiving, fails the fetch. A precise timer of our own:
    // the toolkit's transfer time-out is coarse and fires up to 5 % early.
    QTimer parado;
    parado.setSingleShot(true);
    parado.setTimerType(Qt::PreciseTimer);
    QObject::connect(&parado, &QTimer::timeout, resposta.get(), &QNetworkReply::abort);
    const auto progresso = [&parado] { parado.start(TIMEOUT_MS); };
    QObject::connect(resposta.get(), &QNetworkReply::downloadProgress, &parado, progresso);
    QObject::connect(resposta.get(), &QNetworkReply::uploadProgress, &parado, progresso);
    QObject::connect(resposta.get(), &QNetworkReply::encrypted, &parado, progresso);
    QObject::connect(resposta.get(), &QNetworkReply::metaDataChanged, &parado, progresso);
    QObject::connect(resposta.get(), &QNetworkReply::redirected, &parado, progresso);
    progresso();
    if (!resposta->isFinished()) laco.exec(QEventLoop::ExcludeUserInputEvents);

    if (resposta->error() != QNetworkReply::NoError) {
        falha(erro, "falha de rede");
        return std::nullopt;
    }
    const QVariant status = resposta->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int codigo = status.isValid() ? status.toInt() : 0;
    if (codigo < 200 || codigo > 299) {
        falha(erro, "status http");
        return std::nullopt;
    }
    return resposta->readAll();
}

bool buscar(const std::string& config_url, const std::string& cache_file, std::string* erro,
            Json& documento) {
    const auto corpo = baixar(QUrl(QString::fromStdString(url_com_tempo(config_url))), erro);
    if (!corpo) return false;
    // The reader rejects invalid UTF-8 and a byte-order mark.
    auto lido = ler_json(std::string_view(corpo->constData(), corpo->size()), erro);
    if (!lido) return false;
    if (!lido->is_object() || !lido->get("produtos")) return falha(erro, "resposta invalida");
    std::string texto;
    if (!escrever_json(*lido, texto, erro)) return false;
    if (!_gravar_atomico(cache_file, texto, erro)) return false;
    documento = std::move(*lido);
    return true;
}

}  // namespace

std::optional<Json> _buscar_nuvem(const std::string& config_url, const std::string& cache_file,
                                  std::string* erro) {
    try {
        Json documento;
        if (buscar(config_url, cache_file, erro, documento)) return documento;
    } catch (...) {
        if (erro) *erro = "excecao";
    }
    return std::nullopt;
}

}  // namespace brivatag
