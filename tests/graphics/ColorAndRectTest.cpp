/*
 * Checks the colour conversions and rectangle arithmetic that painting builds on. Colours go from
 * system or plain values to RGB and on to pixels, whose red and blue bytes are swapped compared
 * with a colour. Inflating, offsetting and building rectangles wrap around at the ends of the
 * 32-bit range, while sizes are 64-bit and do not. Tables of cases drive most of the tests.
 */
#include "toolkit/graphics/Graphics.h"

#include <gtest/gtest.h>

#include <limits>

using namespace ky;

namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// A colour as callers give it, and the plain value it must resolve to.
struct ColorCase {
  const char* name;
  TColor color;
  TColor rgb;
};
// Names the row in failure output instead of dumping its bytes.
std::ostream& operator<<(std::ostream& os, const ColorCase& c) { return os << c.name; }

class ColorToRGBTest : public ::testing::TestWithParam<ColorCase> {};

TEST_P(ColorToRGBTest, ResolvesThroughTheSystemTable) {
  const ColorCase& c = GetParam();
  EXPECT_EQ(ColorToRGB(c.color), c.rgb);
}

// A plain colour holds blue in its highest byte and red in its lowest, so (0, 120, 215) is written
// 0xD77800. A system index past the table gives black instead of reading beyond it.
INSTANTIATE_TEST_SUITE_P(Colors, ColorToRGBTest,
                         ::testing::Values(ColorCase{"Window", clWindow, clWhite},
                                           ColorCase{"ButtonFace", clBtnFace, 0xF0F0F0},
                                           ColorCase{"WindowText", clWindowText, clBlack},
                                           ColorCase{"Highlight", clHighlight, 0xD77800},  // (0, 120, 215)
                                           ColorCase{"LastIndex", SystemColor(COLOR_MENUBAR), 0xF0F0F0},
                                           ColorCase{"IndexPastTable", SystemColor(200), clBlack},
                                           ColorCase{"PlainIsUnchanged", 0x123456, 0x123456},
                                           ColorCase{"OtherTopByteIsCleared", clNone, 0xFFFFFF},
                                           ColorCase{"DefaultIsBlack", clDefault, clBlack}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(Colors, PixelsAreRGBWithOpaqueAlphaAndConvertBack) {
  EXPECT_EQ(ColorToPixel(clRed), 0xFFFF0000u);
  EXPECT_EQ(ColorToPixel(clBlue), 0xFF0000FFu);
  // The low byte 0x11 is red in a colour, while a pixel keeps red above green and blue and adds
  // full alpha.
  EXPECT_EQ(ColorToPixel(0x00332211), RGBPixel(0x11, 0x22, 0x33));
  EXPECT_EQ(ColorToPixel(clBtnFace), RGBPixel(240, 240, 240));
  EXPECT_EQ(PixelToColor(RGBPixel(0x11, 0x22, 0x33)), 0x00332211);
  EXPECT_EQ(PixelToColor(0x00ABCDEFu), 0x00EFCDAB);  // alpha is not part of a colour
}

// One rectangle and one pair of distances, with the result of each of the two operations.
struct RectCase {
  const char* name;
  TRect rect;
  std::int32_t dx, dy;
  TRect inflated, offset;
};
// Names the row in failure output instead of dumping its bytes.
std::ostream& operator<<(std::ostream& os, const RectCase& c) { return os << c.name; }

class RectArithmeticTest : public ::testing::TestWithParam<RectCase> {};

TEST_P(RectArithmeticTest, InflateAndOffsetWrapAsTwosComplement) {
  const RectCase& c = GetParam();
  // Both functions change their argument in place, so each works on its own copy.
  TRect a = c.rect, b = c.rect;
  // The result is true even when an edge wraps.
  EXPECT_TRUE(InflateRect(a, c.dx, c.dy));
  EXPECT_TRUE(OffsetRect(b, c.dx, c.dy));
  EXPECT_EQ(a, c.inflated) << ToString(a);
  EXPECT_EQ(b, c.offset) << ToString(b);
}

// Inflating moves left and top by minus the distance and right and bottom by plus it; offsetting
// adds it to all four. In PastMinimumWraps the inflated left edge is kMin - kMax, which wraps to
// 1, and the top kMin - 1 wraps to kMax.
INSTANTIATE_TEST_SUITE_P(
    Rects, RectArithmeticTest,
    ::testing::Values(
        RectCase{"Ordinary", {10, 20, 30, 40}, 2, 3, {8, 17, 32, 43}, {12, 23, 32, 43}},
        RectCase{"NegativeShrinks", {10, 20, 30, 40}, -1, -1, {11, 21, 29, 39}, {9, 19, 29, 39}},
        RectCase{"PastMaximumWraps", {0, 0, kMax, kMax}, 1, 1, {-1, -1, kMin, kMin}, {1, 1, kMin, kMin}},
        RectCase{
            "PastMinimumWraps", {kMin, kMin, 0, 0}, kMax, 1, {1, kMax, kMax, 1}, {-1, kMin + 1, kMax, 1}}),
    [](const auto& row) { return std::string(row.param.name); });

struct IntersectCase {
  const char* name;
  TRect a, b, expected;
};
// Names the row in failure output instead of dumping its bytes.
std::ostream& operator<<(std::ostream& os, const IntersectCase& c) { return os << c.name; }

class IntersectRectTest : public ::testing::TestWithParam<IntersectCase> {};

// Swapping the arguments must not change the result.
TEST_P(IntersectRectTest, GivesTheOverlapInEitherOrder) {
  const IntersectCase& c = GetParam();
  EXPECT_EQ(IntersectRect(c.a, c.b), c.expected) << ToString(IntersectRect(c.a, c.b));
  EXPECT_EQ(IntersectRect(c.b, c.a), c.expected);
}

// The overlap takes the larger left and top and the smaller right and bottom. Touching edges give
// left = right = 10, which holds no pixel, and the inverted rectangle gives left 8 and right 2,
// which must come back as empty.
INSTANTIATE_TEST_SUITE_P(
    Rects, IntersectRectTest,
    ::testing::Values(
        IntersectCase{"Overlap", {0, 0, 10, 10}, {5, 3, 20, 8}, {5, 3, 10, 8}},
        IntersectCase{"TouchingEdgesDoNotOverlap", {0, 0, 10, 10}, {10, 0, 20, 10}, {}},
        IntersectCase{"Disjoint", {0, 0, 10, 10}, {50, 50, 60, 60}, {}},
        IntersectCase{"InvertedGivesEmpty", {0, 0, 10, 10}, {8, 8, 2, 2}, {}},
        IntersectCase{"WholePlaneAndSmall", {kMin, kMin, kMax, kMax}, {-5, -5, 5, 5}, {-5, -5, 5, 5}},
        IntersectCase{
            "FarApartExtremes", {kMin, kMin, kMin + 1, kMin + 1}, {kMax - 1, kMax - 1, kMax, kMax}, {}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Rects, BoundsWrapsAndExtremeSizesDoNotOverflow) {
  // Takes a corner and a size: 10 + 150 = 160 and 5 + 20 = 25.
  EXPECT_EQ(Bounds(10, 5, 150, 20), Rect(10, 5, 160, 25));
  // The right edge kMax + 1 wraps to kMin.
  EXPECT_EQ(Bounds(kMax, 0, 1, 1), Rect(kMax, 0, kMin, 1));
  const TRect whole{kMin, kMin, kMax, kMax};
  // The width is 4294967295, too large for 32 bits, where it would read as -1 and make the
  // rectangle look empty.
  EXPECT_EQ(whole.Width(), std::int64_t{kMax} - kMin);
  EXPECT_FALSE(whole.IsEmpty());
  EXPECT_EQ(ToString(Rect(1, -2, 3, 4)), "(1, -2, 3, 4)");
}

}  // namespace
