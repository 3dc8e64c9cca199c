// The classic look: channel and colour shifts, the shaded 3D fill at every thickness in both
// orientations, the flat fill, and fills of extreme rectangles.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "component/kyProgressBar.h"
#include "tests/support/PixelTest.h"

using namespace ky;

namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr TPixel kUntouched = RGBPixel(1, 2, 3);

// A surface whose every pixel starts as kUntouched, with a canvas over all of it.
struct Target : TPaintTarget {
  Target(std::int32_t w, std::int32_t h) : TPaintTarget(w, h, kUntouched) {}
};

// --- ShiftChannel and ShiftColor ---------------------------------------------------------

struct ChannelCase {
  const char* name;
  std::int32_t value, delta, expected;
};
void PrintTo(const ChannelCase& row, std::ostream* os) { *os << row.name; }

class ShiftChannelTest : public ::testing::TestWithParam<ChannelCase> {};

TEST_P(ShiftChannelTest, KeepsTheValueWhenTheSumLeavesTheByteRange) {
  const ChannelCase& c = GetParam();
  EXPECT_EQ(ShiftChannel(c.value, c.delta), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShiftChannelTest,
    ::testing::Values(ChannelCase{"UpToTheTop", 225, 30, 255}, ChannelCase{"OnePastTheTop", 226, 30, 226},
                      ChannelCase{"NoClampingAbove", 240, 30, 240}, ChannelCase{"DownToZero", 30, -30, 0},
                      ChannelCase{"NoClampingBelow", 20, -30, 20}, ChannelCase{"ZeroDelta", 77, 0, 77},
                      ChannelCase{"LargestValueLargestDelta", kMax, kMax, kMax},
                      ChannelCase{"SmallestValueSmallestDelta", kMin, kMin, kMin},
                      ChannelCase{"LargeValueBackIntoRange", kMax, -kMax + 5, 5}),
    [](const auto& row) { return std::string(row.param.name); });

struct ColorCase {
  const char* name;
  TColor color;
  std::int32_t delta;
  TColor expected;
};
void PrintTo(const ColorCase& row, std::ostream* os) { *os << row.name; }

class ShiftColorTest : public ::testing::TestWithParam<ColorCase> {};

TEST_P(ShiftColorTest, ShiftsEachChannelOnItsOwn) {
  const ColorCase& c = GetParam();
  TkyProgressBar bar(nullptr);
  EXPECT_EQ(bar.ShiftColor(c.color, c.delta), c.expected) << std::hex << c.color;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShiftColorTest,
    ::testing::Values(ColorCase{"LighterWithBlueOutOfRange", 0x00F08010, 30, 0x00F09E2E},
                      ColorCase{"SlightlyLighter", 0x00F08010, 10, 0x00FA8A1A},
                      ColorCase{"DarkerWithRedOutOfRange", 0x00F08010, -30, 0x00D26210},
                      ColorCase{"SlightlyDarker", 0x00F08010, -10, 0x00E67606},
                      ColorCase{"BlackStaysBlack", 0x00000000, -30, 0x00000000},
                      ColorCase{"WhiteStaysWhite", 0x00FFFFFF, 30, 0x00FFFFFF},
                      ColorCase{"TopByte02Unchanged", 0x02FFFFFF, 30, 0x02FFFFFF},
                      ColorCase{"TopByte01Unchanged", 0x01000000, -10, 0x01000000},
                      ColorCase{"TopByte7FUnchanged", 0x7F123456, 30, 0x7F123456},
                      ColorCase{"TopByte80TakenApart", static_cast<TColor>(0x80123456u), 30, 0x00305274},
                      ColorCase{"SystemColourLighter", static_cast<TColor>(0xFF000005u), 30, 0x001E1E23},
                      ColorCase{"SystemColourDarker", static_cast<TColor>(0xFF000005u), -30, 0x00000005},
                      ColorCase{"ExtremeDeltaKeepsChannels", 0x00123456, kMin, 0x00123456}),
    [](const auto& row) { return std::string(row.param.name); });

// --- The shaded fill -----------------------------------------------------------------------

constexpr TColor kFillColor = 0x00806040;  // every shift stays in range: five distinct colours

// The expected look of the rows (or columns) from two before the fill to two after it:
// 'L' +30, 'l' +10, 'M' the colour, 'd' -10, 'D' -30, '.' untouched.
struct ShadeCase {
  std::string name;
  TkyDrawOrientation orientation;
  TkyDrawStyle style;
  std::int32_t thickness;
  const char* look;
};
void PrintTo(const ShadeCase& row, std::ostream* os) { *os << row.name; }

class ClassicShadingTest : public ::testing::TestWithParam<ShadeCase> {};

TEST_P(ClassicShadingTest, PaintsTheBandsInOrder) {
  const ShadeCase& c = GetParam();
  TkyProgressBar bar(nullptr);
  bar.SetOrientation(c.orientation);
  bar.SetStyle(c.style);
  auto expectedPixel = [&](char code) -> TPixel {
    switch (code) {
      case 'L': return ColorToPixel(bar.ShiftColor(kFillColor, 30));
      case 'l': return ColorToPixel(bar.ShiftColor(kFillColor, 10));
      case 'M': return ColorToPixel(kFillColor);
      case 'd': return ColorToPixel(bar.ShiftColor(kFillColor, -10));
      case 'D': return ColorToPixel(bar.ShiftColor(kFillColor, -30));
      default: return kUntouched;
    }
  };

  // The fill starts 5 pixels into a 30 x 30 surface and is 6 pixels long along the bar.
  Target t(30, 30);
  const bool horizontal = c.orientation == doHorisontal;
  const TRect fill = horizontal ? Rect(8, 5, 14, 5 + c.thickness) : Rect(5, 8, 5 + c.thickness, 14);
  bar.DrawClassicFill(&t.canvas, fill, kFillColor);

  const std::string look = c.look;
  ASSERT_EQ(look.size(), std::size_t(c.thickness) + 4);
  for (std::size_t i = 0; i < look.size(); ++i) {
    const std::int32_t across = 3 + static_cast<std::int32_t>(i);
    const TRect line = horizontal ? Rect(8, across, 14, across + 1) : Rect(across, 8, across + 1, 14);
    EXPECT_TRUE(AllPixelsAre(t.surface, line, expectedPixel(look[i])))
        << "line " << i << " (code '" << look[i] << "')";
  }
  // Nothing spills along the bar.
  const TRect before = horizontal ? Rect(7, 0, 8, 30) : Rect(0, 7, 30, 8);
  const TRect after = horizontal ? Rect(14, 0, 15, 30) : Rect(0, 14, 30, 15);
  EXPECT_TRUE(AllPixelsAre(t.surface, before, kUntouched));
  EXPECT_TRUE(AllPixelsAre(t.surface, after, kUntouched));
}

std::vector<ShadeCase> ShadeCases() {
  // Bands 2 and 4 reach one pixel past a fill of thickness 3, and light bands are covered
  // by dark ones up to thickness 7; the middle shows from thickness 9.
  const std::vector<std::pair<std::int32_t, const char*>> looks = {
      {1, "..M.."},      {2, "..MM.."},      {3, ".ddDDl."},      {4, "..ddDD.."},     {5, "..LddDD.."},
      {6, "..LLddDD.."}, {7, "..LLlddDD.."}, {8, "..LLllddDD.."}, {9, "..LLllMddDD.."}};
  std::vector<ShadeCase> cases;
  for (const auto orientation : {doHorisontal, doVertical}) {
    const std::string way = orientation == doHorisontal ? "Horizontal" : "Vertical";
    for (const auto& [thickness, look] : looks)
      cases.push_back({way + "Thickness" + std::to_string(thickness), orientation, ds3D, thickness, look});
    cases.push_back({way + "FlatThickness9", orientation, dsFlat, 9, "..MMMMMMMMM.."});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Thicknesses, ClassicShadingTest, ::testing::ValuesIn(ShadeCases()),
                         [](const auto& row) { return row.param.name; });

TEST(ClassicFillTest, WorkedExampleRowByRow) {
  TkyProgressBar bar(nullptr);
  bar.SetStyle(ds3D);
  bar.SetOrientation(doHorisontal);
  Target t(120, 20);
  bar.DrawClassicFill(&t.canvas, Rect(10, 5, 110, 17), 0x00F08010);

  const struct {
    std::int32_t top, bottom;
    TColor color;
  } rows[] = {{5, 7, 0x00F09E2E},
              {7, 9, 0x00FA8A1A},
              {9, 13, 0x00F08010},
              {13, 15, 0x00E67606},
              {15, 17, 0x00D26210}};
  for (const auto& r : rows)
    EXPECT_TRUE(AllPixelsAre(t.surface, Rect(10, r.top, 110, r.bottom), ColorToPixel(r.color)))
        << "rows " << r.top << " to " << r.bottom - 1;
  EXPECT_TRUE(AllPixelsAre(t.surface, Rect(0, 0, 120, 5), kUntouched));
  EXPECT_TRUE(AllPixelsAre(t.surface, Rect(0, 17, 120, 20), kUntouched));
  EXPECT_TRUE(AllPixelsAre(t.surface, Rect(0, 5, 10, 17), kUntouched));
  EXPECT_TRUE(AllPixelsAre(t.surface, Rect(110, 5, 120, 17), kUntouched));
}

// Extreme rectangles: every band stays on its own side of the plane, so what lands on the
// surface is exactly the part of the shading that lies there, or nothing.
struct ExtremeFillCase {
  const char* name;
  TkyDrawOrientation orientation;
  TRect fill;
  bool paintsSurface;  // the shading of rows (columns) 0..19 is expected on the surface
};
void PrintTo(const ExtremeFillCase& row, std::ostream* os) { *os << row.name; }

class ClassicExtremeFillTest : public ::testing::TestWithParam<ExtremeFillCase> {};

TEST_P(ClassicExtremeFillTest, PaintsOnlyWhatLiesOnTheSurface) {
  const ExtremeFillCase& c = GetParam();
  TkyProgressBar bar(nullptr);
  bar.SetStyle(ds3D);
  bar.SetOrientation(c.orientation);
  Target t(20, 20);
  bar.DrawClassicFill(&t.canvas, c.fill, kFillColor);
  if (!c.paintsSurface) {
    EXPECT_TRUE(AllPixelsAre(t.surface, Rect(0, 0, 20, 20), kUntouched));
    return;
  }
  // The fill covers the whole surface along the bar and rows (columns) 0..19 across it.
  const TPixel light = ColorToPixel(bar.ShiftColor(kFillColor, 30));
  const TPixel dark = ColorToPixel(bar.ShiftColor(kFillColor, -30));
  const bool horizontal = c.orientation == doHorisontal;
  EXPECT_TRUE(AllPixelsAre(t.surface, horizontal ? Rect(0, 0, 20, 2) : Rect(0, 0, 2, 20), light));
  EXPECT_TRUE(AllPixelsAre(t.surface, horizontal ? Rect(0, 18, 20, 20) : Rect(18, 0, 20, 20), dark));
  EXPECT_TRUE(AllPixelsAre(t.surface, horizontal ? Rect(0, 4, 20, 16) : Rect(4, 0, 16, 20),
                           ColorToPixel(kFillColor)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClassicExtremeFillTest,
    ::testing::Values(
        // Thin fills at the far edge of the plane: a middle worked out with wrapping
        // arithmetic would run from the smallest coordinate up and cover the surface.
        ExtremeFillCase{"ThinAtTheLargestRows", doHorisontal, Rect(0, kMax - 3, 20, kMax), false},
        ExtremeFillCase{"ThinAtTheLargestColumns", doVertical, Rect(kMax - 3, 0, kMax, 20), false},
        ExtremeFillCase{"ThinAtTheSmallestRows", doHorisontal, Rect(0, kMin, 20, kMin + 3), false},
        ExtremeFillCase{"InvertedAcrossThePlane", doHorisontal, Rect(0, kMax, 20, kMin), false},
        ExtremeFillCase{"EmptyAlongTheBar", doHorisontal, Rect(5, 0, 5, 20), false},
        ExtremeFillCase{"EmptyAlongVerticalBar", doVertical, Rect(0, 5, 20, 5), false},
        ExtremeFillCase{"WholePlaneAlongTheBar", doHorisontal, Rect(kMin, 0, kMax, 20), true},
        ExtremeFillCase{"WholePlaneAlongVerticalBar", doVertical, Rect(0, kMin, 20, kMax), true}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
