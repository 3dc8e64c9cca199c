// The shown sample window as Qt sees it: for the program's pictures and for the tests.
#pragma once

#include <QWidget>
#include <string>

#include "sample/host/Forms.h"
#include "toolkit/graphics/Graphics.h"

using namespace ky;

// The top-level Qt window that shows a form, or nullptr while it is not shown.
QWidget* FormWindow(const TCustomForm* form);
// The push button of a form's TButton, or nullptr.
QWidget* ButtonWidget(const TCustomForm* form, const std::string& buttonName);
// What the form's window shows now (its client area), as a surface.
TSurface GrabForm(const TCustomForm* form);
