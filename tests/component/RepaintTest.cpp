// TkyPaintedState against the plain rule (repaint at every change and compare the pictures):
// a change it lets pass must leave the picture exactly as it was, and for changes of amounts
// it asks for a paint exactly when the picture moves.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "component/kyProgressBar.h"
#include "component/kyProgressRepaint.h"
#include "toolkit/themes/Themes.h"

using namespace ky;

namespace {

struct RepaintCase {
  std::string name;
  TkyDrawScheme scheme;
  bool themes;
  TkyDrawOrientation orientation;
  TkyDrawPaintOptions options;
  std::int32_t width, height;
  int parts;
  std::int64_t partSize;
  TkyPaintInputs inputs;
  // Whether the paints asked for are exactly those that move a pixel. A themed dense summary's
  // runs are widened by a pixel at each end and meet their neighbours, so a run's end can move
  // under its neighbour with no pixel moving: a paint asked for that was not needed.
  bool exact = true;
};
void PrintTo(const RepaintCase& c, std::ostream* os) { *os << c.name; }

TkyPaintInputs Inputs(std::int32_t scale, bool mirrored, std::int32_t minTotalBand) {
  TkyPaintInputs inputs;
  inputs.LineScale = scale;
  inputs.Mirrored = mirrored;
  inputs.MinTotalBand = minTotalBand;
  inputs.Backdrop = 0x00F0F0F0;
  return inputs;
}

class Repaint : public ::testing::TestWithParam<RepaintCase> {
protected:
  void SetUp() override {
    ThemeServices().SetThemesAvailable(true);
    ThemeServices().SetManifest(kVisualStylesManifest);
    const RepaintCase& c = GetParam();
    bar_.SetUseWindowsThemes(c.themes);
    bar_.SetDrawScheme(c.scheme);
    bar_.SetOrientation(c.orientation);
    bar_.SetOptions(c.options);
    list_.InitItems(c.parts, c.parts * c.partSize);
  }
  void TearDown() override { ThemeServices().SetManifest(""); }

  std::vector<TPixel> Picture() {
    const RepaintCase& c = GetParam();
    TSurface surface(c.width, c.height);
    TCanvas canvas(&surface, TPoint{}, Rect(0, 0, c.width, c.height));
    bar_.DrawProgress(&list_, &canvas, Rect(0, 0, c.width, c.height), c.inputs);
    return {surface.Bits(), surface.Bits() + std::size_t(c.width) * std::size_t(c.height)};
  }

  // Runs `changes` random changes, each followed by the question and the plain rule's answer;
  // a paint follows each change the state asks for. Amounts stay within 0..cap. Returns
  // {asked, moved}.
  std::pair<int, int> Run(int changes, bool statuses, std::int64_t cap, std::uint32_t seed) {
    const RepaintCase& c = GetParam();
    TkyPaintedState state;
    std::vector<TPixel> shown = Picture();
    state.Painted(bar_, &list_, c.width, c.height, c.inputs);
    std::mt19937 random(seed);
    int asked = 0, moved = 0;
    for (int i = 0; i < changes; ++i) {
      TkyResourceStateItem* item = list_.Items(static_cast<int>(random() % std::uint32_t(c.parts)));
      if (statuses && random() % 4 == 0) {
        list_.SetStatus(item, static_cast<TkyResourceStatus>(random() % 6));
      } else {
        // Small steps up and down.
        const std::int64_t step = static_cast<std::int64_t>(random() % 7) - 3;
        list_.SetProcessed(item, std::clamp<std::int64_t>(item->Processed() + step, 0, cap));
      }
      const bool asks = state.Moved(bar_, &list_);
      std::vector<TPixel> now = Picture();
      const bool differs = now != shown;
      if (differs) {
        EXPECT_TRUE(asks) << "change " << i << " moved a pixel unasked";
      }
      asked += asks;
      moved += differs;
      if (asks) {
        shown = std::move(now);
        state.Painted(bar_, &list_, c.width, c.height, c.inputs);
      }
    }
    return {asked, moved};
  }

