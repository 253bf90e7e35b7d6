// The JSON reader: strict UTF-8, RFC 8259 plus NaN, Infinity and -Infinity, exact integers.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

#include "catalogue/json_detail.h"
#include "catalogue/json_io.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace brivatag {

namespace detail {

// The lead byte fixes the length, and only the second byte needs a narrower range, since overlong
// forms, surrogates and values past U+10FFFF all show there. Example: E2 82 AC starts with cp = 2,
// becomes 0x82 after the second byte and 0x20AC after the third. The caller guarantees at least
// one byte at `p`, and `cp` means something only when the result is not 0.
std::size_t utf8_sequencia(const unsigned char* p, const unsigned char* fim, char32_t& cp) {
    const unsigned char b0 = p[0];
    std::size_t n;
    unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
    // C0 and C1 are left out because they could only start overlong forms of ASCII; they end in
    // the last branch with stray continuation bytes and F5 to FF.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3;
        cp = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;  // overlong
        if (b0 == 0xED) hi = 0x9F;  // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4;
        cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;  // overlong
        if (b0 == 0xF4) hi = 0x8F;  // beyond U+10FFFF
    } else {
        return 0;
    }
    // Must come before p[1] is read: a sequence cut off by the end of the text would otherwise be
    // read past `fim`.
    if (static_cast<std::size_t>(fim - p) < n) return 0;
    if (p[1] < lo || p[1] > hi) return 0;
    cp = (cp << 6) | (p[1] & 0x3F);
    for (std::size_t i = 2; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    return n;
}

namespace {

// Up to 15 significant digits and a power of ten up to 1e22 are both exact doubles, so a single
// multiplication or division rounds correctly; other texts take the general path.
std::optional<double> double_simples(std::string_view t) {
    // 1e22 is the last power of ten that a double holds exactly, so the table ends there and
    // bounds the exponents accepted below.
    static constexpr double POTENCIAS[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                           1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                           1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // The point is dropped while the digits gather in `m`, and `expoente` makes up for it: 19.99
    // becomes m = 1999 with expoente = -2.
    std::uint64_t m = 0;
    int significativos = 0, expoente = 0;
    std::size_t i = 0;
    auto digitos = [&](bool fracao) {
        for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
            // Leading zeros do not count as significant, so 0.00012 has two digits (m = 12,
            // expoente = -5). Zeros after the first nonzero digit do count.
            if (m != 0 || t[i] != '0') ++significativos;
            m = m * 10 + static_cast<unsigned>(t[i] - '0');
            if (fracao) --expoente;
            // The sixteenth significant digit ends the attempt, which also keeps `m` far from
            // overflowing 64 bits.
            if (significativos > 15) return false;
        }
        return true;
    };
    if (!digitos(false)) return std::nullopt;
    if (i < t.size() && t[i] == '.') {
        ++i;
        if (!digitos(true)) return std::nullopt;
    }
    // The text was checked beforehand, so whatever follows the digits here can only be an 'e' or
    // 'E' with its exponent.
    if (i < t.size()) {  // the exponent
        ++i;
        const bool menos = i < t.size() && t[i] == '-';
        if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
        int e = 0;
        for (; i < t.size(); ++i) {
            e = e * 10 + (t[i] - '0');
            // Giving up here keeps `e` from overflowing on a long run of exponent digits; the
            // general path takes such texts.
            if (e > 1000) return std::nullopt;
        }
        expoente += menos ? -e : e;
    }
    // Zero is settled before the exponent's range is looked at, so 0e500 is 0.0 and needs no power
    // from the table.
    if (m == 0) return 0.0;
    if (expoente < -22 || expoente > 22) return std::nullopt;
    const double d = static_cast<double>(m);
    // Negative exponents divide by the exact power instead of multiplying by an inexact one such
    // as 0.01: 19.99 is 1999 / 100, rounded once.
    return expoente < 0 ? d / POTENCIAS[-expoente] : d * POTENCIAS[expoente];
}

}  // namespace

// The sign is taken off first and put back at the end, so both paths below work on a magnitude and
// "-0.0" still gives a negative zero. The short path is tried first; std::from_chars handles what
// it declines.
double ler_double(std::string_view t) {
    const bool negativo = !t.empty() && t.front() == '-';
    if (negativo) t.remove_prefix(1);
    if (auto simples = double_simples(t)) return negativo ? -*simples : *simples;
    double v = 0.0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
    // std::from_chars reports overflow and underflow with the same code and leaves `v` unchanged,
    // so the text itself has to tell which of the two it was.
    if (r.ec == std::errc::result_out_of_range) {
        // Overflow or underflow: the decimal exponent of the first significant digit decides.
        long long expoente = 0;
        std::size_t e = t.find_first_of("eE");
        std::string_view mantissa = t.substr(0, e);
        if (e != std::string_view::npos) {
            std::string_view ex = t.substr(e + 1);
            bool menos = !ex.empty() && ex.front() == '-';
            if (!ex.empty() && (ex.front() == '-' || ex.front() == '+')) ex.remove_prefix(1);
            for (char c : ex) {
                // The cap stops the sum from overflowing on an endless exponent; at that size the
                // further digits no longer matter to the choice between infinity and zero.
                if (expoente < 1'000'000'000) expoente = expoente * 10 + (c - '0');
            }
            if (menos) expoente = -expoente;
        }
        std::size_t ponto = mantissa.find('.');
        std::size_t inteiros = ponto == std::string_view::npos ? mantissa.size() : ponto;
        std::size_t primeiro = mantissa.find_first_of("123456789");
        long long posicao = 0;
        // `posicao` is the power of ten of the first nonzero digit: 2 for "123.4" (inteiros = 3,
        // primeiro = 0) and -3 for "0.001" (inteiros = 1, primeiro = 4). When there is no such
        // digit, npos fails both tests and it stays 0.
        if (primeiro < inteiros) {
            posicao = static_cast<long long>(inteiros - primeiro) - 1;
        } else if (primeiro != std::string_view::npos) {
            posicao = -static_cast<long long>(primeiro - inteiros);
        }
        // Only values far outside the range of a double get here, so the sign of the total
        // exponent is enough: 1e400 gives 0 + 400 and infinity, 1e-400 gives zero.
        v = posicao + expoente > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return negativo ? -v : v;
}

}  // namespace detail

namespace {

// Deeper documents fail: values are destroyed, compared and written recursively, and the
// catalogue never nests beyond a few levels.
constexpr int PROFUNDIDADE_MAX = 1000;

// Objects this small find a repeated key faster by a plain scan than by hashing.
constexpr std::size_t MEMBROS_SEM_INDICE = 24;

void escrever_utf8(char32_t cp, std::string& s) {
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // Also a lone surrogate, kept in the 3-byte form so that the writer can refuse it.
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Recursive-descent reader over one text, good for a single call of `ler`. `valor` looks at the
// current byte and hands over to `objeto`, `lista`, `texto` or `numero`, which move `p_` past what
// they read. A method returning false has already recorded its reason through `erro`, so callers
// just pass the false upwards. The text is not copied and must outlive the reader; the values
// built hold their own copies, which is what lets the text's memory be given back during the read.
class Leitor {
  public:
    // An empty std::function counts as no callback, so `talvez_liberar` only has to test the
    // pointer. The function is kept by address and must live as long as the reader.
    Leitor(std::string_view texto, std::string* erro, const detail::Liberar* liberar)
        : p_(reinterpret_cast<const unsigned char*>(texto.data())),
          fim_(p_ + texto.size()),
          erro_(erro),
          liberar_(liberar && *liberar ? liberar : nullptr) {}

    // Accepts exactly one value with blanks around it. The checks for the end of the text come
    // before `valor`, which reads *p_ without looking.
    std::optional<Json> ler() {
        if (fim_ - p_ >= 3 && p_[0] == 0xEF && p_[1] == 0xBB && p_[2] == 0xBF) {
            return falha("byte-order mark");
        }
        pular_branco();
        if (p_ == fim_) return falha("empty input");
        Json v;
        if (!valor(v, 0)) return std::nullopt;
        pular_branco();
        if (p_ != fim_) return falha("text after the value");
        return v;
    }

  private:
    // Only the first reason is kept, as the most precise one, and a string that already holds text
    // on entry is left as it is. The offset is where `p_` stands at that moment, which may be just
    // past the offending byte. Returning std::nullopt_t lets `ler` return the failure directly.
    std::nullopt_t falha(const char* motivo) {
        if (erro_ && erro_->empty()) {
            *erro_ = motivo;
            *erro_ += " at byte ";
            *erro_ += std::to_string(deslocamento_());
        }
        return std::nullopt;
    }
    // The same for the methods that answer with bool.
    bool erro(const char* motivo) {
        falha(motivo);
        return false;
    }
    std::size_t deslocamento_() const { return static_cast<std::size_t>(p_ - inicio_); }

    void pular_branco() {
        while (p_ != fim_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }

    // Between two elements nothing points back into the text: the caller may drop what was read.
    void talvez_liberar() {
        // Called right after a comma, when no unread string or number has begun. The `inicio`
        // pointers of containers still open may lie in the released part, but they serve only for
        // subtraction and are not read through.
        if (liberar_ && static_cast<std::size_t>(p_ - liberado_) >= PASSO_LIBERAR) {
            liberado_ = p_;
            (*liberar_)(deslocamento_());
        }
    }

    // `p_` moves only on a match. What follows the word is not checked here: in "nullx" the x is
    // refused by the caller, which expects a separator or the end.
    bool literal(const char* palavra, std::size_t n) {
        if (static_cast<std::size_t>(fim_ - p_) < n || std::memcmp(p_, palavra, n) != 0) {
            return erro("invalid literal");
        }
        p_ += n;
        return true;
    }

    // `saida` is null on entry.
    bool valor(Json& saida, int profundidade) {
        // Needs p_ != fim_, which each caller checks first. The depth grows only on entering a
        // container, so the outermost one is at depth 1 and scalars add nothing.
        switch (*p_) {
            case '{':
                return objeto(saida, profundidade + 1);
            case '[':
                return lista(saida, profundidade + 1);
            case '"':
                // The text is written straight into the string inside `saida`, with no temporary
                // to move.
                return texto(detail::Acesso::texto(saida, false));
            case 't':
                if (!literal("true", 4)) return false;
                saida = Json::boolean(true);
                return true;
            case 'f':
                if (!literal("false", 5)) return false;
                saida = Json::boolean(false);
                return true;
            case 'n':
                // Nothing to assign, since `saida` is already null. This is why a reused slot must
                // be reset before `valor` is called on it.
                return literal("null", 4);
            case 'N':
                if (!literal("NaN", 3)) return false;
                saida = Json::number(std::numeric_limits<double>::quiet_NaN());
                return true;
            case 'I':
                if (!literal("Infinity", 8)) return false;
                saida = Json::number(std::numeric_limits<double>::infinity());
                return true;
            default:
                return numero(saida);
        }
    }

    // Checks the grammar first and converts afterwards, so `ler_double` and its helpers can rely
    // on well-formed text.
    bool numero(Json& saida) {
        const unsigned char* inicio = p_;
        if (*p_ == '-') {
            ++p_;
            // The only word allowed after a minus sign; "-NaN" fails the digit test below.
            if (p_ != fim_ && *p_ == 'I') {
                if (!literal("Infinity", 8)) return false;
                saida = Json::number(-std::numeric_limits<double>::infinity());
                return true;
            }
        }
        if (p_ == fim_ || !digito(*p_)) return erro("invalid value");
        // A leading zero stands alone: "01" stops after the 0, and the caller then refuses the 1.
        if (*p_ == '0') {
            ++p_;
        } else {
            while (p_ != fim_ && digito(*p_)) ++p_;
        }
        bool inteiro = true;
        if (p_ != fim_ && *p_ == '.') {
            inteiro = false;
            ++p_;
            if (p_ == fim_ || !digito(*p_)) return erro("digit expected after the point");
            while (p_ != fim_ && digito(*p_)) ++p_;
        }
        if (p_ != fim_ && (*p_ == 'e' || *p_ == 'E')) {
            inteiro = false;
            ++p_;
            if (p_ != fim_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (p_ == fim_ || !digito(*p_)) return erro("digit expected in the exponent");
            while (p_ != fim_ && digito(*p_)) ++p_;
        }
        std::string_view t(reinterpret_cast<const char*>(inicio), p_ - inicio);
        // An integer keeps its digits as text, so one longer than a double can hold stays exact. A
        // point or an exponent makes the value a double, even in 1.0 or 1e3.
        if (inteiro) {
            detail::Acesso::texto(saida, true).assign(t);
        } else {
            saida = Json::number(detail::ler_double(t));
        }
        return true;
    }

    static bool digito(unsigned char c) { return c >= '0' && c <= '9'; }

    // Advances over bytes that need no attention inside a string: not '"', '\\', a control
    // character or a byte >= 0x80.
    void pular_simples() {
#if defined(__SSE2__)
        const __m128i aspas = _mm_set1_epi8('"');
        const __m128i barra = _mm_set1_epi8('\\');
        const __m128i espaco = _mm_set1_epi8(0x20);
        // A full block of 16 bytes must remain, as the load reads them all; the plain loop at the
        // end covers the tail and builds without SSE2.
        while (fim_ - p_ >= 16) {
            __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p_));
            // Signed comparison: bytes >= 0x80 are negative, so "< 0x20" catches them too.
            __m128i m =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b, aspas), _mm_cmpeq_epi8(b, barra)),
                             _mm_cmplt_epi8(b, espaco));
            int bits = _mm_movemask_epi8(m);
            if (bits != 0) {
                // The lowest set bit is the earliest byte that needs attention. The test for zero
                // above is required, because __builtin_ctz is undefined for 0.
                p_ += __builtin_ctz(static_cast<unsigned>(bits));
                return;
            }
            p_ += 16;
        }
#endif
        while (p_ != fim_ && *p_ != '"' && *p_ != '\\' && *p_ >= 0x20 && *p_ < 0x80) ++p_;
    }

    // The length is checked once at the start, so the four reads need no check of their own.
    // Setting bit 0x20 folds A to F onto a to f.
    bool hex4(char32_t& u) {
        if (fim_ - p_ < 4) return erro("short \\u escape");
        u = 0;
        for (int i = 0; i < 4; ++i) {
            unsigned char c = *p_++;
            u <<= 4;
            if (c >= '0' && c <= '9') {
                u |= c - '0';
            } else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') {
                u |= (c | 0x20) - 'a' + 10;
            } else {
                return erro("bad \\u escape");
            }
        }
        return true;
    }

