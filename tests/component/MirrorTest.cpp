// A mirrored bar (Mirrored: fills from the right, or from the top) places every fill exactly
// where the plain picture's mirror image has it, in every look, with and without the dense
// summary; the shading keeps its light where it is.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "component/kyProgressBar.h"
#include "toolkit/themes/Themes.h"

using namespace ky;

namespace {

// Paints random progress lists through a TkyProgressBar, plainly and mirrored, and compares where
// the two pictures are filled. Paint turns a list into pixels, FilledPlaces reduces them to a mask
// against an empty bar, and MirrorImage turns the plain mask over to give the one the mirrored
// paint must match. Masks rather than colours are compared because shading does not move with the
// fills; flat unthemed looks are compared pixel for pixel as well. The theme services are reached
// through a global accessor, so the fixture sets them up before each test.
struct MirrorCase {
  std::string name;
  TkyDrawScheme scheme;
  bool themes;
  TkyDrawStyle style;
  TkyDrawOrientation orientation;
  std::int32_t width, height;
  int parts;
  bool dense;
};
void PrintTo(const MirrorCase& c, std::ostream* os) { *os << c.name; }

class MirroredBar : public ::testing::TestWithParam<MirrorCase> {
protected:
  void SetUp() override {
    ThemeServices().SetThemesAvailable(true);
    ThemeServices().SetManifest(kVisualStylesManifest);
  }
  void TearDown() override { ThemeServices().SetManifest(""); }

