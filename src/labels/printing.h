#pragma once

#include <string>
#include <string_view>

#include "shell/app.h"

namespace parvelt {

inline constexpr int kLabelLines = 18;
inline constexpr int kNumberLine = 17;  // the package number, when numbering is on

// The labels a count asks for: the value of the digits it begins with, 0 when none.
int LabelTotal(std::string_view labelCount);
// Printer line 1 to 18 of label number of total, its CR LF included. The screens and the batch
// both print labels through it, so the two cannot differ by a byte.
std::string LabelLine(const Lines& from, const Lines& to, int line, int number, int total,
                      bool numbering);

void PrintLabels(App& app, const std::string& labelCount);
// Labels first to last of a run of total, as PrintLabels prints them (a reprint of one label, or
// of them all, numbered as in the run).
void PrintLabels(App& app, int first, int last, int total);
void FillSampleLabel(Lines& shipTo);

}  // namespace parvelt
