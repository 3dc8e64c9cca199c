// A paint that covers every pixel goes straight into the target's pixels, with no bitmap of
// its own: it must give exactly the pixels of the plain path (a bitmap painted and copied,
// which a watching handler forces), touch nothing outside the target rectangle, and keep to
// the plain path wherever the target does not show whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "component/kyProgressBar.h"
#include "tests/support/PixelTest.h"
#include "toolkit/themes/Themes.h"

using namespace ky;

namespace {

constexpr TPixel kGuard = 0x5A0B0C0Du;  // no look paints this: alpha 0x5A
constexpr std::int32_t kStridePad = 7;  // pixels past each row of the caller's buffer

struct InPlaceCase {
  std::string name;
  TkyDrawScheme scheme;
  bool themes;
  TkyDrawOrientation orientation;
  TkyPaintInputs inputs;
  bool dense;
  bool coversEveryPixel;  // whether the paint may go in place at all
};
void PrintTo(const InPlaceCase& c, std::ostream* os) { *os << c.name; }

TkyPaintInputs Inputs(std::int32_t scale, TColor backdrop, bool mirrored, bool dark) {
  TkyPaintInputs inputs;
  inputs.LineScale = scale;
  inputs.Backdrop = backdrop;
  inputs.Mirrored = mirrored;
  inputs.Dark = dark;
  inputs.MinTotalBand = 9;
  return inputs;
}

// A caller's buffer of w x h pixels with rows kStridePad pixels longer, every word a guard.
struct CallerPixels {
  CallerPixels(std::int32_t w, std::int32_t h)
      : stride(w + kStridePad),
        words(std::size_t(stride) * std::size_t(h), kGuard),
        surface(words.data(), w, h, stride) {}
  std::int32_t stride;
  std::vector<TPixel> words;
  TSurface surface;
};

class InPlace : public ::testing::TestWithParam<InPlaceCase> {
protected:
  void SetUp() override {
    ThemeServices().SetThemesAvailable(true);
    ThemeServices().SetManifest(kVisualStylesManifest);
    list_.InitItems(7, 7000);
    const TkyResourceStatus statuses[] = {rsSuccess,    rsProcess, rsErrors, rsFailed,
                                          rsTerminated, rsUnknown, rsProcess};
    for (int i = 0; i < 7; ++i) {
      list_.SetProcessed(list_.Items(i), 131 * (i + 1) + 7 * i);
      list_.SetStatus(list_.Items(i), statuses[i]);
    }
  }
  void TearDown() override { ThemeServices().SetManifest(""); }

  std::unique_ptr<TkyProgressBar> Bar(bool watched) const {
    const InPlaceCase& c = GetParam();
    auto bar = std::make_unique<TkyProgressBar>(nullptr);
    bar->SetUseWindowsThemes(c.themes);
    bar->SetDrawScheme(c.scheme);
    bar->SetOrientation(c.orientation);
    bar->SetOptions(c.dense ? TkyDrawPaintOptions{dpDrawTotal, dpDrawItems, dpDenseSummary}
                            : TkyDrawPaintOptions{dpDrawTotal, dpDrawItems});
    if (watched)
      bar->SetOnCustomDraw([](TObject*, TkyProgressBarItemType, TCanvas*, TRect, TColor, bool&) {});
    return bar;
  }

  TkyResourceStateList list_;
};

// Painted in place (no handler) and through a bitmap (a handler that only watches), at an
// odd place of a larger buffer with a stride of its own, through a canvas whose origin moves
// the bar: the same pixels inside the rectangle, every guard word outside it as it was.
TEST_P(InPlace, GivesThePlainPicturesPixelsAndTouchesNothingElse) {
  const InPlaceCase& c = GetParam();
  const bool vertical = c.orientation == doVertical;
  const std::int32_t w = vertical ? 27 : 161, h = vertical ? 150 : 26;
  auto fast = Bar(false);
  auto plain = Bar(true);
  EXPECT_EQ(fast->PaintsEveryPixel(c.inputs), c.coversEveryPixel);
  EXPECT_FALSE(plain->PaintsEveryPixel(c.inputs));
  CallerPixels a(w + 9, h + 8), b(w + 9, h + 8);
  // Device (0, 0) at surface (3, 2); the bar at device (2, 3): surface (5, 5).
  TCanvas ca(&a.surface, TPoint{3, 2}, Rect(0, 0, w + 9, h + 8));
  TCanvas cb(&b.surface, TPoint{3, 2}, Rect(0, 0, w + 9, h + 8));
  std::vector<TRect> changed;
  ca.OnChange() = [&changed](const TRect& r) { changed.push_back(r); };
  const TRect at = Rect(2, 3, 2 + w, 3 + h);
  fast->DrawProgress(&list_, &ca, at, c.inputs);
  plain->DrawProgress(&list_, &cb, at, c.inputs);
  std::int32_t differing = 0, guardsLost = 0;
  for (std::size_t i = 0; i < a.words.size(); ++i) {
    differing += a.words[i] != b.words[i];
    const auto x = static_cast<std::int32_t>(i % std::size_t(a.stride)),
               y = static_cast<std::int32_t>(i / std::size_t(a.stride));
    const bool inside = x >= 5 && x < 5 + w && y >= 5 && y < 5 + h;
    if (!inside) guardsLost += a.words[i] != kGuard;
  }
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(guardsLost, 0);
  // One notice of the whole rectangle, as the copy of a bitmap gives.
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0], Rect(5, 5, 5 + w, 5 + h));
  // The same pixels again on a second paint over what the first left.
  fast->DrawProgress(&list_, &ca, at, c.inputs);
  for (std::size_t i = 0; i < a.words.size(); ++i) ASSERT_EQ(a.words[i], b.words[i]) << i;
}

