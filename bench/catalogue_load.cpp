// Loading the catalogue document: our carregar_config against python3's json.loads and
// RapidJSON's DOM parser on two generated documents, with the peak memory of one load.
//
// Run: bench_catalogue_load            (prints the table)
//      bench_catalogue_load --mem FILE (internal: one load in a fresh process, prints its memory)

#include <rapidjson/document.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue/documento.h"

using namespace brivatag;
namespace fs = std::filesystem;

namespace {

// ---- the documents -------------------------------------------------------------------------

std::string codigo(std::mt19937& rng) {
    std::string s = "789";
    for (int i = 0; i < 10; ++i) s += static_cast<char>('0' + rng() % 10);
    return s;
}

std::string frase(std::mt19937& rng, std::size_t tamanho) {
    static const char* palavras[] = {
        "Leve",    "também",  "o",      "acompanhamento", "ideal", "para", "seu",      "café",
        "da",      "manhã",   "pão",    "queijo",         "suco",  "com",  "desconto", "na",
        "segunda", "unidade", "oferta", "válida"};
    std::string s;
    while (s.size() < tamanho) {
        if (!s.empty()) s += ' ';
        s += palavras[rng() % std::size(palavras)];
    }
    return s;
}

std::string base64(std::mt19937& rng, std::size_t tamanho) {
    static const char alfabeto[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string s(tamanho, 'A');
    for (char& c : s) c = alfabeto[rng() % 64];
    return s;
}

// `n` products; with `foto_bytes` > 0 each carries an embedded photo of that many base64 chars.
std::string documento(std::size_t n, std::size_t foto_bytes) {
    std::mt19937 rng(7);
    std::string s =
        "{\"diagnostico\": false, \"som\": true, \"segundos_popup\": 8, \"produtos\": [";
    for (std::size_t i = 0; i < n; ++i) {
        if (i) s += ", ";
        const std::string cod = codigo(rng);
        s += "{\"codbarras\": \"" + cod + "\", \"nome\": \"" + frase(rng, 40) +
             "\", \"preco\": \"+R$ " + std::to_string(rng() % 100) + "," +
             std::to_string(10 + rng() % 90) + "\", \"mensagem\": \"" + frase(rng, 120) +
             "\", \"codadd\": \"" + codigo(rng) +
             "\", \"estoque\": " + std::to_string(rng() % 500) +
             ", \"peso\": " + std::to_string(rng() % 1000) + ".25, \"foto\": \"" + cod + ".png\"";
        if (foto_bytes)
            s += ", \"foto_data\": \"data:image/png;base64," + base64(rng, foto_bytes) + "\"";
        s += "}";
    }
    s += "]}";
    return s;
}

std::string ler_arquivo(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

std::string executar(const std::string& comando) {
    std::string saida;
    if (FILE* f = popen(comando.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) saida.append(buf, n);
        pclose(f);
    }
    return saida;
}

// ---- timing --------------------------------------------------------------------------------

struct Tempo {
    double melhor = 0, mediana = 0;  // seconds
};

Tempo medir(int repeticoes, const std::function<void()>& f) {
    f();  // warm the page cache and the allocator
    std::vector<double> t;
    for (int i = 0; i < repeticoes; ++i) {
        auto a = std::chrono::steady_clock::now();
        f();
        t.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count());
    }
    std::sort(t.begin(), t.end());
    return {t.front(), t[t.size() / 2]};
}

const char* const PYTHON_LOADS = R"(
import json, sys, time
data = open(sys.argv[1], "rb").read()
json.loads(data)
t = []
for _ in range(int(sys.argv[2])):
    a = time.perf_counter()
    json.loads(data)
    t.append(time.perf_counter() - a)
t.sort()
print(t[0], t[len(t) // 2])
)";

Tempo python(const fs::path& script, const fs::path& doc, int repeticoes) {
    Tempo t;
    std::istringstream(executar("/usr/bin/python3 " + script.string() + " " + doc.string() + " " +
                                std::to_string(repeticoes))) >>
        t.melhor >> t.mediana;
    return t;
}

// ---- memory --------------------------------------------------------------------------------

long status_kb(const char* campo) {
    std::ifstream f("/proc/self/status");
    std::string linha;
    while (std::getline(f, linha)) {
        if (linha.rfind(campo, 0) == 0) return std::atol(linha.c_str() + std::strlen(campo));
    }
    return -1;
}

// In a fresh process: reset the high-water mark, load once, report peak and kept memory.
int modo_memoria(const char* caminho) {
    Fontes fontes{nullptr, "", caminho};
    std::ofstream("/proc/self/clear_refs") << "5";  // resets VmHWM to the current RSS
    const long antes = status_kb("VmRSS:");
    Config c = carregar_config(fontes, false);
    const long pico = status_kb("VmHWM:");
    const long depois = status_kb("VmRSS:");
    std::printf("%ld %ld %zu\n", pico - antes, depois - antes, c.produtos.tamanho());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--mem") return modo_memoria(argv[2]);

    char modelo[] = "/tmp/brivatag-bench-XXXXXX";
    if (!mkdtemp(modelo)) return 1;
    const fs::path pasta = modelo;
    const fs::path script = pasta / "loads.py";
    std::ofstream(script) << PYTHON_LOADS;
    const std::string eu = fs::read_symlink("/proc/self/exe").string();

    struct Caso {
        const char* nome;
        std::size_t produtos, foto;
        int repeticoes;
    };
    const Caso casos[] = {{"10k products", 10000, 0, 40}, {"300 photos", 300, 133000, 15}};

    std::printf("%-13s %8s | %9s %9s %9s %9s | %7s %7s | %9s %9s\n", "document", "MB", "ours MB/s",
                "python", "rapidjson", "rj strict", "vs py", "vs rj", "peak/size", "kept/size");
    for (const Caso& c : casos) {
        const fs::path arquivo =
            pasta / (std::string("lista-") + std::to_string(c.produtos) + ".json");
        std::ofstream(arquivo, std::ios::binary) << documento(c.produtos, c.foto);
        const std::string bytes = ler_arquivo(arquivo);
        const double mb = static_cast<double>(bytes.size()) / 1e6;

        Fontes fontes{nullptr, "", arquivo.string()};
        std::size_t n = 0;
        Tempo nosso =
            medir(c.repeticoes, [&] { n += carregar_config(fontes, false).produtos.tamanho(); });
        Tempo rj = medir(c.repeticoes, [&] {
            rapidjson::Document d;
            d.Parse(bytes.data(), bytes.size());
            n += d.HasParseError() ? 0 : 1;
        });
        Tempo rj_estrito = medir(c.repeticoes, [&] {
            rapidjson::Document d;
            d.Parse<rapidjson::kParseValidateEncodingFlag | rapidjson::kParseFullPrecisionFlag |
                    rapidjson::kParseNanAndInfFlag>(bytes.data(), bytes.size());
            n += d.HasParseError() ? 0 : 1;
        });
        Tempo py = python(script, arquivo, c.repeticoes);

        long pico_kb = 0, mantido_kb = 0;
        std::istringstream(executar(eu + " --mem " + arquivo.string())) >> pico_kb >> mantido_kb;
        const double kb = static_cast<double>(bytes.size()) / 1024.0;

        auto mbs = [&](const Tempo& t) { return t.mediana > 0 ? mb / t.mediana : 0.0; };
        std::printf("%-13s %8.2f | %9.0f %9.0f %9.0f %9.0f | %7.2f %7.2f | %9.2f %9.2f\n", c.nome,
                    mb, mbs(nosso), mbs(py), mbs(rj), mbs(rj_estrito), mbs(nosso) / mbs(py),
                    mbs(nosso) / mbs(rj), pico_kb / kb, mantido_kb / kb);
        if (n == 0) std::printf("(nothing loaded)\n");
    }
    std::printf(
        "\nMB/s from the median of the repetitions. ours = carregar_config from a lista file (file "
        "read,\nparse, normalisation); python = json.loads on the bytes; rapidjson = "
        "Document::Parse in memory\n(rj strict: with UTF-8 validation and full-precision "
        "numbers). peak/size = high-water RSS\nof one load in a fresh process over the "
        "document's size; kept/size = what the snapshot keeps.\n");
    if (std::getenv("BENCH_KEEP")) {
        std::printf("documents kept in %s\n", pasta.c_str());
    } else {
        fs::remove_all(pasta);
    }
    return 0;
}
