// The fetch against real local servers: the request as sent, the faults that must leave the
// cache as it was, the answers that must be cached, and the time-outs.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <thread>

#include "catalogue/cloud.h"
#include "catalogue/documento.h"
#include "catalogue/json_io.h"
#include "tests/cloud/cloud_support.h"

namespace brivatag {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// What earlier runs left behind, and the hand-placed list.
const std::string CACHE_ANTIGO =
    "{\"produtos\": [{\"codbarras\": \"111111\", \"nome\": \"antigo\"}],\n \"segundos_popup\": 9}";
const std::string LISTA = "{\"produtos\": [{\"codbarras\": \"222222\"}], \"segundos_popup\": 4}";
// A valid answer, already in the cache form.
const std::string DOC_OK =
    "{\"produtos\": [{\"codbarras\": \"333333\", \"nome\": \"nuvem\"}], \"segundos_popup\": 7}";

const char* UA = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) Brivatag";

Rota corpo(const std::string& c, int status = 200) {
    Rota r;
    r.corpo = c;
    r.status = status;
    return r;
}

Rota redirecao(const std::string& para) {
    Rota r;
    r.status = 302;
    r.cabecalhos["Location"] = para;
    return r;
}

long long agora_s() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A data folder with (optionally) a previous cache file and a lista.json.
struct Dados {
    TempDir dir;
    std::string cache = dir / "config_cache.json";
    std::string lista = dir / "lista.json";
    Dados(bool com_cache) {
        if (com_cache) gravar_arquivo(cache, CACHE_ANTIGO);
        gravar_arquivo(lista, LISTA);
    }
    Config carregar(const std::string& url) const {
        Fontes f{[&] { return _buscar_nuvem(url, cache); }, cache, lista};
        return carregar_config(f, true);
    }
};

std::string primeiro_codigo(const Config& c) {
    return c.produtos.vazio() ? "" : c.produtos.em_ordem().front().first;
}

class CloudFetch : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        servidor = new ConfigServer();
        Rota cookie = corpo(DOC_OK);
        cookie.cabecalhos = {{"Set-Cookie", "sessao=1; Path=/"},
                             {"ETag", "\"v1\""},
                             {"Last-Modified", "Wed, 21 Oct 2015 07:28:00 GMT"}};
        Rota gotejo = corpo(DOC_OK);
        // Longer than the 7-s limit in all, but never 7 s without a byte.
        gotejo.pedacos = 5;
        gotejo.pausa = 2;
        Rota silencio;
        silencio.silencio = 20;
        servidor->rotas({
            {"", corpo(DOC_OK)},
            {"ok", corpo(DOC_OK)},
            {"cookie", cookie},
            {"s304", corpo(DOC_OK, 304)},
            {"s404", corpo(DOC_OK, 404)},
            {"s500", corpo(DOC_OK, 500)},
            {"loop", redirecao("/loop/api/config")},
            {"redir", redirecao("/ok/api/config")},
            {"utf8", corpo("{\"produtos\": [], \"nome\": \"P\xe3o\"}")},
            {"bom", corpo("\xef\xbb\xbf" + DOC_OK)},
            {"arr", corpo("[]")},
            {"vazio", corpo("{}")},
            {"str", corpo("\"produtos\"")},
            {"alto", corpo("{\"produtos\": [], \"nome\": \"a\\ud800\"}")},
            {"baixo", corpo("{\"produtos\": [], \"nome\": \"\\udc00b\"}")},
            {"lista_vazia", corpo("{\"produtos\": []}")},
            {"nulo", corpo("{\"produtos\": null}")},
            {"acentos",
             corpo("{\n  \"produtos\": [ {\"codbarras\": \"444444\", \"nome\": "
                   "\"P\xc3\xa3o de A\xc3\xa7\xc3\xba\x63\x61r \xe2\x80\x93 \xc2\xbd kg\","
                   " \"preco\": 1.50} ],\n  \"nota\": \"linha\\nnova \xc3\xa7\"\n}\n")},
            {"gotejo", gotejo},
            {"silencio", silencio},
        });
        ASSERT_TRUE(servidor->ok());
    }
    static void TearDownTestSuite() {
        delete servidor;
        servidor = nullptr;
    }
    static std::string url(const std::string& rota) { return config_url_de(servidor->base(rota)); }
    static ConfigServer* servidor;
};

