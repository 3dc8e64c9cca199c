// The viewer's command line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ky {

enum TViewerUnit : std::uint8_t { vuPlain, vuBytes, vuItems };

struct TViewerOptions {
  std::string Input;  // empty: standard input
  bool Tty = false;
  bool KeepGoing = false;
  bool AutoClose = false;
  bool Help = false;
  std::string Screenshot;  // the window saved as PNG when the input ends, then closed
  TViewerUnit Unit = vuPlain;
  std::string ItemName;  // vuItems: "files"
};

extern const char* const kViewerUsage;

// Reads the arguments after the program's name. Throws std::invalid_argument with the
// message to show for an unknown option or a missing value.
TViewerOptions ParseViewerOptions(const std::vector<std::string_view>& Args);

}  // namespace ky
