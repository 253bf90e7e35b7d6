#pragma once
// The brand fonts: registering them, and making a font with its fallback family.

#include <QFont>
#include <QString>
#include <string>

namespace brivatag {

// Registers the three brand fonts of `font_dir` for this process only; missing or refused
// files are skipped.
void _carregar_fontes(const std::string& font_dir);

// A font of `family` at `pt` points, or of `fallback` when the toolkit resolves another family.
QFont ft(const QString& family, int pt, const QString& fallback);

// The card's six fonts.
struct CardFonts {
    QFont f_word, f_nome, f_price, f_msg, f_lbl, f_cod;
};

}  // namespace brivatag
