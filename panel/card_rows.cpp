// The card's rows, one builder each, and the few frame and label shapes they share.

#include "panel/card_rows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "catalogue/keys.h"
#include "catalogue/text_form.h"
#include "panel/add_button.h"
#include "panel/card_text.h"
#include "panel/logo_mark.h"
#include "panel/palette.h"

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

// Laying out a text costs its whole length at every show, also the part that the card cuts off:
// no label gets more than its row could ever show. Wrapped rows may take the whole column's
// height (`height` of the column), the others one line of their width (`height` 0).
std::string_view fit(std::string_view text, int width, int height, const QFont& font) {
    return cut_for_card(text, card_text_limit(width, height, font));
}

QString utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QLabel* label(std::string_view text, QWidget* parent, const QFont& font, const char* colour,
              const char* background) {
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);  // product texts are never markup
    l->setText(utf8(text));
    l->setFont(font);
    paint_colours(l, background, colour);
    return l;
}

// PAPER text on INK wrapped at spaces into lines of at most `width` pixels, aligned left, cut
// to what a box `height` high could show.
QLabel* wrapped_text(std::string_view text, QWidget* parent, const QFont& font, const char* name,
                     int width, int height) {
    auto* l = label(fit(text, width, height, font), parent, font, PAPER, INK);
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

QWidget* column_frame(QWidget* corpo) {
    return frame_rect(corpo, "column", INK);
}

QWidget* logo_row(QWidget* parent, const QFont& f_word) {
    QWidget* header = frame_rect(parent, "logo", INK);
    auto* h = side_by_side(header, {}, 0);
    h->addWidget(new LogoMark(header), 0, Qt::AlignVCenter);
    h->addSpacing(10);
    h->addWidget(label("Briva", header, f_word, PAPER, INK), 0, Qt::AlignVCenter);
    h->addWidget(label("Tag", header, f_word, RED_LIGHT, INK), 0, Qt::AlignVCenter);
    return header;
}

QWidget* tag_row(const RowContext& r, bool diag) {
    QWidget* band = frame_rect(r.column, "tag", RED);
    auto* h = side_by_side(band, {10, 4, 10, 4}, 0);
    auto* tag = label(diag ? "BIPE CAPTURADO" : "LEVE JUNTO", band, r.fonts.f_lbl, WHITE, RED);
    tag->setObjectName("tag_text");
    h->addWidget(tag);
    h->addStretch(1);
    return band;
}

PhotoRow photo_row(const RowContext& r, const QImage& img) {
    QWidget* frame = frame_rect(r.column, "photo", INK_LINE);
    auto* v = new QVBoxLayout(frame);
    v->setContentsMargins(0, 8, 0, 8);
    auto* image = new QLabel(frame);
    image->setObjectName("photo_image");
    image->setPixmap(QPixmap::fromImage(img));
    image->setAlignment(Qt::AlignCenter);
    paint_colours(image, INK_LINE);
    v->addWidget(image, 0, Qt::AlignHCenter);
    return {frame, image};
}

QLabel* name_row(const RowContext& r, const Produto& prod) {
    return wrapped_text(key_as_text(prod, KEY_NOME), r.column, r.fonts.f_nome, "name",
                        r.measures.name_wrap, r.measures.column_h);
}

std::string price_text(const Produto& prod) {
    return trim(key_as_text(prod, KEY_PRECO));
}

QWidget* price_row(const RowContext& r, const std::string& price) {
    auto* l = label("", r.column, r.fonts.f_price, RED_LIGHT, INK);
    l->setText(fit_on_line(utf8(fit(price, r.measures.column_w, 0, r.fonts.f_price)),
                           r.fonts.f_price, r.measures.column_w,
                           r.fit ? &r.fit->price_cut : nullptr));
    l->setObjectName("price");
    return l;
}

bool has_message(const Produto& prod) {
    return truthy_key(prod, KEY_MENSAGEM);
}

MessageRow message_row(const RowContext& r, const Produto& prod) {
    QWidget* row = frame_rect(r.column, "message", INK);
    // The text's lines are message_wrap wide: what the accent bar and its gap leave, less 6 px.
    auto* h = side_by_side(row, {0, 0, 6, 0}, 10);
    QWidget* accent = frame_rect(row, "accent", RED);
    accent->setFixedWidth(4);
    h->addWidget(accent);
    QLabel* text = wrapped_text(key_as_text(prod, KEY_MENSAGEM), row, r.fonts.f_msg, "message_text",
                                r.measures.message_wrap, r.measures.column_h);
    h->addWidget(text, 1);
    return {row, text};
}

QWidget* add_button_row(const RowContext& r, const std::string& price,
                        std::function<void()> on_press) {
    const QString text =
        add_button_text(utf8(fit(price, r.measures.column_w, 0, r.fonts.f_lbl)), r.fonts.f_lbl,
                        r.measures.column_w, r.fit ? &r.fit->button_price_cut : nullptr);
    auto* button = new AddButton(text, r.column, std::move(on_press));
    button->setObjectName("add_button");
    button->setFont(r.fonts.f_lbl);
    button->setAlignment(Qt::AlignCenter);
    button->setContentsMargins(0, 12, 0, 12);
    paint_colours(button, RED, WHITE);
    return button;
}

QWidget* spacer_row(const RowContext& r) {
    return frame_rect(r.column, "spacer", INK);
}

bool has_code_line(const Produto& prod) {
    return truthy_key(prod, KEY_CODBARRAS);
}

QWidget* code_row(const RowContext& r, const Produto& prod) {
    auto* l = label("", r.column, r.fonts.f_cod, MUTED, INK);
    const std::string code = "Cod. " + key_as_text(prod, KEY_CODBARRAS);
    l->setText(fit_on_line(utf8(fit(code, r.measures.column_w, 0, r.fonts.f_cod)), r.fonts.f_cod,
                           r.measures.column_w));
    l->setObjectName("code");
    return l;
}

}  // namespace brivatag
