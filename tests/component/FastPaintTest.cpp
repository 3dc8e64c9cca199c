// The shortcuts of painting against the plain paths they stand for: the per-band scaler
// against ScaleValue and its x87 reference, the scaled item fills against ItemFillRect, the
// uncleared off-screen bitmap against a cleared one, a band's fills painted together and
// their kept picture against each part in turn, and the classic fill of an empty rectangle.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "component/kyProgressBar.h"
#include "component/kyProgressLayout.h"
#include "toolkit/themes/Themes.h"

using namespace ky;

namespace {

constexpr std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kMin64 = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();

template <typename Row>
std::string NameOf(const testing::TestParamInfo<Row>& info) {
  return info.param.name;
}

std::uint64_t RandomBits(std::mt19937_64& rng, int bits) {
  if (bits <= 0) return 0;
  const std::uint64_t x = rng();
  return bits >= 64 ? x : x & ((std::uint64_t{1} << bits) - 1);
}

std::int64_t RandomSign(std::mt19937_64& rng, std::uint64_t magnitude) {
  return static_cast<std::int64_t>((rng() & 1) != 0 ? std::uint64_t{0} - magnitude : magnitude);
}

// --- The scaler against ScaleValue and the x87 steps --------------------------------------

// One scaler and the values it is asked for: a paint scales many amounts with one Length
// and one Total, so each draw makes a scaler and tries a batch of values on it.
struct ScalerDraw {
  std::int32_t length;
  std::int64_t total;
  std::vector<std::int64_t> values;
};

using ScalerGenerator = ScalerDraw (*)(std::mt19937_64&);

// Bars as they are: lengths of screens, totals and amounts of any size.
ScalerDraw RealBars(std::mt19937_64& rng) {
  ScalerDraw d{static_cast<std::int32_t>(rng() % 4001) - 2000,
               RandomSign(rng, RandomBits(rng, static_cast<int>(rng() % 64))) | 1,
               {}};
  for (int i = 0; i < 16; ++i)
    d.values.push_back(RandomSign(rng, RandomBits(rng, static_cast<int>(rng() % 65))));
  return d;
}

// Values whose product with Length lies around the 2^61 limit of the inline path.
ScalerDraw AroundTheLimit(std::mt19937_64& rng) {
  const auto l = static_cast<std::uint64_t>(1 + RandomBits(rng, static_cast<int>(rng() % 32)));
  ScalerDraw d{static_cast<std::int32_t>(RandomSign(rng, std::min<std::uint64_t>(l, kMax32))),
               RandomSign(rng, 1 + RandomBits(rng, static_cast<int>(rng() % 63))),
               {}};
  const std::uint64_t limit = ((std::uint64_t{1} << 61) + l - 1) / l;
  for (std::uint64_t v : {limit - 2, limit - 1, limit, limit + 1}) d.values.push_back(RandomSign(rng, v));
  return d;
}

// Value x Length / Total near and at (2k + 1) / 2: Total = 2 a b g, Length = b and Value
// (2k + 1) a g give the exact half; the neighbours of Value give the near ties.
ScalerDraw NearTies(std::mt19937_64& rng) {
  const int lengthBits = 1 + static_cast<int>(rng() % 30);
  const int aBits = static_cast<int>(rng() % (61 - lengthBits));
  const int gBits = static_cast<int>(rng() % (61 - lengthBits - aBits));
  const std::uint64_t b = RandomBits(rng, lengthBits) | 1;
  const std::uint64_t a = RandomBits(rng, aBits) | 1;
  const std::uint64_t g = RandomBits(rng, gBits) | 1;
  ScalerDraw d{static_cast<std::int32_t>(RandomSign(rng, b)), RandomSign(rng, 2 * a * b * g), {}};
  for (int i = 0; i < 8; ++i) {
    const int kBits = static_cast<int>(rng() % static_cast<unsigned>(std::max(1, 62 - aBits - gBits)));
    const std::uint64_t odd = RandomBits(rng, kBits) << 1 | 1;
    const std::uint64_t value = odd * a * g;
    for (std::uint64_t v : {value - 1, value, value + 1}) d.values.push_back(RandomSign(rng, v));
  }
  return d;
}

// Values whose product with Length lies around half of Total: the last amounts that scale
// to 0 and the first that do not.
ScalerDraw AroundHalfAPixel(std::mt19937_64& rng) {
  ScalerDraw d{static_cast<std::int32_t>(RandomSign(rng, 1 + RandomBits(rng, static_cast<int>(rng() % 31)))),
               RandomSign(rng, 1 + RandomBits(rng, static_cast<int>(rng() % 64))),
               {}};
  const std::uint64_t l = d.length < 0 ? std::uint64_t{0} - static_cast<std::uint32_t>(d.length)
                                       : static_cast<std::uint64_t>(d.length);
  const std::uint64_t t = d.total < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(d.total)
                                      : static_cast<std::uint64_t>(d.total);
  const std::uint64_t half = t / (2 * l);
  for (std::uint64_t v : {half - 2, half - 1, half, half + 1, half + 2})
    d.values.push_back(RandomSign(rng, v));
  return d;
}

// Any bit patterns: extreme lengths, totals and values, zeros included now and then.
ScalerDraw FullRange(std::mt19937_64& rng) {
  auto maybeZero = [&](std::uint64_t x) { return rng() % 16 == 0 ? 0 : x; };
  ScalerDraw d{static_cast<std::int32_t>(static_cast<std::uint32_t>(maybeZero(rng()))),
               static_cast<std::int64_t>(maybeZero(rng())),
               {}};
  for (int i = 0; i < 8; ++i) d.values.push_back(static_cast<std::int64_t>(maybeZero(rng())));
  return d;
}

struct ScalerDistribution {
  std::string name;
  ScalerGenerator generate;
};

void PrintTo(const ScalerDistribution& row, std::ostream* os) { *os << row.name; }

class ScalerRandom : public testing::TestWithParam<ScalerDistribution> {};

TEST_P(ScalerRandom, EqualsScaleValueAndTheX87StepsAndKnowsItsZeros) {
  std::mt19937_64 rng(0x5CA1E5);
  const bool x87 = HasScaleValueX87();
  int failures = 0;
  for (int draw = 0; draw < 60000 && failures < 10; ++draw) {
    const ScalerDraw d = GetParam().generate(rng);
    const TkyValueScaler scaler(d.length, d.total);
    for (std::int64_t value : d.values) {
      const std::int64_t expected = ScaleValue(d.length, value, d.total);
      const std::int64_t got = scaler.Scale(value);
      const std::int64_t signedPath = scaler.ScaleSigned(value);
      const bool x87Differs = x87 && ScaleValueX87(d.length, value, d.total) != got;
      const bool wrongZero = scaler.ScalesToZero(value) && expected != 0;
      if (got != expected || signedPath != expected || x87Differs || wrongZero) {
        ++failures;
        ADD_FAILURE() << "Scale(" << d.length << ", " << value << ", " << d.total << "): scaler " << got
                      << ", its signed path " << signedPath << (wrongZero ? " (said to scale to 0)" : "")
                      << ", ScaleValue " << expected << ", x87 "
                      << (x87 ? ScaleValueX87(d.length, value, d.total) : 0);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, ScalerRandom,
                         testing::Values(ScalerDistribution{"RealBars", RealBars},
                                         ScalerDistribution{"AroundTheLimit", AroundTheLimit},
                                         ScalerDistribution{"NearTies", NearTies},
                                         ScalerDistribution{"AroundHalfAPixel", AroundHalfAPixel},
                                         ScalerDistribution{"FullRange", FullRange}),
                         NameOf<ScalerDistribution>);

// Lengths and totals where the reciprocal is at its ends or the rules of ScaleValue take
// over (0, the most negative values), each with every value of a small set of extremes.
TEST(Scaler, AgreesAtTheExtremes) {
  const std::int32_t lengths[] = {0, 1, -1, 2, 150, 518, kMax32, kMin32};
  const std::int64_t totals[] = {0, 1, -1, 2, 3, 5000, std::int64_t{1} << 62, kMax64, kMin64, kMin64 + 1};
  const std::int64_t values[] = {0,
                                 1,
                                 -1,
                                 2,
                                 2500,
                                 4999,
                                 5000,
                                 kMax64,
                                 kMin64,
                                 kMin64 + 1,
                                 std::int64_t{1} << 61,
                                 (std::int64_t{1} << 61) - 1};
  for (std::int32_t length : lengths)
    for (std::int64_t total : totals) {
      const TkyValueScaler scaler(length, total);
      for (std::int64_t value : values) {
        const std::int64_t expected = ScaleValue(length, value, total);
        EXPECT_EQ(scaler.Scale(value), expected)
            << "Scale(" << length << ", " << value << ", " << total << ")";
        EXPECT_EQ(scaler.ScaleSigned(value), expected)
            << "ScaleSigned(" << length << ", " << value << ", " << total << ")";
        if (scaler.ScalesToZero(value)) {
          EXPECT_EQ(expected, 0) << length << ", " << value << ", " << total;
        }
      }
    }
}

// The amounts a bar with far more parts than pixels paints: each part a third processed
// scales to no pixel at all, and the scaler says so without scaling.
TEST(Scaler, KnowsTheEmptyFillsOfAManyPartBar) {
  const std::int64_t total = 10000 * std::int64_t{30000};
  const TkyValueScaler scaler(516, total);
  EXPECT_TRUE(scaler.ScalesToZero(10000));
  EXPECT_TRUE(scaler.ScalesToZero(-10000));
  EXPECT_FALSE(scaler.ScalesToZero(total / 516));
}

// --- Item fills through a scaler -----------------------------------------------------------

struct ScaledFillCase {
  std::string name;
  TRect band;
  TkyDrawOrientation orientation;
  std::int64_t totalSize;
  TkyValueScaler scaler;  // what DrawItems would hold; a stale one must not be used
};

void PrintTo(const ScaledFillCase& row, std::ostream* os) { *os << row.name; }

class ScaledItemFill : public testing::TestWithParam<ScaledFillCase> {};

TEST_P(ScaledItemFill, EqualsItemFillRect) {
  const ScaledFillCase& c = GetParam();
  std::mt19937_64 rng(11);
  for (int i = 0; i < 2000; ++i) {
    const std::int64_t offset = RandomSign(rng, RandomBits(rng, static_cast<int>(rng() % 40)));
    const std::int64_t processed = RandomSign(rng, RandomBits(rng, static_cast<int>(rng() % 40)));
    ASSERT_EQ(ItemFillRect(c.band, c.orientation, offset, processed, c.totalSize, c.scaler),
              ItemFillRect(c.band, c.orientation, offset, processed, c.totalSize))
        << "offset " << offset << ", processed " << processed;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Bands, ScaledItemFill,
    testing::Values(ScaledFillCase{"Horizontal", Rect(1, 15, 149, 19), doHorisontal, 5000,
                                   BandScaler(Rect(1, 15, 149, 19), doHorisontal, 5000)},
                    ScaledFillCase{"Vertical", Rect(19, 1, 24, 180), doVertical, 5000,
                                   BandScaler(Rect(19, 1, 24, 180), doVertical, 5000)},
                    ScaledFillCase{"InvertedBand", Rect(100, 0, 10, 5), doHorisontal, 977,
                                   BandScaler(Rect(100, 0, 10, 5), doHorisontal, 977)},
                    ScaledFillCase{"ScalerOfAnotherTotal", Rect(1, 15, 149, 19), doHorisontal, 5000,
                                   TkyValueScaler(148, 4000)},
                    ScaledFillCase{"ScalerOfAnotherLength", Rect(19, 1, 24, 180), doVertical, 5000,
                                   TkyValueScaler(5, 5000)}),
    NameOf<ScaledFillCase>);

// --- The off-screen bitmap ------------------------------------------------------------------

struct CoverCase {
  std::string name;
  std::int32_t width, height;
  TkyBorderStyle border;
  bool themes;
  TkyDrawOrientation orientation;
};

void PrintTo(const CoverCase& row, std::ostream* os) { *os << row.name; }

class UnclearedBitmap : public testing::TestWithParam<CoverCase> {};

// A bar with no handler paints on a bitmap that is not cleared first; a no-op handler makes
// the pipeline clear it. Both pictures must be the same: the frame and background cover
// every pixel, whatever the memory held before (a freed block of the same size full of
// another value is offered to the new bitmap first).
TEST_P(UnclearedBitmap, PaintsTheSamePictureAsACleared) {
  const CoverCase& c = GetParam();
  auto paint = [&](bool withHandler) {
    TkyProgressBar bar(nullptr);
    bar.SetDrawScheme(dsWindowsXP_1);
    bar.SetUseWindowsThemes(c.themes);
    bar.SetBorderStyle(c.border);
    bar.SetOrientation(c.orientation);
    TkyResourceStateList* list = bar.GetStateList();
    list->InitItems(3, 3000);
    list->SetProcessed(list->Items(1), 700);
    if (withHandler)
      bar.SetOnCustomDraw([](TObject*, TkyProgressBarItemType, TCanvas*, TRect, TColor, bool&) {});
    {
      std::vector<TPixel> dirty(std::size_t(c.width) * std::size_t(c.height), 0xA5A5A5A5u);
      volatile TPixel keep = dirty.back();
      (void)keep;
    }
    TSurface target(c.width + 4, c.height + 4);
    TCanvas canvas(&target, TPoint{}, Rect(0, 0, c.width + 4, c.height + 4));
    bar.DrawProgress(list, &canvas, Rect(2, 2, 2 + c.width, 2 + c.height));
    return std::vector<TPixel>(target.Bits(),
                               target.Bits() + std::size_t(target.Width()) * std::size_t(target.Height()));
  };
  EXPECT_EQ(paint(false), paint(true));
}

INSTANTIATE_TEST_SUITE_P(Looks, UnclearedBitmap,
                         testing::Values(CoverCase{"Framed", 150, 20, bsFrame, false, doHorisontal},
                                         CoverCase{"Unframed", 150, 20, bsNone, false, doHorisontal},
                                         CoverCase{"FramedVertical", 25, 181, bsFrame, false, doVertical},
                                         CoverCase{"OnePixel", 1, 1, bsFrame, false, doHorisontal},
                                         CoverCase{"TwoByTwo", 2, 2, bsFrame, false, doHorisontal},
                                         CoverCase{"OneRow", 40, 1, bsFrame, false, doHorisontal},
                                         CoverCase{"ThemedWithoutFrame", 76, 16, bsNone, true, doHorisontal},
                                         CoverCase{"ThemedWithFrame", 76, 16, bsFrame, true, doHorisontal}),
                         NameOf<CoverCase>);

// --- Empty item fills passed over ----------------------------------------------------------

struct ManyPartsCase {
  std::string name;
  TkyDrawScheme scheme;
  bool themes;
  TkyDrawStyle style;
  TkyDrawOrientation orientation;
  std::int32_t width, height;
};

void PrintTo(const ManyPartsCase& row, std::ostream* os) { *os << row.name; }

// Visual styles in use (as with the manifest) for the themed looks, put back afterwards.
class ManyPartsBar : public testing::TestWithParam<ManyPartsCase> {
protected:
  void SetUp() override {
    ThemeServices().SetThemesAvailable(true);
    ThemeServices().SetManifest(kVisualStylesManifest);
  }
  void TearDown() override { ThemeServices().SetManifest(""); }
};

// Without a handler the walk passes over items whose processed amount scales to no pixel; a
// no-op handler makes it visit every one. Lists of more parts than pixels, with amounts
// around half a pixel (both signs) and every status, must give the same picture both ways.
TEST_P(ManyPartsBar, PaintsTheSamePictureAsTheFullWalk) {
  const ManyPartsCase& c = GetParam();
  std::mt19937_64 rng(0xBA5);
  for (int round = 0; round < 20; ++round) {
    const int parts = 1 + static_cast<int>(rng() % 700);
    const std::int64_t partSize = 1 + static_cast<std::int64_t>(rng() % 5000);
    TkyResourceStateList list;
    list.InitItems(parts, partSize * parts);
    const std::int64_t half = partSize * parts / (2 * std::max(c.width, c.height));
    for (int i = 0; i < parts; ++i) {
      TkyResourceStateItem* item = list.Items(i);
      const std::int64_t amount = rng() % 4 == 0 ? static_cast<std::int64_t>(rng() % std::uint64_t(partSize))
                                                 : half - 3 + static_cast<std::int64_t>(rng() % 7);
      list.SetProcessed(item, rng() % 8 == 0 ? -amount : amount);
      list.SetStatus(item, static_cast<TkyResourceStatus>(rng() % 6));
    }
    auto paint = [&](bool withHandler) {
      TkyProgressBar bar(nullptr);
      bar.SetUseWindowsThemes(c.themes);
      bar.SetDrawScheme(c.scheme);
      bar.SetStyle(c.style);
      bar.SetOrientation(c.orientation);
      EXPECT_EQ(bar.UseWindowsThemes(), c.themes);
      if (withHandler)
        bar.SetOnCustomDraw([](TObject*, TkyProgressBarItemType, TCanvas*, TRect, TColor, bool&) {});
      TSurface target(c.width, c.height);
      TCanvas canvas(&target, TPoint{}, Rect(0, 0, c.width, c.height));
      bar.DrawProgress(&list, &canvas, Rect(0, 0, c.width, c.height));
      return std::vector<TPixel>(target.Bits(), target.Bits() + std::size_t(c.width) * std::size_t(c.height));
    };
    ASSERT_EQ(paint(false), paint(true)) << parts << " parts of " << partSize;
  }
}

// A status outside the six (the model stores any byte) paints as rsUnknown on every walk:
// the batched themed fills of an unwatched paint, the watched walk and the colour tables.
// The same goes for an orientation other than the two, read as doHorisontal.
TEST_P(ManyPartsBar, ValuesOutsideTheirEnumerationsPaintAsTheirDocumentedStandIns) {
  const ManyPartsCase& c = GetParam();
  std::mt19937_64 rng(0x57A7);
  constexpr int kParts = 300;
  constexpr std::int64_t kPartSize = 1000;
  TkyResourceStateList strange, plain;
  strange.InitItems(kParts, kParts * kPartSize);
  plain.InitItems(kParts, kParts * kPartSize);
  const TkyResourceStatus outside[] = {static_cast<TkyResourceStatus>(6), static_cast<TkyResourceStatus>(30),
                                       static_cast<TkyResourceStatus>(255)};
  for (int i = 0; i < kParts; ++i) {
    const auto amount = static_cast<std::int64_t>(rng() % (kPartSize + 1));
    strange.SetProcessed(strange.Items(i), amount);
    plain.SetProcessed(plain.Items(i), amount);
    // Every third part keeps a known status, so that strange and known statuses meet.
    const bool known = i % 3 == 0;
    const TkyResourceStatus status = known ? static_cast<TkyResourceStatus>(rng() % 6) : outside[rng() % 3];
    strange.SetStatus(strange.Items(i), status);
    plain.SetStatus(plain.Items(i), known ? status : rsUnknown);
  }
  auto paint = [&](TkyResourceStateList& list, TkyDrawOrientation orientation, bool watched) {
    TkyProgressBar bar(nullptr);
    bar.SetUseWindowsThemes(c.themes);
    bar.SetDrawScheme(c.scheme);
    bar.SetStyle(c.style);
    bar.SetOrientation(orientation);
    if (watched) bar.SetOnCustomDraw([](TObject*, TkyProgressBarItemType, TCanvas*, TRect, TColor, bool&) {});
    TSurface target(c.width, c.height);
    TCanvas canvas(&target, TPoint{}, Rect(0, 0, c.width, c.height));
    bar.DrawProgress(&list, &canvas, Rect(0, 0, c.width, c.height));
    return std::vector<TPixel>(target.Bits(), target.Bits() + std::size_t(c.width) * std::size_t(c.height));
  };
  const std::vector<TPixel> expected = paint(plain, c.orientation, true);
  EXPECT_EQ(paint(strange, c.orientation, false), expected) << "unwatched";
  EXPECT_EQ(paint(strange, c.orientation, true), expected) << "watched";
  if (c.orientation == doHorisontal) {
    const auto outsideOrientation = static_cast<TkyDrawOrientation>(7);
    EXPECT_EQ(paint(plain, outsideOrientation, false), expected) << "orientation 7, unwatched";
    EXPECT_EQ(paint(plain, outsideOrientation, true), expected) << "orientation 7, watched";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Looks, ManyPartsBar,
    testing::Values(ManyPartsCase{"Classic3D", dsWindowsXP_1, false, ds3D, doHorisontal, 150, 20},
                    // A total band three pixels thick, whose shaded fill passes into the item band.
                    ManyPartsCase{"Classic3DThinTotalBand", dsWindowsXP_1, false, ds3D, doHorisontal, 150,
                                  18},
                    ManyPartsCase{"ClassicFlatVertical", dsWindowsXP_1, false, dsFlat, doVertical, 25, 181},
                    ManyPartsCase{"Themed", dsWindowsTheme_1, true, ds3D, doHorisontal, 150, 20},
                    ManyPartsCase{"ThemedVertical", dsWindowsTheme_1, true, ds3D, doVertical, 25, 181}),
    NameOf<ManyPartsCase>);

// --- A band's fills worked out once and their picture kept -----------------------------------

struct KeptBandCase {
  std::string name;
  bool themes;
  TkyDrawStyle style;
  TkyDrawOrientation orientation;
  std::int32_t width, height;
  std::int32_t lineScale;
  // The bar lies at (x, y) of a surface of surfaceWidth x surfaceHeight, seen through a
  // device clip of clip (in surface coordinates): part of it may lie outside.
  std::int32_t x, y, surfaceWidth, surfaceHeight;
  TRect clip;
};

void PrintTo(const KeptBandCase& row, std::ostream* os) { *os << row.name; }

// Visual styles in use (as with the manifest) for the themed looks, put back afterwards.
class KeptBand : public testing::TestWithParam<KeptBandCase> {
protected:
  void SetUp() override {
    ThemeServices().SetThemesAvailable(true);
    ThemeServices().SetManifest(kVisualStylesManifest);
  }
  void TearDown() override { ThemeServices().SetManifest(""); }
};

// An unwatched paint works a band's fills out once per state of the list, paints classic ones
// together and keeps the picture of the fills for the next paint of the same fills in the same
// look over the same pixels; a watched one paints each part in turn. Sequences of paints that
// change one input at a time (the parts, the look of a status, what lies below, the
// mirroring, the line scale, where the device lies) must give the watched picture at every
// step, with parts of every status, overlapping parts, and two bars taking turns with one list.
TEST_P(KeptBand, PaintsWhatEachPartInTurnPaintsAtEveryStep) {
  const KeptBandCase& c = GetParam();
  std::mt19937_64 rng(0xC1A5);
  TkyResourceStateList list;
  constexpr int kParts = 120;
  constexpr std::int64_t kPartSize = 1000;
  list.InitItems(kParts, kParts * kPartSize);
  const auto shuffle = [&] {
    list.BeginUpdate();
    for (int i = 0; i < kParts; ++i) {
      TkyResourceStateItem* item = list.Items(i);
      // A few parts reach into the next ones, so that later fills cover earlier ones.
      if (rng() % 10 == 0) item->SetSize(kPartSize * 3);
      list.SetProcessed(item, static_cast<std::int64_t>(rng() % (item->Size() + 1)));
      list.SetStatus(item, static_cast<TkyResourceStatus>(rng() % 6));
    }
    list.EndUpdate();
  };
  shuffle();
  struct Look {
    // Below the fills: another background (classic), the dark trough (themed).
    bool otherBelow = false;
    // Another colour (classic) or state (themed) for parts in process.
    bool otherProcess = false;
    bool mirrored = false;
    std::int32_t lineScale = 100;
    TPoint shift;
  };
  const auto paint = [&](TkyProgressBar& bar, const Look& look, bool watched) {
    bar.SetUseWindowsThemes(c.themes);
    EXPECT_EQ(bar.UseWindowsThemes(), c.themes);
    bar.SetStyle(c.style);
    bar.SetOrientation(c.orientation);
    TkyPaintInputs inputs;
    inputs.LineScale = look.lineScale;
    inputs.Mirrored = look.mirrored;
    inputs.Dark = c.themes && look.otherBelow;
    if (look.otherBelow && !c.themes) bar.Colors()->SetBackGround(clYellow);
    if (look.otherProcess) {
      bar.Colors()->ItemColors()->SetStatusProcess(clFuchsia);
      bar.ThemedStyles()->ItemStates()->SetStatusProcess(PBFS_PAUSED);
    }
    if (watched) bar.SetOnCustomDraw([](TObject*, TkyProgressBarItemType, TCanvas*, TRect, TColor, bool&) {});
    TSurface target(c.surfaceWidth, c.surfaceHeight);
    TCanvas canvas(&target, TPoint{c.x + look.shift.X, c.y + look.shift.Y}, c.clip);
    bar.DrawProgress(&list, &canvas, Rect(0, 0, c.width, c.height), inputs);
    return std::vector<TPixel>(target.Bits(),
                               target.Bits() + std::size_t(c.surfaceWidth) * std::size_t(c.surfaceHeight));
  };
  const auto expected = [&](const Look& look) {
    TkyProgressBar bar(nullptr);
    return paint(bar, look, true);
  };
  TkyProgressBar bar(nullptr), other(nullptr);
  Look look;
  look.lineScale = c.lineScale;
  const auto step = [&](const char* what) { ASSERT_EQ(paint(bar, look, false), expected(look)) << what; };
  step("first paint");
  step("the same again");
  look.otherBelow = true;
  step("other pixels below");
  look.otherProcess = true;
  step("another look of a status");
  shuffle();
  step("other parts");
  look.mirrored = true;
  step("mirrored");
  look.lineScale = c.lineScale * 2;
  step("twice the line scale");
  look.shift = TPoint{-3, 2};
  step("the device moved");
  ASSERT_EQ(paint(other, Look{}, false), expected(Look{})) << "another bar, the same list";
  step("the first bar again");
}

// The same list painted again and again on one target, each paint over what the last one
// left, then over other pixels: the first paint of a state keeps nothing, the second keeps the
// picture, the later ones copy it. Every paint gives the watched picture.
TEST_P(KeptBand, RepaintsOfOneStateGiveTheWatchedPictureEachTime) {
  const KeptBandCase& c = GetParam();
  TkyResourceStateList list;
  list.InitItems(90, 90 * 1000);
  for (int i = 0; i < 90; ++i) {
    list.SetProcessed(list.Items(i), 137 * (i % 8));
    list.SetStatus(list.Items(i), static_cast<TkyResourceStatus>(i % 6));
  }
  const auto bar = [&](bool watched) {
    auto made = std::make_unique<TkyProgressBar>(nullptr);
    made->SetUseWindowsThemes(c.themes);
    made->SetStyle(c.style);
    made->SetOrientation(c.orientation);
    if (watched)
      made->SetOnCustomDraw([](TObject*, TkyProgressBarItemType, TCanvas*, TRect, TColor, bool&) {});
    return made;
  };
  auto fast = bar(false), plain = bar(true);
  TkyPaintInputs inputs;
  inputs.LineScale = c.lineScale;
  TSurface a(c.surfaceWidth, c.surfaceHeight), b(c.surfaceWidth, c.surfaceHeight);
  for (int paint = 0; paint < 6; ++paint) {
    SCOPED_TRACE("paint " + std::to_string(paint));
    if (paint == 4) {
      // Other pixels under the part of the bar the clip leaves out, and a changed part.
      a.FillClipped(TRect{0, 0, c.surfaceWidth, c.surfaceHeight}, RGBPixel(9, 99, 199));
      list.SetProcessed(list.Items(3), 999);
    }
    b = a;
    TCanvas ca(&a, TPoint{c.x, c.y}, c.clip), cb(&b, TPoint{c.x, c.y}, c.clip);
    fast->DrawProgress(&list, &ca, Rect(0, 0, c.width, c.height), inputs);
    plain->DrawProgress(&list, &cb, Rect(0, 0, c.width, c.height), inputs);
    for (std::int32_t y = 0; y < c.surfaceHeight; ++y)
      for (std::int32_t x = 0; x < c.surfaceWidth; ++x)
        ASSERT_EQ(a.Pixel(x, y), b.Pixel(x, y)) << x << "," << y;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Looks, KeptBand,
    testing::Values(
        // Wholly on the device, so that it paints in place, also once the device has moved.
        KeptBandCase{"Shaded", false, ds3D, doHorisontal, 518, 25, 100, 4, 6, 530, 40, Rect(0, 0, 530, 40)},
        KeptBandCase{"Flat", false, dsFlat, doHorisontal, 518, 25, 100, 4, 6, 530, 40, Rect(0, 0, 530, 40)},
        // Bands three to seven pixels thick: the shading's bands pass the fills' edges.
        KeptBandCase{"ShadedThin", false, ds3D, doHorisontal, 300, 12, 100, 4, 6, 310, 24,
                     Rect(0, 0, 310, 24)},
        KeptBandCase{"ShadedVertical", false, ds3D, doVertical, 25, 181, 100, 4, 6, 40, 200,
                     Rect(0, 0, 40, 200)},
        KeptBandCase{"FlatVertical", false, dsFlat, doVertical, 25, 181, 100, 4, 6, 40, 200,
                     Rect(0, 0, 40, 200)},
        KeptBandCase{"ShadedScaled", false, ds3D, doHorisontal, 400, 40, 200, 4, 6, 410, 50,
                     Rect(0, 0, 410, 50)},
        // Part of the bar outside the device's clip, on every side that matters.
        KeptBandCase{"ShadedClipped", false, ds3D, doHorisontal, 518, 25, 100, 20, 6, 560, 40,
                     Rect(40, 12, 500, 40)},
        KeptBandCase{"VerticalClipped", false, ds3D, doVertical, 25, 181, 100, 5, 10, 40, 200,
                     Rect(0, 40, 18, 150)},
        KeptBandCase{"Themed", true, ds3D, doHorisontal, 518, 25, 100, 4, 6, 530, 40, Rect(0, 0, 530, 40)},
        KeptBandCase{"ThemedVertical", true, ds3D, doVertical, 25, 181, 100, 4, 6, 40, 200,
                     Rect(0, 0, 40, 200)},
        KeptBandCase{"ThemedClipped", true, ds3D, doHorisontal, 518, 25, 100, 20, 6, 560, 40,
                     Rect(40, 12, 500, 40)}),
    NameOf<KeptBandCase>);

// --- A band's fills placed in one pass: classic spans painted a row at a time, themed stacks --

struct BandSpansCase {
  std::string name;
  TkyDrawStyle style;
  TkyDrawOrientation orientation;
  std::int32_t width, height;
  int parts;
  // Scattered: every part a third done, fills apart (many spans: the band's map). Runs:
  // parts done, nearly done or not, in runs of one status that meet and merge (few spans:
  // each in turn).
  // Overlapping: runs whose parts reach into the next ones, other statuses between them.
  enum Layout : std::uint8_t { Scattered, Runs, Overlapping } layout;
  bool mirrored;
  // Where the bar lies on a surface of the bar's size plus 20 each way, and the device's clip.
  TPoint at;
  TRect clip;
  // The themed look: the fills placed in the same one pass, painted as stacks of the theme.
  bool themes = false;
};

void PrintTo(const BandSpansCase& row, std::ostream* os) { *os << row.name; }

// Visual styles in use (as with the manifest) for the themed rows, put back afterwards.
class BandSpans : public testing::TestWithParam<BandSpansCase> {
protected:
  void SetUp() override {
    ThemeServices().SetThemesAvailable(true);
    ThemeServices().SetManifest(kVisualStylesManifest);
  }
  void TearDown() override { ThemeServices().SetManifest(""); }
};

// An unwatched paint places a classic band's fills as spans along the surface, fills of one
// status that meet made one, keeps them for the next paint of the same parts, and paints
// rows of one colour in one call; a themed one places its fills in the same pass and hands
// them to the theme as stacks; a watched one paints each part in turn. Repaints after one
// part moved by its whole length or changed its status (as a list in progress does), with
// the spans of the paint before kept, must give the watched picture every time.
TEST_P(BandSpans, PaintWhatEachPartInTurnPaintsAfterEveryChange) {
  const BandSpansCase& c = GetParam();
  std::mt19937_64 rng(0x5BA7);
  constexpr std::int64_t kPartSize = 1000;
  TkyResourceStateList list;
  list.InitItems(c.parts, c.parts * kPartSize);
  list.BeginUpdate();
  TkyResourceStatus status = rsProcess;
  for (int i = 0; i < c.parts; ++i) {
    TkyResourceStateItem* item = list.Items(i);
    if (c.layout == BandSpansCase::Scattered) {
      list.SetProcessed(item, kPartSize / 3);
      list.SetStatus(item, rsProcess);
      continue;
    }
    if (rng() % 5 == 0) status = static_cast<TkyResourceStatus>(rng() % 6);
    if (c.layout == BandSpansCase::Overlapping && rng() % 4 == 0) item->SetSize(kPartSize * 3);
    // Some fall short of their ends by up to about two pixels, so that gaps of one pixel occur.
    const std::int64_t shortBy = rng() % 3 == 0 ? static_cast<std::int64_t>(rng() % 500) : 0;
    list.SetProcessed(item, rng() % 4 == 0 ? 0 : item->Size() - shortBy);
    list.SetStatus(item, c.layout == BandSpansCase::Overlapping && i % 7 == 3 ? rsFailed : status);
  }
  list.EndUpdate();
  const std::int32_t surfaceWidth = c.width + 40, surfaceHeight = c.height + 40;
  const auto paint = [&](TkyProgressBar& bar) {
    bar.SetUseWindowsThemes(c.themes);
    EXPECT_EQ(bar.UseWindowsThemes(), c.themes);
    bar.SetStyle(c.style);
    bar.SetOrientation(c.orientation);
    TkyPaintInputs inputs;
    inputs.Mirrored = c.mirrored;
    TSurface target(surfaceWidth, surfaceHeight);
    TCanvas canvas(&target, c.at, c.clip);
    bar.DrawProgress(&list, &canvas, Rect(0, 0, c.width, c.height), inputs);
    return std::vector<TPixel>(target.Bits(),
                               target.Bits() + std::size_t(surfaceWidth) * std::size_t(surfaceHeight));
  };
  TkyProgressBar bar(nullptr), watched(nullptr);
  watched.SetOnCustomDraw([](TObject*, TkyProgressBarItemType, TCanvas*, TRect, TColor, bool&) {});
  ASSERT_EQ(paint(bar), paint(watched)) << "first paint";
  ASSERT_EQ(paint(bar), paint(watched)) << "the same again";
  for (int step = 0; step < 60; ++step) {
    TkyResourceStateItem* item = list.Items(static_cast<int>(rng() % static_cast<std::uint64_t>(c.parts)));
    if (step % 3 == 2)
      list.SetStatus(item, static_cast<TkyResourceStatus>(rng() % 6));
    else
      list.SetProcessed(item, item->Processed() == item->Size() ? 0 : item->Size());
    ASSERT_EQ(paint(bar), paint(watched)) << "step " << step;
  }
  // Every part at once between two paints: more parts come and go than are worth bringing the
  // fills of the paint before up to date for.
  for (int i = 0; i < c.parts; ++i) {
    TkyResourceStateItem* item = list.Items(i);
    list.SetProcessed(item, item->Processed() == 0 ? item->Size() : 0);
  }
  ASSERT_EQ(paint(bar), paint(watched)) << "every part changed";
  ASSERT_EQ(paint(bar), paint(watched)) << "every part changed, the same again";
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, BandSpans,
    testing::Values(
        BandSpansCase{"ScatteredShaded", ds3D, doHorisontal, 518, 25, 100, BandSpansCase::Scattered, false,
                      TPoint{20, 20}, Rect(0, 0, 558, 65)},
        BandSpansCase{"RunsShaded", ds3D, doHorisontal, 518, 25, 100, BandSpansCase::Runs, false,
                      TPoint{20, 20}, Rect(0, 0, 558, 65)},
        BandSpansCase{"RunsFlat", dsFlat, doHorisontal, 518, 25, 100, BandSpansCase::Runs, false,
                      TPoint{20, 20}, Rect(0, 0, 558, 65)},
        BandSpansCase{"OverlappingShaded", ds3D, doHorisontal, 518, 25, 60, BandSpansCase::Overlapping, false,
                      TPoint{20, 20}, Rect(0, 0, 558, 65)},
        BandSpansCase{"OverlappingMirroredClipped", ds3D, doHorisontal, 518, 25, 60,
                      BandSpansCase::Overlapping, true, TPoint{-7, 24}, Rect(60, 30, 400, 40)},
        BandSpansCase{"ScatteredMirroredOffTheLeft", dsFlat, doHorisontal, 518, 25, 100,
                      BandSpansCase::Scattered, true, TPoint{-300, 20}, Rect(0, 0, 558, 65)},
        BandSpansCase{"RunsVertical", ds3D, doVertical, 25, 181, 100, BandSpansCase::Runs, false,
                      TPoint{20, 20}, Rect(0, 0, 65, 221)},
        BandSpansCase{"ScatteredVerticalFlat", dsFlat, doVertical, 25, 181, 100, BandSpansCase::Scattered,
                      false, TPoint{20, 20}, Rect(0, 0, 65, 221)},
        BandSpansCase{"OverlappingVerticalMirroredClipped", ds3D, doVertical, 25, 181, 60,
                      BandSpansCase::Overlapping, true, TPoint{20, -30}, Rect(25, 10, 40, 120)},
        // Thin: the shading's bands pass the fills' edges across.
        BandSpansCase{"RunsThinShaded", ds3D, doHorisontal, 300, 12, 100, BandSpansCase::Runs, false,
                      TPoint{20, 20}, Rect(0, 0, 340, 52)},
        BandSpansCase{"ScatteredThemed", ds3D, doHorisontal, 518, 25, 100, BandSpansCase::Scattered, false,
                      TPoint{20, 20}, Rect(0, 0, 558, 65), true},
        BandSpansCase{"RunsThemed", ds3D, doHorisontal, 518, 25, 100, BandSpansCase::Runs, false,
                      TPoint{20, 20}, Rect(0, 0, 558, 65), true},
        BandSpansCase{"OverlappingThemedMirroredClipped", ds3D, doHorisontal, 518, 25, 60,
                      BandSpansCase::Overlapping, true, TPoint{-7, 24}, Rect(60, 30, 400, 40), true},
        BandSpansCase{"ScatteredThemedMirroredOffTheLeft", ds3D, doHorisontal, 518, 25, 100,
                      BandSpansCase::Scattered, true, TPoint{-300, 20}, Rect(0, 0, 558, 65), true},
        BandSpansCase{"ScatteredThemedVertical", ds3D, doVertical, 25, 181, 100, BandSpansCase::Scattered,
                      false, TPoint{20, 20}, Rect(0, 0, 65, 221), true},
        BandSpansCase{"OverlappingThemedVerticalMirroredClipped", ds3D, doVertical, 25, 181, 60,
                      BandSpansCase::Overlapping, true, TPoint{20, -30}, Rect(25, 10, 40, 120), true},
        // More fills than one batch of stacks holds, a few pixels each.
        BandSpansCase{"RunsThemedManyParts", ds3D, doHorisontal, 518, 25, 300, BandSpansCase::Runs, false,
                      TPoint{20, 20}, Rect(0, 0, 558, 65), true}),
    NameOf<BandSpansCase>);

// Bars of two sizes showing one list in turn, parts changing between their paints: each
// band's fills are brought up to date from its own last paint, not from the other band's.
TEST(ThemedBandFills, BarsOfTwoSizesTakingTurnsWithOneListPaintWhatEachPartInTurnPaints) {
  ThemeServices().SetThemesAvailable(true);
  ThemeServices().SetManifest(kVisualStylesManifest);
  std::mt19937_64 rng(0x7A2);
  constexpr int kParts = 80;
  constexpr std::int64_t kPartSize = 1000;
  TkyResourceStateList list;
  list.InitItems(kParts, kParts * kPartSize);
  for (int i = 0; i < kParts; ++i) list.SetProcessed(list.Items(i), kPartSize / 3);
  const auto paint = [&](TkyProgressBar& bar, std::int32_t width, bool watched) {
    bar.SetUseWindowsThemes(true);
    EXPECT_TRUE(bar.UseWindowsThemes());
    if (watched) bar.SetOnCustomDraw([](TObject*, TkyProgressBarItemType, TCanvas*, TRect, TColor, bool&) {});
    TSurface target(width, 25);
    TCanvas canvas(&target, TPoint{}, Rect(0, 0, width, 25));
    bar.DrawProgress(&list, &canvas, Rect(0, 0, width, 25));
    return std::vector<TPixel>(target.Bits(), target.Bits() + std::size_t(width) * 25);
  };
  TkyProgressBar wide(nullptr), narrow(nullptr), watched(nullptr);
  for (int step = 0; step < 40; ++step) {
    TkyResourceStateItem* item = list.Items(static_cast<int>(rng() % kParts));
    if (step % 4 == 3)
      list.SetStatus(item, static_cast<TkyResourceStatus>(rng() % 6));
    else
      list.SetProcessed(item, item->Processed() == 0 ? kPartSize : 0);
    ASSERT_EQ(paint(wide, 518, false), paint(watched, 518, true)) << "wide, step " << step;
    ASSERT_EQ(paint(narrow, 300, false), paint(watched, 300, true)) << "narrow, step " << step;
  }
  ThemeServices().SetManifest("");
}

// --- The shaded fill as stripes ---------------------------------------------------------------

// The shaded look is five bands painted in order, later ones over earlier ones; thin fills
// let bands pass their edges, and at the 32-bit limits the bands saturate. The stripes that
// stand for them must leave the same pixels, wherever the fill lies against the canvas
// region and the limits of the plane, and the brush in the fill's colour.
TEST(ShadedFill, PaintsWhatItsFiveBandsInOrderWould) {
  std::mt19937 rng(21);
  const TColor colors[] = {clLime, 0x05FA14, clBtnFace, 0x808080, 0x01000000 + 0x336699};
  auto sat = [](std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, kMin32, kMax32));
  };
  for (TkyDrawOrientation orientation : {doHorisontal, doVertical}) {
    TkyProgressBar bar(nullptr);
    bar.SetStyle(ds3D);
    bar.SetOrientation(orientation);
    const bool horizontal = orientation == doHorisontal;
    for (int round = 0; round < 3000; ++round) {
      const std::int32_t thickness = 3 + static_cast<std::int32_t>(rng() % 14);
      const std::int32_t length = 1 + static_cast<std::int32_t>(rng() % 12);
      const std::int32_t along = static_cast<std::int32_t>(rng() % 40) - 10;
      // Across the bar: in the region, at the top (or left) limit of the plane, or at the
      // bottom (or right) one; the canvas origin brings the limits into view.
      const int place = static_cast<int>(rng() % 3);
      const auto k = static_cast<std::int32_t>(rng() % 3);
      const std::int32_t lead = place == 0   ? static_cast<std::int32_t>(rng() % 40) - 10
                                : place == 1 ? kMin32 + k
                                             : kMax32 - k - thickness;
      const std::int32_t trail = lead + thickness;
      const std::int32_t shift = place == 0 ? 3 : place == 1 ? kMax32 : kMin32 + 40;
      const TPoint origin = horizontal ? TPoint{3, shift} : TPoint{shift, 2};
      const TRect clip = place == 0 ? Rect(5, 4, 33, 30) : Rect(0, 0, 40, 40);
      const TRect fill =
          horizontal ? Rect(along, lead, along + length, trail) : Rect(lead, along, trail, along + length);
      const TColor color = colors[rng() % 5];

      // The bands, as rectangles of their own: leading edge light, trailing edge dark.
      auto band = [&](std::int64_t from, std::int64_t to) {
        return horizontal ? Rect(fill.Left, sat(from), fill.Right, sat(to))
                          : Rect(sat(from), fill.Top, sat(to), fill.Bottom);
      };
      const std::pair<TRect, TColor> bands[] = {
          {band(lead, std::int64_t{lead} + 2), bar.ShiftColor(color, 30)},
          {band(std::int64_t{lead} + 2, std::int64_t{lead} + 4), bar.ShiftColor(color, 10)},
          {band(std::int64_t{trail} - 2, trail), bar.ShiftColor(color, -30)},
          {band(std::int64_t{trail} - 4, std::int64_t{trail} - 2), bar.ShiftColor(color, -10)},
          {band(std::int64_t{lead} + 4, std::int64_t{trail} - 4), color}};

      TSurface expected(40, 40), got(40, 40);
      TCanvas reference(&expected, origin, clip);
      TCanvas canvas(&got, origin, clip);
      for (const auto& [rect, bandColor] : bands) {
        reference.SetBrushColor(bandColor);
        reference.FillRect(rect);
      }
      std::vector<TRect> changes;
      canvas.OnChange() = [&](const TRect& r) { changes.push_back(r); };
      bar.DrawClassicFill(&canvas, fill, color);
      ASSERT_TRUE(std::equal(expected.Bits(), expected.Bits() + 40 * 40, got.Bits()))
          << (horizontal ? "horizontal " : "vertical ") << "fill " << fill.Left << ", " << fill.Top << ", "
          << fill.Right << ", " << fill.Bottom;
      EXPECT_EQ(canvas.BrushColor(), color);
      EXPECT_LE(changes.size(), 1u);
    }
  }
}

// --- The classic fill of an empty rectangle -------------------------------------------------

struct EmptyFillCase {
  std::string name;
  TkyDrawStyle style;
  TkyDrawOrientation orientation;
  TRect rect;
};

void PrintTo(const EmptyFillCase& row, std::ostream* os) { *os << row.name; }

class EmptyClassicFill : public testing::TestWithParam<EmptyFillCase> {};

// Nothing is painted, and the canvas keeps the brush the bands would have left: the colour.
TEST_P(EmptyClassicFill, PaintsNothingAndLeavesTheBrush) {
  const EmptyFillCase& c = GetParam();
  TkyProgressBar bar(nullptr);
  bar.SetStyle(c.style);
  bar.SetOrientation(c.orientation);
  TSurface surface(20, 20);
  TCanvas canvas(&surface, TPoint{}, Rect(0, 0, 20, 20));
  canvas.SetBrushColor(clBlue);
  bar.DrawClassicFill(&canvas, c.rect, clLime);
  EXPECT_EQ(canvas.BrushColor(), clLime);
  for (std::int32_t y = 0; y < 20; ++y)
    for (std::int32_t x = 0; x < 20; ++x) ASSERT_EQ(surface.Pixel(x, y), 0u) << x << ", " << y;
}

INSTANTIATE_TEST_SUITE_P(
    Rects, EmptyClassicFill,
    testing::Values(EmptyFillCase{"Horizontal3D", ds3D, doHorisontal, Rect(5, 2, 5, 18)},
                    EmptyFillCase{"HorizontalInverted", ds3D, doHorisontal, Rect(9, 2, 5, 18)},
                    EmptyFillCase{"HorizontalFlat", dsFlat, doHorisontal, Rect(5, 2, 5, 18)},
                    EmptyFillCase{"Vertical3D", ds3D, doVertical, Rect(2, 7, 18, 7)},
                    EmptyFillCase{"ThinAcross3D", ds3D, doHorisontal, Rect(2, 7, 18, 7)}),
    NameOf<EmptyFillCase>);

}  // namespace