  // Builds a new bar for each picture, so that no state of one paint can leak into the next and
  // two results differ only through the list and the two flags.
  std::vector<TPixel> Paint(TkyResourceStateList& list, bool mirrored, bool watched) {
    const MirrorCase& c = GetParam();
    TkyProgressBar bar(nullptr);
    bar.SetUseWindowsThemes(c.themes);
    bar.SetDrawScheme(c.scheme);
    bar.SetStyle(c.style);
    bar.SetOrientation(c.orientation);
    if (c.dense) bar.SetOptions({dpDrawTotal, dpDrawItems, dpDenseSummary});
    TkyPaintInputs inputs;
    inputs.Mirrored = mirrored;
    // This handler leaves its bool& alone, so the bar still does its own filling. The picture must
    // therefore equal the unwatched one.
    if (watched) bar.SetOnCustomDraw([](TObject*, TkyProgressBarItemType, TCanvas*, TRect, TColor, bool&) {});
    TSurface target(c.width, c.height);
    TCanvas canvas(&target, TPoint{}, Rect(0, 0, c.width, c.height));
    bar.DrawProgress(&list, &canvas, Rect(0, 0, c.width, c.height), inputs);
    // The pixels are copied out row by row, because the surface is destroyed on return. The index
    // of (x, y) is y * width + x, which MirrorImage relies on.
    return {target.Bits(), target.Bits() + std::size_t(c.width) * std::size_t(c.height)};
  }
};

// Whether each pixel differs from the trough's: what is filled, along every line of the bar.
std::vector<bool> FilledPlaces(const std::vector<TPixel>& picture, const std::vector<TPixel>& empty) {
  std::vector<bool> filled(picture.size());
  for (std::size_t i = 0; i < picture.size(); ++i) filled[i] = picture[i] != empty[i];
  return filled;
}

std::vector<bool> MirrorImage(const std::vector<bool>& places, const MirrorCase& c) {
  std::vector<bool> out(places.size());
  for (std::int32_t y = 0; y < c.height; ++y)
    for (std::int32_t x = 0; x < c.width; ++x) {
      // The flip runs along the bar's length only. With a width of 150, column 0 goes to 149 and
      // rows stay; a vertical bar 181 high sends row 0 to 180 and keeps its columns.
      const std::int32_t mx = c.orientation == doVertical ? x : c.width - 1 - x;
      const std::int32_t my = c.orientation == doVertical ? c.height - 1 - y : y;
      out[std::size_t(my) * std::size_t(c.width) + std::size_t(mx)] =
          places[std::size_t(y) * std::size_t(c.width) + std::size_t(x)];
    }
  return out;
}

TEST_P(MirroredBar, EveryFillLiesAtItsMirrorImage) {
  const MirrorCase& c = GetParam();
  // The fixed seed makes a failing round repeatable. The generator lives outside the loop, so each
  // round draws further numbers from the same sequence.
  std::mt19937_64 rng(0x5EED);
  for (int round = 0; round < 5; ++round) {
    TkyResourceStateList list;
    // The total allows 1000 for each part, so the amounts of 0 to 1000 drawn below run from an
    // empty part to a complete one.
    list.InitItems(c.parts, std::int64_t{1000} * c.parts);
    for (int i = 0; i < c.parts; ++i) {
      list.SetProcessed(list.Items(i), static_cast<std::int64_t>(rng() % 1001));
      list.SetStatus(list.Items(i), static_cast<TkyResourceStatus>(rng() % 6));
    }
    // A list of the same shape with nothing processed gives the bare trough that fills are
    // measured against.
    TkyResourceStateList nothing;
    nothing.InitItems(c.parts, std::int64_t{1000} * c.parts);
    const std::vector<TPixel> plain = Paint(list, false, false);
    const std::vector<TPixel> mirrored = Paint(list, true, false);
    // The frame and the trough are the same both ways; only the fills move.
    ASSERT_EQ(Paint(nothing, true, false), Paint(nothing, false, false));
    const std::vector<TPixel> trough = Paint(nothing, false, false);
    const std::vector<bool> expected = MirrorImage(FilledPlaces(plain, trough), c);
    EXPECT_EQ(FilledPlaces(mirrored, trough), expected) << "round " << round;
    EXPECT_EQ(Paint(list, true, true), mirrored) << "a watched paint places its fills alike";
    if (c.style == dsFlat && !c.themes) {
      // Flat fills have no light to keep: the picture is the mirror image, pixel for pixel.
      std::vector<TPixel> flipped(plain.size());
      for (std::int32_t y = 0; y < c.height; ++y)
        for (std::int32_t x = 0; x < c.width; ++x) {
          const std::int32_t mx = c.orientation == doVertical ? x : c.width - 1 - x;
          const std::int32_t my = c.orientation == doVertical ? c.height - 1 - y : y;
          flipped[std::size_t(my) * std::size_t(c.width) + std::size_t(mx)] =
              plain[std::size_t(y) * std::size_t(c.width) + std::size_t(x)];
        }
      EXPECT_EQ(mirrored, flipped) << "round " << round;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Looks, MirroredBar,
    ::testing::Values(
        MirrorCase{"Classic3D", dsWindowsXP_1, false, ds3D, doHorisontal, 150, 20, 5, false},
        MirrorCase{"ClassicFlat", dsWindowsXP_1, false, dsFlat, doHorisontal, 150, 20, 5, false},
        MirrorCase{"ClassicFlatVertical", dsWindowsXP_1, false, dsFlat, doVertical, 25, 181, 7, false},
        MirrorCase{"Themed", dsWindowsTheme_1, true, ds3D, doHorisontal, 518, 25, 5, false},
        MirrorCase{"ThemedVertical", dsWindowsTheme_1, true, ds3D, doVertical, 25, 181, 5, false},
        MirrorCase{"ThemedManyParts", dsWindowsTheme_1, true, ds3D, doHorisontal, 150, 20, 300, false},
        MirrorCase{"ClassicFlatDense", dsWindowsXP_1, false, dsFlat, doHorisontal, 100, 20, 900, true},
        MirrorCase{"ThemedDense", dsWindowsTheme_1, true, ds3D, doHorisontal, 100, 20, 900, true}),
    [](const auto& p) { return p.param.name; });

}  // namespace