// A target that does not show whole (clipped by the canvas, or past the surface) takes the
// bitmap: what shows is what the plain path shows, and the rest of the buffer is left alone.
TEST_P(InPlace, ATargetThatDoesNotShowWholeKeepsToThePlainPath) {
  const InPlaceCase& c = GetParam();
  const bool vertical = c.orientation == doVertical;
  const std::int32_t w = vertical ? 27 : 161, h = vertical ? 150 : 26;
  auto fast = Bar(false);
  auto plain = Bar(true);
  for (const TRect clip : {Rect(0, 0, w / 2, h), Rect(1, 1, w + 9, h + 8)}) {
    CallerPixels a(w + 4, h + 4), b(w + 4, h + 4);
    TCanvas ca(&a.surface, TPoint{}, clip);
    TCanvas cb(&b.surface, TPoint{}, clip);
    // Partly past the surface's left and top edges too.
    const TRect at = Rect(-3, -2, w - 3, h - 2);
    fast->DrawProgress(&list_, &ca, at, c.inputs);
    plain->DrawProgress(&list_, &cb, at, c.inputs);
    for (std::size_t i = 0; i < a.words.size(); ++i)
      ASSERT_EQ(a.words[i], b.words[i]) << ToString(clip) << " " << i;
  }
}

const TColor kWindow = 0x00F0F0F0;

INSTANTIATE_TEST_SUITE_P(
    Looks, InPlace,
    ::testing::Values(InPlaceCase{"Classic3D", dsWindowsXP_1, false, doHorisontal,
                                  Inputs(100, clNone, false, false), false, true},
                      InPlaceCase{"ClassicFlatScaledMirrored", dsWindowsXP_3, false, doHorisontal,
                                  Inputs(200, clNone, true, false), false, true},
                      InPlaceCase{"ClassicVertical", dsWindowsXP_1, false, doVertical,
                                  Inputs(150, clNone, false, false), false, true},
                      InPlaceCase{"ClassicDense", dsWindowsXP_1, false, doHorisontal,
                                  Inputs(100, clNone, false, false), true, true},
                      InPlaceCase{"ThemedUnframed", dsWindowsThemeXP, true, doHorisontal,
                                  Inputs(100, clNone, false, false), false, true},
                      InPlaceCase{"ThemedTroughOverBackdrop", dsWindowsTheme_1, true, doHorisontal,
                                  Inputs(200, kWindow, false, false), false, true},
                      InPlaceCase{"ThemedDarkTroughVertical", dsWindowsThemeVert_1, true, doVertical,
                                  Inputs(100, 0x00303030, true, true), false, true},
                      // A see-through trough with nothing to show behind it blends over what lay there.
                      InPlaceCase{"ThemedTroughWithoutBackdrop", dsWindowsTheme_1, true, doHorisontal,
                                  Inputs(100, clNone, false, false), false, false}),
    [](const auto& p) { return p.param.name; });

