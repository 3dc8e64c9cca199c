// What a painter outside the toolkit passes with a paint: the line scale of a device pixel
// ratio above 1 (the frame and the bands of the 3D shading grow with it; at 100 nothing
// differs from the plain picture), and the backdrop a see-through trough shows without a
// parent.

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "component/kyProgressBar.h"
#include "tests/support/PixelTest.h"
#include "toolkit/themes/Themes.h"

using namespace ky;

namespace {

constexpr TPixel kUntouched = RGBPixel(1, 2, 3);
constexpr TColor kFill = 0x00408060;

// A surface whose every pixel starts as kUntouched, with a canvas over all of it.
struct Target : TPaintTarget {
  Target(std::int32_t w, std::int32_t h) : TPaintTarget(w, h, kUntouched) {}
};

std::unique_ptr<TkyProgressBar> ClassicBar(TkyDrawOrientation orientation) {
  auto bar = std::make_unique<TkyProgressBar>(nullptr);
  bar->SetUseWindowsThemes(false);
  bar->SetDrawScheme(dsWindowsXP_1);
  bar->SetOrientation(orientation);
  return bar;
}

TkyPaintInputs AtScale(std::int32_t percent) {
  TkyPaintInputs inputs;
  inputs.LineScale = percent;
  return inputs;
}

// DrawClassicFill as a handler calls it inside a paint with `inputs`: the paint's own
// background is taken over, so the fill is all the paint shows.
void ClassicFillInAPaint(TkyProgressBar& bar, TPaintTarget& target, const TRect& fill, TColor color,
                         const TkyPaintInputs& inputs) {
  bar.SetOnCustomDraw(
      [&](TObject*, TkyProgressBarItemType type, TCanvas* canvas, TRect, TColor, bool& handled) {
        if (type == gitBackGround) bar.DrawClassicFill(canvas, fill, color);
        handled = true;
      });
  bar.DrawProgress(nullptr, &target.canvas, Rect(0, 0, target.surface.Width(), target.surface.Height()),
                   inputs);
  bar.SetOnCustomDraw(nullptr);
}

TEST(LineScale, AcceptsOneToAThousandPercentAndRoundsLinesHalfUp) {
  EXPECT_EQ(TkyPaintInputs{}.EffectiveLineScale(), 100);
  for (const std::int32_t ignored : {0, -100, 1001})
    EXPECT_EQ(AtScale(ignored).EffectiveLineScale(), 100) << ignored;
  struct Case {
    std::int32_t scale, pixels, expected;
  };
  for (const Case c : {Case{100, 1, 1}, Case{100, 2, 2}, Case{150, 1, 2}, Case{150, 2, 3}, Case{150, 3, 5},
                       Case{125, 1, 1}, Case{200, 3, 6}, Case{1, 2, 1}, Case{1000, 2, 20}, Case{0, 2, 2}})
    EXPECT_EQ(AtScale(c.scale).ScaledLine(c.pixels), c.expected) << c.scale << "% of " << c.pixels;
}

// The scale lasts for one paint: the bar reads the plain scale again after it, and after a
// paint that a handler ended by raising.
TEST(LineScale, LastsForOnePaint) {
  auto bar = ClassicBar(doHorisontal);
  Target target(20, 10);
  std::int32_t seen = 0;
  bar->SetOnCustomDraw([&](TObject*, TkyProgressBarItemType, TCanvas*, TRect, TColor, bool&) {
    seen = bar->ScaledLine(2);
    throw std::runtime_error("handler");
  });
  EXPECT_THROW(bar->DrawProgress(nullptr, &target.canvas, Rect(0, 0, 20, 10), AtScale(300)),
               std::runtime_error);
  EXPECT_EQ(seen, 6);
  EXPECT_EQ(bar->ScaledLine(2), 2);
  EXPECT_EQ(bar->PaintInputs(), TkyPaintInputs{});
}

// At twice the scale a shaded fill twice as thick is the plain one with every row (or
// column) across it doubled: the bands keep their proportions at every thickness, thin
// fills whose bands pass their edges and fills too thin for shading included.
class DoubledShading : public ::testing::TestWithParam<TkyDrawOrientation> {};

TEST_P(DoubledShading, IsThePlainShadingWithEveryLineDoubled) {
  const TkyDrawOrientation orientation = GetParam();
  const bool horizontal = orientation == doHorisontal;
  constexpr std::int32_t kLength = 9, kMargin = 4;
  for (std::int32_t t = 1; t <= 12; ++t) {
    auto bar = ClassicBar(orientation);
    const std::int32_t side = 2 * t + 2 * kMargin;
    Target plain(horizontal ? kLength : side, horizontal ? side : kLength);
    Target scaled(horizontal ? kLength : side, horizontal ? side : kLength);
    const auto fill = [&](std::int32_t thickness) {
      return horizontal ? Rect(0, kMargin, kLength, kMargin + thickness)
                        : Rect(kMargin, 0, kMargin + thickness, kLength);
    };
    ClassicFillInAPaint(*bar, plain, fill(t), kFill, AtScale(100));
    ClassicFillInAPaint(*bar, scaled, fill(2 * t), kFill, AtScale(200));
    // Across the fill, from kMargin - 2 (what a pass over the edge may reach) onwards.
    for (std::int32_t i = -4; i < 2 * t + 4; ++i) {
      const std::int32_t plainAt = kMargin + (i < 0 ? (i - 1) / 2 : i / 2);
      for (std::int32_t a = 0; a < kLength; ++a) {
        const TPixel got =
            horizontal ? scaled.surface.Pixel(a, kMargin + i) : scaled.surface.Pixel(kMargin + i, a);
        const TPixel want = horizontal ? plain.surface.Pixel(a, plainAt) : plain.surface.Pixel(plainAt, a);
        ASSERT_EQ(PixelText(got), PixelText(want))
            << "thickness " << t << ", line " << i << " across, " << a << " along";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Orientations, DoubledShading, ::testing::Values(doHorisontal, doVertical),
                         [](const auto& p) {
                           return std::string(p.param == doHorisontal ? "Horizontal" : "Vertical");
                         });

// The frame is as many one-pixel rings as the scale asks for, and the bands start inside it.
TEST(LineScale, FrameIsScaledRings) {
  struct Case {
    std::int32_t scale, rings;
  };
  for (const Case c : {Case{100, 1}, Case{150, 2}, Case{200, 2}, Case{300, 3}}) {
    auto bar = ClassicBar(doHorisontal);
    bar->SetBorderStyle(bsFrame);
    bar->SetStyle(dsFlat);
    bar->Colors()->SetFrame(clRed);
    bar->Colors()->SetBackGround(clBlue);
    Target target(40, 20);
    bar->DrawProgress(nullptr, &target.canvas, Rect(0, 0, 40, 20), AtScale(c.scale));
    for (std::int32_t ring = 0; ring < c.rings; ++ring)
      EXPECT_TRUE(AllPixelsAre(target.surface, Rect(ring, ring, 40 - ring, ring + 1), ColorToPixel(clRed)))
          << c.scale << "% ring " << ring;
    EXPECT_EQ(PixelText(target.surface.Pixel(c.rings, c.rings)), PixelText(ColorToPixel(clBlue)))
        << c.scale << "%";
    EXPECT_EQ(PixelText(target.surface.Pixel(20, 19 - c.rings)), PixelText(ColorToPixel(clBlue)))
        << c.scale << "%";
  }
}

// The bar may paint its items before its total only where no fill can reach the other band.
// At a scaled line the shaded fills that pass their edges are thicker; a hook forces the
// painting in its described order, and both orders must give one picture.
TEST(LineScale, ItemsFirstOnlyWhereScaledFillsKeepApart) {
  for (const std::int32_t scale : {100, 150, 200}) {
    for (std::int32_t height = 8; height <= 30; ++height) {
      for (const std::int32_t split : {20, 30, 40, 50}) {
        auto fast = ClassicBar(doHorisontal);
        auto ordered = ClassicBar(doHorisontal);
        for (TkyProgressBar* bar : {fast.get(), ordered.get()}) {
          bar->SetProgressSplit(split);
          TkyResourceStateList* list = bar->GetStateList();
          list->InitItems(4, 4000);
          for (int i = 0; i < 4; ++i) list->SetProcessed(list->Items(i), 250 * (i + 1));
        }
        ordered->SetOnCustomDraw([](TObject*, TkyProgressBarItemType, TCanvas*, TRect, TColor, bool&) {});
        Target a(60, height), b(60, height);
        fast->DrawProgress(fast->GetStateList(), &a.canvas, Rect(0, 0, 60, height), AtScale(scale));
        ordered->DrawProgress(ordered->GetStateList(), &b.canvas, Rect(0, 0, 60, height), AtScale(scale));
        for (std::int32_t y = 0; y < height; ++y)
          for (std::int32_t x = 0; x < 60; ++x)
            ASSERT_EQ(a.surface.Pixel(x, y), b.surface.Pixel(x, y))
                << scale << "% height " << height << " split " << split << " at " << x << "," << y;
      }
    }
  }
}

// Without a parent, a see-through trough shows the backdrop as if the bar were painted over
// it; without a backdrop, what it showed before.
TEST(Backdrop, ShowsThroughASeeThroughTroughOfABarWithoutParent) {
  ThemeServices().SetThemesAvailable(true);
  ThemeServices().SetManifest(kVisualStylesManifest);
  const auto picture = [](TColor backdrop, bool paintedOver) {
    TkyProgressBar bar(nullptr);
    bar.SetDrawScheme(dsWindowsTheme_1);
    TkyPaintInputs inputs;
    inputs.Backdrop = backdrop;
    if (paintedOver)
      bar.SetOnCustomDraw(
          [](TObject*, TkyProgressBarItemType type, TCanvas* canvas, TRect rect, TColor, bool&) {
            if (type != gitFrame) return;
            canvas->SetBrushColor(0x00336699);
            canvas->FillRect(rect);
          });
    TkyResourceStateList* list = bar.GetStateList();
    list->InitItems(3, 300);
    list->SetProcessed(list->Items(1), 60);
    Target target(120, 20);
    bar.DrawProgress(list, &target.canvas, Rect(0, 0, 120, 20), inputs);
    return target.surface;
  };
  const TSurface withBackdrop = picture(0x00336699, false);
  const TSurface paintedOver = picture(clNone, true);
  const TSurface plain = picture(clNone, false);
  int differing = 0, changed = 0;
  for (std::int32_t y = 0; y < 20; ++y)
    for (std::int32_t x = 0; x < 120; ++x) {
      differing += withBackdrop.Pixel(x, y) != paintedOver.Pixel(x, y);
      changed += withBackdrop.Pixel(x, y) != plain.Pixel(x, y);
    }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(changed, 0) << "the trough shows nothing of what lies behind it";
}

}  // namespace
