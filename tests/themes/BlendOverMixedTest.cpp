// See-through drawings over a destination that is neither uniform nor random: runs of equal
// pixels broken by others, the case where blending reuses the result of equal pixels below.
// A blended pixel depends only on the pixel below it, so each one must equal what the same
// drawing gives over a surface filled with that pixel's old value alone.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>

#include "toolkit/graphics/Graphics.h"
#include "toolkit/themes/ProgressArt.h"
#include "toolkit/themes/Themes.h"

using namespace ky;

namespace {

struct MixedCase {
  std::string name;
  std::int32_t part, state;
  TRect rect;  // inside a 24 x 20 surface
};
void PrintTo(const MixedCase& row, std::ostream* os) { *os << row.name; }

class BlendOverMixed : public testing::TestWithParam<MixedCase> {};

TEST_P(BlendOverMixed, EveryPixelAsOverItsOwnColour) {
  const MixedCase& c = GetParam();
  constexpr std::int32_t kW = 24, kH = 20;
  const TPixel palette[] = {RGBPixel(0, 0, 0), RGBPixel(240, 240, 240), RGBPixel(30, 140, 60)};
  std::mt19937 rng(3);
  TSurface mixed(kW, kH);
  // Mostly long runs of one colour (whole rows too), now and then a different pixel.
  for (std::int32_t y = 0; y < kH; ++y) {
    TPixel run = palette[rng() % 3];
    for (std::int32_t x = 0; x < kW; ++x) {
      if (rng() % 7 == 0) run = palette[rng() % 3];
      mixed.SetPixel(x, y, rng() % 11 == 0 ? palette[rng() % 3] : run);
    }
    if (y % 4 == 1) {  // a row equal to the one above it
      for (std::int32_t x = 0; x < kW; ++x) mixed.SetPixel(x, y, mixed.Pixel(x, y - 1));
    }
  }
  const TSurface before = mixed;
  TDeviceContext dc{&mixed, TPoint{}, Rect(0, 0, kW, kH), {}};
  progress_art::Paint(dc, c.part, c.state, c.rect, nullptr);

  for (const TPixel below : palette) {
    TSurface plain(kW, kH);
    plain.FillClipped(Rect(0, 0, kW, kH), below);
    TDeviceContext plainDc{&plain, TPoint{}, Rect(0, 0, kW, kH), {}};
    progress_art::Paint(plainDc, c.part, c.state, c.rect, nullptr);
    for (std::int32_t y = 0; y < kH; ++y)
      for (std::int32_t x = 0; x < kW; ++x)
        if (before.Pixel(x, y) == below) {
          ASSERT_EQ(mixed.Pixel(x, y), plain.Pixel(x, y)) << "at " << x << ", " << y;
        }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Drawings, BlendOverMixed,
    testing::Values(MixedCase{"TransparentBar", PP_TRANSPARENTBAR, PBBS_NORMAL, Rect(0, 0, 24, 20)},
                    MixedCase{"TransparentBarVertical", PP_TRANSPARENTBARVERT, PBBS_PARTIAL,
                              Rect(2, 0, 22, 20)},
                    MixedCase{"PartialFill", PP_FILL, PBFS_PARTIAL, Rect(1, 3, 23, 17)},
                    MixedCase{"PartialFillVertical", PP_FILLVERT, PBFS_PARTIAL, Rect(3, 1, 17, 19)},
                    MixedCase{"PulseOverlay", PP_PULSEOVERLAY, 0, Rect(0, 2, 24, 18)},
                    MixedCase{"PulseOverlayVertical", PP_PULSEOVERLAYVERT, 0, Rect(2, 0, 18, 20)}),
    [](const testing::TestParamInfo<MixedCase>& row) { return row.param.name; });

}  // namespace
