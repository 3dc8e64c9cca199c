// Helpers for the sample's tests: the shown main form, clicks as a user makes them, and the
// window's pixels.
#pragma once

#include <QWidget>
#include <memory>
#include <string>

#include "sample/main.h"
#include "toolkit/graphics/Graphics.h"

using namespace ky;

// A TForm1 built from its descriptions (FormCreate has run), shown and painted; width 0
// keeps the stored width.
std::unique_ptr<TForm1> ShowSample(std::int32_t width = 0);
// Lets queued paints and events run.
void Settle();
// Clicks a button of the form with the mouse and lets the window repaint.
void ClickButton(TForm1& form, const std::string& name);
// Clicks the form's window at a point of its client area.
void ClickAt(TForm1& form, QPoint point);
// A control's top-left corner in the coordinates of its form's client area.
TPoint InForm(const TControl* control);
// The rectangle of a "Progress" cell of the list view in the form's client coordinates.
TRect ProgressCellInForm(TForm1& form, std::int32_t row);
// A part of a surface as a surface of its own.
TSurface Crop(const TSurface& surface, const TRect& r);
