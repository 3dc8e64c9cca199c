// One picture of the toolkit's "progress" artwork: every part and state at the sizes the
// sample program shows them, labelled, and bars composed the way TkyProgressBar paints them.
// The theme-gallery program saves it; a test compares it with the recorded reference.
#pragma once

#include "toolkit/graphics/Graphics.h"
#include "toolkit/themes/Themes.h"

using namespace ky;

// Draws the sheet with the given theme handle (from ThemeServices().Theme(teProgress)).
TSurface DrawThemeGallery(HTHEME theme);
