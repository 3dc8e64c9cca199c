/*
 * Searches the environment, then the arguments, stopping at the first match; no display is opened.
 */
#include "widgets/KyDisplay.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace ky {

bool KyDisplayNamed(int argc, const char* const* argv) {
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    // A variable set to an empty string counts as unset.
    if (value != nullptr && *value != '\0') return true;
  }
  // Starts past the program name; only whole arguments match.
  for (int i = 1; i < argc; ++i)
    for (const char* option : {"-platform", "-display"})
      if (std::strcmp(argv[i], option) == 0) return true;
  return false;
}

}  // namespace ky
