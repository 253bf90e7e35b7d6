// The contact sheet: plain HTML with its style inline.

#include "check/contact_sheet.h"

#include <cstdio>

#include "check/findings_text.h"
#include "check/printable.h"

namespace brivatag {

namespace {

std::string html(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// A finding belongs to the row of the product it names; the rest are the document's.
bool of_card(const Finding& f, const PreviewCard& card) {
    return !card.diag && f.entry == card.entry && f.code == card.code;
}

std::string finding_list(const std::vector<const Finding*>& findings) {
    if (findings.empty()) return "<p class=\"clean\">Nothing to warn about.</p>\n";
    std::string out = "<ul>\n";
    for (const Finding* f : findings) out += "<li>" + html(finding_text(*f)) + "</li>\n";
    return out + "</ul>\n";
}

const char* STYLE = R"(
body { font-family: sans-serif; background: #f3f2f2; color: #201e1d; margin: 1em; }
h1 { font-size: 1.4em; }
table { border-collapse: collapse; }
th, td { border: 1px solid #9b9797; padding: 6px; vertical-align: top; text-align: left; }
th { background: #201e1d; color: #f3f2f2; font-weight: normal; white-space: nowrap; }
td.code { font-family: monospace; white-space: nowrap; }
td.findings { min-width: 20em; max-width: 40em; }
img { display: block; }
.clean { color: #3a7d2c; }
)";

}  // namespace

std::string card_picture_name(const PreviewCard& card, std::size_t screen) {
    std::string code;
    for (const char c : card.code)
        if (code.size() < 40 &&
            ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            code += c;
    char number[16];
    std::snprintf(number, sizeof number, "%03zu", card.row + 1);
    return std::string(number) + (card.diag ? "-diagnostic" : "") + (code.empty() ? "" : "-") +
           code + "-" + card_screens()[screen].file + ".png";
}

std::string contact_sheet(const std::string& title, const std::vector<PreviewCard>& cards,
                          const std::vector<Finding>& findings) {
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"pt-BR\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<title>Brivatag cards: " +
        html(title) + "</title>\n<style>" + STYLE + "</style>\n</head>\n<body>\n";
    page += "<h1>Brivatag cards: " + html(title) + "</h1>\n<h2>The document</h2>\n";
    std::vector<const Finding*> own;
    for (const Finding& f : findings) {
        bool placed = false;
        for (const PreviewCard& card : cards) placed = placed || of_card(f, card);
        if (!placed) own.push_back(&f);
    }
    page += finding_list(own);
    page += "<h2>The cards</h2>\n<table>\n<thead><tr><th>Code</th>";
    for (const CardScreen& s : card_screens()) page += "<th>" + html(s.name) + "</th>";
    page += "<th>Findings</th></tr></thead>\n<tbody>\n";
    for (std::size_t row = 0; row < cards.size(); ++row) {
        const PreviewCard& card = cards[row];
        page += "<tr><td class=\"code\">" + html(printable(card.code, 80)) + "<br>";
        page += card.diag ? "diagnostic card:<br>a code not in the list"
                          : "entry " + std::to_string(card.entry);
        page += "</td>";
        for (std::size_t s = 0; s < card_screens().size(); ++s) {
            const std::string name = card_picture_name(card, s);
            page += "<td><a href=\"" + name + "\"><img src=\"" + name + "\" alt=\"" +
                    html(printable(card.code, 80)) + " on " + card_screens()[s].name +
                    "\"></a></td>";
        }
        std::vector<const Finding*> mine;
        for (const Finding& f : findings)
            if (of_card(f, card)) mine.push_back(&f);
        page += "<td class=\"findings\">" + finding_list(mine) + "</td></tr>\n";
    }
    return page + "</tbody>\n</table>\n</body>\n</html>\n";
}

}  // namespace brivatag
