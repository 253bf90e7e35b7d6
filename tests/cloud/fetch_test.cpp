// The fetch against real local servers: the request as sent, the faults that must leave the
// cache as it was, the answers that must be cached, and the time-outs.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <thread>

#include "catalogue/local_file.h"
#include "catalogue/sources.h"
#include "cloud/endpoint.h"
#include "cloud/fetch.h"
#include "json/io.h"
#include "tests/cloud/cloud_support.h"
#include "tests/support/failing_new.h"

namespace brivatag {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// What earlier runs left behind, and the hand-placed list.
const std::string OLD_CACHE =
    "{\"produtos\": [{\"codbarras\": \"111111\", \"nome\": \"antigo\"}],\n \"segundos_popup\": 9}";
const std::string LIST_DOC = "{\"produtos\": [{\"codbarras\": \"222222\"}], \"segundos_popup\": 4}";
// A valid answer, already in the cache form.
const std::string DOC_OK =
    "{\"produtos\": [{\"codbarras\": \"333333\", \"nome\": \"nuvem\"}], \"segundos_popup\": 7}";

const char* UA = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) Brivatag";

Route body(const std::string& c, int status = 200) {
    Route r;
    r.body = c;
    r.status = status;
    return r;
}

Route redirect(const std::string& to, const std::string& content = "") {
    Route r = body(content, 302);
    r.headers["Location"] = to;
    return r;
}

long long now_s() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A data folder with (optionally) a previous cache file and a lista.json.
struct DataFolder {
    TempDir dir;
    std::string cache = dir / "config_cache.json";
    std::string lista = dir / "lista.json";
    DataFolder(bool with_cache) {
        if (with_cache) write_file(cache, OLD_CACHE);
        write_file(lista, LIST_DOC);
    }
    Config load(const std::string& url) const {
        Sources s{[&] { return _buscar_nuvem(url, cache); }, cache, lista};
        return carregar_config(s, true);
    }
};

// A valid document of `size` bytes: one product whose name fills it up.
std::string document_of(std::size_t size) {
    const std::string head = "{\"produtos\": [{\"codbarras\": \"555555\", \"nome\": \"";
    const std::string tail = "\"}]}";
    return head + std::string(size - head.size() - tail.size(), 'n') + tail;
}

// The cap the tests hold bodies to (the program's is MAX_DOCUMENT_BYTES).
constexpr std::size_t TEST_CAP = 1 << 20;

// A valid document served compactly: its products are `count` zeros, so that its cache form,
// with ", " between them, is half as long again.
std::string compact_zeros(std::size_t count) {
    std::string doc = "{\"produtos\":[";
    for (std::size_t i = 0; i < count; ++i) doc += i ? ",0" : "0";
    return doc + "]}";
}

std::string first_code(const Config& c) {
    return c.produtos.empty() ? "" : c.produtos.in_order().front().first;
}

