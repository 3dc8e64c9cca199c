// Helpers for pixel tests: readable pixel values, exact checks of a region, and comparison
// of a whole surface with a reference picture under tests/reference/.
//
// Reference pictures are re-recorded by running the tests with KY_RECORD=1 in the
// environment: each compared surface is then written over its reference file and the
// comparison passes. On a mismatch the actual picture and a difference picture are written
// under <build folder>/test-diffs/, and the failure message names them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "toolkit/graphics/Graphics.h"

using namespace ky;

// "#RRGGBB" (the alpha byte is left out when it is 0xFF, shown as "#AARRGGBB" otherwise).
std::string PixelText(TPixel pixel);

// Success when every pixel of region (clipped to the surface) is expected; otherwise names
// the first pixel that differs and how many differ.
::testing::AssertionResult AllPixelsAre(const TSurface& surface, const TRect& region, TPixel expected);

// Compares surface with tests/reference/<name> (name may hold sub-folders, such as
// "themes/progress-518x25.png"; an absolute path is used as it is). Colour channels may differ by up to tolerance. Alpha
// is not compared: PNG references are stored as RGB.
::testing::AssertionResult MatchesReference(const TSurface& surface, const std::string& name,
                                            int tolerance = 0);

// A surface whose every pixel starts as `untouched`, with a canvas over all of it: a target
// for painting tests that tells painted pixels from the rest.
struct TPaintTarget {
  TPaintTarget(std::int32_t w, std::int32_t h, TPixel untouched)
      : surface(w, h), canvas(&surface, {0, 0}, Rect(0, 0, w, h)) {
    surface.FillClipped(Rect(0, 0, w, h), untouched);
  }
  TSurface surface;
  TCanvas canvas;
};

// The folders used by MatchesReference, for tools and tests of these helpers.
std::string ReferencePicturePath(const std::string& name);
std::string DiffPicturePath(const std::string& name, const std::string& suffix);