    // On entry `p_` is at the backslash; on success it is just past the whole escape, including
    // the second half of a surrogate pair.
    bool escape(std::string& s) {
        ++p_;  // the backslash
        if (p_ == fim_) return erro("unterminated string");
        unsigned char c = *p_++;
        switch (c) {
            case '"':
            case '\\':
            case '/':
                s += static_cast<char>(c);
                return true;
            case 'b':
                s += '\b';
                return true;
            case 'f':
                s += '\f';
                return true;
            case 'n':
                s += '\n';
                return true;
            case 'r':
                s += '\r';
                return true;
            case 't':
                s += '\t';
                return true;
            case 'u':
                break;
            default:
                return erro("bad escape");
        }
        char32_t u;
        if (!hex4(u)) return false;
        if (u >= 0xD800 && u <= 0xDBFF && fim_ - p_ >= 6 && p_[0] == '\\' && p_[1] == 'u') {
            const unsigned char* volta = p_;
            p_ += 2;
            char32_t baixo;
            if (!hex4(baixo)) return false;
            if (baixo >= 0xDC00 && baixo <= 0xDFFF) {
                // Each half carries ten bits above the base 0x10000: D83D with DE00 gives 0x10000
                // + 0xF400 + 0x200 = 0x1F600.
                u = 0x10000 + ((u - 0xD800) << 10) + (baixo - 0xDC00);
            } else {
                p_ = volta;  // a lone high surrogate; the next escape stands alone
            }
        }
        escrever_utf8(u, s);
        return true;
    }