class CloudFetch : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        server = new ConfigServer();
        Route cookie = body(DOC_OK);
        cookie.headers = {{"Set-Cookie", "session=1; Path=/"},
                          {"ETag", "\"v1\""},
                          {"Last-Modified", "Wed, 21 Oct 2015 07:28:00 GMT"}};
        Route trickle = body(DOC_OK);
        // Longer than the 7-s limit in all, but never 7 s without a byte.
        trickle.pieces = 5;
        trickle.piece_pause = 2;
        Route silence;
        silence.silence = 20;
        // A byte every 5 s: each 7-s step sees progress, and the whole would take 8 minutes.
        Route drip = body(DOC_OK);
        drip.pieces = static_cast<int>(DOC_OK.size());
        drip.piece_pause = 5;
        Route endless = body("{\"produtos\": []");
        endless.endless = true;
        Route announced = body("{\"produtos\": []}");
        announced.announce = TEST_CAP + 1;  // and the rest never comes
        // Large bodies lie in files, so the routes stay small.
        bodies = new TempDir();
        const auto from_file = [](const std::string& nome, const std::string& bytes) {
            Route r;
            r.body_file = *bodies / nome;
            write_file(r.body_file, bytes);
            return r;
        };
        server->set_routes({
            {"", body(DOC_OK)},
            {"ok", body(DOC_OK)},
            {"cookie", cookie},
            {"s304", body(DOC_OK, 304)},
            {"s404", body(DOC_OK, 404)},
            {"s500", body(DOC_OK, 500)},
            {"loop", redirect("/loop/api/config")},
            {"redir", redirect("/ok/api/config")},
            // The body of a redirect is not part of the document.
            {"redirect_body", redirect("/ok/api/config", "{\"produtos\": [1, 2")},
            {"utf8", body("{\"produtos\": [], \"nome\": \"P\xe3o\"}")},
            {"bom", body("\xef\xbb\xbf" + DOC_OK)},
            {"arr", body("[]")},
            {"empty_object", body("{}")},
            {"str", body("\"produtos\"")},
            {"high", body("{\"produtos\": [], \"nome\": \"a\\ud800\"}")},
            {"low", body("{\"produtos\": [], \"nome\": \"\\udc00b\"}")},
            {"empty_list", body("{\"produtos\": []}")},
            {"null_list", body("{\"produtos\": null}")},
            {"accents",
             body("{\n  \"produtos\": [ {\"codbarras\": \"444444\", \"nome\": "
                  "\"P\xc3\xa3o de A\xc3\xa7\xc3\xba\x63\x61r \xe2\x80\x93 \xc2\xbd kg\","
                  " \"preco\": 1.50} ],\n  \"nota\": \"linha\\nnova \xc3\xa7\"\n}\n")},
            {"trickle", trickle},
            {"silence", silence},
            {"drip", drip},
            {"endless", endless},
            {"announced", announced},
            {"at_cap", from_file("at_cap", document_of(TEST_CAP))},
            {"over_cap", from_file("over_cap", document_of(TEST_CAP + 1))},
            {"large", from_file("large", document_of(4 * TEST_CAP))},
            // Under the cap as served; as cached, under it and over it.
            {"cached_under_cap", from_file("cached_under_cap", compact_zeros(300000))},
            {"cached_over_cap", from_file("cached_over_cap", compact_zeros(400000))},
        });
        ASSERT_TRUE(server->ok());
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
        delete bodies;
        bodies = nullptr;
    }
    static std::string url(const std::string& route) { return config_url_for(server->base(route)); }
    static ConfigServer* server;
    static TempDir* bodies;
};

ConfigServer* CloudFetch::server = nullptr;
TempDir* CloudFetch::bodies = nullptr;

TEST_F(CloudFetch, RequestCarriesPathTimeAndTheTwoHeadersOnly) {
    DataFolder d(false);
    const long long before = now_s();
    ASSERT_TRUE(_buscar_nuvem(url(""), d.cache));
    const long long after = now_s();

    std::vector<Request> seen;
    for (auto& p : server->requests())
        if (p.path == "/api/config") seen.push_back(p);
    ASSERT_EQ(seen.size(), 1u);
    const Request& p = seen[0];
    ASSERT_EQ(p.query.rfind("t=", 0), 0u) << p.query;
    const std::string t = p.query.substr(2);
    ASSERT_FALSE(t.empty());
    ASSERT_EQ(t.find_first_not_of("0123456789"), std::string::npos) << t;
    EXPECT_GE(std::stoll(t), before);
    EXPECT_LE(std::stoll(t), after);
    EXPECT_EQ(p.header("User-Agent"), UA);
    EXPECT_EQ(p.header("Cache-Control"), "no-cache");
    const auto enc = p.header("Accept-Encoding");
    EXPECT_TRUE(!enc || *enc == "identity") << *enc;
    EXPECT_FALSE(p.header("Cookie"));
}

