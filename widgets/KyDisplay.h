// Whether a Qt program has a display to show its windows on, asked before its QApplication
// is made: without one, making it aborts the program from inside Qt.
#pragma once

#include "kyProgressWidgetsExport.h"

namespace ky {

// True when a Qt platform is chosen (QT_QPA_PLATFORM, or -platform among the arguments) or a
// display is named (DISPLAY, WAYLAND_DISPLAY, or -display among the arguments). A program
// that finds none says so and ends with status 1 instead of making its QApplication.
KY_WIDGETS_EXPORT bool KyDisplayNamed(int argc, const char* const* argv);

}  // namespace ky
