// Helpers for the widget tests: lists in a known state, looks by name, and pictures.
#pragma once

#include <QImage>
#include <QWidget>

#include <set>
#include <string>
#include <vector>

#include "component/kyProgressBar.h"

using namespace ky;

namespace kytest {

// One part of a list: its processed amount and status; every part has the same size.
struct PartState {
  std::int64_t processed;
  TkyResourceStatus status;
};

// Fills an empty list with parts of `size` each, in the given states.
void FillParts(TkyResourceStateList& list, std::int64_t size, const std::vector<PartState>& parts);

enum Look : std::uint8_t { Classic3D, ClassicFlat, Themed, ThemedSeeThrough };
const char* LookName(Look look);
// Puts a look on a bar: a classic scheme (3D or flat, framed) or a themed one, without a
// frame or with the default look's framed trough that lets the background show through.
void ApplyLook(TkyProgressBar& bar, Look look, TkyDrawOrientation orientation);

// A widget's picture as the screen shows it, at device pixels.
QImage Grab(QWidget& widget);
// The same pixels as a surface, for comparing with DrawProgress.
TSurface ToSurface(const QImage& image);

// Lets queued paints and events run.
void Settle();

// The colours of a surface, as 0xFFRRGGBB.
std::set<TPixel> ColoursOf(const TSurface& surface);

}  // namespace kytest