  TkyProgressBar bar_{nullptr};
  TkyResourceStateList list_;
};

// Amounts up to half a part: no fill reaches the next part, whose fill would hide where it
// ends.
TEST_P(Repaint, ChangesOfAmountsAskForAPaintExactlyWhenThePictureMoves) {
  const RepaintCase& c = GetParam();
  const auto [asked, moved] = Run(1500, false, c.partSize / 2, 7);
  if (c.exact) {
    EXPECT_EQ(asked, moved);
  }
  EXPECT_GT(moved, 0);
  EXPECT_LT(asked, 1500) << "no change was let pass";
}

// Whole parts and beyond, and statuses: fills meet and pass their neighbours.
TEST_P(Repaint, ChangesOfAmountsAndStatusesNeverMoveAPixelUnasked) {
  const RepaintCase& c = GetParam();
  const auto [asked, moved] = Run(800, true, c.partSize + 3, 11);
  EXPECT_GE(asked, moved);
}

const TkyDrawPaintOptions kBoth{dpDrawTotal, dpDrawItems};

INSTANTIATE_TEST_SUITE_P(
    Looks, Repaint,
    ::testing::Values(RepaintCase{"Classic3D", dsWindowsXP_1, false, doHorisontal, kBoth, 120, 20, 6, 40,
                                  Inputs(100, false, 0)},
                      RepaintCase{"ClassicVerticalMirroredScaled", dsWindowsXP_3, false, doVertical, kBoth,
                                  24, 90, 5, 30, Inputs(200, true, 0)},
                      RepaintCase{"ThemedFramedWithTextBand", dsWindowsTheme_1, true, doHorisontal, kBoth,
                                  150, 26, 8, 25, Inputs(100, false, 12)},
                      RepaintCase{"ItemsOnly", dsWindowsXP_1, false, doHorisontal,
                                  TkyDrawPaintOptions{dpDrawItems}, 90, 12, 4, 50, Inputs(100, false, 0)},
                      RepaintCase{"TotalOnlyPatterns", dsWindowsXP_1, false, doHorisontal,
                                  TkyDrawPaintOptions{dpDrawTotal, dpStatusPatterns}, 90, 12, 4, 50,
                                  Inputs(100, false, 0)},
                      // More parts than pixels: each pixel shows its share's summary.
                      RepaintCase{"DenseSummary", dsWindowsXP_1, false, doHorisontal,
                                  TkyDrawPaintOptions{dpDrawTotal, dpDrawItems, dpDenseSummary}, 40, 16, 400,
                                  4, Inputs(100, false, 0)},
                      RepaintCase{"DenseThemed", dsWindowsThemeXP, true, doHorisontal,
                                  TkyDrawPaintOptions{dpDrawTotal, dpDrawItems, dpDenseSummary}, 40, 16, 300,
                                  3, Inputs(100, false, 0), false}),
    [](const auto& p) { return p.param.name; });

// What the record of changes cannot describe, and a change of the bar's own options, always
// asks for a paint; so does another list, and a state that never saw a paint.
TEST(PaintedState, AsksForAPaintForWhatItCannotFollow) {
  TkyProgressBar bar(nullptr);
  TkyResourceStateList list, other;
  list.InitItems(3, 300);
  other.InitItems(3, 300);
  TkyPaintedState state;
  EXPECT_TRUE(state.Moved(bar, &list));
  const auto painted = [&] { state.Painted(bar, &list, 100, 20, {}); };
  painted();
  EXPECT_FALSE(state.Moved(bar, &list));
  EXPECT_TRUE(state.Moved(bar, &other));
  list.Add();
  EXPECT_TRUE(state.Moved(bar, &list));
  painted();
  list.Items(1)->SetOffset(150);  // a part moved
  EXPECT_TRUE(state.Moved(bar, &list));
  painted();
  bar.SetOptions({dpDrawItems});
  EXPECT_TRUE(state.Moved(bar, &list));
  painted();
  list.SetProcessed(list.Items(0), 0);  // the same amount again: nothing to show
  EXPECT_FALSE(state.Moved(bar, &list));
  state.Forget();
  EXPECT_TRUE(state.Moved(bar, &list));
}

}  // namespace
