// The pieces of text that the line and the plain lines share. Internal to the terminal face.
#pragma once

#include <string>
#include <string_view>

#include "model/kyResourceState.h"
#include "terminal/kyTerminalUnits.h"

namespace ky::terminal_detail {

// The whole's percent, "  0%" to "100%" (" --%" for no whole), never 100 before all is done.
std::string PercentText(const TkyResourceStateList& list);
// "1.5 kB / 5.0 kB", "1,204 / 5,000 files": the amount done and the whole.
std::string AmountsText(const TkyResourceStateList& list, const TkyAmountUnit& unit);
// Text that shows as it is on one line: control characters (and, without Unicode, anything
// beyond ASCII; with it, bytes that are not UTF-8) as '?'.
std::string PrintableText(std::string_view text, bool unicode);
// The columns a line takes on a terminal: its characters outside escape sequences, wide ones
// (East Asian, emoji) two each, combining marks none.
int ColumnsOf(const std::string& text);

}  // namespace ky::terminal_detail