ConfigServer* CloudFetch::servidor = nullptr;

TEST_F(CloudFetch, RequestCarriesPathTimeAndTheTwoHeadersOnly) {
    Dados d(false);
    const long long antes = agora_s();
    ASSERT_TRUE(_buscar_nuvem(url(""), d.cache));
    const long long depois = agora_s();

    std::vector<Pedido> vistos;
    for (auto& p : servidor->pedidos())
        if (p.path == "/api/config") vistos.push_back(p);
    ASSERT_EQ(vistos.size(), 1u);
    const Pedido& p = vistos[0];
    ASSERT_EQ(p.query.rfind("t=", 0), 0u) << p.query;
    const std::string t = p.query.substr(2);
    ASSERT_FALSE(t.empty());
    ASSERT_EQ(t.find_first_not_of("0123456789"), std::string::npos) << t;
    EXPECT_GE(std::stoll(t), antes);
    EXPECT_LE(std::stoll(t), depois);
    EXPECT_EQ(p.cabecalho("User-Agent"), UA);
    EXPECT_EQ(p.cabecalho("Cache-Control"), "no-cache");
    const auto enc = p.cabecalho("Accept-Encoding");
    EXPECT_TRUE(!enc || *enc == "identity") << *enc;
    EXPECT_FALSE(p.cabecalho("Cookie"));
}

TEST_F(CloudFetch, NothingCarriesOverFromOneFetchToTheNext) {
    Dados d(false);
    ASSERT_TRUE(_buscar_nuvem(url("cookie"), d.cache));
    ASSERT_TRUE(_buscar_nuvem(url("cookie"), d.cache));
    std::vector<Pedido> vistos;
    for (auto& p : servidor->pedidos())
        if (p.path == "/cookie/api/config") vistos.push_back(p);
    ASSERT_EQ(vistos.size(), 2u);
    for (const char* h : {"Cookie", "If-None-Match", "If-Modified-Since"})
        EXPECT_FALSE(vistos[1].cabecalho(h)) << h;
}

// The system's proxy settings (on Linux the proxy variables): the local server, set as the
// proxy, answers for a host name that does not resolve.
TEST_F(CloudFetch, GoesThroughTheSystemProxy) {
    Dados d(true);
    ChildProcess filho({fs::read_symlink("/proc/self/exe").string(), "--fetch",
                        "http://config.invalid/proxy/api/config", d.cache},
                       {{"http_proxy", servidor->base()}, {"no_proxy", ""}});
    const int st = filho.wait_exit(std::chrono::seconds(60));
    ASSERT_TRUE(st >= 0 && WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0);
    EXPECT_EQ(ler_arquivo(d.cache), DOC_OK);
    int vistos = 0;
    for (auto& p : servidor->pedidos())
        if (p.path == "/proxy/api/config" && p.cabecalho("Host") == "config.invalid") ++vistos;
    EXPECT_EQ(vistos, 1);
}

