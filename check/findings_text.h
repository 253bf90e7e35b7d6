#pragma once
// The words of every finding: one renderer for all of them.

#include <string>
#include <vector>

#include "catalogue/findings.h"

namespace brivatag {

// One finding as a line for a person, after "<label>: ".
std::string finding_text(const Finding& finding);

// What a report prints before its verdict: the warnings, then the notes (weight_of), one line each.
struct ReportLines {
    std::vector<std::string> warnings;
    std::vector<std::string> notes;
    void add(const ReportLines& more);
};

// The findings as lines, each beginning with `label`, and after the warnings what they add up to
// (the bytes that embedded photos at card size would save).
ReportLines findings_lines(const std::string& label, const std::vector<Finding>& findings);

}  // namespace brivatag
