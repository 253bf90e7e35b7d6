// The product card: the rows stacked into the body frame from one entry, room made for the lower
// rows, and the add button's press.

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
// that still do not fit are cut off at the bottom by the column. Returns the photo now shown.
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
    margins->activate();
}

void Panel::_click(const std::string& cod) {
    if (ctx_.add) ctx_.add(cod);
}

}  // namespace brivatag