// Each fault leaves the cache byte for byte as it was, and the snapshot comes from the cache or,
// without one, from lista.json (and no cache file appears).
TEST_F(CloudFetch, FaultsLeaveTheCacheAndFallBack) {
    TempDir outra;
    // A file: base would name a readable document; only web addresses may be fetched.
    fs::create_directories(outra / "api");
    gravar_arquivo(outra / "api/config", DOC_OK);

    struct Caso {
        const char* nome;
        std::string url;
        std::function<void(const Dados&)> preparar;
    };
    const std::vector<Caso> casos = {
        {"connection refused", config_url_de("http://127.0.0.1:" + std::to_string(porta_fechada())),
         nullptr},
        {"304", url("s304"), nullptr},
        {"404", url("s404"), nullptr},
        {"500", url("s500"), nullptr},
        {"redirect loop", url("loop"), nullptr},
        {"invalid UTF-8", url("utf8"), nullptr},
        {"byte-order mark", url("bom"), nullptr},
        {"array", url("arr"), nullptr},
        {"object without produtos", url("vazio"), nullptr},
        {"string", url("str"), nullptr},
        {"lone high surrogate", url("alto"), nullptr},
        {"lone low surrogate", url("baixo"), nullptr},
        {"empty base", config_url_de(""), nullptr},
        {"file base", config_url_de("file://" + outra.path()), nullptr},
        // A folder in the temporary file's place: cannot be opened for writing, even by root.
        {"cache not writable", url("ok"),
         [](const Dados& d) { fs::create_directory(d.cache + ".tmp"); }},
    };
    for (const auto& c : casos) {
        for (bool com_cache : {true, false}) {
            SCOPED_TRACE(std::string(c.nome) + (com_cache ? ", with cache" : ", no cache"));
            Dados d(com_cache);
            if (c.preparar) c.preparar(d);
            EXPECT_FALSE(_buscar_nuvem(c.url, d.cache));
            const Config cfg = d.carregar(c.url);
            if (com_cache) {
                EXPECT_EQ(ler_arquivo(d.cache), CACHE_ANTIGO);
                EXPECT_EQ(primeiro_codigo(cfg), "111111");
                EXPECT_EQ(cfg.auto_fecha, 9000);
            } else {
                EXPECT_FALSE(fs::exists(d.cache));
                EXPECT_EQ(primeiro_codigo(cfg), "222222");
                EXPECT_EQ(cfg.auto_fecha, 4000);
            }
        }
    }
}

TEST_F(CloudFetch, AcceptedAnswersAreCachedInTheCacheForm) {
    const std::string acentos =
        "{\"produtos\": [{\"codbarras\": \"444444\", \"nome\": \"P\xc3\xa3o de "
        "A\xc3\xa7\xc3\xba\x63\x61r \xe2\x80\x93 \xc2\xbd kg\", \"preco\": 1.5}], "
        "\"nota\": \"linha\\nnova \xc3\xa7\"}";
    struct Caso {
        const char* rota;
        std::string cache;
        std::string codigo;
        int auto_fecha;
    };
    const std::vector<Caso> casos = {
        {"redir", DOC_OK, "333333", 7000},
        {"lista_vazia", "{\"produtos\": []}", "", 6000},
        {"nulo", "{\"produtos\": null}", "", 6000},
        {"acentos", acentos, "444444", 6000},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.rota);
        Dados d(true);
        const auto doc = _buscar_nuvem(url(c.rota), d.cache);
        ASSERT_TRUE(doc);
        EXPECT_EQ(ler_arquivo(d.cache), c.cache);
        EXPECT_EQ(ler_json(c.cache), doc);
        const Config cfg = d.carregar(url(c.rota));
        EXPECT_EQ(primeiro_codigo(cfg), c.codigo);
        EXPECT_EQ(cfg.auto_fecha, c.auto_fecha);
    }
    // The accented name reaches the snapshot unchanged.
    Dados d(false);
    const Config cfg = d.carregar(url("acentos"));
    const Produto* p = cfg.produtos.buscar("444444");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->get("nome")->text(),
              "P\xc3\xa3o de A\xc3\xa7\xc3\xba\x63\x61r \xe2\x80\x93 \xc2\xbd kg");
}

