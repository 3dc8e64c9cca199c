// The themed look: which parts, states and rectangles the visual-styles service is asked to
// paint. Each case is compared with the same service calls made directly on a second
// surface, so the artwork itself is not what is tested.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "component/kyProgressBar.h"
#include "tests/component/ComponentTestSupport.h"
#include "tests/support/PixelTest.h"
#include "toolkit/themes/Themes.h"

using namespace ky;

namespace {

// The starting colour of a surface differs from the parent's mark, so a pixel that was never
// painted can be told from one the parent painter filled.
constexpr TPixel kBase = RGBPixel(200, 210, 220);
constexpr TPixel kParentMark = RGBPixel(10, 200, 30);

// Visual styles in use for one test, as in a program with the manifest; a parent painter
// that marks what it paints and counts its calls. Both are put back afterwards.
class ThemedPaintTest : public ::testing::Test {
protected:
  // The manifest has to be set before the theme is asked for. The fatal check keeps the test body
  // from running without a progress theme, where comparisons of two unpainted surfaces would pass
  // and prove nothing.
  void SetUp() override {
    ThemeServices().SetThemesAvailable(true);
    ThemeServices().SetManifest(kVisualStylesManifest);
    ASSERT_NE(ThemeServices().Theme(teProgress), HTHEME{0});
    // Saved before the replacement below, since the service is shared by the whole program and
    // later tests expect the painter they had.
    savedPainter_ = ThemeServices().ParentPainter();
    // The lambda captures this fixture, so it must not stay installed once the test is over;
    // TearDown replaces it before the fixture is destroyed.
    ThemeServices().SetParentBackgroundPainter([this](HWND window, HDC dc) {
      parentCalls.push_back(window);
      // The canvas takes over the surface, origin and clip of the device context it is given. The
      // oversized rectangle below therefore fills whatever area the caller has left open, wherever
      // the origin lies.
      TCanvas canvas(dc->Surface, dc->Origin, dc->Clip);
      canvas.SetBrushColor(PixelToColor(kParentMark));
      canvas.FillRect(Rect(-100000, -100000, 100000, 100000));
      return true;
    });
  }
  void TearDown() override {
    ThemeServices().SetParentBackgroundPainter(savedPainter_);
    ThemeServices().SetManifest("");
  }

