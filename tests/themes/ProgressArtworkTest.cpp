#include <climits>
#include <string>
#include <tuple>
#include <vector>

#include "tests/themes/ThemeTestSupport.h"

using namespace ky;

namespace {

using Artwork = ThemesInUse;

std::string Name(const PartState& ps) {
  return "part " + std::to_string(ps.part) + " state " + std::to_string(ps.state);
}

TEST_F(Artwork, RefusedCallsPaintNothing) {
  const TRect good{2, 2, 30, 18};
  const TRect empty{5, 5, 5, 18}, inverted{30, 18, 2, 2};
  struct Row {
    const char* name;
    bool closedTheme;
    std::int32_t part, state;
    const TRect* rect;
  };
  const std::vector<Row> rows = {
      {"theme 0", true, PP_FILL, PBFS_NORMAL, &good},
      {"part 0", false, 0, 0, &good},
      {"part 13", false, 13, 1, &good},
      {"negative part", false, -3, 1, &good},
      {"fill state 5", false, PP_FILL, 5, &good},
      {"fill state -1", false, PP_FILLVERT, -1, &good},
      {"bar state 3", false, PP_BAR, 3, &good},
      {"transparent bar state 4", false, PP_TRANSPARENTBAR, 4, &good},
      {"chunk state 2", false, PP_CHUNK, 2, &good},
      {"overlay state 2", false, PP_PULSEOVERLAY, 2, &good},
      {"empty rectangle", false, PP_FILL, PBFS_NORMAL, &empty},
      {"inverted rectangle", false, PP_BAR, PBBS_NORMAL, &inverted},
      {"no rectangle", false, PP_FILL, PBFS_NORMAL, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Device device(32, 20);
    const HTHEME theme = row.closedTheme ? 0 : Theme();
    EXPECT_NE(DrawThemeBackground(theme, &device.dc, row.part, row.state, row.rect, nullptr), 0);
    EXPECT_EQ(device.CountNot(kMarker, TRect{0, 0, 32, 20}), 0);
    EXPECT_TRUE(device.changed.empty());
  }
  const TRect r = good;
  EXPECT_NE(DrawThemeBackground(Theme(), nullptr, PP_FILL, PBFS_NORMAL, &r, nullptr), 0);
}

// A stack in one call: the pixels of DrawThemeBackground of each layer in turn, one report
// of the changed rectangle, and S_OK only when every layer names a drawing (the ones that do
// are painted all the same). Refused calls paint and report nothing.
TEST_F(Artwork, LayersInOneCallPaintAsEachInTurn) {
  const TRect rect{3, 2, 10, 14}, clip{0, 4, 40, 12}, visible{3, 4, 10, 12};
  struct Row {
    const char* name;
    std::vector<TThemeLayer> layers;
    bool allKnown;
  };
  const std::vector<Row> rows = {
      {"fill", {{PP_FILL, PBFS_NORMAL}}, true},
      {"fill and pulse", {{PP_FILL, PBFS_ERROR}, {PP_PULSEOVERLAY, 0}}, true},
      {"fill, move and pulse", {{PP_FILL, PBFS_PAUSED}, {PP_MOVEOVERLAY, 0}, {PP_PULSEOVERLAY, 0}}, true},
      {"partial fill and pulse", {{PP_FILL, PBFS_PARTIAL}, {PP_PULSEOVERLAY, 0}}, true},
      {"vertical under horizontal", {{PP_FILLVERT, PBFS_NORMAL}, {PP_PULSEOVERLAY, 0}}, true},
      {"part 0 under pulse", {{0, 0}, {PP_PULSEOVERLAY, 0}}, false},
      {"fill under an unknown overlay", {{PP_FILL, PBFS_NORMAL}, {PP_PULSEOVERLAY, 3}}, false},
      {"no layer known", {{0, 0}, {13, 1}}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Device each(40, 20), stacked(40, 20);
    for (const TThemeLayer& layer : row.layers)
      DrawThemeBackground(Theme(), &each.dc, layer.part, layer.state, &rect, &clip);
    const std::int32_t result =
        DrawThemeBackgroundLayers(Theme(), &stacked.dc, row.layers.data(), row.layers.size(), &rect, &clip);
    EXPECT_EQ(result == 0, row.allKnown);
    for (std::int32_t y = 0; y < 20; ++y)
      for (std::int32_t x = 0; x < 40; ++x)
        ASSERT_EQ(stacked.surface.Pixel(x, y), each.surface.Pixel(x, y)) << x << "," << y;
    if (each.changed.empty()) {
      EXPECT_TRUE(stacked.changed.empty());
    } else {
      ASSERT_EQ(stacked.changed.size(), 1u);
      EXPECT_EQ(stacked.changed[0], visible);
    }
  }
  const TThemeLayer fill[] = {{PP_FILL, PBFS_NORMAL}, {PP_PULSEOVERLAY, 0}};
  const TRect empty{5, 5, 5, 18};
  for (const auto& [name, theme, r] :
       {std::tuple{"theme 0", HTHEME{0}, &rect}, std::tuple{"empty rectangle", Theme(), &empty},
        std::tuple{"no rectangle", Theme(), static_cast<const TRect*>(nullptr)}}) {
    SCOPED_TRACE(name);
    Device device(40, 20);
    EXPECT_NE(DrawThemeBackgroundLayers(theme, &device.dc, fill, 2, r, nullptr), 0);
    EXPECT_EQ(device.CountNot(kMarker, TRect{0, 0, 40, 20}), 0);
    EXPECT_TRUE(device.changed.empty());
  }
  EXPECT_NE(DrawThemeBackgroundLayers(Theme(), nullptr, fill, 2, &rect, nullptr), 0);
}

// A drawing over one colour: the pixels of the colour filled under the visible part and then
// DrawThemeBackground, the same result, and reports of the filled rectangle and, when a drawing
// was painted, the changed one; twice, the second time from the kept picture. A trough larger
// than a kept picture may be is painted all the same.
TEST_F(Artwork, OverOneColourPaintsAsTheColourThenTheDrawing) {
  const TPixel under = RGBPixel(20, 90, 200);
  struct Row {
    const char* name;
    bool closedTheme;
    std::int32_t part, state;
    TRect rect;
    const TRect* clip;
  };
  const TRect clip{0, 3, 700, 15};
  const std::vector<Row> rows = {
      {"trough", false, PP_BAR, PBBS_NORMAL, {2, 2, 60, 20}, nullptr},
      {"see-through trough", false, PP_TRANSPARENTBAR, PBBS_PARTIAL, {-3, 1, 50, 18}, nullptr},
      {"see-through trough clipped", false, PP_TRANSPARENTBAR, PBBS_NORMAL, {2, 2, 60, 20}, &clip},
      {"dark vertical trough", false, PP_DARKTRANSPARENTBARVERT, PBBS_PARTIAL, {4, 0, 20, 280}, nullptr},
      {"larger than kept", false, PP_TRANSPARENTBAR, PBBS_PARTIAL, {0, 0, 640, 260}, nullptr},
      {"unknown state", false, PP_BAR, 7, {2, 2, 60, 20}, nullptr},
      {"theme 0", true, PP_BAR, PBBS_NORMAL, {2, 2, 60, 20}, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const HTHEME theme = row.closedTheme ? 0 : Theme();
    Device plain(660, 290), over(660, 290);
    const TRect visible =
        IntersectRect(IntersectRect(row.rect, TRect{0, 0, 660, 290}), row.clip ? *row.clip : row.rect);
    plain.surface.FillClipped(visible, under);
    const std::int32_t expected =
        DrawThemeBackground(theme, &plain.dc, row.part, row.state, &row.rect, row.clip);
    for (int time = 0; time < 2; ++time) {
      over.changed.clear();
      // The second time over other pixels.
      over.surface.FillClipped(TRect{0, 0, 660, 290}, kMarker);
      if (time == 1) over.surface.FillClipped(visible, RGBPixel(1, 2, 3));
      EXPECT_EQ(DrawThemeBackgroundOver(theme, &over.dc, row.part, row.state, &row.rect, row.clip, under),
                expected);
      for (std::int32_t y = 0; y < 290; ++y)
        for (std::int32_t x = 0; x < 660; ++x)
          ASSERT_EQ(over.surface.Pixel(x, y), plain.surface.Pixel(x, y)) << time << ": " << x << "," << y;
      std::vector<TRect> reports{visible};
      if (expected == 0) reports.push_back(visible);
      EXPECT_EQ(over.changed, reports);
    }
  }
  const TRect empty{5, 5, 5, 18}, r{2, 2, 30, 18};
  Device device(32, 20);
  EXPECT_NE(DrawThemeBackgroundOver(Theme(), &device.dc, PP_BAR, PBBS_NORMAL, &empty, nullptr, under), 0);
  EXPECT_NE(DrawThemeBackgroundOver(Theme(), &device.dc, PP_BAR, PBBS_NORMAL, nullptr, nullptr, under), 0);
  EXPECT_NE(DrawThemeBackgroundOver(Theme(), nullptr, PP_BAR, PBBS_NORMAL, &r, nullptr, under), 0);
  EXPECT_EQ(device.CountNot(kMarker, TRect{0, 0, 32, 20}), 0);
  EXPECT_TRUE(device.changed.empty());
}

// Stacks in one call: the pixels and reports of DrawThemeBackgroundLayers of each in turn, and
// S_OK only when each of those would give it. Refused calls paint and report nothing.
TEST_F(Artwork, StacksInOneCallPaintAsEachInTurn) {
  const TThemeLayer normal[] = {{PP_FILL, PBFS_NORMAL}, {PP_PULSEOVERLAY, 0}};
  const TThemeLayer error[] = {{PP_FILL, PBFS_ERROR}, {PP_MOVEOVERLAY, 0}, {PP_PULSEOVERLAY, 0}};
  const TThemeLayer unknown[] = {{PP_FILL, 9}, {PP_PULSEOVERLAY, 0}};
  const TRect clip{0, 3, 60, 15};
  struct Row {
    const char* name;
    std::vector<TThemeStack> stacks;
    bool ok;
  };
  const std::vector<Row> rows = {
      {"none", {}, true},
      {"parts of two looks",
       {{{2, 2, 6, 16}, normal, 2}, {{7, 2, 10, 16}, error, 3}, {{10, 2, 14, 16}, normal, 2}},
       true},
      {"an empty part among them",
       {{{2, 2, 6, 16}, normal, 2}, {{8, 2, 8, 16}, error, 3}, {{9, 2, 30, 16}, error, 3}},
       false},
      {"a look with an unknown layer", {{{2, 2, 6, 16}, unknown, 2}, {{7, 2, 12, 16}, normal, 2}}, false},
      {"a part with no layers", {{{2, 2, 6, 16}, nullptr, 2}, {{7, 2, 12, 16}, normal, 2}}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Device each(60, 18), stacked(60, 18);
    bool ok = true;
    for (const TThemeStack& stack : row.stacks)
      ok = DrawThemeBackgroundLayers(Theme(), &each.dc, stack.layers, stack.count, &stack.rect, &clip) == 0 &&
           ok;
    EXPECT_EQ(ok, row.ok);
    EXPECT_EQ(
        DrawThemeBackgroundStacks(Theme(), &stacked.dc, row.stacks.data(), row.stacks.size(), &clip) == 0,
        row.ok);
    EXPECT_EQ(stacked.changed, each.changed);
    for (std::int32_t y = 0; y < 18; ++y)
      for (std::int32_t x = 0; x < 60; ++x)
        ASSERT_EQ(stacked.surface.Pixel(x, y), each.surface.Pixel(x, y)) << x << "," << y;
  }
  const TThemeStack stack{{2, 2, 6, 16}, normal, 2};
  for (const auto& [name, theme, stacks] :
       {std::tuple{"theme 0", HTHEME{0}, &stack},
        std::tuple{"no stacks", Theme(), static_cast<const TThemeStack*>(nullptr)}}) {
    SCOPED_TRACE(name);
    Device device(60, 18);
    EXPECT_NE(DrawThemeBackgroundStacks(theme, &device.dc, stacks, 1, nullptr), 0);
    EXPECT_EQ(device.CountNot(kMarker, TRect{0, 0, 60, 18}), 0);
    EXPECT_TRUE(device.changed.empty());
  }
  EXPECT_NE(DrawThemeBackgroundStacks(Theme(), nullptr, &stack, 1, nullptr), 0);
}

// Every drawing stays inside its rectangle and covers it (chunks leave their gaps, the move
// overlay is a streak), at the sample's sizes and at a few pixels.
TEST_F(Artwork, EveryPartStaysInsideItsRectangle) {
  const std::vector<TRect> rects = {{3, 2, 3 + 76, 2 + 16},
                                    {1, 1, 1 + 518, 1 + 25},
                                    {4, 3, 4 + 25, 3 + 181},
                                    {5, 5, 6, 6},
                                    {5, 5, 8, 6},
                                    {5, 5, 6, 8},
                                    {5, 5, 7, 7},
                                    {5, 5, 8, 8}};
  for (const PartState& ps : AllPartStates()) {
    for (const TRect& r : rects) {
      SCOPED_TRACE(Name(ps) + " in " + ToString(r));
      Device device(530, 190);
      ASSERT_EQ(DrawThemeBackground(Theme(), &device.dc, ps.part, ps.state, &r, nullptr), 0);
      EXPECT_EQ(device.CountNotOutside(kMarker, r), 0);
      const std::int64_t painted = device.CountNot(kMarker, r);
      if (ps.part == PP_CHUNK || ps.part == PP_CHUNKVERT || ps.part == PP_MOVEOVERLAY ||
          ps.part == PP_MOVEOVERLAYVERT) {
        EXPECT_GT(painted, 0);
      } else {
        EXPECT_EQ(painted, r.Width() * r.Height());
      }
      ASSERT_EQ(device.changed.size(), 1u);
      EXPECT_EQ(device.changed[0], r);
    }
  }
}

// The device's origin and clip and the clip rectangle only cut the drawing: the pixels that
// remain are the ones painted without any clipping.
TEST_F(Artwork, ClippingCutsWithoutChangingThePixels) {
  const TRect rect{-6, 3, 60, 24};  // device coordinates; starts left of the device
  const TPoint origin{9, 2};
  const TRect deviceClip{5, 4, 50, 22};  // surface coordinates
  const TRect clip{10, -100, 30, 19};    // device coordinates
  const TRect visible{19, 5, 39, 21};    // all three together, in surface coordinates
  for (const PartState& ps : AllPartStates()) {
    SCOPED_TRACE(Name(ps));
    Device full(80, 40, kMarker, origin);
    Device cut(80, 40, kMarker, origin, &deviceClip);
    DrawThemeBackground(Theme(), &full.dc, ps.part, ps.state, &rect, nullptr);
    ASSERT_EQ(DrawThemeBackground(Theme(), &cut.dc, ps.part, ps.state, &rect, &clip), 0);
    EXPECT_EQ(cut.CountNotOutside(kMarker, visible), 0);
    std::int64_t different = 0;
    for (std::int32_t y = visible.Top; y < visible.Bottom; ++y)
      for (std::int32_t x = visible.Left; x < visible.Right; ++x)
        different += cut.surface.Pixel(x, y) != full.surface.Pixel(x, y);
    EXPECT_EQ(different, 0);
    ASSERT_EQ(cut.changed.size(), 1u);
    EXPECT_EQ(cut.changed[0], visible);
  }
}

TEST_F(Artwork, ClipOutsideTheRectanglePaintsNothing) {
  const TRect rect{0, 0, 20, 10}, clip{30, 0, 40, 10};
  Device device(40, 10);
  EXPECT_EQ(DrawThemeBackground(Theme(), &device.dc, PP_FILL, PBFS_NORMAL, &rect, &clip), 0);
  EXPECT_EQ(device.CountNot(kMarker, TRect{0, 0, 40, 10}), 0);
  EXPECT_TRUE(device.changed.empty());
}

// Rectangles far larger than any surface, far away, or at the ends of the 32-bit range: only
// the visible pixels are painted, and the visible part of a long drawing looks as its middle
// does (no wrapped arithmetic turning into ends, borders or garbage).
TEST_F(Artwork, ExtremeRectanglesPaintOnlyTheVisiblePart) {
  struct Row {
    const char* name;
    TRect rect;
    TPoint origin;
    bool visible;
  };
  const std::vector<Row> rows = {
      {"the whole 32-bit plane", {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, {0, 0}, true},
      {"long along, from far left", {-2000000000, 4, 2000000000, 20}, {0, 0}, true},
      {"long across", {4, -2000000000, 30, 2000000000}, {0, 0}, true},
      {"ending at INT32_MAX with an origin", {INT32_MAX - 10, 0, INT32_MAX, 20}, {40, 0}, false},
      {"starting at INT32_MIN with an origin", {INT32_MIN, 0, INT32_MIN + 30, 20}, {-5, 0}, false},
      {"far away", {1000000, 1000000, 1000100, 1000020}, {0, 0}, false},
      {"negative, pulled in by the origin", {-100, -50, -60, -30}, {110, 52}, true},
  };
  for (const PartState& ps : AllPartStates()) {
    for (const Row& row : rows) {
      SCOPED_TRACE(Name(ps) + ", " + row.name);
      Device device(48, 32, kMarker, row.origin);
      EXPECT_EQ(DrawThemeBackground(Theme(), &device.dc, ps.part, ps.state, &row.rect, nullptr), 0);
      const std::int64_t painted = device.CountNot(kMarker, TRect{0, 0, 48, 32});
      EXPECT_EQ(painted > 0, row.visible);
    }
  }
  // A fill longer than the surface in both directions shows only its middle: every visible
  // column of a row has the same colour.
  for (std::int32_t part : {PP_FILL, PP_FILLVERT}) {
    Device device(40, 40);
    const TRect huge{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    DrawThemeBackground(Theme(), &device.dc, part, PBFS_NORMAL, &huge, nullptr);
    EXPECT_EQ(device.CountNot(device.surface.Pixel(0, 0), TRect{0, 0, 40, 40}), 0) << "part " << part;
  }
}

// Vertical parts are the horizontal drawings turned a quarter to the left: the horizontal
// drawing's left end is the vertical one's bottom, and its top (where light falls) the left.
TEST_F(Artwork, VerticalPartsAreTheHorizontalOnesTurned) {
  const std::vector<std::pair<PartState, std::int32_t>> pairs = {
      {{PP_BAR, 1}, PP_BARVERT},
      {{PP_BAR, 2}, PP_BARVERT},
      {{PP_TRANSPARENTBAR, 1}, PP_TRANSPARENTBARVERT},
      {{PP_TRANSPARENTBAR, 2}, PP_TRANSPARENTBARVERT},
      {{PP_CHUNK, 0}, PP_CHUNKVERT},
      {{PP_FILL, 1}, PP_FILLVERT},
      {{PP_FILL, 2}, PP_FILLVERT},
      {{PP_FILL, 3}, PP_FILLVERT},
      {{PP_FILL, 4}, PP_FILLVERT},
      {{PP_PULSEOVERLAY, 0}, PP_PULSEOVERLAYVERT},
      {{PP_MOVEOVERLAY, 0}, PP_MOVEOVERLAYVERT},
  };
  const std::int32_t length = 181, thickness = 25;
  for (const auto& [horizontal, verticalPart] : pairs) {
    SCOPED_TRACE(Name(horizontal));
    Device h(length, thickness, RGBPixel(90, 100, 110));
    Device v(thickness, length, RGBPixel(90, 100, 110));
    const TRect hr{0, 0, length, thickness}, vr{0, 0, thickness, length};
    DrawThemeBackground(Theme(), &h.dc, horizontal.part, horizontal.state, &hr, nullptr);
    DrawThemeBackground(Theme(), &v.dc, verticalPart, horizontal.state, &vr, nullptr);
    std::int64_t different = 0;
    for (std::int32_t a = 0; a < length; ++a)
      for (std::int32_t c = 0; c < thickness; ++c)
        different += h.surface.Pixel(a, c) != v.surface.Pixel(c, length - 1 - a);
    EXPECT_EQ(different, 0);
  }
}

// The fill states are told apart by colour: green, red, amber, and a partial fill that is the
// green let through onto what lies below.
TEST_F(Artwork, FillStatesHaveTheirColours) {
  struct Rgb {
    int r, g, b;
  };
  auto middle = [&](std::int32_t state, TPixel below) {
    Device device(76, 16, below);
    const TRect r{0, 0, 76, 16};
    DrawThemeBackground(Theme(), &device.dc, PP_FILL, state, &r, nullptr);
    const TPixel p = device.surface.Pixel(38, 10);
    return Rgb{int(p >> 16 & 255), int(p >> 8 & 255), int(p & 255)};
  };
  const TPixel white = RGBPixel(255, 255, 255);
  const Rgb normal = middle(PBFS_NORMAL, white), error = middle(PBFS_ERROR, white),
            paused = middle(PBFS_PAUSED, white), partial = middle(PBFS_PARTIAL, white),
            partialOnBlue = middle(PBFS_PARTIAL, RGBPixel(0, 0, 255));
  EXPECT_TRUE(normal.g > normal.r + 60 && normal.g > normal.b + 60);
  EXPECT_TRUE(error.r > error.g + 80 && error.r > error.b + 80);
  EXPECT_TRUE(paused.r > paused.b + 100 && paused.g > paused.b + 80 && paused.r >= paused.g);
  EXPECT_TRUE(partial.g > partial.r && partial.g > partial.b) << "still green";
  EXPECT_GT(partial.r + partial.g + partial.b, normal.r + normal.g + normal.b) << "lighter";
  EXPECT_GT(partial.r - partialOnBlue.r, 40) << "what lies below shows through";
}

// Overlays brighten the fill below without hiding its colour.
TEST_F(Artwork, OverlaysLetTheFillShow) {
  for (std::int32_t overlay : {PP_PULSEOVERLAY, PP_MOVEOVERLAY}) {
    SCOPED_TRACE("part " + std::to_string(overlay));
    const TRect r{0, 0, 518, 25};
    Device fill(518, 25), lit(518, 25);
    for (Device* d : {&fill, &lit}) DrawThemeBackground(Theme(), &d->dc, PP_FILL, PBFS_ERROR, &r, nullptr);
    DrawThemeBackground(Theme(), &lit.dc, overlay, 0, &r, nullptr);
    std::int64_t brighter = 0, stillRed = 0, pixels = 0;
    for (std::int32_t y = 0; y < 25; ++y) {
      for (std::int32_t x = 0; x < 518; ++x) {
        const TPixel before = fill.surface.Pixel(x, y), after = lit.surface.Pixel(x, y);
        const int r0 = before >> 16 & 255, g0 = before >> 8 & 255, g1 = after >> 8 & 255;
        const int r1 = after >> 16 & 255, b1 = after & 255;
        brighter += g1 > g0 || r1 > r0;
        stillRed += r1 > g1 + 20 && r1 > b1 + 20;
        ++pixels;
      }
    }
    EXPECT_GT(brighter, pixels / 10);
    EXPECT_EQ(stillRed, pixels);
  }
}

// Chunks are blocks with gaps at every size the sample uses, and thicker bars get longer blocks.
TEST_F(Artwork, ChunksAreBlocksWithGaps) {
  auto blocks = [&](std::int32_t width, std::int32_t height) {
    Device device(width, height);
    const TRect r{0, 0, width, height};
    DrawThemeBackground(Theme(), &device.dc, PP_CHUNK, 0, &r, nullptr);
    std::vector<std::int32_t> lengths;  // painted runs along the middle row
    std::int32_t run = 0;
    for (std::int32_t x = 0; x < width; ++x) {
      if (device.surface.Pixel(x, height / 2) != kMarker) {
        ++run;
      } else if (run > 0) {
        lengths.push_back(run);
        run = 0;
      }
    }
    return lengths;
  };
  const auto thin = blocks(76, 16), thick = blocks(518, 25);
  ASSERT_GE(thin.size(), 4u);
  ASSERT_GE(thick.size(), 20u);
  EXPECT_GT(thick.front(), thin.front());
  for (std::int32_t n : thick) EXPECT_EQ(n, thick.front());
}

}  // namespace
