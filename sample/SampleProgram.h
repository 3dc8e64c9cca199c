// The program entry of the sample, and the picture of its window that the picture tool
// saves. Free of Qt, so that tools build on it without Qt headers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/graphics/Graphics.h"

using namespace ky;

// Ends the application when it goes out of scope, however the scope is left: the forms and
// the Qt application are destroyed while Qt still stands. (The application object is static
// and outlives main; left to its destructor, the forms would go after Qt's own globals.)
class TApplicationScope {
public:
  TApplicationScope() = default;
  TApplicationScope(const TApplicationScope&) = delete;
  TApplicationScope& operator=(const TApplicationScope&) = delete;
  ~TApplicationScope();
};

// Builds the sample's window on the offscreen platform, whatever display there is, at the
// given outer width (0: as stored), presses the named buttons in order and returns what the
// window shows; the forms and the Qt application are gone when it returns. Raises Exception
// for a button the window does not have. Call it with no Qt application in the process.
TSurface PictureOfSampleWindow(const std::vector<std::string>& clicks, std::int32_t width);

// The whole program: shows the sample window until it is closed. It takes no arguments
// besides Qt's own (-platform, -display, ...). Returns the exit code: 0 when the window was
// closed, 1 without a display or on an error, 2 for arguments.
int RunSample(int argc, char** argv);
