#pragma once
// The card on show: typed handles to the rows it is made of, and how it makes room when its rows
// need more height than the column has.

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "panel/card_measures.h"
#include "panel/column.h"

namespace brivatag {

// What the card gave up to fit its panel: what the catalogue's author is told.
struct CardFit {
    bool name_cut = false;
    bool price_cut = false;
    bool message_cut = false;
    bool button_price_cut = false;  // the price after the add button's words
    bool photo_shrunk = false;      // shown lower than its box, to leave room
    bool photo_left_out = false;    // left out, to leave room
};

// The rows of the current card that the panel reads or that give up room; null where the card
// has no such row. The column owns them all: they go with it.
struct Card {
    QPointer<QWidget> column;  // the column frame, holding every row
    Column* rows = nullptr;    // its layout
    QPointer<QWidget> photo;   // the photo's frame
    QPointer<QLabel> photo_image;
    QPointer<QLabel> name;
    QPointer<QLabel> message;  // the message's text
    CardFit fit;
};

// When the rows need more height than the column has, the photo gives up height first, so that
// the add button and the code line stay whole: it is decoded again for the room the other rows
// leave (`load_at` a height gives it), or left out when that is below MIN_PHOTO_HEIGHT. Returns
// the photo now shown (null when it was left out, and then `card.photo` is gone). `card.fit`
// says which.
QImage make_room_with_photo(Card& card, const QImage& shown, const CardMeasures& m,
                            const std::function<QImage(int)>& load_at);

// After the photo, the long texts give up their last lines, the message's first and then the
// name's, down to one line each, and a text so cut ends with "…"; rows that still do not fit are
// cut off at the bottom by the column.
void give_up_lines(Card& card, const CardMeasures& m);

}  // namespace brivatag
