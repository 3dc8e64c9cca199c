/*
 * Table-driven and randomized GoogleTest checks of the progress bar's layout arithmetic, from the
 * scaling of one amount to the rectangles of a whole bar. The scaling rows pin down rounding,
 * saturation and division by zero, and random inputs then compare ScaleValue and ScaleValueExact
 * with the x87 reference. Later tables build on that: bands are cut from the inside of a bar, and
 * fills are placed in those bands. LayOut chains these steps as a paint does, so its rows fail if
 * either the bands or the fills change. Expected rectangles are exact pixels, so any change of
 * rounding shows up here.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "component/kyProgressBar.h"
#include "component/kyProgressLayout.h"

using namespace ky;

namespace {

// The ends of the integer ranges, where negation, subtraction and multiplication overflow first;
// the tables use them to demand saturation or wrapping instead.
constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin64 = std::numeric_limits<std::int64_t>::min();
constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min();

const TkyDrawPaintOptions kBoth{dpDrawTotal, dpDrawItems};

// Test names from the rows' names.
template <typename Row>
std::string RowName(const testing::TestParamInfo<Row>& row) {
  // GoogleTest accepts only letters, digits and underscores here and needs names unique within a
  // suite, so a new row's name must follow that or the suite fails to register.
  return row.param.name;
}

// --- ScaleValue: known results -----------------------------------------------------------

struct ScaleCase {
  const char* name;
  std::int32_t length;
  // Both share the type of the result, so amounts near the 64-bit limits reach the scaling without
  // narrowing.
  std::int64_t value, total;
  // Length x Value / Total rounded half to even, but with the quotient Value / Total rounded
  // first. 10 x 1 / 4 = 2.5 gives 2 and 150 x 1 / 4 = 37.5 gives 38. 95 x 3 / 10 is exactly 28.5,
  // yet the row expects 29, because 3 / 10 has already been rounded up and the product passes the
  // tie. For the same reason 21 x 5 / 14 = 7.5 gives 7, not 8.
  std::int64_t expected;
};
// GoogleTest finds this overload by argument-dependent lookup; without it a failing row would be
// printed as raw bytes. It has to stay in the namespace of the row type.
void PrintTo(const ScaleCase& row, std::ostream* os) { *os << row.name; }

// The rounding examples every implementation must reproduce, including the two where exact
// arithmetic and double precision give other answers, and the inputs at the ends of the
// ranges, saturation and division by zero.
const std::vector<ScaleCase> kScaleCases = {
    {"TieToEvenDown", 10, 1, 4, 2},
    {"TieToEvenUp", 150, 1, 4, 38},
    {"ExactTieOfLayout", 150, 50, 5000, 2},
    {"TotalOfExampleOne", 148, 600, 5000, 18},
    {"CutOfExampleOne", 19, 20, 100, 4},
    {"QuotientRoundedUpPassesTie", 95, 3, 10, 29},
    {"QuotientRoundedDownStaysBelowTie", 21, 5, 14, 7},
    {"ValueZero", 150, 0, 5000, 0},
    {"LengthZero", 0, 123, 7, 0},
    {"NegativeLengthMirrorsTie", -10, 1, 4, -2},
    {"NegativeValue", 150, -1, 4, -38},
    {"NegativeTotal", 150, 1, -4, -38},
    {"AllNegative", -150, -1, -4, -38},
    {"NegativeHalfGoesToZero", 1, -1, 2, 0},
    {"NegativeOneAndAHalf", 1, -3, 2, -2},
    {"ValueAboveTotalIsNotClamped", 148, 2000, 1000, 296},
    {"TieBeyondDoublePrecisionDown", 1, (std::int64_t{1} << 60) + 1, 2, std::int64_t{1} << 59},
    {"TieBeyondDoublePrecisionUp", 1, (std::int64_t{1} << 60) + 3, 2, (std::int64_t{1} << 59) + 2},
    {"LargestUnitQuotients", kMax32, kMax64, kMax64, kMax32},
    {"SmallestUnitQuotients", kMin32, kMin64, kMin64, kMin32},
    {"TinyQuotientRoundsToZero", kMax32, 1, kMin64, 0},
    {"Int64MinExactly", 1, kMin64, 1, kMin64},
    {"Int64MinNegatedSaturates", 1, kMin64, -1, kMax64},
    {"Int64MinTimesMinusOneSaturates", -1, kMin64, 1, kMax64},
    {"Int64MaxNegated", 1, kMax64, -1, kMin64 + 1},
    {"LargestInRange", 2, (std::int64_t{1} << 62) - 1, 1, kMax64 - 1},
    {"JustAboveRangeSaturates", 2, std::int64_t{1} << 62, 1, kMax64},
    {"JustBelowRangeIsExact", 2, -(std::int64_t{1} << 62), 1, kMin64},
    {"HugePositiveSaturates", kMax32, kMax64, 1, kMax64},
    {"HugeNegativeSaturates", kMin32, kMax64, 1, kMin64},
    {"HugeFractionSaturates", kMax32, kMax64, 3, kMax64},
    {"ZeroByZero", 5, 0, 0, 0},
    {"PositiveByZero", 5, 7, 0, kMax64},
    {"NegativeByZero", 5, -7, 0, kMin64},
    {"PositiveByZeroNegativeLength", -5, 7, 0, kMin64},
    {"ByZeroTimesZeroLength", 0, 7, 0, 0},
};

class ScaleValueKnown : public testing::TestWithParam<ScaleCase> {};

// Expectations are non-fatal, so one run shows which of the implementations disagree with a row.
TEST_P(ScaleValueKnown, AllImplementationsGiveTheResult) {
  const ScaleCase& c = GetParam();
  EXPECT_EQ(ScaleValue(c.length, c.value, c.total), c.expected);
  EXPECT_EQ(ScaleValueExact(c.length, c.value, c.total), c.expected);
  // The reference needs a long double with a 64-bit significand; elsewhere the other two are still
  // held to the table.
  if (HasScaleValueX87()) {
    EXPECT_EQ(ScaleValueX87(c.length, c.value, c.total), c.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ScaleValueKnown, testing::ValuesIn(kScaleCases),
                         RowName<ScaleValueKnown::ParamType>);

// --- ScaleValue: agreement with the x87 reference on random inputs -------------------------

struct ScaleInput {
  std::int32_t length;
  std::int64_t value, total;
};

using Generator = ScaleInput (*)(std::mt19937_64&);

// The sign is applied in unsigned arithmetic, where negation wraps instead of overflowing. A
// magnitude of 2^63 becomes kMin64 with either sign, and larger ones wrap to the opposite sign, so
// the name holds only for magnitudes below 2^63.
std::int64_t RandomSign(std::mt19937_64& rng, std::uint64_t magnitude) {
  const std::uint64_t bits = (rng() & 1) != 0 ? std::uint64_t{0} - magnitude : magnitude;
  return static_cast<std::int64_t>(bits);
}

// A random magnitude of 0..64 bits, so that every size is as likely as every other.
std::uint64_t RandomBits(std::mt19937_64& rng, int bits) {
  // Returns without drawing from the generator, so the number of draws per case depends on the
  // width chosen.
  if (bits == 0) return 0;
  const std::uint64_t x = rng();
  // Shifting a 64-bit value by 64 is undefined, so the full width bypasses the mask. The mask only
  // limits the width: the top bit may be clear, so 3 bits give 0 to 7.
  return bits >= 64 ? x : x & ((std::uint64_t{1} << bits) - 1);
}

// Amounts and lengths of real bars.
ScaleInput Small(std::mt19937_64& rng) {
  // The remainder is narrowed before the subtraction, so the difference is signed: lengths run
  // from -2000 to 2000, and the amounts below from -1000000 to 1000000.
  const auto length = static_cast<std::int32_t>(rng() % 4001) - 2000;
  const auto value = static_cast<std::int64_t>(rng() % 2000001) - 1000000;
  const auto total = static_cast<std::int64_t>(rng() % 2000001) - 1000000;
  // A zero total becomes 1, which keeps division by zero out of this distribution; LogUniform can
  // still produce it.
  return {length, value, total == 0 ? 1 : total};
}

// Picks a bit width first and then a number of that width, so tiny and huge amounts meet in one
// case. A width of 0 gives zero for any of the three, including the total.
ScaleInput LogUniform(std::mt19937_64& rng) {
  const int lengthBits = static_cast<int>(rng() % 33);
  const int valueBits = static_cast<int>(rng() % 65);
  const int totalBits = static_cast<int>(rng() % 65);
  // Length gets no RandomSign: it turns negative only when bit 31 is set, which takes the full
  // 32-bit width.
  const auto length = static_cast<std::int32_t>(static_cast<std::uint32_t>(RandomBits(rng, lengthBits)));
  // A braced list is evaluated left to right, so value is drawn before total and a seed gives the
  // same cases with every compiler. Function arguments would not guarantee that.
  return {length, RandomSign(rng, RandomBits(rng, valueBits)), RandomSign(rng, RandomBits(rng, totalBits))};
}

// Takes raw bit patterns, so most amounts are near the ends of the range and most totals are too
// large for a quotient far from zero.
ScaleInput FullRange(std::mt19937_64& rng) {
  return {static_cast<std::int32_t>(static_cast<std::uint32_t>(rng())), static_cast<std::int64_t>(rng()),
          static_cast<std::int64_t>(rng())};
}

// Value x Length / Total = (2n + 1) / 2 exactly when Value = (2n + 1) a g, Length = b and
// Total = 2 a b g; the common factor g changes how the quotient rounds. Nudging Value or
// Total by one gives the near ties.
ScaleInput NearTies(std::mt19937_64& rng) {
  // Each width below is drawn from what the earlier ones leave, so both products stay within 2^62
  // and a nudge by one cannot overflow. The moduli stay positive: lengthBits is at most 31, aBits
  // at most 60 - lengthBits, and gBits at most 61 - lengthBits - aBits.
  const int budget = 62;  // bits for (2n + 1) a g and for 2 a b g
  const int lengthBits = 1 + static_cast<int>(rng() % 31);
  const int aBits = static_cast<int>(rng() % (budget - lengthBits - 1));
  const int gBits = static_cast<int>(rng() % (budget - lengthBits - aBits));
  const int nBits = static_cast<int>(rng() % (budget - aBits - gBits));
  // Setting the lowest bit keeps each factor odd and above zero, even at a width of 0 bits, so
  // total cannot become zero.
  const std::uint64_t b = RandomBits(rng, lengthBits) | 1;
  const std::uint64_t a = RandomBits(rng, aBits) | 1;
  const std::uint64_t g = RandomBits(rng, gBits) | 1;
  const std::uint64_t odd = RandomBits(rng, nBits) << 1 | 1;
  // With n = 1, a = 1, b = 5 and g = 1 this gives value 3, total 10 and length 5, and 5 x 3 / 10
  // is exactly 1.5.
  std::uint64_t value = odd * a * g;
  std::uint64_t total = 2 * a * b * g;
  // One draw in five leaves the exact tie; the others move value or total by one. Total is at
  // least 2 beforehand, so decrementing it still leaves a valid divisor.
  switch (rng() % 5) {
    case 1: ++value; break;
    case 2: --value; break;
    case 3: ++total; break;
    case 4: --total; break;
    default: break;
  }
  // The three signs are drawn independently, so ties are met on both sides of zero. Length is at
  // most 2^31 - 1 in magnitude, so either sign fits.
  return {static_cast<std::int32_t>(RandomSign(rng, b)), RandomSign(rng, value), RandomSign(rng, total)};
}

struct Distribution {
  const char* name;
  Generator generate;
};
void PrintTo(const Distribution& row, std::ostream* os) { *os << row.name; }

// KY_SCALEVALUE_CASES raises the number of cases for a longer run by hand.
long CasesPerDistribution() {
  const char* text = std::getenv("KY_SCALEVALUE_CASES");
  // atol returns 0 for text that does not start with a number, so such text falls back to the
  // default, as zero and negative counts do.
  const long requested = text != nullptr ? std::atol(text) : 0;
  return requested > 0 ? requested : 1000000;
}

class ScaleValueRandom : public testing::TestWithParam<Distribution> {};

TEST_P(ScaleValueRandom, AgreesWithX87Reference) {
  if (!HasScaleValueX87()) GTEST_SKIP() << "long double has no 64-bit significand here";
  // The fixed seed makes a failure repeatable, and a generator local to the test keeps each
  // distribution's cases independent of which other tests run. A longer run extends the same
  // sequence.
  std::mt19937_64 rng(20240611);
  int failures = 0;
  // Stops after ten mismatches, since one broken rounding step could otherwise report up to a
  // million of them.
  for (long i = 0, n = CasesPerDistribution(); i < n && failures < 10; ++i) {
    const ScaleInput in = GetParam().generate(rng);
    const std::int64_t expected = ScaleValueX87(in.length, in.value, in.total);
    const std::int64_t fast = ScaleValue(in.length, in.value, in.total);
    const std::int64_t exact = ScaleValueExact(in.length, in.value, in.total);
    // The two implementations are compared with the reference separately, so an error they share
    // is still caught.
    if (fast != expected || exact != expected) {
      ++failures;
      ADD_FAILURE() << "ScaleValue(" << in.length << ", " << in.value << ", " << in.total << "): x87 "
                    << expected << ", ScaleValue " << fast << ", exact path " << exact;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, ScaleValueRandom,
                         testing::Values(Distribution{"Small", Small}, Distribution{"LogUniform", LogUniform},
                                         Distribution{"FullRange", FullRange},
                                         Distribution{"NearTies", NearTies}),
                         RowName<Distribution>);

// --- Bands ------------------------------------------------------------------------------

struct BandCase {
  const char* name;
  TRect inner;
  TkyDrawPaintOptions options;
  TkyDrawOrientation orientation;
  // Percentage of the inside meant for the total band. The expected cuts equal the far coordinate
  // minus the scaled remainder: for a split of 80 and Bottom 19, 19 x 20 / 100 = 3.8 rounds to 4
  // and the cut is 15.
  std::int32_t split;
  // Where both bands are drawn they share the cut as an edge, with no gap or overlap. A split of
  // 50 shows which side is rounded: 19 x 50 / 100 = 9.5 goes to 10 for the item share, so the cut
  // is 9, not 10.
  TRect total, item;
};
void PrintTo(const BandCase& row, std::ostream* os) { *os << row.name; }

const std::vector<BandCase> kBandCases = {
    {"FrameHorizontal", {1, 1, 149, 19}, kBoth, doHorisontal, 80, {1, 1, 149, 15}, {1, 15, 149, 19}},
    {"NoFrameHorizontal", {0, 0, 150, 20}, kBoth, doHorisontal, 80, {0, 0, 150, 16}, {0, 16, 150, 20}},
    // The cut scales the Right coordinate (24), not the width (23).
    {"FrameVertical", {1, 1, 24, 180}, kBoth, doVertical, 80, {1, 1, 19, 180}, {19, 1, 24, 180}},
    {"OnlyTotalIgnoresSplit", {1, 1, 149, 19}, {dpDrawTotal}, doHorisontal, 30, {1, 1, 149, 19}, {}},
    {"OnlyItemsIgnoresSplit", {1, 1, 149, 19}, {dpDrawItems}, doVertical, 30, {}, {1, 1, 149, 19}},
    {"NeitherOption", {1, 1, 149, 19}, {}, doHorisontal, 80, {}, {}},
    {"SplitHundredLeavesFlatItemBand",
     {1, 1, 149, 19},
     kBoth,
     doHorisontal,
     100,
     {1, 1, 149, 19},
     {1, 19, 149, 19}},
    {"SplitFiftyCutsEvenNeighbour",
     {1, 1, 149, 19},
     kBoth,
     doHorisontal,
     50,
     {1, 1, 149, 9},
     {1, 9, 149, 19}},
    {"SplitZeroReachesFrameRow", {1, 1, 149, 19}, kBoth, doHorisontal, 0, {1, 1, 149, 0}, {1, 0, 149, 19}},
    {"SplitZeroVertical", {1, 1, 24, 180}, kBoth, doVertical, 0, {1, 1, 0, 180}, {0, 1, 24, 180}},
    // Splits the control never holds still give defined bands; the share is 64-bit.
    {"NegativeSplit", {0, 0, 150, 20}, kBoth, doHorisontal, -50, {0, 0, 150, -10}, {0, -10, 150, 20}},
    {"SmallestSplit",
     {0, 0, 150, 20},
     kBoth,
     doHorisontal,
     kMin32,
     {0, 0, 150, -429496730},
     {0, -429496730, 150, 20}},
    {"CutWrapsAroundBottom", {0, 0, 10, kMin32}, kBoth, doHorisontal, 0, {0, 0, 10, 0}, {0, 0, 10, kMin32}},
};

class LayoutBandsCase : public testing::TestWithParam<BandCase> {};

TEST_P(LayoutBandsCase, GivesBothBands) {
  const BandCase& c = GetParam();
  const TkyProgressBands bands = LayoutBands(c.inner, c.options, c.orientation, c.split);
  // The rectangles are streamed through ToString so that a failure shows coordinates.
  EXPECT_EQ(bands.Total, c.total) << ToString(bands.Total);
  EXPECT_EQ(bands.Item, c.item) << ToString(bands.Item);
}

INSTANTIATE_TEST_SUITE_P(Cases, LayoutBandsCase, testing::ValuesIn(kBandCases),
                         RowName<LayoutBandsCase::ParamType>);

// A bar's own bands: the split's, with the total band widened to MinTotalBand (a text's
// height) at the item band's cost, which keeps at least a third of the inside.
struct MinBandCase {
  const char* name;
  TkyDrawOrientation orientation;
  TkyDrawPaintOptions options;
  TRect inner;
  // Least thickness of the total band in pixels, measured across the bar: rows when horizontal,
  // columns when vertical. Zero asks for no minimum.
  std::int32_t minTotal;
  TRect total, item;
};
void PrintTo(const MinBandCase& row, std::ostream* os) { *os << row.name; }

class BarBands : public testing::TestWithParam<MinBandCase> {};

// Goes through a real bar rather than LayoutBands, because the minimum comes in with the paint
// inputs and is applied on top of the split.
TEST_P(BarBands, TotalBandWidensToItsLeast) {
  const MinBandCase& c = GetParam();
  TkyProgressBar bar(nullptr);
  bar.SetOrientation(c.orientation);
  bar.SetOptions(c.options);
  // A low split makes the total band thin enough for the minimum to matter: with Bottom 19 the
  // item share is 15.2, rounded to 15, so the total band covers only rows 1 to 3. A minimum of 3
  // therefore changes nothing, while 10 moves the cut from 4 to 11.
  bar.SetProgressSplit(20);
  TkyPaintInputs inputs;
  inputs.MinTotalBand = c.minTotal;
  const TkyProgressBands bands = bar.Bands(c.inner, inputs);
  EXPECT_EQ(bands.Total, c.total) << ToString(bands.Total);
  EXPECT_EQ(bands.Item, c.item) << ToString(bands.Item);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BarBands,
    testing::Values(
        MinBandCase{
            "NoneLeavesTheSplit", doHorisontal, kBoth, {1, 1, 149, 19}, 0, {1, 1, 149, 4}, {1, 4, 149, 19}},
        MinBandCase{"NarrowerLeavesTheSplit",
                    doHorisontal,
                    kBoth,
                    {1, 1, 149, 19},
                    3,
                    {1, 1, 149, 4},
                    {1, 4, 149, 19}},
        MinBandCase{"Widens", doHorisontal, kBoth, {1, 1, 149, 19}, 10, {1, 1, 149, 11}, {1, 11, 149, 19}},
        // 18 pixels across: the items keep 6.
        MinBandCase{
            "ItemsKeepAThird", doHorisontal, kBoth, {1, 1, 149, 19}, 40, {1, 1, 149, 13}, {1, 13, 149, 19}},
        MinBandCase{
            "WidensVertical", doVertical, kBoth, {1, 1, 24, 180}, 10, {1, 1, 11, 180}, {11, 1, 24, 180}},
        MinBandCase{"OnlyTotal", doHorisontal, {dpDrawTotal}, {1, 1, 149, 19}, 10, {1, 1, 149, 19}, {}}),
    RowName<BarBands::ParamType>);

// --- Whole bars ---------------------------------------------------------------------------

struct ItemAmounts {
  // offset is where the item starts within the whole bar's total, in the same units as processed;
  // it is not a pixel position.
  std::int64_t offset, processed;
};

// Five items of 1000 in a total of 5000, as the sample program shows them.
std::vector<ItemAmounts> FiveItems(std::vector<std::int64_t> processed) {
  std::vector<ItemAmounts> items;
  // Offsets follow from the position, so the list may be shorter than five and an unprocessed item
  // still keeps its place.
  for (std::size_t i = 0; i < processed.size(); ++i)
    items.push_back({static_cast<std::int64_t>(i) * 1000, processed[i]});
  return items;
}

struct BarCase {
  const char* name;
  TRect inner;
  TkyDrawOrientation orientation;
  std::int32_t split;
  std::int64_t totalSize;
  std::vector<ItemAmounts> items;
  // Includes the extra pixel that a fill gets when it is neither empty nor exactly at the far
  // edge. In the first row 148 x 600 / 5000 = 17.76 rounds to 18, and 1 + 18 + 1 = 20.
  TRect totalFill;
  // Start and length are scaled separately. The second item starts at 1 + 30 = 31 (29.6 rounded)
  // and is 3 pixels long (2.96 rounded) plus one, ending at 35. Complete items can therefore
  // overlap the next one: the first ends at 32. Vertical fills measure from Bottom upwards.
  std::vector<TRect> itemFills;
};
void PrintTo(const BarCase& row, std::ostream* os) { *os << row.name; }

struct BarLayout {
  TRect totalFill;
  std::vector<TRect> itemFills;
};

// Everything a paint with both options lays out, in the order the paint asks for it.
BarLayout LayOut(const BarCase& c) {
  const TkyProgressBands bands = LayoutBands(c.inner, kBoth, c.orientation, c.split);
  // The total's progress is the sum of the items' amounts, unclamped, so it may exceed totalSize
  // or be negative.
  std::int64_t totalProcessed = 0;
  for (const ItemAmounts& item : c.items) totalProcessed += item.processed;
  BarLayout layout{TotalFillRect(bands.Total, c.orientation, totalProcessed, c.totalSize), {}};
  for (const ItemAmounts& item : c.items)
    layout.itemFills.push_back(
        ItemFillRect(bands.Item, c.orientation, item.offset, item.processed, c.totalSize));
  return layout;
}

const std::vector<BarCase> kBarCases = {
    {"FramedHorizontal",
     {1, 1, 149, 19},
     doHorisontal,
     80,
     5000,
     FiveItems({120, 100, 50, 200, 130}),
     {1, 1, 20, 15},
     {{1, 15, 6, 19}, {31, 15, 35, 19}, {60, 15, 62, 19}, {90, 15, 97, 19}, {119, 15, 124, 19}}},
    {"UnframedHorizontal",
     {0, 0, 150, 20},
     doHorisontal,
     80,
     5000,
     FiveItems({120, 100, 50, 200, 130}),
     {0, 0, 19, 16},
     {{0, 16, 5, 20}, {30, 16, 34, 20}, {60, 16, 63, 20}, {90, 16, 97, 20}, {120, 16, 125, 20}}},
    {"FramedVertical",
     {1, 1, 24, 180},
     doVertical,
     80,
     5000,
     FiveItems({120, 100, 50, 200, 130}),
     {1, 158, 19, 180},
     {{19, 175, 24, 180}, {19, 139, 24, 144}, {19, 105, 24, 108}, {19, 65, 24, 73}, {19, 31, 24, 37}}},
    // Complete fills: the total meets its far edge and gets no extra pixel; items overlap
    // the next one, and the last meets the edge.
    {"FramedHorizontalComplete",
     {1, 1, 149, 19},
     doHorisontal,
     80,
     5000,
     FiveItems({1000, 1000, 1000, 1000, 1000}),
     {1, 1, 149, 15},
     {{1, 15, 32, 19}, {31, 15, 62, 19}, {60, 15, 91, 19}, {90, 15, 121, 19}, {119, 15, 149, 19}}},
    {"FramedVerticalComplete",
     {1, 1, 24, 180},
     doVertical,
     80,
     5000,
     FiveItems({1000, 1000, 1000, 1000, 1000}),
     {1, 1, 19, 180},
     {{19, 143, 24, 180}, {19, 107, 24, 144}, {19, 71, 24, 108}, {19, 36, 24, 73}, {19, 1, 24, 37}}},
    {"UnprocessedItemIsEmptyAtItsStart",
     {1, 1, 149, 19},
     doHorisontal,
     80,
     5000,
     FiveItems({120, 0, 50, 200, 130}),
     {1, 1, 17, 15},
     {{1, 15, 6, 19}, {31, 15, 31, 19}, {60, 15, 62, 19}, {90, 15, 97, 19}, {119, 15, 124, 19}}},
    {"NoItemsEmptyTotal", {1, 1, 149, 19}, doHorisontal, 80, 5000, {}, {1, 1, 1, 15}, {}},
    {"FlatItemBandStillGivesFills",
     {1, 1, 149, 19},
     doHorisontal,
     100,
     5000,
     FiveItems({120, 100}),
     {1, 1, 9, 19},
     {{1, 19, 6, 19}, {31, 19, 35, 19}}},
    // Amounts are not clamped: a fill may pass the band's far edge and is still lengthened.
    {"OverfullFillsPassTheEdge",
     {0, 0, 100, 20},
     doHorisontal,
     50,
     1000,
     {{0, 1500}, {900, 300}},
     {0, 0, 181, 10},
     {{0, 10, 151, 20}, {90, 10, 121, 20}}},
    {"NegativeAmountsGrowBackwards",
     {0, 0, 100, 20},
     doVertical,
     50,
     1000,
     {{-100, -150}, {500, 100}},
     {0, 20, 50, 20},
     {{50, 24, 100, 22}, {50, 7, 100, 10}}},
};

class BarLayoutCase : public testing::TestWithParam<BarCase> {};

TEST_P(BarLayoutCase, GivesEveryFill) {
  const BarCase& c = GetParam();
  const BarLayout layout = LayOut(c);
  EXPECT_EQ(layout.totalFill, c.totalFill) << ToString(layout.totalFill);
  // Fatal, because the loop below indexes both lists by the expected size.
  ASSERT_EQ(layout.itemFills.size(), c.itemFills.size());
  for (std::size_t i = 0; i < c.itemFills.size(); ++i)
    EXPECT_EQ(layout.itemFills[i], c.itemFills[i]) << "item " << i << ": " << ToString(layout.itemFills[i]);
}

INSTANTIATE_TEST_SUITE_P(Cases, BarLayoutCase, testing::ValuesIn(kBarCases),
                         RowName<BarLayoutCase::ParamType>);

// --- Extreme coordinates and amounts -------------------------------------------------------

struct FillCase {
  const char* name;
  TRect band;
  TkyDrawOrientation orientation;
  // A zero offset has a second meaning in this table: such a row also describes the total's fill
  // and is checked against TotalFillRect.
  std::int64_t offset, processed, totalSize;
  TRect expected;
};
void PrintTo(const FillCase& row, std::ostream* os) { *os << row.name; }

// The pixel count is the low 32 bits of the (saturated) scaled amount, and coordinates
// wrap as 32-bit values.
const std::vector<FillCase> kFillCases = {
    {"LowBitsOfLargeAmount",
     {0, 0, 100, 10},
     doHorisontal,
     0,
     (std::int64_t{1} << 32) + 5,
     100,
     {0, 0, 6, 10}},
    {"SaturatedMaximumIsMinusOnePixel", {0, 0, 100, 10}, doHorisontal, 0, kMax64, 1, {0, 0, 0, 10}},
    {"SaturatedMinimumIsNoPixel", {0, 0, 100, 10}, doHorisontal, 0, kMin64, 1, {0, 0, 0, 10}},
    {"WidestBandWrapsToMinusOne", {kMin32, 0, kMax32, 10}, doHorisontal, 0, 7, 7, {kMin32, 0, kMax32, 10}},
    {"RightEdgeWraps", {kMax32 - 10, 0, kMax32, 10}, doHorisontal, 10, 10, 10, {kMax32, 0, kMin32 + 10, 10}},
    {"BottomEdgeWrapsUpwards",
     {0, kMin32, 10, kMin32 + 10},
     doVertical,
     20,
     0,
     10,
     {0, kMax32 - 9, 10, kMax32 - 9}},
    {"ZeroTotalSaturates", {0, 0, 100, 10}, doHorisontal, 0, 5, 0, {0, 0, 0, 10}},
};

class FillExtremes : public testing::TestWithParam<FillCase> {};

// ZeroTotalSaturates shows the chain: 0 / 0 places the start at 0, 5 / 0 saturates to kMax64,
// whose low 32 bits are -1, and the extra pixel brings the right edge back to 0. For kMin64 the
// low bits are 0, so the fill is empty and gets no extra pixel.
TEST_P(FillExtremes, WrapsWithoutOverflow) {
  const FillCase& c = GetParam();
  const TRect fill = ItemFillRect(c.band, c.orientation, c.offset, c.processed, c.totalSize);
  EXPECT_EQ(fill, c.expected) << ToString(fill);
  if (c.offset == 0) {
    EXPECT_EQ(TotalFillRect(c.band, c.orientation, c.processed, c.totalSize), c.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FillExtremes, testing::ValuesIn(kFillCases),
                         RowName<FillExtremes::ParamType>);

// A vertical fill is the horizontal fill of the band turned upside down: y becomes -x.
// Checked on arbitrary rectangles and amounts, so that the two orientations cannot drift
// apart anywhere, wrapping included.
TEST(FillOrientation, VerticalMirrorsHorizontal) {
  std::mt19937_64 rng(7);
  // One coordinate in four covers the full 32-bit range to provoke wrapping; the rest lie in -1000
  // to 1000, where ordinary geometry is tested. Edges are independent, so inverted rectangles
  // occur too.
  auto coordinate = [&rng] {
    return (rng() & 3) == 0 ? static_cast<std::int32_t>(static_cast<std::uint32_t>(rng()))
                            : static_cast<std::int32_t>(rng() % 2001) - 1000;
  };
  // The same mix for amounts. Zero is possible for the total as well, so division by zero must
  // also mirror.
  auto amount = [&rng] {
    return (rng() & 3) == 0 ? static_cast<std::int64_t>(rng())
                            : static_cast<std::int64_t>(rng() % 20001) - 10000;
  };
  for (int i = 0; i < 100000; ++i) {
    const TRect band{coordinate(), coordinate(), coordinate(), coordinate()};
    const std::int64_t offset = amount(), processed = amount(), total = amount();
    // Bottom, where vertical fills start, becomes Left, where horizontal ones start. WrapSub is
    // needed because negating kMin32 does not fit; it wraps back to kMin32.
    const TRect turned{WrapSub(0, band.Bottom), band.Left, WrapSub(0, band.Top), band.Right};
    const TRect across = ItemFillRect(turned, doHorisontal, offset, processed, total);
    // Turns the result back. A band {0, 0, 10, 20} becomes {-20, 0, 0, 10}; with offset 0 and 50
    // of 100 processed, the fill across ends at -20 + 10 + 1 = -9, so the vertical fill must run
    // from 9 to 20.
    const TRect expected{band.Left, WrapSub(0, across.Right), band.Right, WrapSub(0, across.Left)};
    // Fatal, so the first mismatch ends the loop and its message holds all the inputs needed to
    // repeat the case.
    ASSERT_EQ(ItemFillRect(band, doVertical, offset, processed, total), expected)
        << "band " << ToString(band) << " offset " << offset << " processed " << processed << " total "
        << total;
  }
}

}  // namespace
