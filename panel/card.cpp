#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "catalogue/document.h"
#include "panel/palette.h"
#include "panel/panel.h"
#include "panel/widgets.h"

namespace brivatag {

namespace {

// Absent reads as the empty text; null too, for the keys shown as text.
std::string key_as_text(const Produto& prod, const char* key_text) {
    const Json* v = prod.get(key_text);
    return v && !v->is_null() ? text_of(*v) : std::string();
}

bool truthy_key(const Produto& prod, const char* key_text) {
    const Json* v = prod.get(key_text);
    return v && truthy(*v);
}

QLabel* label(std::string_view texto, QWidget* parent, const QFont& font, const char* colour,
              const char* background_of) {
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);  // product texts are never markup
    l->setText(QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size())));
    l->setFont(font);
    paint_colours(l, background_of, colour);
    return l;
}

// PAPER text on INK wrapped at spaces into lines of at most `width_px` pixels, aligned left.
QLabel* wrapped_text(std::string_view texto, QWidget* parent, const QFont& font, const char* nome,
                     int width_px) {
    auto* l = label(texto, parent, font, PAPER, INK);
    l->setObjectName(nome);
    l->setWordWrap(true);
    l->setMaximumWidth(width_px);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

// A named frame of one colour.
QWidget* frame_rect(QWidget* parent, const char* nome, const char* background_of) {
    auto* q = new QWidget(parent);
    q->setObjectName(nome);
    paint_colours(q, background_of);
    return q;
}

// Children side by side from the left, with the given insets and gap.
QHBoxLayout* side_by_side(QWidget* w, QMargins insets, int gap) {
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(insets);
    h->setSpacing(gap);
    return h;
}

}  // namespace

void Panel::_limpar() {
    if (!corpo) return;
    const QObjectList children = corpo->children();  // a copy: deleting changes the list
    for (QObject* child : children)
        if (child->isWidgetType()) delete child;
    delete corpo->layout();
    column_ = nullptr;
}

QWidget* Panel::_logo(QWidget* parent) {
    QWidget* header = frame_rect(parent, "logo", INK);
    auto* h = side_by_side(header, {}, 0);
    h->addWidget(new LogoMark(header), 0, Qt::AlignVCenter);
    h->addSpacing(10);
    h->addWidget(label("Briva", header, f_word, PAPER, INK), 0, Qt::AlignVCenter);
    h->addWidget(label("Tag", header, f_word, RED_LIGHT, INK), 0, Qt::AlignVCenter);
    return header;
}

void Panel::_render(const Produto& prod, bool diag) {
    if (!corpo) return;
    _limpar();
    // Laying out a text costs its whole length at every show, also the part that the card cuts
    // off: no label gets more than its row could ever show. Wrapped rows may take the whole
    // column's height, the others one line of the column's width.
    const int column_h = H - 32;
    const auto fit = [](const std::string& s, int w, int h, const QFont& f) {
        return cut_for_card(s, card_text_limit(w, h, f));
    };

    auto* margins = new QVBoxLayout(corpo);
    margins->setContentsMargins(16, 16, 16, 16);
    QWidget* column = frame_rect(corpo, "coluna", INK);
    margins->addWidget(column);
    column_ = column;
    auto* rows = new Column(column);

    rows->add(_logo(column), 0, true);

    QWidget* band = frame_rect(column, "tag", RED);
    auto* fh = side_by_side(band, {10, 4, 10, 4}, 0);
    auto* tag = label(diag ? "BIPE CAPTURADO" : "LEVE JUNTO", band, f_lbl, WHITE, RED);
    tag->setObjectName("tag_text");
    fh->addWidget(tag);
    fh->addStretch(1);
    rows->add(band, 16);

    // The new photo replaces the old one only now that the row that showed it is gone.
    _img = _carregar_foto(prod);
    if (!_img.isNull()) {
        QWidget* frame = frame_rect(column, "foto", INK_LINE);
        auto* fv = new QVBoxLayout(frame);
        fv->setContentsMargins(0, 8, 0, 8);
        auto* foto = new QLabel(frame);
        foto->setObjectName("photo_image");
        foto->setPixmap(QPixmap::fromImage(_img));
        foto->setAlignment(Qt::AlignCenter);
        paint_colours(foto, INK_LINE);
        fv->addWidget(foto, 0, Qt::AlignHCenter);
        rows->add(frame, 14);
    }

    rows->add(wrapped_text(fit(key_as_text(prod, "nome"), W - 48, column_h, f_nome), column, f_nome,
                           "nome", W - 48),
              16);

    const std::string preco = trim(key_as_text(prod, "preco"));
    if (!preco.empty()) {
        auto* l = label(fit(preco, W - 46, 0, f_price), column, f_price, RED_LIGHT, INK);
        l->setObjectName("preco");
        rows->add(l, 6);
    }

    if (truthy_key(prod, "mensagem")) {
        QWidget* row = frame_rect(column, "mensagem", INK);
        auto* mh = side_by_side(row, {0, 0, 10, 0}, 10);
        QWidget* accent = frame_rect(row, "acento", RED);
        accent->setFixedWidth(4);
        mh->addWidget(accent);
        mh->addWidget(wrapped_text(fit(key_as_text(prod, "mensagem"), W - 66, column_h, f_msg), row,
                                   f_msg, "message_text", W - 66),
                      1);
        rows->add(row, 14);
    }

    // A code that holds a line break, a tab or any other control would type more than a code
    // into the POS: such a code counts as absent.
    const std::string cod = trim(key_as_text(prod, "codadd"));
    if (!cod.empty() && !diag && !has_control_character(cod)) {
        std::string texto = "+  ADICIONAR A VENDA";
        if (!preco.empty()) texto += "   " + preco;
        texto.resize(fit(texto, W - 46, 0, f_lbl).size());  // a prefix of itself
        // The code is captured now: the press adds what this card showed.
        auto* button =
            new AddButton(QString::fromStdString(texto), column, [this, cod] { _click(cod); });
        button->setObjectName("add_button");
        button->setFont(f_lbl);
        button->setAlignment(Qt::AlignCenter);
        button->setContentsMargins(0, 12, 0, 12);
        paint_colours(button, RED, WHITE);
        rows->add(button, 16);
    }

    rows->add(frame_rect(column, "espaco", INK), 0, false, true);

    if (truthy_key(prod, "codbarras")) {
        auto* l = label(fit("Cod. " + key_as_text(prod, "codbarras"), W - 46, 0, f_cod), column,
                        f_cod, MUTED, INK);
        l->setObjectName("code");
        rows->add(l, 0);
    }

    margins->activate();
}

void Panel::_click(const std::string& cod) {
    if (ctx_.add) ctx_.add(cod);
}

}  // namespace brivatag
