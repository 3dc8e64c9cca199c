/*
 * Checks that painting on a surface changes the expected pixels and leaves the rest alone. Most
 * canvas cases build a Board, paint through its canvas in device coordinates, then compare the
 * surface pixel by pixel and look at the change notices, both in surface coordinates; the origin,
 * usually (10, 5), links the two systems. Tables of cases feed the parameterised tests, and
 * extreme 32-bit coordinates in them show up sums that wrap. Later tests cover bitmaps, whose
 * canvas has to follow the current pixels, and a random comparison of one batched stripe call with
 * many single fills.
 */
#include "toolkit/graphics/Graphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <vector>

#include "tests/support/PixelTest.h"

using namespace ky;

namespace {

// Coordinates at the ends of the 32-bit range, where adding an origin overflows unless the sum is
// made in a wider type.
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
// Differs from kInk and from 0, which is what new surfaces hold and what TCanvas::Pixel gives
// outside the clip, so untouched, painted and cleared pixels can be told apart.
constexpr TPixel kBack = RGBPixel(1, 2, 3);
// The pixel that clRed turns into, so a fill with the Board's initial brush must leave this value.
constexpr TPixel kInk = RGBPixel(255, 0, 0);

// A 40 x 30 surface filled with kBack, and a canvas standing for a 20 x 15 control at
// (10, 5) on it: everything a region canvas paints must stay inside (10, 5, 30, 20).
struct Board {
  TSurface surface{40, 30};
  TCanvas canvas;
  // The reported rectangles in order of arrival, in surface coordinates.
  std::vector<TRect> changes;