    // Appends the string's text to `s`.
    bool texto(std::string& s) {
        ++p_;  // the opening quote
        // Start of the run not yet copied to `s`. Plain bytes and valid multi-byte sequences only
        // extend the run, so a string without escapes is copied once.
        const unsigned char* trecho = p_;
        for (;;) {
            pular_simples();
            if (p_ == fim_) return erro("unterminated string");
            unsigned char c = *p_;
            if (c == '"') {
                const auto* inicio = reinterpret_cast<const char*>(trecho);
                const auto n = static_cast<std::size_t>(p_ - trecho);
                if (s.empty() && n > s.capacity()) {
                    // Built at its exact size: appending to an empty string rounds small heap
                    // strings up to twice the inline capacity.
                    s = std::string(inicio, n);
                } else {
                    s.append(inicio, n);
                }
                ++p_;
                return true;
            }
            if (c == '\\') {
                // The run before the escape has to be added first to keep the text in order; the
                // next run starts after the escape.
                s.append(reinterpret_cast<const char*>(trecho), p_ - trecho);
                if (!escape(s)) return false;
                trecho = p_;
            } else if (c < 0x20) {
                return erro("control character in string");
            } else {
                char32_t cp;
                // Only validates: the sequence stays in the run and its bytes are copied
                // unchanged, so `cp` is not used.
                std::size_t n = detail::utf8_sequencia(p_, fim_, cp);
                if (n == 0) return erro("invalid UTF-8");
                p_ += n;
            }
        }
    }