TEST_F(CloudFetch, NothingCarriesOverFromOneFetchToTheNext) {
    DataFolder d(false);
    ASSERT_TRUE(_buscar_nuvem(url("cookie"), d.cache));
    ASSERT_TRUE(_buscar_nuvem(url("cookie"), d.cache));
    std::vector<Request> seen;
    for (auto& p : server->requests())
        if (p.path == "/cookie/api/config") seen.push_back(p);
    ASSERT_EQ(seen.size(), 2u);
    for (const char* h : {"Cookie", "If-None-Match", "If-Modified-Since"})
        EXPECT_FALSE(seen[1].header(h)) << h;
}

// The system's proxy settings (on Linux the proxy variables): the local server, set as the
// proxy, answers for a host name that does not resolve.
TEST_F(CloudFetch, GoesThroughTheSystemProxy) {
    DataFolder d(true);
    ChildProcess child({fs::read_symlink("/proc/self/exe").string(), "--fetch",
                        "http://config.invalid/proxy/api/config", d.cache},
                       {{"http_proxy", server->base()}, {"no_proxy", ""}});
    const int st = child.wait_exit(std::chrono::seconds(60));
    ASSERT_TRUE(st >= 0 && WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0);
    EXPECT_EQ(read_file(d.cache), DOC_OK);
    int seen = 0;
    for (auto& p : server->requests())
        if (p.path == "/proxy/api/config" && p.header("Host") == "config.invalid") ++seen;
    EXPECT_EQ(seen, 1);
}

// Each fault leaves the cache byte for byte as it was, and the snapshot comes from the cache or,
// without one, from lista.json (and no cache file appears).
TEST_F(CloudFetch, FaultsLeaveTheCacheAndFallBack) {
    TempDir another;
    // A file: base would name a readable document; only web addresses may be fetched.
    fs::create_directories(another / "api");
    write_file(another / "api/config", DOC_OK);

    struct Case {
        const char* what;
        std::string url;
        std::function<void(const DataFolder&)> prepare;
    };
    const std::vector<Case> cases = {
        {"connection refused", config_url_for("http://127.0.0.1:" + std::to_string(closed_port())),
         nullptr},
        {"304", url("s304"), nullptr},
        {"404", url("s404"), nullptr},
        {"500", url("s500"), nullptr},
        {"redirect loop", url("loop"), nullptr},
        {"invalid UTF-8", url("utf8"), nullptr},
        {"byte-order mark", url("bom"), nullptr},
        {"array", url("arr"), nullptr},
        {"object without produtos", url("empty_object"), nullptr},
        {"string", url("str"), nullptr},
        {"lone high surrogate", url("high"), nullptr},
        {"lone low surrogate", url("low"), nullptr},
        {"empty base", config_url_for(""), nullptr},
        {"file base", config_url_for("file://" + another.path()), nullptr},
        // A folder in the temporary file's place: cannot be opened for writing, even by root.
        {"cache not writable", url("ok"),
         [](const DataFolder& d) { fs::create_directory(d.cache + ".tmp"); }},
    };
    for (const auto& c : cases) {
        for (bool with_cache : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (with_cache ? ", with cache" : ", no cache"));
            DataFolder d(with_cache);
            if (c.prepare) c.prepare(d);
            EXPECT_FALSE(_buscar_nuvem(c.url, d.cache));
            const Config cfg = d.load(c.url);
            if (with_cache) {
                EXPECT_EQ(read_file(d.cache), OLD_CACHE);
                EXPECT_EQ(first_code(cfg), "111111");
                EXPECT_EQ(cfg.auto_fecha, 9000);
            } else {
                EXPECT_FALSE(fs::exists(d.cache));
                EXPECT_EQ(first_code(cfg), "222222");
                EXPECT_EQ(cfg.auto_fecha, 4000);
            }
        }
    }
}

