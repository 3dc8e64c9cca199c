// Background and frame: when each is painted, in which colour, and how the custom-draw hook
// takes them over.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "component/kyProgressBar.h"
#include "tests/support/PixelTest.h"

using namespace ky;

namespace {

// Calls the bar's background and frame painting directly on small off-screen surfaces and compares
// pixels with expected colours. A hooked bar logs what the custom-draw handler is offered, may
// change the bar's colours from inside the handler, and then answers whether the step counts as
// handled. Each test therefore checks both sides of a step: the arguments offered to the hook, and
// what reached the surface once it returned. The start colour differs from every colour the tests
// paint, so a pixel that still has it was not painted.
constexpr TPixel kUntouched = RGBPixel(1, 2, 3);
constexpr TColor kBackGround = 0x00336699;
constexpr TColor kFrame = 0x00CC8844;

// A surface whose every pixel starts as kUntouched, with a canvas over all of it.
struct Target : TPaintTarget {
  Target(std::int32_t w, std::int32_t h) : TPaintTarget(w, h, kUntouched) {}
};

// The canvas pointer is kept only to compare its identity with the target's canvas.
struct HookCall {
  TkyProgressBarItemType type;
  TCanvas* canvas;
  TRect rect;
  TColor color;
};

// A bar without a parent (so nothing it reports repaints it) in the given look, with known
// classic colours; its hook records every call and answers `handled`.
struct HookedBar {
  // The hook captures this, so a HookedBar must stay where it was built; a copy's hook would still
  // log into the original.
  HookedBar(bool themes, TkyBorderStyle border, bool handled = false) : bar(nullptr) {
    bar.SetUseWindowsThemes(themes);
    bar.SetBorderStyle(border);
    bar.Colors()->SetBackGround(kBackGround);
    bar.Colors()->SetFrame(kFrame);
    bar.SetOnCustomDraw([this, handled](TObject*, TkyProgressBarItemType type, TCanvas* canvas, TRect rect,
                                        TColor color, bool& h) {
      EXPECT_FALSE(h) << "the flag starts false";
      calls.push_back({type, canvas, rect, color});
      // Runs after the call is logged, so the log keeps the colour as offered even when this step
      // changes the bar's colours. An empty function would throw if called, hence the test.
      if (then) then();
      h = handled;
    });
  }
  TkyProgressBar bar;
  std::vector<HookCall> calls;
  std::function<void()> then;  // runs inside the hook
};

struct BackgroundCase {
  const char* name;
  bool themes;
  TkyBorderStyle border;
  bool handled;
  // False when the handler took the step, or when themes and bsFrame are both on.
  bool filled;
};
void PrintTo(const BackgroundCase& row, std::ostream* os) { *os << row.name; }

class ClassicBackgroundTest : public ::testing::TestWithParam<BackgroundCase> {};

// The hook is expected exactly once in every case, even where no fill follows. Right and bottom
// edges are exclusive: Rect(2, 3, 30, 15) covers columns 2 to 29 and rows 3 to 14.
TEST_P(ClassicBackgroundTest, FillsOnlyWhereNoTroughShowsAndNoHandlerPainted) {
  const BackgroundCase& c = GetParam();
  HookedBar h(c.themes, c.border, c.handled);
  Target t(40, 20);
  h.bar.DrawBackground(&t.canvas, Rect(2, 3, 30, 15));

  // Stops the test here if nothing was logged, because the lines below index the first entry.
  ASSERT_EQ(h.calls.size(), 1u);
  EXPECT_EQ(h.calls[0].type, gitBackGround);
  EXPECT_EQ(h.calls[0].canvas, &t.canvas);
  EXPECT_EQ(h.calls[0].rect, Rect(2, 3, 30, 15));
  EXPECT_EQ(h.calls[0].color, kBackGround);
  EXPECT_TRUE(AllPixelsAre(t.surface, Rect(2, 3, 30, 15), c.filled ? ColorToPixel(kBackGround) : kUntouched));
  EXPECT_TRUE(AllPixelsAre(t.surface, Rect(0, 0, 40, 3), kUntouched));
  EXPECT_TRUE(AllPixelsAre(t.surface, Rect(30, 0, 40, 20), kUntouched));
}

INSTANTIATE_TEST_SUITE_P(Cases, ClassicBackgroundTest,
                         ::testing::Values(BackgroundCase{"ClassicWithFrame", false, bsFrame, false, true},
                                           BackgroundCase{"ClassicWithoutFrame", false, bsNone, false, true},
                                           BackgroundCase{"ThemedWithoutFrame", true, bsNone, false, true},
                                           BackgroundCase{"ThemedWithFrameLeavesTheTrough", true, bsFrame,
                                                          false, false},
                                           BackgroundCase{"HandledClassic", false, bsFrame, true, false},
                                           BackgroundCase{"HandledThemed", true, bsNone, true, false}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ClassicBackgroundTest, SystemColourResolvesThroughTheToolkit) {
  HookedBar h(true, bsNone);
  h.bar.Colors()->SetBackGround(clWindow);
  Target t(10, 10);
  h.bar.DrawBackground(&t.canvas, Rect(0, 0, 10, 10));
  // The expected pixel goes through ColorToPixel as well, so the test depends on no particular
  // window colour.
  EXPECT_TRUE(AllPixelsAre(t.surface, Rect(0, 0, 10, 10), ColorToPixel(clWindow)));
}

TEST(ClassicBackgroundTest, PaintsTheColourTheHandlerLeft) {
  HookedBar h(false, bsFrame);
  // Set after construction because the lambda needs h itself. The fill must use the colour read
  // after the hook returns, while the logged call still holds kBackGround.
  h.then = [&] { h.bar.Colors()->SetBackGround(0x000000FF); };
  Target t(10, 10);
  h.bar.DrawBackground(&t.canvas, Rect(0, 0, 10, 10));
  ASSERT_EQ(h.calls.size(), 1u);
  EXPECT_EQ(h.calls[0].color, kBackGround);
  EXPECT_TRUE(AllPixelsAre(t.surface, Rect(0, 0, 10, 10), ColorToPixel(0x000000FF)));
}

TEST(ClassicFrameTest, OutlinesTheRectangleInside) {
  HookedBar h(false, bsFrame);
  Target t(40, 20);
  h.bar.DrawFrame(&t.canvas, Rect(2, 3, 30, 15));

  ASSERT_EQ(h.calls.size(), 1u);
  EXPECT_EQ(h.calls[0].type, gitFrame);
  EXPECT_EQ(h.calls[0].canvas, &t.canvas);
  EXPECT_EQ(h.calls[0].rect, Rect(2, 3, 30, 15));
  EXPECT_EQ(h.calls[0].color, kFrame);
  const TPixel frame = ColorToPixel(kFrame);
  // The outline is one pixel wide and lies within the rectangle: rows 3 and 14, columns 2 and 29.
  // The inside, columns 3 to 28 and rows 4 to 13, stays untouched.
  EXPECT_TRUE(AllPixelsAre(t.surface, Rect(2, 3, 30, 4), frame));
  EXPECT_TRUE(AllPixelsAre(t.surface, Rect(2, 14, 30, 15), frame));
  EXPECT_TRUE(AllPixelsAre(t.surface, Rect(2, 3, 3, 15), frame));
  EXPECT_TRUE(AllPixelsAre(t.surface, Rect(29, 3, 30, 15), frame));
  EXPECT_TRUE(AllPixelsAre(t.surface, Rect(3, 4, 29, 14), kUntouched));
  EXPECT_TRUE(AllPixelsAre(t.surface, Rect(30, 0, 40, 20), kUntouched));
  EXPECT_TRUE(AllPixelsAre(t.surface, Rect(0, 15, 40, 20), kUntouched));
}

TEST(ClassicFrameTest, PaintsTheColourTheHandlerLeft) {
  HookedBar h(false, bsFrame);
  h.then = [&] { h.bar.Colors()->SetFrame(0x0000FF00); };
  Target t(10, 10);
  h.bar.DrawFrame(&t.canvas, Rect(0, 0, 10, 10));
  // With at(), a missing hook call throws and fails the test instead of reading past an empty log.
  EXPECT_EQ(h.calls.at(0).color, kFrame);
  EXPECT_TRUE(AllPixelsAre(t.surface, Rect(0, 0, 10, 1), ColorToPixel(0x0000FF00)));
}

TEST(ClassicFrameTest, HandledPaintsNothingInEitherLook) {
  for (const bool themes : {false, true}) {
    // A fresh bar for each look starts with an empty log, so one call is expected each time.
    HookedBar h(themes, bsFrame, true);
    Target t(20, 10);
    h.bar.DrawFrame(&t.canvas, Rect(0, 0, 20, 10));
    EXPECT_EQ(h.calls.size(), 1u);
    EXPECT_TRUE(AllPixelsAre(t.surface, Rect(0, 0, 20, 10), kUntouched)) << "themes " << themes;
  }
}

}  // namespace
