#pragma once
// The contact sheet of `--cards`: one HTML page beside the card pictures, readable in any browser
// straight from its folder (relative links only, no script, nothing fetched).

#include <string>
#include <vector>

#include "catalogue/findings.h"
#include "check/card_preview.h"

namespace brivatag {

// The name of the picture of `card` on screen `screen` (of card_screens()): a plain ASCII name,
// whatever characters the code holds; its row number keeps two codes that look alike apart.
std::string card_picture_name(const PreviewCard& card, std::size_t screen);

// The page: `title` (where the document came from), the document's own findings at the top, then
// one row per card: its code, its pictures side by side, its findings beside them.
std::string contact_sheet(const std::string& title, const std::vector<PreviewCard>& cards,
                          const std::vector<Finding>& findings);

}  // namespace brivatag
