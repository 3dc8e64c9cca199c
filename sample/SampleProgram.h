// The program entry of the sample and its one switch for machines without a display: build
// the window, press buttons, save what the window shows as a PNG and leave.
#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "toolkit/graphics/Graphics.h"
#include "toolkit/qt/Forms.h"

struct TSampleOptions {
  std::string Screenshot;           // --screenshot FILE: save the window there and exit
  std::vector<std::string> Clicks;  // --click NAME (repeatable): buttons pressed first, in order
  std::int32_t Width = 0;           // --width PIXELS: the window's outer width (0: as stored)
  bool Help = false;                // --help
};

// Reads the switches after the program name. Raises Exception with a one-line message for a
// switch it does not know, a missing value or a width that is not a number from 1 to 10000.
TSampleOptions ParseSampleOptions(const std::vector<std::string>& args);
std::string SampleUsage();

// The top-level Qt window that shows a form, or nullptr while it is not shown.
QWidget* FormWindow(const TCustomForm* form);
// The push button of a form's TButton, or nullptr.
QWidget* ButtonWidget(const TCustomForm* form, const std::string& buttonName);
// What the form's window shows now (its client area), as a surface.
TSurface GrabForm(const TCustomForm* form);

// The whole program: entry, message loop or screenshot. Returns the exit code.
int RunSample(int argc, char** argv);
