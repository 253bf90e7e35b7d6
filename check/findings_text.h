#pragma once
// The words of every finding: one renderer for all of them.

#include <string>
#include <vector>

#include "catalogue/findings.h"

namespace brivatag {

// One finding as a line for a person, after "<label>: ".
std::string finding_text(const Finding& finding);

// The findings as lines, each beginning with `label`, and after them what they add up to (the
// bytes that embedded photos at card size would save).
std::vector<std::string> findings_lines(const std::string& label,
                                        const std::vector<Finding>& findings);

}  // namespace brivatag
