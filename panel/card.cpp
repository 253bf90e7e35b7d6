// The product card: the rows built into the body frame from one entry, and the add button's press.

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
std::string key_as_text(const Produto& prod, const char* key) {
    const Json* v = prod.get(key);
    return v && !v->is_null() ? text_of(*v) : std::string();
}

bool truthy_key(const Produto& prod, const char* key) {
    const Json* v = prod.get(key);
    return v && truthy(*v);
}

QLabel* label(std::string_view text, QWidget* parent, const QFont& font, const char* colour,
              const char* background) {
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);  // product texts are never markup
    l->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    l->setFont(font);
    paint_colours(l, background, colour);
    return l;
}

// PAPER text on INK wrapped at spaces into lines of at most `width` pixels, aligned left.
QLabel* wrapped_text(std::string_view text, QWidget* parent, const QFont& font, const char* name,
                     int width) {
    auto* l = label(text, parent, font, PAPER, INK);
    l->setObjectName(name);
    l->setWordWrap(true);
    l->setMaximumWidth(width);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

// A named frame of one colour.
QWidget* frame_rect(QWidget* parent, const char* name, const char* background) {
    auto* q = new QWidget(parent);
    q->setObjectName(name);
    paint_colours(q, background);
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

// A code that holds a line break, a tab or any other control would type more than a code into
// the POS: such a code counts as absent.
std::string companion_code(const Produto& prod) {
    std::string code = trim(key_as_text(prod, "codadd"));
    if (has_control_character(code)) code.clear();
    return code;
}

void Panel::_limpar() {
    QWidget* corpo = frames_.corpo;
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
    h->addWidget(label("Briva", header, fonts_.f_word, PAPER, INK), 0, Qt::AlignVCenter);
    h->addWidget(label("Tag", header, fonts_.f_word, RED_LIGHT, INK), 0, Qt::AlignVCenter);
    return header;
}

void Panel::_render(const Produto& prod, bool diag) {
    QWidget* corpo = frames_.corpo;
    if (!corpo) return;
    _limpar();
    const int W = geometry_.W;
    // Laying out a text costs its whole length at every show, also the part that the card cuts
    // off: no label gets more than its row could ever show. Wrapped rows may take the whole
    // column's height, the others one line of the column's width.
    const int column_h = geometry_.H - 32;
    const auto fit = [](const std::string& s, int w, int h, const QFont& f) {
        return cut_for_card(s, card_text_limit(w, h, f));
    };

    auto* margins = new QVBoxLayout(corpo);
    margins->setContentsMargins(16, 16, 16, 16);
    QWidget* column = frame_rect(corpo, "column", INK);
    margins->addWidget(column);
    column_ = column;
    auto* rows = new Column(column);

    rows->add(_logo(column), 0, true);

    QWidget* band = frame_rect(column, "tag", RED);
    auto* fh = side_by_side(band, {10, 4, 10, 4}, 0);
    auto* tag = label(diag ? "BIPE CAPTURADO" : "LEVE JUNTO", band, fonts_.f_lbl, WHITE, RED);
    tag->setObjectName("tag_text");
    fh->addWidget(tag);
    fh->addStretch(1);
    rows->add(band, 16);

    // The new photo replaces the old one only now that the row that showed it is gone.
    _img = _carregar_foto(prod);
    if (!_img.isNull()) {
        QWidget* frame = frame_rect(column, "photo", INK_LINE);
        auto* fv = new QVBoxLayout(frame);
        fv->setContentsMargins(0, 8, 0, 8);
        auto* image = new QLabel(frame);
        image->setObjectName("photo_image");
        image->setPixmap(QPixmap::fromImage(_img));
        image->setAlignment(Qt::AlignCenter);
        paint_colours(image, INK_LINE);
        fv->addWidget(image, 0, Qt::AlignHCenter);
        rows->add(frame, 14);
    }

    rows->add(wrapped_text(fit(key_as_text(prod, "nome"), W - 48, column_h, fonts_.f_nome), column,
                           fonts_.f_nome, "name", W - 48),
              16);

    const std::string price = trim(key_as_text(prod, "preco"));
    if (!price.empty()) {
        auto* l =
            label(fit(price, W - 46, 0, fonts_.f_price), column, fonts_.f_price, RED_LIGHT, INK);
        l->setObjectName("price");
        rows->add(l, 6);
    }

    if (truthy_key(prod, "mensagem")) {
        QWidget* row = frame_rect(column, "message", INK);
        auto* mh = side_by_side(row, {0, 0, 10, 0}, 10);
        QWidget* accent = frame_rect(row, "accent", RED);
        accent->setFixedWidth(4);
        mh->addWidget(accent);
        mh->addWidget(
            wrapped_text(fit(key_as_text(prod, "mensagem"), W - 66, column_h, fonts_.f_msg), row,
                         fonts_.f_msg, "message_text", W - 66),
            1);
        rows->add(row, 14);
    }

    const std::string cod = companion_code(prod);
    if (!cod.empty() && !diag) {
        std::string text = "+  ADICIONAR A VENDA";
        if (!price.empty()) text += "   " + price;
        text.resize(fit(text, W - 46, 0, fonts_.f_lbl).size());  // a prefix of itself
        // The code is captured now: the press adds what this card showed.
        auto* button =
            new AddButton(QString::fromStdString(text), column, [this, cod] { _click(cod); });
        button->setObjectName("add_button");
        button->setFont(fonts_.f_lbl);
        button->setAlignment(Qt::AlignCenter);
        button->setContentsMargins(0, 12, 0, 12);
        paint_colours(button, RED, WHITE);
        rows->add(button, 16);
    }

    rows->add(frame_rect(column, "spacer", INK), 0, false, true);

    if (truthy_key(prod, "codbarras")) {
        auto* l = label(fit("Cod. " + key_as_text(prod, "codbarras"), W - 46, 0, fonts_.f_cod),
                        column, fonts_.f_cod, MUTED, INK);
        l->setObjectName("code");
        rows->add(l, 0);
    }

    margins->activate();
}

void Panel::_click(const std::string& cod) {
    if (ctx_.add) ctx_.add(cod);
}

}  // namespace brivatag
