// The cards drawn offscreen by the panel itself, one panel per screen.

#include "check/card_preview.h"

#include <QApplication>
#include <QPainter>
#include <memory>

#include "catalogue/diagnostic_entry.h"
#include "panel/card_measures.h"
#include "panel/geometry.h"
#include "panel/palette.h"
#include "panel/panel.h"

namespace brivatag {

namespace {

// A preview shows the card as it stands when it has slid in; nothing of a show ever runs.
class StillTimers : public TimerSource {
  public:
    Handle schedule(int, std::function<void()>) override { return ++last_; }
    void cancel(Handle) override {}

  private:
    Handle last_ = 0;
};

// A code of the diagnostic card: what a scan of a product that is not in the list shows.
constexpr const char* UNLISTED_CODE = "7890000000001";

// The panel of one screen: the program at that screen's logical size and scale.
struct ScreenPanel {
    StillTimers timers;
    std::unique_ptr<Panel> panel;
};

std::unique_ptr<ScreenPanel> panel_for(const CardScreen& s, const Config& config,
                                       const std::string& base_dir) {
    auto sp = std::make_unique<ScreenPanel>();
    PanelContext ctx;
    auto snapshot = std::make_shared<const Config>(config);
    ctx.snapshot = [snapshot] { return snapshot; };
    ctx.base_dir = base_dir;
    ctx.timers = &sp->timers;
    // At 150 % a 1920 x 1080 monitor is a 1280 x 720 screen to the program.
    ctx.screen_w = static_cast<int>(s.width / s.scale);
    ctx.screen_h = static_cast<int>(s.height / s.scale);
    ctx.device_pixel_ratio = s.scale;
    sp->panel = std::make_unique<Panel>(std::move(ctx));
    // Laid out and drawn as when shown, but never on a screen.
    sp->panel->root()->setAttribute(Qt::WA_DontShowOnScreen);
    return sp;
}

QImage picture_of(Panel& panel, double scale) {
    const Geometry& g = panel.geometry();
    QImage image(qRound(g.W * scale), qRound(g.H * scale), QImage::Format_RGB32);
    image.fill(QColor(INK));
    image.setDevicePixelRatio(scale);
    QPainter painter(&image);
    panel.root()->render(&painter);
    return image;
}

}  // namespace

const std::vector<CardScreen>& card_screens() {
    static const std::vector<CardScreen> screens = {
        {"1920x1080", "1920x1080", 1920, 1080, 1.0},
        {"1366x768", "1366x768", 1366, 768, 1.0},
        {"1280x1024", "1280x1024", 1280, 1024, 1.0},
        {"1024x768", "1024x768", 1024, 768, 1.0},
        {"800x600", "800x600", 800, 600, 1.0},
        {"1920x1080 at 150%", "1920x1080-150", 1920, 1080, 1.5},
    };
    return screens;
}

std::vector<PreviewCard> preview_cards(const Config& config,
                                       const std::vector<std::size_t>& used_entries,
                                       const std::string& base_dir, bool with_diagnostic,
                                       const CardPicture& picture) {
    std::vector<PreviewCard> cards;
    const auto& products = config.produtos.in_order();
    for (std::size_t i = 0; i < products.size(); ++i)
        cards.push_back({i,
                         products[i].first,
                         i < used_entries.size() ? used_entries[i] : 0,
                         products[i].second,
                         false,
                         {}});
    if (with_diagnostic)
        cards.push_back(
            {cards.size(), UNLISTED_CODE, 0, diagnostic_entry(UNLISTED_CODE), true, {}});

    const auto& screens = card_screens();
    for (std::size_t s = 0; s < screens.size(); ++s) {
        const std::unique_ptr<ScreenPanel> sp = panel_for(screens[s], config, base_dir);
        Panel& panel = *sp->panel;
        for (PreviewCard& card : cards) {
            panel.mostrar(card.prod, card.diag);
            card.fits.push_back(panel.card_fit());
            if (picture) picture(card, s, picture_of(panel, screens[s].scale));
            panel.esconder();
        }
    }
    return cards;
}

QSize largest_photo_box() {
    QSize largest;
    for (const CardScreen& s : card_screens()) {
        const Geometry g = compute_geometry(static_cast<int>(s.width / s.scale),
                                            static_cast<int>(s.height / s.scale));
        const QSize box = photo_box(g.W, g.H);
        largest = largest.expandedTo(QSize(static_cast<int>(box.width() * s.scale),
                                           static_cast<int>(box.height() * s.scale)));
    }
    return largest;
}

std::vector<Finding> card_findings(const std::vector<PreviewCard>& cards) {
    struct Kind {
        Rule rule;
        bool CardFit::*gave_up;
    };
    const Kind kinds[] = {
        {Rule::CardPhotoLeftOut, &CardFit::photo_left_out},
        {Rule::CardPhotoShrunk, &CardFit::photo_shrunk},
        {Rule::CardNameCut, &CardFit::name_cut},
        {Rule::CardPriceCut, &CardFit::price_cut},
        {Rule::CardMessageCut, &CardFit::message_cut},
        {Rule::CardButtonPriceCut, &CardFit::button_price_cut},
    };
    std::vector<Finding> findings;
    const auto& screens = card_screens();
    for (const PreviewCard& card : cards) {
        if (card.diag) continue;  // its texts are the scanned code's
        for (const Kind& k : kinds) {
            Finding f;
            f.rule = k.rule;
            f.entry = card.entry;
            f.code = card.code;
            for (std::size_t s = 0; s < card.fits.size(); ++s)
                if (card.fits[s].*k.gave_up) f.screens.push_back(screens[s].name);
            if (!f.screens.empty()) findings.push_back(std::move(f));
        }
    }
    return findings;
}

}  // namespace brivatag
