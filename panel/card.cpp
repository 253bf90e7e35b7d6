#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "catalogue/documento.h"
#include "panel/palette.h"
#include "panel/panel.h"
#include "panel/widgets.h"

namespace brivatag {

namespace {

// Absent reads as the empty text; null too, for the keys shown as text.
std::string texto_chave(const Produto& prod, const char* chave) {
    const Json* v = prod.get(chave);
    return v && !v->is_null() ? texto_de(*v) : std::string();
}

bool verdade_chave(const Produto& prod, const char* chave) {
    const Json* v = prod.get(chave);
    return v && verdade(*v);
}

QLabel* rotulo(const std::string& texto, QWidget* parent, const QFont& fonte, const char* cor,
               const char* fundo) {
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);  // product texts are never markup
    l->setText(QString::fromStdString(texto));
    l->setFont(fonte);
    pintar(l, fundo, cor);
    return l;
}

// PAPER text on INK wrapped at spaces into lines of at most `largura` pixels, aligned left.
QLabel* texto_quebrado(const std::string& texto, QWidget* parent, const QFont& fonte,
                       const char* nome, int largura) {
    auto* l = rotulo(texto, parent, fonte, PAPER, INK);
    l->setObjectName(nome);
    l->setWordWrap(true);
    l->setMaximumWidth(largura);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

// A named frame of one colour.
QWidget* quadro(QWidget* parent, const char* nome, const char* fundo) {
    auto* q = new QWidget(parent);
    q->setObjectName(nome);
    pintar(q, fundo);
    return q;
}

// Children side by side from the left, with the given insets and gap.
QHBoxLayout* lado_a_lado(QWidget* w, QMargins insets, int gap) {
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(insets);
    h->setSpacing(gap);
    return h;
}

}  // namespace

void Panel::_limpar() {
    if (!corpo) return;
    const QObjectList filhos = corpo->children();  // a copy: deleting changes the list
    for (QObject* filho : filhos)
        if (filho->isWidgetType()) delete filho;
    delete corpo->layout();
    coluna_ = nullptr;
}

QWidget* Panel::_logo(QWidget* parent) {
    QWidget* cabecalho = quadro(parent, "logo", INK);
    auto* h = lado_a_lado(cabecalho, {}, 0);
    h->addWidget(new MarcaLogo(cabecalho), 0, Qt::AlignVCenter);
    h->addSpacing(10);
    h->addWidget(rotulo("Briva", cabecalho, f_word, PAPER, INK), 0, Qt::AlignVCenter);
    h->addWidget(rotulo("Tag", cabecalho, f_word, RED_LIGHT, INK), 0, Qt::AlignVCenter);
    return cabecalho;
}

void Panel::_render(const Produto& prod, bool diag) {
    if (!corpo) return;
    _limpar();

    auto* margens = new QVBoxLayout(corpo);
    margens->setContentsMargins(16, 16, 16, 16);
    QWidget* coluna = quadro(corpo, "coluna", INK);
    margens->addWidget(coluna);
    coluna_ = coluna;
    auto* linhas = new Coluna(coluna);

    linhas->adicionar(_logo(coluna), 0, true);

    QWidget* faixa = quadro(coluna, "tag", RED);
    auto* fh = lado_a_lado(faixa, {10, 4, 10, 4}, 0);
    auto* tag = rotulo(diag ? "BIPE CAPTURADO" : "LEVE JUNTO", faixa, f_lbl, BRANCO, RED);
    tag->setObjectName("tag_texto");
    fh->addWidget(tag);
    fh->addStretch(1);
    linhas->adicionar(faixa, 16);

    // The new photo replaces the old one only now that the row that showed it is gone.
    _img = _carregar_foto(prod);
    if (!_img.isNull()) {
        QWidget* moldura = quadro(coluna, "foto", INK_LINE);
        auto* fv = new QVBoxLayout(moldura);
        fv->setContentsMargins(0, 8, 0, 8);
        auto* foto = new QLabel(moldura);
        foto->setObjectName("foto_imagem");
        foto->setPixmap(QPixmap::fromImage(_img));
        foto->setAlignment(Qt::AlignCenter);
        pintar(foto, INK_LINE);
        fv->addWidget(foto, 0, Qt::AlignHCenter);
        linhas->adicionar(moldura, 14);
    }

    linhas->adicionar(texto_quebrado(texto_chave(prod, "nome"), coluna, f_nome, "nome", W - 48),
                      16);

    const std::string preco = aparar(texto_chave(prod, "preco"));
    if (!preco.empty()) {
        auto* l = rotulo(preco, coluna, f_price, RED_LIGHT, INK);
        l->setObjectName("preco");
        linhas->adicionar(l, 6);
    }

    if (verdade_chave(prod, "mensagem")) {
        QWidget* linha = quadro(coluna, "mensagem", INK);
        auto* mh = lado_a_lado(linha, {0, 0, 10, 0}, 10);
        QWidget* acento = quadro(linha, "acento", RED);
        acento->setFixedWidth(4);
        mh->addWidget(acento);
        mh->addWidget(
            texto_quebrado(texto_chave(prod, "mensagem"), linha, f_msg, "mensagem_texto", W - 66),
            1);
        linhas->adicionar(linha, 14);
    }

    const std::string cod = aparar(texto_chave(prod, "codadd"));
    if (!cod.empty() && !diag) {
        std::string texto = "+  ADICIONAR A VENDA";
        if (!preco.empty()) texto += "   " + preco;
        // The code is captured now: the press adds what this card showed.
        auto* botao =
            new BotaoAdicionar(QString::fromStdString(texto), coluna, [this, cod] { _click(cod); });
        botao->setObjectName("adicionar");
        botao->setFont(f_lbl);
        botao->setAlignment(Qt::AlignCenter);
        botao->setContentsMargins(0, 12, 0, 12);
        pintar(botao, RED, BRANCO);
        linhas->adicionar(botao, 16);
    }

    linhas->adicionar(quadro(coluna, "espaco", INK), 0, false, true);

    if (verdade_chave(prod, "codbarras")) {
        auto* l = rotulo("Cod. " + texto_chave(prod, "codbarras"), coluna, f_cod, MUTED, INK);
        l->setObjectName("codigo");
        linhas->adicionar(l, 0);
    }

    margens->activate();
}

void Panel::_click(const std::string& cod) {
    if (ctx_.adicionar) ctx_.adicionar(cod);
}

}  // namespace brivatag
