// The program entry of the sample, and what the picture tool and the tests share with it:
// the shown form's window, its buttons and its pixels.
#pragma once

#include <QWidget>
#include <string>

#include "toolkit/graphics/Graphics.h"
#include "toolkit/qt/Forms.h"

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

// Whether windows can be shown: a Qt platform is chosen (QT_QPA_PLATFORM, or -platform
// among the arguments) or a display is named (DISPLAY or WAYLAND_DISPLAY).
bool DisplayNamed(int argc, char** argv);

// The top-level Qt window that shows a form, or nullptr while it is not shown.
QWidget* FormWindow(const TCustomForm* form);
// The push button of a form's TButton, or nullptr.
QWidget* ButtonWidget(const TCustomForm* form, const std::string& buttonName);
// What the form's window shows now (its client area), as a surface.
TSurface GrabForm(const TCustomForm* form);

// The whole program: shows the sample window until it is closed. It takes no arguments
// besides Qt's own (-platform, -display, ...). Returns the exit code: 0 when the window was
// closed, 1 without a display or on an error, 2 for arguments.
int RunSample(int argc, char** argv);
