#pragma once
// One GET of the configuration service with Qt Network: its bounds, its body and why it failed.

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <optional>
#include <string>

#include "cloud/fetch.h"

namespace brivatag {

// Why a download was stopped before it ended by itself.
enum class DownloadStop { None, NoProgress, Deadline, TooLarge, NoMemory };

// The reason `--check` prints for a stop (None gives an empty text).
std::string stop_reason(DownloadStop stop, const FetchLimits& limits);

// The reason for an answer that ended by itself but is no success, or empty for a 2xx answer.
std::string answer_problem(const QNetworkReply& answer);

// A GET on the calling thread, run once: the body of an answer with a 2xx status (after
// redirects), or nothing with the reason. Running out of memory leaves as std::bad_alloc.
class Download {
  public:
    Download(const QUrl& url, const FetchLimits& limits);
    Download(const Download&) = delete;
    Download& operator=(const Download&) = delete;

    std::optional<std::string> run(std::string* error);

  private:
    void stop_with(DownloadStop why);
    void progress();
    void check_length();
    void take();

    const FetchLimits& limits_;
    // A manager per fetch, so no connection, cookie or cached answer carries over.
    QNetworkAccessManager network_;
    QEventLoop loop_;  // also the context object of every connection below
    QTimer stalled_;   // no progress for a step
    QTimer deadline_;  // the whole exchange
    std::unique_ptr<QNetworkReply> answer_;
    std::string body_;
    DownloadStop stop_ = DownloadStop::None;
};

}  // namespace brivatag
