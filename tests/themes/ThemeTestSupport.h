// Shared helpers of the themes tests: a known service state and small painted devices.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "toolkit/graphics/Graphics.h"
#include "toolkit/themes/Themes.h"

using namespace ky;

// Every test starts and ends with visual styles in use and no parent painter, so the shared
// service never carries one test's settings into the next.
class ThemesInUse : public ::testing::Test {
protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    ThemeServices().SetThemesAvailable(true);
    ThemeServices().SetManifest(kVisualStylesManifest);
    ThemeServices().SetParentBackgroundPainter(nullptr);
  }
  static HTHEME Theme() { return ThemeServices().Theme(teProgress); }
};

constexpr TPixel kMarker = RGBPixel(255, 0, 255);

// A surface filled with one colour and a device on it, recording what it reports as changed.
struct Device {
  TSurface surface;
  TDeviceContext dc;
  std::vector<TRect> changed;

  Device(std::int32_t width, std::int32_t height, TPixel fill = kMarker, TPoint origin = {},
         const TRect* clip = nullptr)
      : surface(width, height) {
    surface.FillClipped(TRect{0, 0, width, height}, fill);
    dc.Surface = &surface;
    dc.Origin = origin;
    dc.Clip = clip ? *clip : TRect{0, 0, width, height};
    dc.Changed = [this](const TRect& r) { changed.push_back(r); };
  }
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // How many pixels of region differ from value.
  std::int64_t CountNot(TPixel value, const TRect& region) const {
    std::int64_t n = 0;
    const TRect r = IntersectRect(region, TRect{0, 0, surface.Width(), surface.Height()});
    for (std::int32_t y = r.Top; y < r.Bottom; ++y)
      for (std::int32_t x = r.Left; x < r.Right; ++x) n += surface.Pixel(x, y) != value;
    return n;
  }
  // How many pixels outside region differ from value.
  std::int64_t CountNotOutside(TPixel value, const TRect& region) const {
    return CountNot(value, TRect{0, 0, surface.Width(), surface.Height()}) - CountNot(value, region);
  }
};

struct PartState {
  std::int32_t part, state;
};

// Every part and state the artwork draws.
inline std::vector<PartState> AllPartStates() {
  return {{PP_BAR, 1},
          {PP_BAR, 2},
          {PP_BARVERT, 1},
          {PP_BARVERT, 2},
          {PP_CHUNK, 0},
          {PP_CHUNKVERT, 0},
          {PP_FILL, 1},
          {PP_FILL, 2},
          {PP_FILL, 3},
          {PP_FILL, 4},
          {PP_FILLVERT, 1},
          {PP_FILLVERT, 2},
          {PP_FILLVERT, 3},
          {PP_FILLVERT, 4},
          {PP_PULSEOVERLAY, 0},
          {PP_MOVEOVERLAY, 0},
          {PP_PULSEOVERLAYVERT, 0},
          {PP_MOVEOVERLAYVERT, 0},
          {PP_TRANSPARENTBAR, 1},
          {PP_TRANSPARENTBAR, 2},
          {PP_TRANSPARENTBARVERT, 1},
          {PP_TRANSPARENTBARVERT, 2},
          {PP_DARKBAR, 1},
          {PP_DARKBAR, 2},
          {PP_DARKBARVERT, 1},
          {PP_DARKBARVERT, 2},
          {PP_DARKTRANSPARENTBAR, 1},
          {PP_DARKTRANSPARENTBAR, 2},
          {PP_DARKTRANSPARENTBARVERT, 1},
          {PP_DARKTRANSPARENTBARVERT, 2}};
}