    // The size of the last container closed at each depth: siblings tend to have the same
    // shape, so it sizes the next one and most vectors are allocated once, exactly.
    std::size_t palpite(std::vector<std::uint32_t>& ultimos, int profundidade) const {
        // A depth where no container with content has closed yet gives 0, and reserving 0 costs
        // nothing.
        auto d = static_cast<std::size_t>(profundidade);
        return d < ultimos.size() ? ultimos[d] : 0;
    }
    static void lembrar(std::vector<std::uint32_t>& ultimos, int profundidade, std::size_t n) {
        auto d = static_cast<std::size_t>(profundidade);
        if (d >= ultimos.size()) ultimos.resize(d + 1, 0);
        ultimos[d] = static_cast<std::uint32_t>(std::min<std::size_t>(n, UINT32_MAX));
    }

    // Room for one more element. A long array grows towards the count that the bytes read so
    // far predict for the rest of the text (exact for the outermost array), never more than
    // doubling, so it is not copied over and over nor left with much unused room.
    template <class V>
    void abrir_espaco(V& v, const unsigned char* inicio) const {
        const std::size_t n = v.size();
        if (n < v.capacity()) return;
        // Below 64 elements the average size is too rough to predict from, so the room starts at 8
        // and doubles.
        std::size_t nova = n < 8 ? 8 : 2 * n;
        if (n >= 64) {
            // At least `n` elements have been read since `inicio`, so neither divisor is zero.
            const double por_elemento = static_cast<double>(p_ - inicio) / static_cast<double>(n);
            const double previsto = static_cast<double>(fim_ - inicio) / por_elemento;
            const auto margem = static_cast<std::size_t>(previsto * 1.02) + 16;
            // Example: 1000 elements in 100,000 bytes of a 120,000-byte text predict 1200, or
            // about 1240 with the margin, instead of 2000. The lower bound n + 1 guarantees the
            // slot about to be used; the upper bound holds back inner arrays, whose prediction
            // counts all the text after them too.
            nova = std::clamp(margem, n + 1, 2 * n);
        }
        v.reserve(nova);
    }