TEST_F(CloudFetch, AcceptedAnswersAreCachedInTheCacheForm) {
    const std::string accents =
        "{\"produtos\": [{\"codbarras\": \"444444\", \"nome\": \"P\xc3\xa3o de "
        "A\xc3\xa7\xc3\xba\x63\x61r \xe2\x80\x93 \xc2\xbd kg\", \"preco\": 1.5}], "
        "\"nota\": \"linha\\nnova \xc3\xa7\"}";
    struct Case {
        const char* route;
        std::string cache;
        std::string code;
        int auto_fecha;
    };
    const std::vector<Case> cases = {
        {"redir", DOC_OK, "333333", 7000},
        {"redirect_body", DOC_OK, "333333", 7000},
        {"empty_list", "{\"produtos\": []}", "", 6000},
        {"null_list", "{\"produtos\": null}", "", 6000},
        {"accents", accents, "444444", 6000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.route);
        DataFolder d(true);
        const auto doc = _buscar_nuvem(url(c.route), d.cache);
        ASSERT_TRUE(doc);
        EXPECT_EQ(read_file(d.cache), c.cache);
        EXPECT_EQ(read_json(c.cache), doc);
        const Config cfg = d.load(url(c.route));
        EXPECT_EQ(first_code(cfg), c.code);
        EXPECT_EQ(cfg.auto_fecha, c.auto_fecha);
    }
    // The accented name reaches the snapshot unchanged.
    DataFolder d(false);
    const Config cfg = d.load(url("accents"));
    const Produto* p = cfg.produtos.lookup("444444");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->get("nome")->text(),
              "P\xc3\xa3o de A\xc3\xa7\xc3\xba\x63\x61r \xe2\x80\x93 \xc2\xbd kg");
}

