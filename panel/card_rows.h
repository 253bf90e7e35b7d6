#pragma once
// The card's rows, one builder each. A builder makes its row inside the column and returns it
// unplaced; the panel stacks the rows with their gaps.

#include <QImage>
#include <QLabel>
#include <QWidget>
#include <functional>
#include <string>

#include "catalogue/catalogue.h"
#include "panel/card.h"
#include "panel/card_measures.h"
#include "panel/fonts.h"

namespace brivatag {

// What every row is built from.
struct RowContext {
    QWidget* column = nullptr;
    const CardFonts& fonts;
    CardMeasures measures;
    CardFit* fit = nullptr;  // told what the rows cut
};

// The column frame inside `corpo`.
QWidget* column_frame(QWidget* corpo);
// The logo mark and the wordmark.
QWidget* logo_row(QWidget* parent, const QFont& f_word);
// "LEVE JUNTO", or "BIPE CAPTURADO" on a diagnostic card.
QWidget* tag_row(const RowContext& r, bool diag);
// The photo centred in its frame.
struct PhotoRow {
    QWidget* frame;
    QLabel* image;
};
PhotoRow photo_row(const RowContext& r, const QImage& img);
// The name, wrapped; present on every card.
QLabel* name_row(const RowContext& r, const Produto& prod);
// The trimmed price, empty when the card has no price row.
std::string price_text(const Produto& prod);
QWidget* price_row(const RowContext& r, const std::string& price);
// Whether the card has a message row, and the row: the accent bar and the wrapped text.
bool has_message(const Produto& prod);
struct MessageRow {
    QWidget* row;
    QLabel* text;
};
MessageRow message_row(const RowContext& r, const Produto& prod);
// The add button, with the price after its words when there is one.
QWidget* add_button_row(const RowContext& r, const std::string& price,
                        std::function<void()> on_press);
// The one row that grows, so that the code line sits at the bottom.
QWidget* spacer_row(const RowContext& r);
// Whether the card has a code line, and the line.
bool has_code_line(const Produto& prod);
QWidget* code_row(const RowContext& r, const Produto& prod);

}  // namespace brivatag