    // Room left unused when the guess was too high is given back unless it is small.
    template <class V>
    static void ajustar(V& v) {
        // With 95 elements in room for 100 the 5 spare slots are kept (95 / 16 = 5); with 94 the 6
        // spare ones are given back. Below 16 elements any spare slot triggers it.
        if (v.capacity() - v.size() > v.size() / 16) v.shrink_to_fit();
    }

    // `saida` receives the array only once it is complete; on failure the items read so far are
    // dropped with `itens`.
    bool lista(Json& saida, int profundidade) {
        if (profundidade > PROFUNDIDADE_MAX) return erro("nested too deep");
        const unsigned char* inicio = p_;
        ++p_;
        JsonArray itens;
        pular_branco();
        // Empty arrays leave before `lembrar`, so they do not wipe the guess for their siblings.
        // After a comma this test is not made again: in "[1,]" the ']' reaches `numero` and fails.
        if (p_ != fim_ && *p_ == ']') {
            ++p_;
            saida = Json::array(std::move(itens));
            return true;
        }
        itens.reserve(palpite(palpite_listas_, profundidade));
        for (;;) {
            pular_branco();
            if (p_ == fim_) return erro("unterminated array");
            abrir_espaco(itens, inicio);
            // Read in place: inner containers build vectors of their own.
            if (!valor(itens.emplace_back(), profundidade)) return false;
            pular_branco();
            if (p_ == fim_) return erro("unterminated array");
            if (*p_ == ',') {
                ++p_;
                talvez_liberar();
            } else if (*p_ == ']') {
                ++p_;
                break;
            } else {
                return erro("',' or ']' expected");
            }
        }
        lembrar(palpite_listas_, profundidade, itens.size());
        ajustar(itens);
        saida = Json::array(std::move(itens));
        return true;
    }