// A sync that brings the document the cache already holds renews the cache's time and writes
// nothing: the file is the same file, with the same bytes. Another document replaces it.
TEST_F(CloudFetch, TheSameDocumentRenewsTheCacheWithoutRewritingIt) {
    DataFolder d(false);
    ASSERT_TRUE(_buscar_nuvem(url("ok"), d.cache));
    const auto day_ago = fs::file_time_type::clock::now() - std::chrono::hours(24);
    fs::last_write_time(d.cache, day_ago);
    const auto inode = [&d] {
        struct stat st {};
        return ::stat(d.cache.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    const auto first = inode();
    ASSERT_TRUE(_buscar_nuvem(url("ok"), d.cache));
    EXPECT_EQ(read_file(d.cache), DOC_OK);
    EXPECT_EQ(inode(), first);
    EXPECT_GT(fs::last_write_time(d.cache), day_ago + std::chrono::hours(23));

    write_file(d.cache, OLD_CACHE);
    const auto other = inode();
    ASSERT_TRUE(_buscar_nuvem(url("ok"), d.cache));
    EXPECT_EQ(read_file(d.cache), DOC_OK);
    EXPECT_NE(inode(), other);  // replaced by the atomic write's rename
}

// What a failed fetch says, as --check prints it: a loop is named, not its last status.
TEST_F(CloudFetch, AFailureNamesItsCause) {
    const std::pair<std::string, std::string> cases[] = {
        {"loop", "a redirect loop: more than 10 redirects"},
        {"s404", "HTTP status 404"},
        {"arr", "the answer is not a JSON object holding produtos"},
    };
    for (const auto& [route, reason] : cases) {
        SCOPED_TRACE(route);
        std::string why;
        EXPECT_FALSE(fetch_document(url(route), &why));
        EXPECT_EQ(why, reason);
    }
}

// The request goes where the address says, and --check shows that address: the time joins a
// query the base already holds, and what follows a '#' is never sent.
TEST_F(CloudFetch, TheTimeJoinsTheQueryAndTheAddressShownIsTheOneAsked) {
    const std::string ok = server->base("ok");
    struct Case {
        const char* what;
        std::string base;
        std::string path, query_start, shown;
    };
    const Case cases[] = {
        {"a plain base", ok, "/ok/api/config", "t=", ok + "/api/config"},
        {"a base holding a query", ok + "?k=v", "/ok", "k=v/api/config&t=", ok + "?k=v/api/config"},
        {"a base holding a fragment", ok + "#part", "/ok", "t=", ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t before = server->requests().size();
        EXPECT_TRUE(fetch_document(config_url_for(c.base)));
        const std::vector<Request> seen = server->requests();
        ASSERT_EQ(seen.size(), before + 1);
        EXPECT_EQ(seen.back().path, c.path);
        EXPECT_EQ(seen.back().query.rfind(c.query_start, 0), 0u) << seen.back().query;
        EXPECT_EQ(requested_address(config_url_for(c.base)), c.shown);
    }
}

// A server slow to take the connection and then slow to begin its answer. The listening queue
// is held full by a first connection until `accept_after`, so the system drops the fetch's
// connection request and sends it again 1 s, then 3 s after the first; once it is in, the
// request waits `answer_after` for the answer.
class SlowServer {
  public:
    SlowServer(std::chrono::milliseconds accept_after, std::chrono::milliseconds answer_after) {
        listening_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        if (::bind(listening_, reinterpret_cast<sockaddr*>(&a), n) != 0 ||
            ::listen(listening_, 0) != 0 ||
            ::getsockname(listening_, reinterpret_cast<sockaddr*>(&a), &n) != 0)
            return;
        port_ = ntohs(a.sin_port);
        filler_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (::connect(filler_, reinterpret_cast<sockaddr*>(&a), n) != 0) port_ = 0;
        thread_ = std::thread([this, accept_after, answer_after] {
            std::this_thread::sleep_for(accept_after);
            ::close(::accept(listening_, nullptr, nullptr));  // the filler
            const int fd = ::accept(listening_, nullptr, nullptr);
            std::string request;
            char buf[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t got = ::read(fd, buf, sizeof buf);
                if (got <= 0) break;
                request.append(buf, static_cast<std::size_t>(got));
            }
            std::this_thread::sleep_for(answer_after);
            const std::string answer =
                "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(DOC_OK.size()) +
                "\r\nConnection: close\r\n\r\n" + DOC_OK;
            (void)!::write(fd, answer.data(), answer.size());
            ::close(fd);
        });
    }
    ~SlowServer() {
        ::shutdown(listening_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        ::close(filler_);
        ::close(listening_);
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    bool ok() const { return port_ > 0; }

  private:
    int listening_ = -1, filler_ = -1, port_ = 0;
    std::thread thread_;
};

// Connecting and waiting for the answer's headers each have a no-progress step of their own:
// 3 s to connect, then 2.5 s of silence after the request, both within a 3.5-s step.
TEST_F(CloudFetch, ConnectingAndWaitingForTheAnswerEachHaveTheirOwnStep) {
    using std::chrono::milliseconds;
    SlowServer slow(milliseconds(1500), milliseconds(2500));
    ASSERT_TRUE(slow.ok());
    DataFolder d(true);
    FetchLimits limits;
    limits.step_ms = 3500;
    const auto t0 = Clock::now();
    std::string why;
    EXPECT_TRUE(fetch_and_cache(config_url_for(slow.base()), d.cache, limits, &why)) << why;
    EXPECT_GE(Clock::now() - t0, milliseconds(4500)) << "the connection was not held back";
    EXPECT_EQ(read_file(d.cache), DOC_OK);
}

// The slow cases run side by side, each on a plain std::thread as the sync loop does, so the
// suite waits out the limits once: 7 s without progress, and 30 s for the whole exchange.
TEST_F(CloudFetch, TimeLimitsFailTheFetchWhileSteadyProgressWithinThemSucceeds) {
    struct Case {
        const char* what;
        std::string url;
        bool accepts;
        double at_least, under;  // seconds the exchange lasts
        double seconds = 0;
        bool ok = false;
        std::optional<std::string> cache{};
    };
    std::vector<Case> cases = {
        // A failure never comes early, and came from the limit, not from the server's 20-s
        // silence.
        {"silent after the request", url("silence"), false, 7, 15},
        {"silent TLS handshake",
         config_url_for("https://127.0.0.1:" + std::to_string(server->mute_port())), false, 7, 15},
        {"slow body, steady progress", url("trickle"), true, 7, 15},
        {"a byte every 5 s", url("drip"), false, 30, 40},
    };
    std::vector<std::unique_ptr<DataFolder>> folders;
    std::vector<std::thread> threads;
    for (auto& c : cases) {
        folders.push_back(std::make_unique<DataFolder>(true));
        threads.emplace_back([&c, &d = *folders.back()] {
            const auto t0 = Clock::now();
            c.ok = _buscar_nuvem(c.url, d.cache).has_value();
            c.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
            c.cache = read_file(d.cache);
        });
    }
    for (auto& t : threads) t.join();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.ok, c.accepts);
        EXPECT_GE(c.seconds, c.at_least);
        EXPECT_LT(c.seconds, c.under);
        EXPECT_EQ(c.cache, c.accepts ? DOC_OK : OLD_CACHE);
    }
}

// The body is held to a cap while it arrives: an endless answer, or one announcing more than the
// cap, fails at once, and the cache stays as it was.
TEST_F(CloudFetch, BodiesBeyondTheCapFailWhileArriving) {
    FetchLimits limits;
    limits.max_body = TEST_CAP;
    struct Case {
        const char* route;
        bool accepts;
    };
    const Case cases[] = {
        {"endless", false}, {"announced", false}, {"at_cap", true}, {"over_cap", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.route);
        DataFolder d(true);
        std::string why;
        const auto t0 = Clock::now();
        const auto doc = fetch_and_cache(url(c.route), d.cache, limits, &why);
        // Well within the 7-s step: the cap, not a time limit, ended it.
        EXPECT_LT(std::chrono::duration<double>(Clock::now() - t0).count(), 5);
        EXPECT_EQ(doc.has_value(), c.accepts) << why;
        if (c.accepts) {
            EXPECT_EQ(read_file(d.cache), document_of(TEST_CAP));
        } else {
            EXPECT_EQ(why, "the answer is larger than the cap of 1 MiB");
            EXPECT_EQ(read_file(d.cache), OLD_CACHE);
        }
    }
    // The program's own cap holds an endless answer too, well before its memory runs out.
    DataFolder d(true);
    std::string why;
    EXPECT_FALSE(_buscar_nuvem(url("endless"), d.cache, &why));
    EXPECT_EQ(why, "the answer is larger than the cap of 256 MiB");
    EXPECT_EQ(read_file(d.cache), OLD_CACHE);
}

// The cache is read back only up to the cap: a document whose cache form would be longer fails
// like one that cannot be cached, before anything is written, and the old cache stays for the
// next start. The body itself was within the cap.
TEST_F(CloudFetch, ADocumentWhoseCacheFormPassesTheCapIsNotCached) {
    FetchLimits limits;
    limits.max_body = TEST_CAP;
    limits.max_cache = TEST_CAP;
    struct Case {
        const char* route;
        bool accepts;
    };
    const Case cases[] = {{"cached_under_cap", true}, {"cached_over_cap", false}, {"at_cap", true}};
    ASSERT_LE(compact_zeros(400000).size(), TEST_CAP);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.route);
        DataFolder d(true);
        std::string why;
        const auto doc = fetch_and_cache(url(c.route), d.cache, limits, &why);
        EXPECT_EQ(doc.has_value(), c.accepts) << why;
        if (c.accepts) {
            const std::string cached = read_file(d.cache).value_or("");
            EXPECT_LE(cached.size(), TEST_CAP);
            EXPECT_EQ(read_json(cached), doc);
        } else {
            EXPECT_EQ(why, "its cache form would be larger than the cap of 1 MiB");
            EXPECT_EQ(read_file(d.cache), OLD_CACHE);
            EXPECT_FALSE(fs::exists(d.cache + ".tmp"));
            // The same body is a good document: only its cache form is too long.
            std::string text;
            ASSERT_TRUE(fetch_document(url(c.route), &why)) << why;
            EXPECT_FALSE(cache_form(*fetch_document(url(c.route)), text, TEST_CAP));
            EXPECT_TRUE(text.empty());
        }
    }
}

// Running out of memory while the answer arrives is no failure of the service: it leaves as
// std::bad_alloc, and the cache is left as it was; nor is the cache file or lista.json taken
// instead.
TEST_F(CloudFetch, OutOfMemoryLeavesAsAnException) {
    DataFolder d(true);
    ASSERT_TRUE(_buscar_nuvem(url("large"), d.cache));
    write_file(d.cache, OLD_CACHE);
    {
        LargeAllocationsFail no_memory(TEST_CAP);
        EXPECT_THROW(_buscar_nuvem(url("large"), d.cache), std::bad_alloc);
        EXPECT_THROW(d.load(url("large")), std::bad_alloc);
    }
    EXPECT_EQ(read_file(d.cache), OLD_CACHE);
}

// HTTPS: the fetch runs in a child whose private mount namespace puts a folder holding only the
// test CA in place of the system's certificate folder, so the product's own TLS settings are the
// defaults and nothing outside that child trusts the test CA.
class CloudHttps : public ::testing::Test {
  protected:
    static int fetch_in_child(const std::string& ca_dir, const std::string& url,
                              const std::string& cache, bool trust) {
        const std::string self = fs::read_symlink("/proc/self/exe").string();
        std::vector<std::string> argv =
            trust ? std::vector<std::string>{"unshare",
                                             "-m",
                                             "sh",
                                             "-c",
                                             "mount --bind \"$0\" /etc/ssl/certs && "
                                             "exec \"$1\" --fetch \"$2\" \"$3\"",
                                             ca_dir,
                                             self,
                                             url,
                                             cache}
                  : std::vector<std::string>{self, "--fetch", url, cache};
        ChildProcess child(argv);
        const int st = child.wait_exit(std::chrono::seconds(60));
        return st >= 0 && WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
};

TEST_F(CloudHttps, OnlyAVerifiedCertificateForTheHostIsAccepted) {
    if (std::system("unshare -m true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs a private mount namespace (run as root)";
    TempDir folder;
    Certificates certs(folder.path());
    ASSERT_TRUE(certs.ok);
    ConfigServer plain;
    ConfigServer trusted(certs.cert, certs.key);
    ConfigServer other_name(certs.other_cert, certs.other_key);
    ConfigServer self_signed(certs.self_signed_cert, certs.self_signed_key);
    for (auto* s : {&plain, &trusted, &other_name, &self_signed}) {
        ASSERT_TRUE(s->ok());
        s->set_routes({{"", body(DOC_OK)}, {"down", redirect(plain.base() + "/api/config")}});
    }
    std::string localhost = trusted.base();
    localhost.replace(localhost.find("127.0.0.1"), 9, "localhost");

    struct Case {
        const char* what;
        std::string base;
        bool trust;
        bool accepts;
    };
    const std::vector<Case> cases = {
        {"trusted CA", trusted.base(), true, true},
        {"trusted CA, by host name", localhost, true, true},
        {"trusted CA, not trusted outside the test", trusted.base(), false, false},
        {"self-signed", self_signed.base(), true, false},
        {"certificate for another host", other_name.base(), true, false},
        {"redirect from https down to http", trusted.base("down"), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DataFolder d(true);
        const int rc = fetch_in_child(certs.ca_dir, config_url_for(c.base), d.cache, c.trust);
        EXPECT_EQ(rc, c.accepts ? 0 : 3);
        EXPECT_EQ(read_file(d.cache), c.accepts ? DOC_OK : OLD_CACHE);
    }
    EXPECT_TRUE(plain.requests().empty());
}

}  // namespace
}  // namespace brivatag