  // Windows in the order they were asked to paint, so a test can check both the number of requests
  // and who received them.
  std::vector<HWND> parentCalls;

private:
  TThemeServices::ParentBackgroundPainter savedPainter_;
};

// A picture with a canvas to paint on it, filled with one known colour. The canvas covers the
// whole surface with its origin at the top left, so rectangles in the tests are plain pixel
// positions.
struct Surface {
  Surface(std::int32_t w, std::int32_t h, TPixel base = kBase)
      : surface(w, h), canvas(&surface, {0, 0}, Rect(0, 0, w, h)) {
    surface.FillClipped(Rect(0, 0, w, h), base);
  }
  // The surface must stay declared before the canvas. Members are built in this order and
  // destroyed in reverse, and the canvas is given the surface's address.
  TSurface surface;
  TCanvas canvas;
};

struct ThemeCall {
  std::int32_t part, state;
  TRect rect;
};

// What the service paints for these calls, in this order, on a fresh surface.
void PaintDirectly(TCanvas& canvas, const std::vector<ThemeCall>& calls) {
  // Order matters because a later part is painted over an earlier one. The last argument is null,
  // so no clip rectangle narrows the call beyond the canvas itself.
  for (const ThemeCall& c : calls)
    DrawThemeBackground(ThemeServices().Theme(teProgress), canvas.Handle(), c.part, c.state, &c.rect,
                        nullptr);
}

::testing::AssertionResult SamePicture(const TSurface& actual, const TSurface& expected) {
  // The loops follow the size of the actual surface, so both must be made with the same
  // dimensions. The scan stops at the first difference, row by row from the top, and names that
  // pixel.
  for (std::int32_t y = 0; y < actual.Height(); ++y)
    for (std::int32_t x = 0; x < actual.Width(); ++x)
      if (actual.Pixel(x, y) != expected.Pixel(x, y))
        return ::testing::AssertionFailure()
               << "pixel (" << x << ", " << y << ") is " << PixelText(actual.Pixel(x, y)) << ", expected "
               << PixelText(expected.Pixel(x, y));
  return ::testing::AssertionSuccess();
}

// --- DrawThemedFill ------------------------------------------------------------------------

struct FillCase {
  const char* name;
  TkyDrawOrientation orientation;
  TRect rect;
  // An overlay of zero or below means that none is painted. Overlays that are painted use state 0,
  // whatever state the fill has.
  std::int32_t part, state, moveOverlay, pulseOverlay;
  std::vector<ThemeCall> expected;
};
void PrintTo(const FillCase& row, std::ostream* os) { *os << row.name; }

// The parameter comes in through WithParamInterface because the fixture already derives from Test;
// TestWithParam would add a second Test base.
class ThemedFillTest : public ThemedPaintTest, public ::testing::WithParamInterface<FillCase> {};

// DrawThemedFill is called directly with its part numbers, so the bar contributes only its
// orientation. That decides which pair of edges is widened.
TEST_P(ThemedFillTest, AsksForTheWidenedFillThenTheOverlays) {
  const FillCase& c = GetParam();
  TkyProgressBar bar(nullptr);
  bar.SetOrientation(c.orientation);
  Surface actual(64, 100), expected(64, 100);
  bar.DrawThemedFill(&actual.canvas, c.rect, c.part, c.state, c.moveOverlay, c.pulseOverlay);
  PaintDirectly(expected.canvas, c.expected);
  EXPECT_TRUE(SamePicture(actual.surface, expected.surface));
}

// The wide rectangles reach one pixel further at both ends of the bar's direction: 10 to 50
// becomes 9 to 51 here, and 30 to 80 becomes 29 to 81 in the vertical pair below.
const TRect kH = Rect(10, 2, 50, 14), kHWide = Rect(9, 2, 51, 14);
const TRect kV = Rect(2, 30, 14, 80), kVWide = Rect(2, 29, 14, 81);

// Part zero and an empty rectangle are the two cases that keep their size, and their overlays then
// use the same unwidened rectangle. In the last row the horizontal sample is drawn on a vertical
// bar, so its top and bottom move from 2 and 14 to 1 and 15 while 10 and 50 stay.
INSTANTIATE_TEST_SUITE_P(
    Cases, ThemedFillTest,
    ::testing::Values(
        FillCase{"HorizontalFillAndPulse",
                 doHorisontal,
                 kH,
                 PP_FILL,
                 PBFS_NORMAL,
                 0,
                 PP_PULSEOVERLAY,
                 {{PP_FILL, PBFS_NORMAL, kHWide}, {PP_PULSEOVERLAY, 0, kHWide}}},
        FillCase{"VerticalFillAndPulse",
                 doVertical,
                 kV,
                 PP_FILLVERT,
                 PBFS_ERROR,
                 0,
                 PP_PULSEOVERLAYVERT,
                 {{PP_FILLVERT, PBFS_ERROR, kVWide}, {PP_PULSEOVERLAYVERT, 0, kVWide}}},
        FillCase{"MoveBeforePulse",
                 doHorisontal,
                 kH,
                 PP_FILL,
                 PBFS_PAUSED,
                 PP_MOVEOVERLAY,
                 PP_PULSEOVERLAY,
                 {{PP_FILL, PBFS_PAUSED, kHWide}, {PP_MOVEOVERLAY, 0, kHWide}, {PP_PULSEOVERLAY, 0, kHWide}}},
        FillCase{"NegativeOverlaysSkipped",
                 doHorisontal,
                 kH,
                 PP_FILL,
                 PBFS_PARTIAL,
                 -8,
                 -1,
                 {{PP_FILL, PBFS_PARTIAL, kHWide}}},
        FillCase{"ChunkInStateZero", doHorisontal, kH, PP_CHUNK, 0, 0, 0, {{PP_CHUNK, 0, kHWide}}},
        FillCase{"PartZeroNotWidened",
                 doHorisontal,
                 kH,
                 0,
                 0,
                 PP_MOVEOVERLAY,
                 PP_PULSEOVERLAY,
                 {{0, 0, kH}, {PP_MOVEOVERLAY, 0, kH}, {PP_PULSEOVERLAY, 0, kH}}},
        FillCase{"EmptyNotWidened",
                 doHorisontal,
                 Rect(10, 2, 10, 14),
                 PP_FILL,
                 PBFS_NORMAL,
                 0,
                 PP_PULSEOVERLAY,
                 {{PP_FILL, PBFS_NORMAL, Rect(10, 2, 10, 14)}, {PP_PULSEOVERLAY, 0, Rect(10, 2, 10, 14)}}},
        // Widening runs along the bar only: a vertical bar keeps Left and Right.
        FillCase{"VerticalKeepsItsWidth",
                 doVertical,
                 kH,
                 PP_FILLVERT,
                 PBFS_NORMAL,
                 0,
                 0,
                 {{PP_FILLVERT, PBFS_NORMAL, Rect(10, 1, 50, 15)}}}),
    [](const auto& row) { return std::string(row.param.name); });

// The comparisons above can tell a widened fill from one that is not, and overlay orders
// apart, on this artwork.
TEST_F(ThemedPaintTest, ComparisonSeesWideningAndOverlayOrder) {
  // If the artwork made these pictures equal, the cases above would pass for a wrong rectangle or
  // a wrong order. This test fails first in that event.
  Surface wide(64, 20), narrow(64, 20), swapped(64, 20), ordered(64, 20);
  PaintDirectly(wide.canvas, {{PP_FILL, PBFS_NORMAL, kHWide}});
  PaintDirectly(narrow.canvas, {{PP_FILL, PBFS_NORMAL, kH}});
  EXPECT_FALSE(SamePicture(wide.surface, narrow.surface));
  PaintDirectly(ordered.canvas, {{PP_FILL, 1, kH}, {PP_MOVEOVERLAY, 0, kH}, {PP_PULSEOVERLAY, 0, kH}});
  PaintDirectly(swapped.canvas, {{PP_FILL, 1, kH}, {PP_PULSEOVERLAY, 0, kH}, {PP_MOVEOVERLAY, 0, kH}});
  EXPECT_FALSE(SamePicture(ordered.surface, swapped.surface));
}

// Rectangles at the ends of the 32-bit range are widened without wrapping round.
TEST_F(ThemedPaintTest, WideningAtTheRangeEndsStaysInPlace) {
  // One less than the lowest value or one more than the highest does not fit in 32 bits. Wrapped
  // round, the edges would change places and the rectangle would turn inside out, so the expected
  // call keeps both ends where they are.
  const std::int32_t lo = INT32_MIN, hi = INT32_MAX;
  TkyProgressBar bar(nullptr);
  Surface actual(64, 20), expected(64, 20);
  bar.DrawThemedFill(&actual.canvas, Rect(lo, 2, hi, 14), PP_FILL, PBFS_NORMAL, 0, PP_PULSEOVERLAY);
  PaintDirectly(expected.canvas,
                {{PP_FILL, PBFS_NORMAL, Rect(lo, 2, hi, 14)}, {PP_PULSEOVERLAY, 0, Rect(lo, 2, hi, 14)}});
  EXPECT_TRUE(SamePicture(actual.surface, expected.surface));
  // Two surfaces left blank would also compare equal. This pixel in the middle of the fill shows
  // that something was really painted.
  EXPECT_NE(actual.surface.Pixel(30, 8), kBase);
}

// --- DrawFrame, visual-style branch ----------------------------------------------------------

TEST_F(ThemedPaintTest, TroughWithoutParentIsPaintedStraightOn) {
  TkyProgressBar bar(nullptr);
  bar.SetDrawScheme(dsWindowsTheme_1);
  // The expected picture below is built for this part, so a scheme with another trough should stop
  // here and not show up as a pixel difference.
  ASSERT_EQ(bar.ThemedStyles()->Bar(), PP_TRANSPARENTBAR);
  Surface actual(150, 20), expected(150, 20);
  bar.DrawFrame(&actual.canvas, Rect(0, 0, 150, 20));
  PaintDirectly(expected.canvas, {{PP_TRANSPARENTBAR, PBBS_PARTIAL, Rect(0, 0, 150, 20)}});
  // The bar has no parent window, so although the trough is see-through there is nobody to ask for
  // a background.
  EXPECT_TRUE(parentCalls.empty());
  EXPECT_TRUE(SamePicture(actual.surface, expected.surface));
}

struct TroughCase {
  const char* name;
  std::int32_t bar, barState;
};
void PrintTo(const TroughCase& row, std::ostream* os) { *os << row.name; }

// Each row gives the bar another trough part and state; the test works out from the service itself
// which of the two behaviours to expect.
class ThemedTroughTest : public ThemedPaintTest, public ::testing::WithParamInterface<TroughCase> {};

// A see-through trough first shows the parent window's background; an opaque one does not
// ask for it.
TEST_P(ThemedTroughTest, ParentBackgroundOnlyBehindSeeThroughParts) {
  const TroughCase& c = GetParam();
  // The helper places the bar on a parent window with a handle, which the request for a background
  // needs.
  kytest::BarOnWindow onWindow;
  TkyProgressBar* bar = onWindow.Bar();
  bar->ThemedStyles()->SetBar(c.bar);
  bar->ThemedStyles()->SetBarState(c.barState);
  // Asking the service keeps the expectation in step with the artwork. It also means that the rows
  // alone do not prove both branches are reached, which the test after them does.
  const bool seeThrough =
      IsThemeBackgroundPartiallyTransparent(ThemeServices().Theme(teProgress), c.bar, c.barState) != 0;
  // Setting up the window or changing the styles may already have caused painting, and only
  // requests made by DrawFrame should count.
  parentCalls.clear();

  Surface actual(150, 20), expected(150, 20);
  bar->DrawFrame(&actual.canvas, Rect(0, 0, 150, 20));
  if (seeThrough) {
    // Fatal, because the next line reads the first entry and would go out of range on an empty
    // list.
    ASSERT_EQ(parentCalls.size(), 1u);
    EXPECT_EQ(parentCalls[0], onWindow.Parent()->Handle());
    // The mark goes down before the trough, since the see-through part lets it show and the
    // picture depends on what lies underneath.
    expected.surface.FillClipped(Rect(0, 0, 150, 20), kParentMark);
  } else {
    EXPECT_TRUE(parentCalls.empty());
  }
  PaintDirectly(expected.canvas, {{c.bar, c.barState, Rect(0, 0, 150, 20)}});
  EXPECT_TRUE(SamePicture(actual.surface, expected.surface));
}

INSTANTIATE_TEST_SUITE_P(
    Parts, ThemedTroughTest,
    ::testing::Values(TroughCase{"TransparentBarPartial", PP_TRANSPARENTBAR, PBBS_PARTIAL},
                      TroughCase{"TransparentBarVertical", PP_TRANSPARENTBARVERT, PBBVS_PARTIAL},
                      TroughCase{"OpaqueBar", PP_BAR, 0}, TroughCase{"PartZero", 0, 0}),
    [](const auto& row) { return std::string(row.param.name); });

// Holds one part of each kind fixed, so the parameterised test above cannot quietly run through a
// single branch.
TEST_F(ThemedPaintTest, SeeThroughAndOpaqueTroughsBothExist) {
  const HTHEME theme = ThemeServices().Theme(teProgress);
  EXPECT_NE(IsThemeBackgroundPartiallyTransparent(theme, PP_TRANSPARENTBAR, PBBS_PARTIAL), 0);
  EXPECT_EQ(IsThemeBackgroundPartiallyTransparent(theme, PP_BAR, 0), 0);
}

// --- Whole themed bars -----------------------------------------------------------------------

std::unique_ptr<TkyResourceStateList> SampleList() {
  auto list = std::make_unique<TkyResourceStateList>();
  // Five items share 5000 units. The amounts done below add up to 600, so the total stands at 12
  // percent.
  list->InitItems(5, 5000);
  const std::int64_t processed[] = {120, 100, 50, 200, 130};
  for (int i = 0; i < 5; ++i) list->SetProcessed(list->Items(i), processed[i]);
  // Items 2 and 4 are given no status and stay unknown. Together with the three set here, the list
  // covers four different item states in one picture.
  list->SetStatus(list->Items(0), rsProcess);
  list->SetStatus(list->Items(1), rsErrors);
  list->SetStatus(list->Items(3), rsFailed);
  return list;
}

struct BarCase {
  const char* name;
  TkyDrawScheme scheme;
  TkyDrawOrientation orientation;
  std::int32_t width, height;
  bool background;  // the background is filled (no frame) in clWindow
  // The complete sequence of service calls in painting order: the trough if there is one, then the
  // total, then the items from first to last, each fill followed directly by its overlay.
  std::vector<ThemeCall> expected;
};
void PrintTo(const BarCase& row, std::ostream* os) { *os << row.name; }

class ThemedBarTest : public ThemedPaintTest, public ::testing::WithParamInterface<BarCase> {};

// Trough, total and items: each with the part and the state its status chooses, over the
// layout's rectangles widened along the bar, with the scheme's pulse overlay.
TEST_P(ThemedBarTest, PaintsTheLayoutWithTheSchemesPartsAndStates) {
  const BarCase& c = GetParam();
  TkyProgressBar bar(nullptr);
  // Scheme first, then orientation, as turning a bar can move it to the scheme's twin. The check
  // that follows makes sure the pair given in the row has survived both setters.
  bar.SetDrawScheme(c.scheme);
  bar.SetOrientation(c.orientation);
  ASSERT_EQ(bar.DrawScheme(), c.scheme);
  // Set after the scheme check because a split that differs from the scheme's own can make the bar
  // custom. In a frameless bar 20 pixels high the total gets 16 rows and the items 4. Inside a
  // frame 18 rows are left, of which 80 percent is 14.4, so the total takes 14 and the items again
  // 4.
  bar.SetProgressSplit(80);
  auto list = SampleList();

  // The surfaces start with different colours and must still end up alike, so the finished bar may
  // not depend on what was on the canvas before. Where a trough lets its background through, the
  // result must look as if painted over zero pixels.
  Surface actual(c.width, c.height), expected(c.width, c.height, 0);
  bar.DrawProgress(list.get(), &actual.canvas, Rect(0, 0, c.width, c.height));
  // A frameless bar has no trough to cover its ground, so the window colour has to be down before
  // the chunks are painted over it.
  if (c.background) expected.surface.FillClipped(Rect(0, 0, c.width, c.height), ColorToPixel(clWindow));
  PaintDirectly(expected.canvas, c.expected);
  EXPECT_TRUE(SamePicture(actual.surface, expected.surface));
}

// Rectangles are given after widening. In Theme1E1 the inside of the frame is 148 pixels wide from
// 1, a fifth of it is 29.6, and the second item starts at 1 + 30 = 31, which widens to 30.
// Vertical bars fill from the bottom, so their first item has the largest coordinates. Without a
// frame the widened ends lie outside the canvas, at -1 or 182, and are clipped there.
INSTANTIATE_TEST_SUITE_P(
    Schemes, ThemedBarTest,
    ::testing::Values(
        // Total: rsProcess is state 1. Items: rsProcess 4, rsErrors 3, rsUnknown 4, rsFailed 2.
        BarCase{"Theme1E1",
                dsWindowsTheme_1,
                doHorisontal,
                150,
                20,
                false,
                {{PP_TRANSPARENTBAR, PBBS_PARTIAL, Rect(0, 0, 150, 20)},
                 {PP_FILL, 1, Rect(0, 1, 21, 15)},
                 {PP_PULSEOVERLAY, 0, Rect(0, 1, 21, 15)},
                 {PP_FILL, 4, Rect(0, 15, 7, 19)},
                 {PP_PULSEOVERLAY, 0, Rect(0, 15, 7, 19)},
                 {PP_FILL, 3, Rect(30, 15, 36, 19)},
                 {PP_PULSEOVERLAY, 0, Rect(30, 15, 36, 19)},
                 {PP_FILL, 4, Rect(59, 15, 63, 19)},
                 {PP_PULSEOVERLAY, 0, Rect(59, 15, 63, 19)},
                 {PP_FILL, 2, Rect(89, 15, 98, 19)},
                 {PP_PULSEOVERLAY, 0, Rect(89, 15, 98, 19)},
                 {PP_FILL, 4, Rect(118, 15, 125, 19)},
                 {PP_PULSEOVERLAY, 0, Rect(118, 15, 125, 19)}}},
        BarCase{"ThemeVert1E3",
                dsWindowsThemeVert_1,
                doVertical,
                25,
                181,
                false,
                {{PP_TRANSPARENTBARVERT, PBBVS_PARTIAL, Rect(0, 0, 25, 181)},
                 {PP_FILLVERT, 1, Rect(1, 157, 19, 181)},
                 {PP_PULSEOVERLAYVERT, 0, Rect(1, 157, 19, 181)},
                 {PP_FILLVERT, 4, Rect(19, 174, 24, 181)},
                 {PP_PULSEOVERLAYVERT, 0, Rect(19, 174, 24, 181)},
                 {PP_FILLVERT, 3, Rect(19, 138, 24, 145)},
                 {PP_PULSEOVERLAYVERT, 0, Rect(19, 138, 24, 145)},
                 {PP_FILLVERT, 4, Rect(19, 104, 24, 109)},
                 {PP_PULSEOVERLAYVERT, 0, Rect(19, 104, 24, 109)},
                 {PP_FILLVERT, 2, Rect(19, 64, 24, 74)},
                 {PP_PULSEOVERLAYVERT, 0, Rect(19, 64, 24, 74)},
                 {PP_FILLVERT, 4, Rect(19, 30, 24, 38)},
                 {PP_PULSEOVERLAYVERT, 0, Rect(19, 30, 24, 38)}}},
        // No frame: the background is filled and the chunks are painted in state 0.
        BarCase{"ThemeXPE2",
                dsWindowsThemeXP,
                doHorisontal,
                150,
                20,
                true,
                {{PP_CHUNK, 0, Rect(-1, 0, 20, 16)},
                 {PP_CHUNK, 0, Rect(-1, 16, 6, 20)},
                 {PP_CHUNK, 0, Rect(29, 16, 35, 20)},
                 {PP_CHUNK, 0, Rect(59, 16, 64, 20)},
                 {PP_CHUNK, 0, Rect(89, 16, 98, 20)},
                 {PP_CHUNK, 0, Rect(119, 16, 126, 20)}}},
        // The geometry of Theme1E1 and ThemeVert1E3, with chunks in state 0 and every status
        // alike.
        BarCase{"Theme2E1",
                dsWindowsTheme_2,
                doHorisontal,
                150,
                20,
                false,
                {{PP_TRANSPARENTBAR, PBBS_PARTIAL, Rect(0, 0, 150, 20)},
                 {PP_CHUNK, 0, Rect(0, 1, 21, 15)},
                 {PP_PULSEOVERLAY, 0, Rect(0, 1, 21, 15)},
                 {PP_CHUNK, 0, Rect(0, 15, 7, 19)},
                 {PP_PULSEOVERLAY, 0, Rect(0, 15, 7, 19)},
                 {PP_CHUNK, 0, Rect(30, 15, 36, 19)},
                 {PP_PULSEOVERLAY, 0, Rect(30, 15, 36, 19)},
                 {PP_CHUNK, 0, Rect(59, 15, 63, 19)},
                 {PP_PULSEOVERLAY, 0, Rect(59, 15, 63, 19)},
                 {PP_CHUNK, 0, Rect(89, 15, 98, 19)},
                 {PP_PULSEOVERLAY, 0, Rect(89, 15, 98, 19)},
                 {PP_CHUNK, 0, Rect(118, 15, 125, 19)},
                 {PP_PULSEOVERLAY, 0, Rect(118, 15, 125, 19)}}},
        BarCase{"ThemeVert2E3",
                dsWindowsThemeVert_2,
                doVertical,
                25,
                181,
                false,
                {{PP_TRANSPARENTBARVERT, PBBVS_PARTIAL, Rect(0, 0, 25, 181)},
                 {PP_CHUNKVERT, 0, Rect(1, 157, 19, 181)},
                 {PP_PULSEOVERLAYVERT, 0, Rect(1, 157, 19, 181)},
                 {PP_CHUNKVERT, 0, Rect(19, 174, 24, 181)},
                 {PP_PULSEOVERLAYVERT, 0, Rect(19, 174, 24, 181)},
                 {PP_CHUNKVERT, 0, Rect(19, 138, 24, 145)},
                 {PP_PULSEOVERLAYVERT, 0, Rect(19, 138, 24, 145)},
                 {PP_CHUNKVERT, 0, Rect(19, 104, 24, 109)},
                 {PP_PULSEOVERLAYVERT, 0, Rect(19, 104, 24, 109)},
                 {PP_CHUNKVERT, 0, Rect(19, 64, 24, 74)},
                 {PP_PULSEOVERLAYVERT, 0, Rect(19, 64, 24, 74)},
                 {PP_CHUNKVERT, 0, Rect(19, 30, 24, 38)},
                 {PP_PULSEOVERLAYVERT, 0, Rect(19, 30, 24, 38)}}},
        // No frame: the background is filled, the bands take 20 and 5 of the 25 columns and
        // the whole height of 181 (600 of 5000 are 22 pixels, the items start at 0, 36, 72, 109
        // and 145 from the bottom and are 4, 4, 2, 7 and 5 long), no overlay is painted.
        BarCase{"ThemeXPVertE3",
                dsWindowsThemeXPVert,
                doVertical,
                25,
                181,
                true,
                {{PP_CHUNKVERT, 0, Rect(0, 157, 20, 182)},
                 {PP_CHUNKVERT, 0, Rect(20, 175, 25, 182)},
                 {PP_CHUNKVERT, 0, Rect(20, 139, 25, 146)},
                 {PP_CHUNKVERT, 0, Rect(20, 105, 25, 110)},
                 {PP_CHUNKVERT, 0, Rect(20, 63, 25, 73)},
                 {PP_CHUNKVERT, 0, Rect(20, 29, 25, 37)}}}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