    // Follows the same steps as `lista`, with a key before each value and the folding of repeated
    // keys: {"a":1,"b":2,"a":3} ends as a = 3, b = 2.
    bool objeto(Json& saida, int profundidade) {
        if (profundidade > PROFUNDIDADE_MAX) return erro("nested too deep");
        const unsigned char* inicio = p_;
        ++p_;
        JsonMembers membros;
        pular_branco();
        if (p_ != fim_ && *p_ == '}') {
            ++p_;
            saida = Json::object(std::move(membros));
            return true;
        }
        membros.reserve(palpite(palpite_objetos_, profundidade));
        // For large objects only: key -> position, to fold repeated keys.
        std::optional<std::unordered_map<std::string, std::size_t>> indice;
        for (;;) {
            pular_branco();
            if (p_ == fim_ || *p_ != '"') return erro("key expected");
            abrir_espaco(membros, inicio);
            // The key is read into a new member straight away and taken out again if it proves a
            // repeat. `chave` points into that member, so it must not be used after the pop_back
            // below.
            std::string& chave = membros.emplace_back().first;
            if (!texto(chave)) return false;
            pular_branco();
            if (p_ == fim_ || *p_ != ':') return erro("':' expected");
            ++p_;
            pular_branco();
            if (p_ == fim_) return erro("value expected");

            // A repeated key keeps its first place and takes the last value.
            const std::size_t n = membros.size() - 1;
            // `achado` equal to `n` means the key is new and its own member takes the value.
            std::size_t achado = n;
            if (n < MEMBROS_SEM_INDICE) {
                for (std::size_t i = 0; i < n; ++i) {
                    if (membros[i].first == chave) {
                        achado = i;
                        break;
                    }
                }
            } else {
                // Built once, when a new key finds 24 members before it. It holds positions and
                // copies of the keys, so it stays valid when `membros` moves to a larger block.
                if (!indice) {
                    indice.emplace();
                    for (std::size_t i = 0; i < n; ++i) indice->emplace(membros[i].first, i);
                }
                // emplace leaves an existing entry alone, so the position of the first occurrence
                // is what comes back.
                auto [it, novo] = indice->emplace(chave, n);
                if (!novo) achado = it->second;
            }
            if (achado < n) {
                membros.pop_back();
                // `valor` expects a null slot, and a later "null" would otherwise leave the
                // earlier value standing.
                membros[achado].second = Json();
            }
            if (!valor(membros[achado].second, profundidade)) return false;

            pular_branco();
            if (p_ == fim_) return erro("unterminated object");
            if (*p_ == ',') {
                ++p_;
                talvez_liberar();
            } else if (*p_ == '}') {
                ++p_;
                break;
            } else {
                return erro("',' or '}' expected");
            }
        }
        lembrar(palpite_objetos_, profundidade, membros.size());
        ajustar(membros);
        saida = Json::object(std::move(membros));
        return true;
    }

    // The callback runs at most once per 256 KiB read, so its cost does not weigh on each element.
    static constexpr std::size_t PASSO_LIBERAR = 256 * 1024;

    const unsigned char* p_;
    const unsigned char* const fim_;
    // Takes its value from `p_`, so it must stay declared after it: members are initialised in
    // order of declaration. The same holds for `liberado_`.
    const unsigned char* const inicio_ = p_;
    std::string* erro_;
    const detail::Liberar* liberar_;
    const unsigned char* liberado_ = p_;
    // Indexed by depth and kept apart, because an array and an object at the same depth say little
    // about each other's size.
    std::vector<std::uint32_t> palpite_listas_, palpite_objetos_;
};

}  // namespace

namespace detail {

// The vectors and strings of a half-built document are freed as the exception unwinds. Unlike
// `falha`, this replaces whatever `erro` held.
std::optional<Json> ler_json(std::string_view texto, std::string* erro, const Liberar* liberar) {
    try {
        return Leitor(texto, erro, liberar).ler();
    } catch (...) {  // out of memory: a failed read like any other
        if (erro) *erro = "out of memory";
        return std::nullopt;
    }
}

}  // namespace detail

// Reads without a release callback, so the whole text stays in place until the call returns.
std::optional<Json> ler_json(std::string_view texto, std::string* erro) {
    return detail::ler_json(texto, erro, nullptr);
}

}  // namespace brivatag
