// The shell's open operation.
#pragma once

#include <cstdint>

#include "toolkit/graphics/Graphics.h"

namespace ky {

enum : std::int32_t {
  SW_HIDE = 0,
  SW_SHOWNORMAL = 1,
  SW_SHOWMINIMIZED = 2,
  SW_SHOWMAXIMIZED = 3,
  SW_SHOWNOACTIVATE = 4,
  SW_SHOW = 5,
  SW_MINIMIZE = 6,
  SW_SHOWMINNOACTIVE = 7,
  SW_SHOWNA = 8,
  SW_RESTORE = 9,
  SW_SHOWDEFAULT = 10,
};

// Results of ShellExecute: greater than 32 when the address was handed over.
enum : std::intptr_t { SE_ERR_FNF = 2, SE_ERR_ACCESSDENIED = 5, SE_ERR_NOASSOC = 31 };
using HINSTANCE = std::intptr_t;

// Opens a document or an address with the desktop's handler for it. Only the verbs "open"
// and none (nullptr) are known. The file is handed over as one URL, never through a
// command line: an address with a scheme as it is, an absolute path as a local file.
// Parameters, directory and show command do not matter for that; owner may be 0.
HINSTANCE ShellExecute(HWND owner, const char* verb, const char* file, const char* parameters,
                       const char* directory, std::int32_t showCommand);

}  // namespace ky