// The slow cases run side by side, each on a plain std::thread as the sync loop does, so the
// suite waits out the 7-s limit once.
TEST_F(CloudFetch, SevenSecondsWithoutProgressFailWhileProgressKeepsItAlive) {
    struct Caso {
        const char* nome;
        std::string url;
        bool aceita;
        double segundos = 0;
        bool ok = false;
        std::optional<std::string> cache{};
    };
    std::vector<Caso> casos = {
        {"silent after the request", url("silencio"), false},
        {"silent TLS handshake",
         config_url_de("https://127.0.0.1:" + std::to_string(servidor->mute_port())), false},
        {"slow body, steady progress", url("gotejo"), true},
    };
    std::vector<std::unique_ptr<Dados>> dados;
    std::vector<std::thread> threads;
    for (auto& c : casos) {
        dados.push_back(std::make_unique<Dados>(true));
        threads.emplace_back([&c, &d = *dados.back()] {
            const auto t0 = Clock::now();
            c.ok = _buscar_nuvem(c.url, d.cache).has_value();
            c.segundos = std::chrono::duration<double>(Clock::now() - t0).count();
            c.cache = ler_arquivo(d.cache);
        });
    }
    for (auto& t : threads) t.join();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(c.ok, c.aceita);
        // Either way the exchange lasted at least one 7-s step (a failure never comes early),
        // and a failure came from the limit, not from the server's 20-s silence.
        EXPECT_GE(c.segundos, 7.0);
        if (!c.aceita) {
            EXPECT_LT(c.segundos, 15);
        }
        EXPECT_EQ(c.cache, c.aceita ? DOC_OK : CACHE_ANTIGO);
    }
}

// HTTPS: the fetch runs in a child whose private mount namespace puts a folder holding only the
// test CA in place of the system's certificate folder, so the product's own TLS settings are the
// defaults and nothing outside that child trusts the test CA.
class CloudHttps : public ::testing::Test {
  protected:
    static int buscar_em_filho(const std::string& ca_dir, const std::string& url,
                               const std::string& cache, bool confiar) {
        const std::string self = fs::read_symlink("/proc/self/exe").string();
        std::vector<std::string> argv =
            confiar ? std::vector<std::string>{"unshare",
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
        ChildProcess filho(argv);
        const int st = filho.wait_exit(std::chrono::seconds(60));
        return st >= 0 && WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
};

TEST_F(CloudHttps, OnlyAVerifiedCertificateForTheHostIsAccepted) {
    if (std::system("unshare -m true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs a private mount namespace (run as root)";
    TempDir pasta;
    Certificados certs(pasta.path());
    ASSERT_TRUE(certs.ok);
    ConfigServer simples;
    ConfigServer confiavel(certs.cert, certs.key);
    ConfigServer outro_nome(certs.outro_cert, certs.outro_key);
    ConfigServer auto_assinado(certs.auto_cert, certs.auto_key);
    for (auto* s : {&simples, &confiavel, &outro_nome, &auto_assinado}) {
        ASSERT_TRUE(s->ok());
        s->rotas({{"", corpo(DOC_OK)}, {"desce", redirecao(simples.base() + "/api/config")}});
    }
    std::string localhost = confiavel.base();
    localhost.replace(localhost.find("127.0.0.1"), 9, "localhost");

    struct Caso {
        const char* nome;
        std::string base;
        bool confiar;
        bool aceita;
    };
    const std::vector<Caso> casos = {
        {"trusted CA", confiavel.base(), true, true},
        {"trusted CA, by host name", localhost, true, true},
        {"trusted CA, not trusted outside the test", confiavel.base(), false, false},
        {"self-signed", auto_assinado.base(), true, false},
        {"certificate for another host", outro_nome.base(), true, false},
        {"redirect from https down to http", confiavel.base("desce"), true, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Dados d(true);
        const int rc = buscar_em_filho(certs.ca_dir, config_url_de(c.base), d.cache, c.confiar);
        EXPECT_EQ(rc, c.aceita ? 0 : 3);
        EXPECT_EQ(ler_arquivo(d.cache), c.aceita ? DOC_OK : CACHE_ANTIGO);
    }
    EXPECT_TRUE(simples.pedidos().empty());
}

}  // namespace
}  // namespace brivatag
