// The product card: the rows stacked into the body frame from one entry, room made for the lower
// rows, and the add button's press.

#include <QFontMetrics>
#include <QLabel>
#include <QVBoxLayout>

#include "catalogue/companion_code.h"
#include "panel/card_rows.h"
#include "panel/panel.h"
#include "panel/widgets.h"

namespace brivatag {

namespace {

// When the rows need more height than the column has, the photo gives up height first, so that
// the add button and the code line stay whole: it is decoded again for the room the other rows
// leave (`load_at` a height gives it), or left out when that is below MIN_PHOTO_HEIGHT. Rows
// that still do not fit give up lines of text, then are cut off at the bottom by the column.
// Returns the photo now shown.
QImage make_room(Column& rows, QWidget* frame, const QImage& shown, const CardMeasures& m,
                 const std::function<QImage(int)>& load_at) {
    const int over = rows.needed_height(m.column_w) - m.column_h;
    if (over <= 0) return shown;
    auto* image = frame->findChild<QLabel*>("photo_image");
    const int room = image->sizeHint().height() - over;
    if (room >= MIN_PHOTO_HEIGHT) {
        QImage smaller = load_at(room);
        if (!smaller.isNull()) {
            image->setPixmap(QPixmap::fromImage(smaller));
            return smaller;
        }
    }
    delete frame;  // the column lets go of its row
    return {};
}

// The height of `text` wrapped as the label `l` wraps it.
int wrapped_height(const QLabel* l, const QString& text) {
    const QRect box(0, 0, l->maximumWidth(), 1 << 20);
    return QFontMetrics(l->font())
        .boundingRect(box, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text)
        .height();
}

// The height of the first `lines` lines of the label `l`.
int lines_height(const QLabel* l, int lines) {
    return wrapped_height(l, QString("x\n").repeated(lines - 1) + "x");
}

// After the photo, the long texts give up their last lines, the message's first and then the
// name's, down to one line each; only then are rows cut off at the bottom.
void give_up_lines(Column& rows, QWidget* column, const CardMeasures& m) {
    for (const char* name : {"message_text", "name"}) {
        auto* l = column->findChild<QLabel*>(name);
        if (!l || rows.needed_height(m.column_w) <= m.column_h) continue;
        const int full = wrapped_height(l, l->text());
        int lines = 1;
        while (lines_height(l, lines + 1) <= full) ++lines;
        while (lines > 1 && rows.needed_height(m.column_w) > m.column_h) {
            l->setMaximumHeight(lines_height(l, --lines));
            // The row's own layout keeps the height it measured until told.
            if (QLayout* row = l->parentWidget()->layout()) row->invalidate();
        }
    }
}

}  // namespace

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
    return logo_row(parent, fonts_.f_word);
}

void Panel::_render(const Produto& prod, bool diag) {
    QWidget* corpo = frames_.corpo;
    if (!corpo) return;
    _limpar();
    auto* margins = new QVBoxLayout(corpo);
    margins->setContentsMargins(16, 16, 16, 16);
    QWidget* column = column_frame(corpo);
    margins->addWidget(column);
    column_ = column;
    auto* rows = new Column(column);
    const RowContext r{column, fonts_, card_measures(geometry_.W, geometry_.H)};

    rows->add(_logo(column), 0, true);
    rows->add(tag_row(r, diag), 16);
    // The new photo replaces the old one only now that the row that showed it is gone.
    _img = _carregar_foto(prod);
    QWidget* photo = _img.isNull() ? nullptr : photo_row(r, _img);
    if (photo) rows->add(photo, 14);
    rows->add(name_row(r, prod), 16);
    const std::string price = price_text(prod);
    if (!price.empty()) rows->add(price_row(r, price), 6);
    if (has_message(prod)) rows->add(message_row(r, prod), 14);
    const std::string cod = companion_code(prod);
    // The code is captured now: the press adds what this card showed.
    if (!cod.empty() && !diag)
        rows->add(add_button_row(r, price, [this, cod] { _click(cod); }), 16);
    rows->add(spacer_row(r), 0, false, true);
    if (has_code_line(prod)) rows->add(code_row(r, prod), 0);

    if (photo) {
        const qreal dpr = root_ ? root_->devicePixelRatioF() : 1.0;
        const int box_w = photo_box(geometry_.W, geometry_.H).width();
        _img = make_room(*rows, photo, _img, r.measures, [&](int height) {
            return load_photo_for_screen(prod, ctx_.base_dir, QSize(box_w, height), dpr);
        });
    }
    give_up_lines(*rows, column, r.measures);
    margins->activate();
}

void Panel::_click(const std::string& cod) {
    if (ctx_.add) ctx_.add(cod);
}

}  // namespace brivatag
