#pragma once
// The findings of one configuration document, as the program's own rules make them: those of the
// normalisation and those of the card's photo loader, in the order a person reads them.

#include <string>
#include <vector>

#include "catalogue/findings.h"
#include "check/card_preview.h"
#include "check/findings_text.h"
#include "json/json.h"

namespace brivatag {

// The findings of `document`, the document's own first, then by entry (a product's at the entry
// that is used). Photos are looked for in fotos/ of `base_dir`. What the cards give up on each
// screen comes from `cards` when the caller has drawn them, else from drawing them here (which
// needs a QApplication).
std::vector<Finding> document_findings(const Json& document, const std::string& base_dir,
                                       const std::vector<PreviewCard>* cards = nullptr);

// The same as lines for a person, each beginning with `label` (where the document came from).
ReportLines document_lines(const std::string& label, const Json& document,
                           const std::string& base_dir,
                           const std::vector<PreviewCard>* cards = nullptr);

}  // namespace brivatag
