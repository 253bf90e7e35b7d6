#pragma once
// The cards of a catalogue as the panel draws them on the screens checkouts have, without a
// display: the pictures for the contact sheet and what each card had to give up to fit.
// Needs a QApplication (on the offscreen platform, for a machine without a display).

#include <QImage>
#include <QSize>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/config.h"
#include "catalogue/findings.h"
#include "panel/card.h"

namespace brivatag {

// A screen a card is previewed on: its size in device pixels and its display scale.
struct CardScreen {
    const char* name;  // "1920x1080", "1920x1080 at 150%"
    const char* file;  // the part of a file name: "1920x1080", "1920x1080-150"
    int width, height;
    double scale;
};
const std::vector<CardScreen>& card_screens();

// One row of the preview: a product of the catalogue, or the diagnostic card.
struct PreviewCard {
    std::size_t row = 0;  // its place among the cards, from 0
    std::string code;
    std::size_t entry = 0;  // of produtos, from 1; 0 for the diagnostic card
    Produto prod;
    bool diag = false;
    std::vector<CardFit> fits;  // one per screen of card_screens()
};

// Called with each picture as it is drawn: exactly the panel's size on that screen, in device
// pixels.
using CardPicture = std::function<void(const PreviewCard&, std::size_t screen, const QImage&)>;

// Every product of `config` (its entries named by `used_entries`, as the normalisation reports
// them), and with `with_diagnostic` the diagnostic card of a code not in the list, drawn by the
// panel on every screen; photos from fotos/ of `base_dir`.
std::vector<PreviewCard> preview_cards(const Config& config,
                                       const std::vector<std::size_t>& used_entries,
                                       const std::string& base_dir, bool with_diagnostic,
                                       const CardPicture& picture = {});

// The largest photo any screen shows, in its device pixels: the size to save photos at.
QSize largest_photo_box();

// What the cards gave up, as findings (the Card... rules), each naming its screens.
std::vector<Finding> card_findings(const std::vector<PreviewCard>& cards);

}  // namespace brivatag
