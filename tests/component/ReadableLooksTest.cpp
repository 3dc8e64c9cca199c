// Looks for readers who see differently and windows that are dark: the themed look's dark
// trough, colours a painter puts over the scheme's for one paint, the colour-safe scheme and
// the patterns of failed parts and parts with errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "component/kyProgressBar.h"
#include "tests/support/ColorScience.h"
#include "tests/support/PixelTest.h"
#include "toolkit/core/FormText.h"
#include "toolkit/core/Properties.h"
#include "toolkit/themes/Themes.h"

using namespace ky;
using kytest::ContrastRatio;
using kytest::DeltaE2000;
using kytest::DeltaE2000Seen;
using kytest::Lab;
using kytest::SrgbOfColor;
using kytest::SrgbOfPixel;
using kytest::Vision;

namespace {

constexpr TkyResourceStatus kStatuses[] = {rsUnknown, rsSuccess, rsFailed, rsErrors, rsProcess, rsTerminated};
// The window colour of a common dark palette (Fusion's dark examples use #353535).
constexpr TColor kDarkWindow = 0x00353535;
constexpr TColor kLightWindow = 0x00EFEFEF;

// --- The colour measures themselves -------------------------------------------------------

// Rows of the test data published with CIEDE2000 by Sharma, Wu and Dalal (2005), table 1.
TEST(ColorScience, DeltaE2000GivesSharmasPublishedDifferences) {
  struct Row {
    int pair;
    Lab x, y;
    double expected;
  };
  const Row rows[] = {
      {1, {50.0000, 2.6772, -79.7751}, {50.0000, 0.0000, -82.7485}, 2.0425},
      {3, {50.0000, 2.8361, -74.0200}, {50.0000, 0.0000, -82.7485}, 3.4412},
      {7, {50.0000, 0.0000, 0.0000}, {50.0000, -1.0000, 2.0000}, 2.3669},
      {17, {50.0000, 2.5000, 0.0000}, {73.0000, 25.0000, -18.0000}, 27.1492},
      {20, {50.0000, 2.5000, 0.0000}, {58.0000, 24.0000, 15.0000}, 19.4535},
      {25, {60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
      {34, {2.0776, 0.0795, -1.1350}, {0.9033, -0.0636, -0.5514}, 0.9082},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("pair " + std::to_string(row.pair));
    EXPECT_NEAR(DeltaE2000(row.x, row.y), row.expected, 5e-5);
    EXPECT_NEAR(DeltaE2000(row.y, row.x), row.expected, 5e-5);  // symmetric
  }
}

TEST(ColorScience, ContrastRatioFollowsWcag) {
  EXPECT_NEAR(ContrastRatio(SrgbOfColor(0x000000), SrgbOfColor(0xFFFFFF)), 21.0, 1e-9);
  EXPECT_NEAR(ContrastRatio(SrgbOfColor(0x777777), SrgbOfColor(0xFFFFFF)), 4.48, 0.01);
  EXPECT_NEAR(ContrastRatio(SrgbOfColor(0x123456), SrgbOfColor(0x123456)), 1.0, 1e-12);
}

// Each simulation merges a pair that its own deficiency confuses while normal vision and the
// other kind of deficiency keep it apart: the matrices are the right ones, applied the right way.
TEST(ColorScience, EachSimulatedDeficiencyConfusesItsOwnPairs) {
  struct Row {
    Vision vision;
    kytest::Srgb x, y;
    Vision other;  // a deficiency that still tells them apart
  };
  const Row rows[] = {
      {Vision::Protanopia, {0, 128, 192}, {255, 64, 192}, Vision::Tritanopia},
      {Vision::Deuteranopia, {0, 128, 192}, {192, 0, 192}, Vision::Tritanopia},
      {Vision::Tritanopia, {64, 192, 128}, {64, 192, 255}, Vision::Deuteranopia},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(kytest::VisionName(row.vision));
    EXPECT_LT(DeltaE2000Seen(row.vision, row.x, row.y), 10.0);
    EXPECT_GT(DeltaE2000Seen(Vision::Normal, row.x, row.y), 40.0);
    EXPECT_GT(DeltaE2000Seen(row.other, row.x, row.y), 35.0);
  }
}

// --- The colour-safe scheme ----------------------------------------------------------------

TEST(ColorSafeScheme, EveryPairOfStatusColoursStaysApartForEveryVision) {
  const TkyDrawSchemeValues& row = DrawSchemeValues(dsColorSafe);
  for (const auto* colors : {&row.ItemColors, &row.TotalColors}) {
    for (Vision vision : {Vision::Normal, Vision::Protanopia, Vision::Deuteranopia, Vision::Tritanopia}) {
      for (std::size_t i = 0; i < colors->size(); ++i) {
        // And apart from the trough they are painted on.
        EXPECT_GE(DeltaE2000Seen(vision, SrgbOfColor((*colors)[i]), SrgbOfColor(row.BackGround)), 15.0)
            << kytest::VisionName(vision) << ", status " << i << " on the trough";
        for (std::size_t j = i + 1; j < colors->size(); ++j)
          EXPECT_GE(DeltaE2000Seen(vision, SrgbOfColor((*colors)[i]), SrgbOfColor((*colors)[j])), 15.0)
              << kytest::VisionName(vision) << ", statuses " << i << " and " << j;
      }
    }
  }
  EXPECT_FALSE(row.UseWindowsThemes);
}

// A new value at the end: the stored numbers and names of the others stay, the registry
// names it, and a bar in it is written by name and read back to the same look.
TEST(ColorSafeScheme, IsNamedAfterTheOthersAndRoundTripsThroughFormText) {
  const TEnumInfo* info = PropertyRegistry::FindEnum(typeid(TkyDrawScheme));
  ASSERT_NE(info, nullptr);
  ASSERT_EQ(info->Names.size(), std::size_t{dsColorSafe} + 1);
  EXPECT_EQ(info->Names[dsWindowsThemeXPVert], "dsWindowsThemeXPVert");
  EXPECT_EQ(info->Names[dsColorSafe], "dsColorSafe");
  EXPECT_EQ(int{dsWindowsThemeXPVert}, 9);

  TkyProgressBar bar(nullptr);
  bar.SetName("bar");
  bar.SetDrawScheme(dsColorSafe);
  ASSERT_EQ(bar.DrawScheme(), dsColorSafe);
  EXPECT_FALSE(bar.UseWindowsThemes());
  const std::string text = WriteComponentText(&bar);
  EXPECT_NE(text.find("DrawScheme = dsColorSafe"), std::string::npos) << text;
  std::unique_ptr<TComponent> back(ReadComponentFromText(text, nullptr));
  auto* read = dynamic_cast<TkyProgressBar*>(back.get());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->DrawScheme(), dsColorSafe);
  EXPECT_EQ(read->Colors()->ItemColors()->AllValues(), DrawSchemeValues(dsColorSafe).ItemColors);
  EXPECT_EQ(WriteComponentText(read), text);
  // A classic scheme: turning to the vertical keeps it.
  bar.SetOrientation(doVertical);
  EXPECT_EQ(bar.DrawScheme(), dsColorSafe);
}

// --- Paints ----------------------------------------------------------------------------------

// Visual styles in use for one test, as in a program with the manifest.
class ThemesInUse : public ::testing::Test {
protected:
  void SetUp() override {
    ThemeServices().SetThemesAvailable(true);
    ThemeServices().SetManifest(kVisualStylesManifest);
    ASSERT_NE(ThemeServices().Theme(teProgress), HTHEME{0});
  }
  void TearDown() override { ThemeServices().SetManifest(""); }
};

// Two parts of 1000; the first a quarter of the whole processed in `status`, so that the total
// shows the same status over its first quarter.
std::unique_ptr<TkyResourceStateList> QuarterIn(TkyResourceStatus status) {
  auto list = std::make_unique<TkyResourceStateList>();
  list->InitItems(2, 2000);
  list->SetProcessed(list->Items(0), 500);
  list->SetStatus(list->Items(0), status);
  if (status != rsUnknown) list->SetStatus(list->Items(1), status);
  return list;
}

TSurface PaintOf(TkyProgressBar& bar, TkyResourceStateList* list, std::int32_t w, std::int32_t h,
                 const TkyPaintInputs& inputs = {}) {
  TPaintTarget target(w, h, RGBPixel(255, 0, 255));
  bar.DrawProgress(list, &target.canvas, Rect(0, 0, w, h), inputs);
  return target.surface;
}

TkyPaintInputs OnWindow(TColor window, bool dark) {
  TkyPaintInputs inputs;
  inputs.Backdrop = window;
  inputs.Dark = dark;
  return inputs;
}

// A pixel `fraction` of the way along a band from where it fills, in the middle across.
TPixel AlongBand(const TSurface& s, const TRect& band, bool vertical, double fraction) {
  if (vertical) {
    const auto y = static_cast<std::int32_t>(band.Bottom - 1 - fraction * band.Height());
    return s.Pixel((band.Left + band.Right) / 2, y);
  }
  const auto x = static_cast<std::int32_t>(band.Left + fraction * band.Width());
  return s.Pixel(x, (band.Top + band.Bottom) / 2);
}

struct DarkCase {
  const char* name;
  TkyDrawScheme scheme;
  TkyDrawOrientation orientation;
  std::int32_t width, height;
};
void PrintTo(const DarkCase& row, std::ostream* os) { *os << row.name; }

class DarkTrough : public ThemesInUse, public ::testing::WithParamInterface<DarkCase> {};

// On a dark window the trough is dark, and every status fill of the total and of the items
// stands out from it at least 3:1; the same bar in a light paint keeps its light trough.
TEST_P(DarkTrough, IsDarkAndEveryStatusFillStandsOutFromIt) {
  const DarkCase& c = GetParam();
  TkyProgressBar bar(nullptr);
  bar.SetDrawScheme(c.scheme);
  bar.SetOrientation(c.orientation);
  ASSERT_EQ(bar.DrawScheme(), c.scheme);
  const bool vertical = c.orientation == doVertical;
  TRect inner = Rect(0, 0, c.width, c.height);
  InflateRect(inner, -1, -1);
  const TkyProgressBands bands = LayoutBands(inner, bar.Options(), c.orientation, bar.ProgressSplit());

  for (TkyResourceStatus status : kStatuses) {
    SCOPED_TRACE("status " + std::to_string(status));
    auto list = QuarterIn(status);
    const TSurface light = PaintOf(bar, list.get(), c.width, c.height, OnWindow(kLightWindow, false));
    const TSurface dark = PaintOf(bar, list.get(), c.width, c.height, OnWindow(kDarkWindow, true));
    for (const TRect* band : {&bands.Total, &bands.Item}) {
      const TPixel trough = AlongBand(dark, *band, vertical, 0.75);
      const TPixel fill = AlongBand(dark, *band, vertical, 0.12);
      EXPECT_LT(kytest::RelativeLuminance(SrgbOfPixel(trough)), 0.04) << PixelText(trough);
      EXPECT_GT(kytest::RelativeLuminance(SrgbOfPixel(AlongBand(light, *band, vertical, 0.75))), 0.5);
      EXPECT_GE(ContrastRatio(SrgbOfPixel(fill), SrgbOfPixel(trough)), 3.0)
          << PixelText(fill) << " on " << PixelText(trough);
    }
    // The frame is the dark one too.
    EXPECT_LT(kytest::RelativeLuminance(SrgbOfPixel(dark.Pixel(c.width / 2, 0))), 0.02);
  }
  // A per-paint value: never kept, reported or stored.
  EXPECT_FALSE(bar.PaintInputs().Dark);
  EXPECT_EQ(WriteComponentText(&bar).find("Dark"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Schemes, DarkTrough,
                         ::testing::Values(DarkCase{"Theme1", dsWindowsTheme_1, doHorisontal, 518, 25},
                                           DarkCase{"Theme1Small", dsWindowsTheme_1, doHorisontal, 76, 16},
                                           DarkCase{"Theme1Vertical", dsWindowsThemeVert_1, doVertical, 25,
                                                    181}),
                         [](const auto& row) { return std::string(row.param.name); });

// The classic looks have no artwork to darken: a dark paint gives the same pixels.
TEST_F(ThemesInUse, ADarkPaintLeavesTheClassicLooksAsTheyAre) {
  for (TkyDrawScheme scheme : {dsWindowsXP_1, dsWindowsXP_3, dsColorSafe}) {
    TkyProgressBar bar(nullptr);
    bar.SetDrawScheme(scheme);
    auto list = QuarterIn(rsFailed);
    const TSurface light = PaintOf(bar, list.get(), 120, 20, OnWindow(kDarkWindow, false));
    const TSurface dark = PaintOf(bar, list.get(), 120, 20, OnWindow(kDarkWindow, true));
    for (std::int32_t y = 0; y < 20; ++y)
      for (std::int32_t x = 0; x < 120; ++x) ASSERT_EQ(dark.Pixel(x, y), light.Pixel(x, y)) << scheme;
  }
}

// A themed bar without a frame shows the window behind its chunks, not its light background.
TEST_F(ThemesInUse, AThemedBarWithoutAFrameShowsTheDarkWindow) {
  TkyProgressBar bar(nullptr);
  bar.SetDrawScheme(dsWindowsThemeXP);
  const TSurface dark = PaintOf(bar, nullptr, 100, 16, OnWindow(kDarkWindow, true));
  EXPECT_TRUE(AllPixelsAre(dark, Rect(0, 0, 100, 16), ColorToPixel(kDarkWindow)));
}

// The override colours replace the stored ones for the paint only: the scheme, the stored
// colours and the reports stay as they were, and clNone paints as before.
TEST(PaintColorOverride, ReplacesBackgroundAndFrameForOnePaintOnly) {
  TkyProgressBar bar(nullptr);
  bar.SetDrawScheme(dsWindowsXP_1);
  int reports = 0;
  bar.SetOnChanged([&](TObject*) { ++reports; });
  const TSurface plain = PaintOf(bar, nullptr, 60, 12);

  TkyPaintInputs inputs;
  inputs.BackGround = 0x00203040;
  inputs.Frame = 0x00A0B0C0;
  const TSurface painted = PaintOf(bar, nullptr, 60, 12, inputs);
  EXPECT_TRUE(AllPixelsAre(painted, Rect(1, 1, 59, 11), ColorToPixel(0x00203040)));
  EXPECT_EQ(painted.Pixel(0, 0), ColorToPixel(0x00A0B0C0));
  EXPECT_EQ(painted.Pixel(59, 11), ColorToPixel(0x00A0B0C0));
  EXPECT_EQ(bar.DrawScheme(), dsWindowsXP_1);
  EXPECT_EQ(bar.Colors()->BackGround(), DrawSchemeValues(dsWindowsXP_1).BackGround);
  EXPECT_EQ(reports, 0);

  const TSurface again = PaintOf(bar, nullptr, 60, 12);
  for (std::int32_t y = 0; y < 12; ++y)
    for (std::int32_t x = 0; x < 60; ++x) ASSERT_EQ(again.Pixel(x, y), plain.Pixel(x, y));
}

// --- Status patterns ---------------------------------------------------------------------------

struct PatternCase {
  const char* name;
  TkyDrawScheme scheme;
  bool dense;     // more parts than pixels, with dpDenseSummary
  bool observed;  // an OnCustomDraw handler watches (and so every part is painted on its own)
};
void PrintTo(const PatternCase& row, std::ostream* os) { *os << row.name; }

class StatusPatterns : public ThemesInUse, public ::testing::WithParamInterface<PatternCase> {};

// Three equal thirds, done, failed and with errors. With the option, the done third is left
// as it is; the other two are darkened to exactly half on their lines, the failed third on
// more lines than the third with errors (crossed, not single), and the two patterns differ
// in shape, not just in colour. Without the option the picture is the one of a bar that never
// heard of patterns.
TEST_P(StatusPatterns, HatchFailedAndErrorPartsDifferently) {
  const PatternCase& c = GetParam();
  constexpr std::int32_t kW = 182, kH = 24;
  TkyProgressBar bar(nullptr);
  bar.SetDrawScheme(c.scheme);
  if (c.observed)
    bar.SetOnCustomDraw([](TObject*, TkyProgressBarItemType, TCanvas*, TRect, TColor, bool&) {});
  TkyResourceStateList list;
  const std::int32_t parts = c.dense ? 3 * 400 : 3;
  list.InitItems(parts, std::int64_t{parts} * 10);
  for (std::int32_t i = 0; i < parts; ++i) {
    list.SetProcessed(list.Items(i), 10);
    list.SetStatus(list.Items(i), (i * 3 / parts) == 0   ? rsSuccess
                                  : (i * 3 / parts) == 1 ? rsFailed
                                                         : rsErrors);
  }
  const TkyDrawPaintOptions base =
      c.dense ? TkyDrawPaintOptions{dpDrawItems, dpDenseSummary} : TkyDrawPaintOptions{dpDrawItems};
  bar.SetOptions(base);
  const TSurface plain = PaintOf(bar, &list, kW, kH);
  TkyDrawPaintOptions withPatterns = base;
  withPatterns.Include(dpStatusPatterns);
  bar.SetOptions(withPatterns);
  const TSurface hatched = PaintOf(bar, &list, kW, kH);

  // Thirds of the inner band, kept clear of their shared edges (a themed fill reaches a pixel
  // over its neighbour).
  const std::int32_t third = (kW - 2) / 3;
  struct Changed {
    int count = 0;
    std::vector<bool> mask;
  };
  const auto changedIn = [&](int k) {
    Changed out;
    for (std::int32_t y = 1; y < kH - 1; ++y) {
      for (std::int32_t x = 1 + k * third + 3; x < 1 + (k + 1) * third - 3; ++x) {
        const TPixel before = plain.Pixel(x, y), after = hatched.Pixel(x, y);
        const bool changed = before != after;
        out.mask.push_back(changed);
        if (!changed) continue;
        ++out.count;
        EXPECT_EQ(after & 0x00FFFFFFu, (before >> 1) & 0x007F7F7Fu) << x << "," << y;
      }
    }
    return out;
  };
  const Changed done = changedIn(0), failed = changedIn(1), errors = changedIn(2);
  EXPECT_EQ(done.count, 0);
  EXPECT_GT(errors.count, 0);
  EXPECT_GT(failed.count, errors.count + errors.count / 2);
  EXPECT_NE(failed.mask, errors.mask);

  bar.SetOptions(base);
  const TSurface again = PaintOf(bar, &list, kW, kH);
  for (std::int32_t y = 0; y < kH; ++y)
    for (std::int32_t x = 0; x < kW; ++x) ASSERT_EQ(again.Pixel(x, y), plain.Pixel(x, y));
}

INSTANTIATE_TEST_SUITE_P(Looks, StatusPatterns,
                         ::testing::Values(PatternCase{"Classic", dsWindowsXP_3, false, false},
                                           PatternCase{"ClassicObserved", dsWindowsXP_3, false, true},
                                           PatternCase{"ClassicDense", dsColorSafe, true, false},
                                           PatternCase{"Themed", dsWindowsTheme_1, false, false},
                                           PatternCase{"ThemedObserved", dsWindowsTheme_1, false, true},
                                           PatternCase{"ThemedDense", dsWindowsTheme_1, true, false},
                                           PatternCase{"ThemedDenseObserved", dsWindowsTheme_1, true, true}),
                         [](const auto& row) { return std::string(row.param.name); });

// Watched or not, a themed bar with patterns paints the same pixels: the fast walk hands its
// fills over one by one, so that each is hatched before the next overlaps it.
TEST_F(ThemesInUse, PatternsPaintTheSameWatchedOrNot) {
  TkyResourceStateList list;
  list.InitItems(40, 4000);
  for (std::int32_t i = 0; i < 40; ++i) {
    list.SetProcessed(list.Items(i), 37 + i);
    list.SetStatus(list.Items(i), kStatuses[i % 6]);
  }
  TkyProgressBar fast(nullptr), watched(nullptr);
  for (TkyProgressBar* bar : {&fast, &watched}) {
    bar->SetDrawScheme(dsWindowsTheme_1);
    bar->SetOptions({dpDrawTotal, dpDrawItems, dpStatusPatterns});
  }
  watched.SetOnCustomDraw([](TObject*, TkyProgressBarItemType, TCanvas*, TRect, TColor, bool&) {});
  const TSurface a = PaintOf(fast, &list, 518, 25), b = PaintOf(watched, &list, 518, 25);
  for (std::int32_t y = 0; y < 25; ++y)
    for (std::int32_t x = 0; x < 518; ++x) ASSERT_EQ(a.Pixel(x, y), b.Pixel(x, y)) << x << "," << y;
}

}  // namespace