  // The callback keeps this and the canvas keeps the surface's address, so a Board must stay where
  // it was built: a copy's canvas would still refer to the first one's surface and changes.
  explicit Board(TPoint origin = {10, 5}, TRect clip = {10, 5, 30, 20}) {
    // Filled straight on the surface and before the callback is set, so the background does not
    // appear in changes.
    surface.FillClipped(TRect{0, 0, 40, 30}, kBack);
    canvas.SetDevice(&surface, origin, clip);
    canvas.SetBrushColor(clRed);
    canvas.OnChange() = [this](const TRect& r) { changes.push_back(r); };
  }
};

// Every pixel of the surface is ink inside painted and not inside hole, background elsewhere.
::testing::AssertionResult PaintedExactly(const TSurface& s, const TRect& painted, const TRect& hole = {}) {
  for (std::int32_t y = 0; y < s.Height(); ++y) {
    for (std::int32_t x = 0; x < s.Width(); ++x) {
      // Right and Bottom are exclusive, so an empty or inverted rectangle contains no pixel: the
      // default hole removes nothing, and an empty painted area demands background everywhere.
      const auto in = [x, y](const TRect& r) {
        return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
      };
      const TPixel want = in(painted) && !in(hole) ? kInk : kBack;
      if (s.Pixel(x, y) != want) {
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is "
                                             << PixelText(s.Pixel(x, y)) << ", expected " << PixelText(want);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(FillPixels, WritesExactlyTheRequestedRunAtAnyAlignmentAndLength) {
  // Guards on both sides catch a vector store that runs past the end or starts early.
  std::vector<TPixel> buffer(100);
  // Four starts cover each position of a 4-byte pixel within 16 bytes. The furthest run ends at 8
  // + 3 + 70 = 81, which leaves at least 19 guard pixels behind it and 8 in front.
  for (std::size_t start = 0; start < 4; ++start) {
    for (std::size_t n = 0; n <= 70; ++n) {
      std::fill(buffer.begin(), buffer.end(), 0xDEADBEEFu);
      // Length 0 is included and must write nothing.
      FillPixels(buffer.data() + 8 + start, n, 0xFF123456u);
      for (std::size_t i = 0; i < buffer.size(); ++i) {
        const bool inside = i >= 8 + start && i < 8 + start + n;
        ASSERT_EQ(buffer[i], inside ? 0xFF123456u : 0xDEADBEEFu)
            << "start " << start << ", length " << n << ", index " << i;
      }
    }
  }
}

struct SizeCase {
  const char* name;
  std::int32_t width, height;
  // True when the constructor must throw; the expected sizes are then not looked at.
  bool refused;
  std::int32_t expectWidth, expectHeight;
};
// Names the row in failure output instead of dumping its bytes.
std::ostream& operator<<(std::ostream& os, const SizeCase& c) { return os << c.name; }

class SurfaceSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SurfaceSizeTest, EmptyForNonPositiveRefusedPastTheLimits) {
  const SizeCase& c = GetParam();
  if (c.refused) {
    try {
      TSurface s(c.width, c.height);
      FAIL() << "no exception";
    } catch (const EOutOfResources& e) {
      // The message must name the requested size, for example "32768 x 1".
      EXPECT_NE(e.Message().find(std::to_string(c.width) + " x " + std::to_string(c.height)),
                std::string::npos)
          << e.Message();
    }
    // A refused size leaves no surface to examine.
    return;
  }
  TSurface s(c.width, c.height);
  EXPECT_EQ(s.Width(), c.expectWidth);
  EXPECT_EQ(s.Height(), c.expectHeight);
  // One non-positive side empties both: 0 x 10 must become 0 x 0, not a surface of height 10.
  EXPECT_EQ(s.Empty(), c.expectWidth == 0);
  // Skipped for empty surfaces because the requested sides may be negative or huge there.
  // Otherwise a new surface must read 0 throughout.
  if (!s.Empty()) {
    EXPECT_TRUE(AllPixelsAre(s, TRect{0, 0, c.width, c.height}, 0));
  }
}

// The rows sit on both sides of each limit: a side of 32767 is accepted and 32768 refused. Both
// sides of 8193 x 8192 are within that limit, so only a check on the number of pixels can refuse
// it. 0 x kMax must be empty, so the test for non-positive sides has to come before the limits.
INSTANTIATE_TEST_SUITE_P(Sizes, SurfaceSizeTest,
                         ::testing::Values(SizeCase{"Small", 3, 2, false, 3, 2},
                                           SizeCase{"LongestSide", TSurface::MaxSurfaceSide, 1, false, 32767,
                                                    1},
                                           SizeCase{"ZeroWidth", 0, 10, false, 0, 0},
                                           SizeCase{"NegativeHeight", 10, -1, false, 0, 0},
                                           SizeCase{"ZeroWidthHugeHeight", 0, kMax, false, 0, 0},
                                           SizeCase{"MostNegative", kMin, kMin, false, 0, 0},
                                           SizeCase{"SidePastLimit", 32768, 1, true, 0, 0},
                                           SizeCase{"TallPastLimit", 1, 32768, true, 0, 0},
                                           SizeCase{"PixelCountPastLimit", 8193, 8192, true, 0, 0},
                                           SizeCase{"LargestInt", kMax, kMax, true, 0, 0}),
                         [](const auto& row) { return std::string(row.param.name); });

// A resize that throws must leave the surface as it was, so the limits have to be checked before
// the old pixels are given up.
TEST(TSurface, RefusedResizeKeepsSizeAndPixels) {
  TSurface s(3, 2);
  // Marks the last pixel, at the bottom right, which a cut or rearranged buffer would lose.
  s.SetPixel(2, 1, kInk);
  EXPECT_THROW(s.Resize(40000, 1), EOutOfResources);
  EXPECT_EQ(s.Width(), 3);
  EXPECT_EQ(s.Height(), 2);
  EXPECT_EQ(s.Pixel(2, 1), kInk);
}

struct FillCase {
  const char* name;
  TRect device;
  TRect painted;  // in surface coordinates; empty: nothing
};
// Names the row in failure output instead of dumping its bytes.
std::ostream& operator<<(std::ostream& os, const FillCase& c) { return os << c.name; }

class RegionFillRectTest : public ::testing::TestWithParam<FillCase> {};

// Moves a device rectangle by the origin, cuts it to the clip, and expects exactly one notice
// holding the cut rectangle.
TEST_P(RegionFillRectTest, PaintsOnlyInsideTheClipAndReportsIt) {
  const FillCase& c = GetParam();
  Board b;
  b.canvas.FillRect(c.device);
  EXPECT_TRUE(PaintedExactly(b.surface, c.painted));
  // A fill that touches no pixel must stay silent, or listeners would be told of changes that did
  // not happen.
  if (c.painted.IsEmpty()) {
    EXPECT_TRUE(b.changes.empty());
  } else {
    ASSERT_EQ(b.changes.size(), 1u);
    EXPECT_EQ(b.changes[0], c.painted) << ToString(b.changes[0]);
  }
}

// Inside moves by (10, 5): {2, 3, 7, 9} becomes {12, 8, 17, 14}. TopLeftPixel becomes {7, 2, 11,
// 6} and is cut to the single pixel {10, 5, 11, 6}. In WholePlane the right edge kMax + 10 would
// wrap to a negative number in 32 bits and the fill would vanish, although it must cover the whole
// clip.
INSTANTIATE_TEST_SUITE_P(Region, RegionFillRectTest,
                         ::testing::Values(FillCase{"Inside", {2, 3, 7, 9}, {12, 8, 17, 14}},
                                           FillCase{"WholeControl", {0, 0, 20, 15}, {10, 5, 30, 20}},
                                           FillCase{"SpillsOnEverySide", {-5, -5, 100, 100}, {10, 5, 30, 20}},
                                           FillCase{"TopLeftPixel", {-3, -3, 1, 1}, {10, 5, 11, 6}},
                                           FillCase{"BottomRightPixel", {19, 14, 20, 15}, {29, 19, 30, 20}},
                                           FillCase{"JustRightOfControl", {20, 0, 25, 15}, {}},
                                           FillCase{"JustAboveControl", {0, -1, 20, 0}, {}},
                                           FillCase{"ZeroWidth", {5, 5, 5, 10}, {}},
                                           FillCase{"Inverted", {10, 10, 5, 5}, {}},
                                           FillCase{"WholePlane", {kMin, kMin, kMax, kMax}, {10, 5, 30, 20}},
                                           FillCase{"NearMaximum", {kMax - 1, kMax - 1, kMax, kMax}, {}},
                                           FillCase{"NearMinimum", {kMin, kMin, kMin + 1, kMin + 1}, {}},
                                           FillCase{"MinimumToInside", {kMin, kMin, 1, 2}, {10, 5, 11, 7}}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(TCanvas, OriginsAtTheExtremesDoNotWrapIntoTheClip) {
  // Device x = kMin with origin kMax is surface x = -1: the rectangle just reaches the
  // surface. Wrapping 32-bit sums would move other far-away rectangles onto it.
  Board nearMax(TPoint{kMax, kMax}, TRect{0, 0, 40, 30});
  // Adding kMax gives {-1, -1, 2, 1} on the surface, of which {0, 0, 2, 1} remains after the cut.
  nearMax.canvas.FillRect(TRect{kMin, kMin, kMin + 3, kMin + 2});
  EXPECT_TRUE(PaintedExactly(nearMax.surface, TRect{0, 0, 2, 1}));
  nearMax.canvas.FillRect(TRect{0, 0, 10, 10});  // surface x beyond 2^31: nothing
  EXPECT_TRUE(PaintedExactly(nearMax.surface, TRect{0, 0, 2, 1}));

  Board nearMin(TPoint{kMin, kMin}, TRect{0, 0, 40, 30});
  nearMin.canvas.FillRect(TRect{kMax - 1, kMax - 1, kMax, kMax});  // surface (-2, -2)
  // The right and bottom edges come to kMax + kMin = -1, so even the widest rectangle ends before
  // the surface starts.
  nearMin.canvas.FillRect(TRect{kMin, kMin, kMax, kMax});
  EXPECT_TRUE(PaintedExactly(nearMin.surface, TRect{}));
}

// The hole is the part of the clip that the frame encloses and must leave alone, so both
// rectangles are already cut to the clip.
struct FrameCase {
  const char* name;
  TRect device;
  TRect outer, hole;  // painted: inside outer, not inside hole (surface coordinates)
};
// Names the row in failure output instead of dumping its bytes.
std::ostream& operator<<(std::ostream& os, const FrameCase& c) { return os << c.name; }

class RegionFrameRectTest : public ::testing::TestWithParam<FrameCase> {};

// The border is one pixel thick and lies inside the rectangle. The notice is the clipped outline
// as a whole, with the untouched hole included.
TEST_P(RegionFrameRectTest, PaintsTheInsideBorderClipped) {
  const FrameCase& c = GetParam();
  Board b;
  b.canvas.FrameRect(c.device);
  EXPECT_TRUE(PaintedExactly(b.surface, c.outer, c.hole));
  if (c.outer.IsEmpty()) {
    EXPECT_TRUE(b.changes.empty());
  } else {
    ASSERT_EQ(b.changes.size(), 1u);
    EXPECT_EQ(b.changes[0], c.outer) << ToString(b.changes[0]);
  }
}

// A side that lies outside the clip must not be drawn along the clip's edge instead.
// LeftSideOutsideClip lands at {5, 7, 20, 13}; after the cut its hole starts at x = 10, so there
// is no left column. BorderAllOutsideClip lands at {9, 4, 31, 21}, whose border passes just around
// the clip, so nothing is painted or reported. At a width or height of one or two the border is
// the whole rectangle.
INSTANTIATE_TEST_SUITE_P(
    Region, RegionFrameRectTest,
    ::testing::Values(FrameCase{"Ordinary", {2, 2, 8, 6}, {12, 7, 18, 11}, {13, 8, 17, 10}},
                      FrameCase{"WholeControl", {0, 0, 20, 15}, {10, 5, 30, 20}, {11, 6, 29, 19}},
                      FrameCase{"TwoByTwoIsAllBorder", {3, 3, 5, 5}, {13, 8, 15, 10}, {}},
                      FrameCase{"OnePixelWideFillsIt", {4, 1, 5, 8}, {14, 6, 15, 13}, {}},
                      FrameCase{"OnePixelHighFillsIt", {1, 4, 9, 5}, {11, 9, 19, 10}, {}},
                      FrameCase{"LeftSideOutsideClip", {-5, 2, 10, 8}, {10, 7, 20, 13}, {10, 8, 19, 12}},
                      FrameCase{"BorderAllOutsideClip", {-1, -1, 21, 16}, {}, {}},
                      FrameCase{"WholePlane", {kMin, kMin, kMax, kMax}, {}, {}},
                      FrameCase{"ExtremeLeftEdge", {kMin, 0, 5, 10}, {10, 5, 15, 15}, {10, 6, 14, 14}},
                      FrameCase{"Empty", {4, 4, 4, 9}, {}, {}}, FrameCase{"Inverted", {8, 8, 2, 2}, {}, {}}),
    [](const auto& row) { return std::string(row.param.name); });

// A 6 x 4 picture whose every pixel is different, so that a shifted copy shows.
TSurface Pattern(std::int32_t w = 6, std::int32_t h = 4) {
  TSurface s(w, h);
  for (std::int32_t y = 0; y < h; ++y) {
    for (std::int32_t x = 0; x < w; ++x) {
      // Red follows the column and green the row. The casts keep the low 8 bits, so red wraps from
      // column 7 on (281 becomes 25) and larger pictures repeat after 32 columns. Blue 200 keeps
      // the picture distinct from kBack.
      s.SetPixel(x, y,
                 RGBPixel(static_cast<std::uint8_t>(40 * x + 1), static_cast<std::uint8_t>(60 * y + 1), 200));
    }
  }
  return s;
}

struct DrawCase {
  const char* name;
  std::int32_t x, y;  // device point
  TRect landed;       // in surface coordinates; empty: nothing
};
// Names the row in failure output instead of dumping its bytes.
std::ostream& operator<<(std::ostream& os, const DrawCase& c) { return os << c.name; }

class RegionDrawTest : public ::testing::TestWithParam<DrawCase> {};

// Looks up for each surface pixel which picture pixel should have landed there, so a copy that is
// clipped correctly but starts at the wrong source pixel fails too.
TEST_P(RegionDrawTest, CopiesThePictureUnchangedInsideTheClip) {
  const DrawCase& c = GetParam();
  Board b;
  const TSurface picture = Pattern();
  b.canvas.DrawSurface(c.x, c.y, picture);
  for (std::int32_t y = 0; y < b.surface.Height(); ++y) {
    for (std::int32_t x = 0; x < b.surface.Width(); ++x) {
      // The picture is read only where this holds, which keeps the 64-bit differences below within
      // its 6 x 4 pixels even when c.x is kMax or kMin.
      const bool in = x >= c.landed.Left && x < c.landed.Right && y >= c.landed.Top && y < c.landed.Bottom;
      // The picture's top-left corner is at surface (c.x + 10, c.y + 5).
      const TPixel want = in ? picture.Pixel(static_cast<std::int32_t>(x - (std::int64_t{c.x} + 10)),
                                             static_cast<std::int32_t>(y - (std::int64_t{c.y} + 5)))
                             : kBack;
      ASSERT_EQ(PixelText(b.surface.Pixel(x, y)), PixelText(want)) << "at " << x << ", " << y;
    }
  }
  if (c.landed.IsEmpty()) {
    EXPECT_TRUE(b.changes.empty());
  } else {
    ASSERT_EQ(b.changes.size(), 1u);
    EXPECT_EQ(b.changes[0], c.landed) << ToString(b.changes[0]);
  }
}

// CutOnTheLeftAndTop lands at {8, 2, 14, 6}; the clip leaves {10, 5, 14, 6}, so the first pixel
// copied is (2, 3) of the picture. JustAbove covers rows 1 to 4 and stops right before the clip's
// first row, 5. The far cases would reach other places if the origin were added in 32 bits.
INSTANTIATE_TEST_SUITE_P(Region, RegionDrawTest,
                         ::testing::Values(DrawCase{"Inside", 3, 2, {13, 7, 19, 11}},
                                           DrawCase{"AtTopLeftCorner", 0, 0, {10, 5, 16, 9}},
                                           DrawCase{"CutOnTheLeftAndTop", -2, -3, {10, 5, 14, 6}},
                                           DrawCase{"CutOnTheRightAndBottom", 17, 13, {27, 18, 30, 20}},
                                           DrawCase{"JustPastTheRight", 20, 0, {}},
                                           DrawCase{"JustAbove", 0, -4, {}},
                                           DrawCase{"FarRight", kMax, 0, {}},
                                           DrawCase{"FarLeft", kMin, kMin, {}}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(TCanvas, PictureLargerThanTheClipFillsExactlyTheClip) {
  Board b;
  const TSurface big = Pattern(40, 30);
  // The offset cancels the origin, so picture and surface coordinates agree and the loop can
  // compare the same (x, y) in both.
  b.canvas.DrawSurface(-10, -5, big);  // the big picture's (10, 5) lands at surface (10, 5)
  for (std::int32_t y = 0; y < 30; ++y) {
    for (std::int32_t x = 0; x < 40; ++x) {
      const bool in = x >= 10 && x < 30 && y >= 5 && y < 20;
      ASSERT_EQ(b.surface.Pixel(x, y), in ? big.Pixel(x, y) : kBack) << x << ", " << y;
    }
  }
}

TEST(TCanvas, DrawingASurfaceOntoItselfCopiesTheOriginalPixels) {
  // Overlapping shifted copies in both directions: each result pixel must come from the
  // picture as it was before the copy.
  for (const TPoint shift : {TPoint{1, 1}, TPoint{-1, -1}, TPoint{2, 0}, TPoint{0, -2}}) {
    const TSurface original = Pattern();
    TSurface s = Pattern();
    TCanvas canvas(&s, TPoint{}, TRect{0, 0, 6, 4});
    canvas.DrawSurface(shift.X, shift.Y, s);
    for (std::int32_t y = 0; y < 4; ++y) {
      for (std::int32_t x = 0; x < 6; ++x) {
        // The source of a pixel lies one shift back: with (1, 1), pixel (3, 2) must hold the
        // original (2, 1), while row 0 and column 0 have no source and keep their old values.
        const std::int32_t sx = x - shift.X, sy = y - shift.Y;
        const bool copied = sx >= 0 && sx < 6 && sy >= 0 && sy < 4;
        ASSERT_EQ(s.Pixel(x, y), copied ? original.Pixel(sx, sy) : original.Pixel(x, y))
            << "shift " << shift.X << ", " << shift.Y << " at " << x << ", " << y;
      }
    }
  }
}

TEST(TCanvas, PixelReadsDeviceCoordinatesAndZeroOutsideTheClip) {
  Board b;
  b.canvas.FillRect(TRect{0, 0, 1, 1});
  EXPECT_EQ(b.canvas.Pixel(0, 0), kInk);
  EXPECT_EQ(b.canvas.Pixel(1, 0), kBack);
  EXPECT_EQ(b.canvas.Pixel(-1, 0), 0u);  // surface (9, 5): on the surface, outside the clip
  // One column past the 20-pixel-wide control, at surface (30, 19).
  EXPECT_EQ(b.canvas.Pixel(20, 14), 0u);
  EXPECT_EQ(b.canvas.Pixel(kMax, kMin), 0u);
  // A canvas without a device also answers 0.
  EXPECT_EQ(TCanvas().Pixel(0, 0), 0u);
}

TEST(TCanvas, BrushResolvesSystemColoursAndTheHandleIsTheDevice) {
  Board b;
  b.canvas.SetBrushColor(clBtnFace);
  // The brush keeps the system colour as it was given; it becomes a plain colour only in the
  // painted pixel checked below.
  EXPECT_EQ(b.canvas.BrushColor(), clBtnFace);
  b.canvas.FillRect(TRect{0, 0, 1, 1});
  EXPECT_EQ(b.canvas.Pixel(0, 0), RGBPixel(240, 240, 240));
  HDC dc = b.canvas.Handle();
  // The handle refers to the Board's own surface, not to a copy.
  EXPECT_EQ(dc->Surface, &b.surface);
  EXPECT_EQ(dc->Origin, (TPoint{10, 5}));
  EXPECT_EQ(dc->Clip, Rect(10, 5, 30, 20));
}

TEST(TCanvas, ClipIsCutToTheSurfaceAndNoDeviceMeansNothingPainted) {
  TSurface s(4, 4);
  TCanvas canvas(&s, TPoint{2, 2}, TRect{-10, -10, 100, 100});
  // The canvas stores the clip already cut to the surface, so later painting can rely on it for
  // staying within the pixels.
  EXPECT_EQ(canvas.Handle()->Clip, Rect(0, 0, 4, 4));
  canvas.SetBrushColor(clRed);
  canvas.FillRect(TRect{-100, -100, 100, 100});
  EXPECT_TRUE(AllPixelsAre(s, Rect(0, 0, 4, 4), kInk));

  // These calls have no result to check: the test passes if they return without touching a surface
  // that is not there.
  TCanvas none;
  EXPECT_FALSE(none.HandleAllocated());
  none.FillRect(TRect{0, 0, 10, 10});
  none.FrameRect(TRect{0, 0, 10, 10});
  none.DrawSurface(0, 0, s);
}

// --- Bitmaps ---------------------------------------------------------------------------

TEST(CreateCompatibleBitmap, ZeroedPixelsEmptyForNonPositiveSizesRefusedPastLimits) {
  Board b;
  HBITMAP bmp = CreateCompatibleBitmap(b.canvas.Handle(), 150, 20);
  ASSERT_NE(bmp, nullptr);
  EXPECT_EQ(bmp->Width(), 150);
  EXPECT_TRUE(AllPixelsAre(*bmp, Rect(0, 0, 150, 20), 0));
  // A non-positive side gives an empty bitmap, not a null handle, and these calls need no device
  // context.
  for (const auto& [w, h] : {std::pair{0, 20}, std::pair{150, 0}, std::pair{-3, -3}}) {
    HBITMAP empty = CreateCompatibleBitmap(nullptr, w, h);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->Empty());
  }
  EXPECT_THROW(CreateCompatibleBitmap(nullptr, 100000, 20), EOutOfResources);
}

TEST(TBitmap, PaintsOffScreenAndLandsOnTheTargetAtAPoint) {
  // The way a bar paints into a rectangle of another canvas: a bitmap of the rectangle's
  // size, painted in its own coordinates, then drawn at the rectangle's corner.
  Board b;
  TBitmap bitmap;
  // The bitmap takes over the handle, so the test does not free it.
  bitmap.SetHandle(CreateCompatibleBitmap(b.canvas.Handle(), 5, 4));
  bitmap.Canvas()->SetBrushColor(clRed);
  bitmap.Canvas()->FillRect(TRect{0, 0, 5, 4});
  bitmap.Canvas()->SetBrushColor(clBlue);
  bitmap.Canvas()->FrameRect(TRect{0, 0, 5, 4});
  // Lands at surface {13, 7, 18, 11}: blue in the outer ring, red in {14, 8, 17, 10}, and
  // background in the columns on either side.
  b.canvas.Draw(3, 2, &bitmap);
  EXPECT_TRUE(AllPixelsAre(b.surface, Rect(13, 7, 18, 8), RGBPixel(0, 0, 255)));
  EXPECT_TRUE(AllPixelsAre(b.surface, Rect(14, 8, 17, 10), kInk));
  EXPECT_EQ(b.surface.Pixel(12, 8), kBack);
  EXPECT_EQ(b.surface.Pixel(18, 8), kBack);
  b.canvas.Draw(0, 0, nullptr);  // no bitmap: nothing
}

TEST(TBitmap, CanvasFollowsEveryNewHandle) {
  TBitmap bitmap;
  TCanvas* canvas = bitmap.Canvas();  // taken while the bitmap is still empty
  // Set while there is no device, yet the fill after the next SetHandle must use it, so the brush
  // has to outlive a change of device.
  canvas->SetBrushColor(clRed);
  canvas->FillRect(TRect{0, 0, 10, 10});  // nothing to paint on
  EXPECT_FALSE(canvas->HandleAllocated());

  bitmap.SetHandle(CreateCompatibleBitmap(nullptr, 3, 3));
  EXPECT_EQ(bitmap.Canvas(), canvas);
  // Cut to the 3 x 3 bitmap, which leaves row 0 and column 0 at 0.
  canvas->FillRect(TRect{1, 1, 10, 10});
  EXPECT_TRUE(AllPixelsAre(*bitmap.Surface(), Rect(1, 1, 3, 3), kInk));
  EXPECT_EQ(bitmap.Surface()->Pixel(0, 0), 0u);

  bitmap.SetHandle(CreateCompatibleBitmap(nullptr, 0, 0));  // frees the 3 x 3 one
  // The earlier surface is gone by now. A canvas still attached to it would write into freed
  // memory.
  canvas->FillRect(TRect{0, 0, 10, 10});
  EXPECT_EQ(bitmap.Width(), 0);
}

TEST(TBitmap, SetSizeKeepsWhatFitsAndARefusedSizeChangesNothing) {
  TBitmap bitmap;
  bitmap.SetSize(4, 3);
  bitmap.Canvas()->SetBrushColor(clRed);
  bitmap.Canvas()->FillRect(TRect{0, 0, 4, 3});
  // Keeps the common 4 x 2 part, drops row 2 and clears the new columns 4 and 5. The row length
  // changes, so pixels must be carried over row by row, not as one block.
  bitmap.SetSize(6, 2);
  EXPECT_EQ(bitmap.Width(), 6);
  EXPECT_EQ(bitmap.Height(), 2);
  EXPECT_TRUE(AllPixelsAre(*bitmap.Surface(), Rect(0, 0, 4, 2), kInk));
  EXPECT_TRUE(AllPixelsAre(*bitmap.Surface(), Rect(4, 0, 6, 2), 0));

  // The height is past the side limit. After the exception, the size, the pixels and the canvas's
  // device must still belong together.
  EXPECT_THROW(bitmap.SetSize(6, 40000), EOutOfResources);
  EXPECT_EQ(bitmap.Height(), 2);
  bitmap.Canvas()->FillRect(TRect{0, 0, 6, 2});  // the canvas still paints the old one
  EXPECT_TRUE(AllPixelsAre(*bitmap.Surface(), Rect(0, 0, 6, 2), kInk));
}

}  // namespace

// --- Stripes ---------------------------------------------------------------------------------

// What one call standing for many single fills must leave: the pixels of the single calls,
// one change notice for their union (none when nothing changed) and the brush as it was.
void ExpectSameAsSingleCalls(const Board& singles, const Board& batch, int round) {
  // Starts empty and takes the first notice as it is, since joining with {0, 0, 0, 0} would
  // stretch the union to the surface's corner. Notices {12, 8, 17, 9} and {12, 9, 17, 10} join to
  // {12, 8, 17, 10}.
  TRect expected;
  for (const TRect& c : singles.changes)
    expected = expected.IsEmpty()
                   ? c
                   : TRect{std::min(expected.Left, c.Left), std::min(expected.Top, c.Top),
                           std::max(expected.Right, c.Right), std::max(expected.Bottom, c.Bottom)};
  ASSERT_TRUE(std::equal(singles.surface.Bits(), singles.surface.Bits() + 40 * 30, batch.surface.Bits()))
      << "round " << round;
  ASSERT_EQ(batch.changes.size(), expected.IsEmpty() ? 0u : 1u) << "round " << round;
  if (!expected.IsEmpty()) {
    ASSERT_EQ(batch.changes[0], expected) << "round " << round;
  }
  // clRed is the brush the Board starts with; the batched call uses other colours and must put
  // this one back.
  ASSERT_EQ(batch.canvas.BrushColor(), clRed) << "round " << round;
}

// Random stripes (the first may start inside the rectangle) across rows or columns of a
// rectangle that may pass the clip: the pixels of one FillRect per row or column in the
// colour of its stripe, one change notice for what was painted, the brush kept.
TEST(TCanvas, FillStripesPaintsEachRowOrColumnInItsStripesColour) {
  // The fixed seed makes each run draw the same rounds, so a round number in a failure can be
  // found again.
  std::mt19937 rng(5);
  for (int round = 0; round < 3000; ++round) {
    const bool acrossRows = rng() % 2 == 0;
    // The edges are drawn independently, left from -8 to 21 and right from -2 to 27, so empty,
    // inverted and partly clipped rectangles all come up.
    const TRect r{static_cast<std::int32_t>(rng() % 30) - 8, static_cast<std::int32_t>(rng() % 24) - 6,
                  static_cast<std::int32_t>(rng() % 30) - 2, static_cast<std::int32_t>(rng() % 24)};
    std::vector<TStripe> stripes;
    std::int64_t from = static_cast<std::int64_t>(rng() % 6);
    for (std::size_t k = 0, count = 1 + rng() % 6; k < count; ++k) {
      stripes.push_back(TStripe{from, static_cast<TColor>(rng() & 0xFFFFFF)});
      // Starts rise strictly, and the search below relies on that order.
      from += 1 + static_cast<std::int64_t>(rng() % 5);
    }
    Board one, striped;
    const std::int64_t extent = acrossRows ? r.Height() : r.Width();
    for (std::int64_t i = 0; i < extent; ++i) {
      const TStripe* stripe = nullptr;
      // The last stripe that starts at or before i wins. With starts 2, 5 and 9, rows 0 and 1 stay
      // unpainted, 2 to 4 take the first colour, 5 to 8 the second, and the rest the third.
      for (const TStripe& s : stripes)
        if (s.From <= i) stripe = &s;
      if (stripe == nullptr) continue;
      const auto at = static_cast<std::int32_t>(i);
      one.canvas.SetBrushColor(stripe->Color);
      // Positions count from the rectangle's own edge, not from the clip: with Top = -6, the first
      // visible row is number 6 of the stripes.
      one.canvas.FillRect(acrossRows ? TRect{r.Left, r.Top + at, r.Right, r.Top + at + 1}
                                     : TRect{r.Left + at, r.Top, r.Left + at + 1, r.Bottom});
    }
    striped.canvas.FillStripes(r, acrossRows, stripes.data(), stripes.size());
    // A failed ASSERT leaves only the helper, so this wrapper is what ends the loop at the first
    // bad round.
    ASSERT_NO_FATAL_FAILURE(ExpectSameAsSingleCalls(one, striped, round));
  }
}