// The themed trough over a cleared bitmap or a backdrop is kept between paints: a sequence
// that changes one input at a time (size, trough and its state, darkness, backdrop, line scale,
// orientation) gives at every step what a watched bar, which paints everything afresh over a
// cleared bitmap, gives, over a target that holds other pixels each time.
TEST(KeptTrough, FollowsEveryChangeAsAFreshPaintWould) {
  ThemeServices().SetThemesAvailable(true);
  ThemeServices().SetManifest(kVisualStylesManifest);
  TkyResourceStateList list;
  list.InitItems(5, 5000);
  for (int i = 0; i < 5; ++i) list.SetProcessed(list.Items(i), 300 * (i + 1));
  struct Step {
    const char* name;
    TkyDrawScheme scheme;
    std::int32_t bar, barState;  // 0: the scheme's own
    std::int32_t w, h;
    TkyPaintInputs inputs;
  };
  const Step steps[] = {
      {"first", dsWindowsTheme_1, 0, 0, 120, 22, Inputs(100, clNone, false, false)},
      {"again", dsWindowsTheme_1, 0, 0, 120, 22, Inputs(100, clNone, false, false)},
      {"longer", dsWindowsTheme_1, 0, 0, 121, 22, Inputs(100, clNone, false, false)},
      {"thicker", dsWindowsTheme_1, 0, 0, 121, 23, Inputs(100, clNone, false, false)},
      {"normal state", dsWindowsTheme_1, 0, PBBS_NORMAL, 121, 23, Inputs(100, clNone, false, false)},
      {"opaque trough", dsWindowsTheme_1, PP_BAR, PBBS_NORMAL, 121, 23, Inputs(100, clNone, false, false)},
      {"dark", dsWindowsTheme_1, 0, 0, 121, 23, Inputs(100, clNone, false, true)},
      {"backdrop", dsWindowsTheme_1, 0, 0, 121, 23, Inputs(100, kWindow, false, false)},
      {"other backdrop", dsWindowsTheme_1, 0, 0, 121, 23, Inputs(100, 0x00303030, false, true)},
      {"scaled", dsWindowsTheme_1, 0, 0, 121, 23, Inputs(200, kWindow, false, false)},
      {"vertical", dsWindowsThemeVert_1, 0, 0, 23, 121, Inputs(100, clNone, false, false)},
      {"vertical again", dsWindowsThemeVert_1, 0, 0, 23, 121, Inputs(100, clNone, true, false)},
      {"back to the first", dsWindowsTheme_1, 0, 0, 120, 22, Inputs(100, clNone, false, false)},
  };
  TkyProgressBar fast(nullptr), plain(nullptr);
  fast.SetUseWindowsThemes(true);
  plain.SetUseWindowsThemes(true);
  plain.SetOnCustomDraw([](TObject*, TkyProgressBarItemType, TCanvas*, TRect, TColor, bool&) {});
  TPixel noise = 0x12345678u;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    for (TkyProgressBar* bar : {&fast, &plain}) {
      bar->SetDrawScheme(step.scheme);
      if (step.bar != 0) bar->ThemedStyles()->SetBar(step.bar);
      if (step.barState != 0) bar->ThemedStyles()->SetBarState(step.barState);
    }
    CallerPixels a(step.w + 6, step.h + 6), b(step.w + 6, step.h + 6);
    for (TPixel& word : a.words) word = noise = noise * 1664525u + 1013904223u;
    TCanvas ca(&a.surface, TPoint{}, Rect(0, 0, step.w + 6, step.h + 6));
    TCanvas cb(&b.surface, TPoint{}, Rect(0, 0, step.w + 6, step.h + 6));
    b.words = a.words;
    const TRect at = Rect(3, 2, 3 + step.w, 2 + step.h);
    fast.DrawProgress(&list, &ca, at, step.inputs);
    plain.DrawProgress(&list, &cb, at, step.inputs);
    for (std::size_t i = 0; i < a.words.size(); ++i) ASSERT_EQ(a.words[i], b.words[i]) << i;
  }
  ThemeServices().SetManifest("");
}

// A surface over the caller's pixels writes nothing past its rows, and a copy of it owns its
// own pixels.
TEST(CallerSurface, PaintsOnlyItsRowsAndCopiesOwnTheirPixels) {
  CallerPixels pixels(10, 4);
  TCanvas canvas(&pixels.surface, TPoint{}, Rect(0, 0, 10, 4));
  canvas.SetBrushColor(clRed);
  canvas.FillRect(Rect(-5, -5, 50, 50));
  const TStripe stripes[] = {{0, clBlue}, {1, clLime}};
  canvas.FillStripes(Rect(0, 1, 10, 3), false, stripes, 2);
  for (std::int32_t y = 0; y < 4; ++y)
    for (std::int32_t x = 0; x < pixels.stride; ++x) {
      const TPixel word = pixels.words[std::size_t(y) * std::size_t(pixels.stride) + std::size_t(x)];
      const TPixel want = x >= 10              ? kGuard
                          : (y == 0 || y == 3) ? ColorToPixel(clRed)
                          : x == 0             ? ColorToPixel(clBlue)
                                               : ColorToPixel(clLime);
      ASSERT_EQ(PixelText(word), PixelText(want)) << x << "," << y;
    }
  TSurface copy = pixels.surface;
  EXPECT_FALSE(copy.IsView());
  EXPECT_EQ(copy.Stride(), 10);
  copy.SetPixel(3, 2, 0);
  EXPECT_EQ(pixels.surface.Pixel(3, 2), ColorToPixel(clLime));
  EXPECT_EQ(copy.Pixel(9, 3), ColorToPixel(clRed));
  const TSurface moved = std::move(pixels.surface);
  EXPECT_TRUE(moved.IsView());
  EXPECT_EQ(moved.Bits(), pixels.words.data());
  EXPECT_TRUE(TSurface(nullptr, 5, 5, 5).Empty());
  EXPECT_TRUE(TSurface(pixels.words.data(), 10, 4, 9).Empty());  // rows would overlap
}

}  // namespace
