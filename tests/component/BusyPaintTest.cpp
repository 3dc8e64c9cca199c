// Work of unknown size on the bar: a busy list shows a stripe moving along its band, a busy
// part one moving along its whole place; classic and themed; only where something is busy.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "component/kyProgressBar.h"
#include "tests/support/PixelTest.h"
#include "toolkit/themes/Themes.h"

using namespace ky;

namespace {

constexpr TColor kProcess = 0x00804020;  // red 0x20, green 0x40, blue 0x80
// Halfway to white, channel by channel.
constexpr TPixel kStripe = RGBPixel((0x20 + 256) / 2, (0x40 + 256) / 2, (0x80 + 256) / 2);

struct Picture {
  std::int32_t width, height;
  std::vector<TPixel> pixels;
  TPixel At(std::int32_t x, std::int32_t y) const { return pixels[std::size_t(y) * std::size_t(width) + x]; }
};

Picture PaintBar(TkyProgressBar& bar, TkyResourceStateList* list, std::int32_t width, std::int32_t height,
                 const TkyPaintInputs& inputs = {}) {
  TPaintTarget target(width, height, RGBPixel(255, 0, 255));
  bar.DrawProgress(list, &target.canvas, Rect(0, 0, width, height), inputs);
  Picture picture{width, height, {}};
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x) picture.pixels.push_back(target.surface.Pixel(x, y));
  return picture;
}

// A flat classic bar whose process colour is kProcess, everything else black or white.
void FlatLook(TkyProgressBar& bar, TkyDrawPaintOptions options) {
  bar.SetUseWindowsThemes(false);
  bar.SetBorderStyle(bsNone);
  bar.SetStyle(dsFlat);
  bar.SetOptions(options);
  bar.Colors()->SetBackGround(0x00FFFFFF);
  bar.Colors()->TotalColors()->SetStatusProcess(kProcess);
  bar.Colors()->ItemColors()->SetStatusProcess(kProcess);
}

struct StripeCase {
  std::string name;
  TkyDrawOrientation orientation;
  bool mirrored;
  std::int32_t phase;
  // Where the stripe lies along the bar, counted from the bar's start (left, or bottom).
  std::int32_t from, to;
};
void PrintTo(const StripeCase& c, std::ostream* os) { *os << c.name; }

class BusyStripe : public ::testing::TestWithParam<StripeCase> {};

// A list whose size is not known yet (TotalSize 0) on a bar 200 long and 20 thick: the stripe is
// 40 long (twice the thickness) and crosses 240 pixels over the phases, entering at the start.
TEST_P(BusyStripe, ABusyListShowsTheStripeWhereThePhasePutsIt) {
  const StripeCase& c = GetParam();
  TkyProgressBar bar(nullptr);
  FlatLook(bar, {dpDrawTotal});
  bar.SetOrientation(c.orientation);
  TkyPaintInputs inputs;
  inputs.Mirrored = c.mirrored;
  inputs.BusyPhase = c.phase;
  TkyResourceStateList list;
  list.SetBusy(true);
  const bool vertical = c.orientation == doVertical;
  const Picture picture = PaintBar(bar, &list, vertical ? 20 : 200, vertical ? 200 : 20, inputs);
  for (std::int32_t along = 0; along < 200; ++along) {
    // From the bar's start: the left, the bottom; mirrored, the right, the top.
    const std::int32_t fromStart = c.mirrored != vertical ? 199 - along : along;
    const TPixel expected = fromStart >= c.from && fromStart < c.to ? kStripe : ColorToPixel(kProcess);
    for (std::int32_t across : {0, 10, 19}) {
      const TPixel got = vertical ? picture.At(across, along) : picture.At(along, across);
      ASSERT_EQ(got, expected) << "at " << along << " along, " << across << " across";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Phases, BusyStripe,
    ::testing::Values(StripeCase{"BeforeTheStart", doHorisontal, false, 0, 0, 0},
                      StripeCase{"Entering", doHorisontal, false, 8192, 0, 30},
                      StripeCase{"AQuarter", doHorisontal, false, 16384, 20, 60},
                      StripeCase{"Halfway", doHorisontal, false, 32768, 80, 120},
                      StripeCase{"Leaving", doHorisontal, false, 61440, 185, 200},
                      StripeCase{"PastTheEnd", doHorisontal, false, 65536, 0, 0},
                      StripeCase{"MirroredAQuarter", doHorisontal, true, 16384, 20, 60},
                      StripeCase{"VerticalAQuarterFromTheBottom", doVertical, false, 16384, 20, 60},
                      StripeCase{"VerticalMirroredFromTheTop", doVertical, true, 16384, 20, 60}),
    [](const auto& param) { return param.param.name; });

TEST(BusyPaint, APhaseOutsideTheRangePaintsAsZero) {
  TkyProgressBar bar(nullptr);
  FlatLook(bar, {dpDrawTotal});
  TkyResourceStateList list;
  list.SetBusy(true);
  const Picture atZero = PaintBar(bar, &list, 200, 20);
  for (std::int32_t phase : {-5, TkyPaintInputs::kBusyPhases + 1, std::numeric_limits<std::int32_t>::min()}) {
    TkyPaintInputs inputs;
    inputs.BusyPhase = phase;
    EXPECT_EQ(PaintBar(bar, &list, 200, 20, inputs).pixels, atZero.pixels) << phase;
  }
}

// Parts of 100 on a whole of 400 over 200 pixels: part 1 lies at 50..101 (a fill reaches a
// pixel past its end, as every fill does).
class BusyPartsTest : public ::testing::Test {
protected:
  BusyPartsTest() : bar(nullptr) {
    FlatLook(bar, {dpDrawItems});
    list.InitItems(4, 400);
    for (int i = 0; i < 4; ++i) {
      list.SetStatus(list.Items(i), rsProcess);
      list.SetProcessed(list.Items(i), 30);
    }
  }
  TkyProgressBar bar;
  TkyResourceStateList list;
};

TEST_F(BusyPartsTest, ABusyPartShowsItsWholePlaceAndTheOthersStayAsTheyWere) {
  const Picture plain = PaintBar(bar, &list, 200, 20);
  list.SetBusy(list.Items(1), true);
  TkyPaintInputs inputs;
  inputs.BusyPhase = 32768;  // a stripe of 17 (a third of the place) crossing 68: at 17..34
  const Picture busy = PaintBar(bar, &list, 200, 20, inputs);
  for (std::int32_t x = 0; x < 200; ++x) {
    TPixel expected = plain.At(x, 10);
    if (x >= 50 && x < 101) expected = x >= 67 && x < 84 ? kStripe : ColorToPixel(kProcess);
    ASSERT_EQ(busy.At(x, 10), expected) << "at " << x;
  }
  // The stripe keeps to the part: the neighbours' places are the plain picture's.
  EXPECT_EQ(busy.At(49, 10), plain.At(49, 10));
  EXPECT_EQ(busy.At(101, 10), plain.At(101, 10));
}

TEST_F(BusyPartsTest, BusyPlacesNameEveryPixelThatMovesWithThePhase) {
  list.SetBusy(list.Items(1), true);
  list.SetBusy(list.Items(3), true);
  for (bool themed : {false, true}) {
    SCOPED_TRACE(themed ? "themed" : "classic");
    ThemeServices().SetThemesAvailable(true);
    ThemeServices().SetManifest(kVisualStylesManifest);
    TkyProgressBar look(nullptr);
    if (themed)
      look.SetDrawScheme(dsWindowsTheme_1);
    else
      FlatLook(look, {dpDrawTotal, dpDrawItems});
    look.SetUseWindowsThemes(themed);
    look.SetBorderStyle(bsFrame);
    const std::vector<TRect> places = look.BusyPlaces(&list, Rect(0, 0, 200, 20));
    ASSERT_EQ(places.size(), 2u);
    std::vector<Picture> pictures;
    for (std::int32_t phase : {0, 20000, 40000}) {
      TkyPaintInputs inputs;
      inputs.BusyPhase = phase;
      pictures.push_back(PaintBar(look, &list, 200, 20, inputs));
    }
    ThemeServices().SetManifest("");
    int moved = 0;
    for (std::int32_t y = 0; y < 20; ++y)
      for (std::int32_t x = 0; x < 200; ++x) {
        if (pictures[0].At(x, y) == pictures[1].At(x, y) && pictures[1].At(x, y) == pictures[2].At(x, y))
          continue;
        ++moved;
        bool inside = false;
        for (const TRect& place : places)
          inside = inside || (x >= place.Left && x < place.Right && y >= place.Top && y < place.Bottom);
        ASSERT_TRUE(inside) << "a pixel at " << x << ", " << y << " moved outside the busy places";
      }
    EXPECT_GT(moved, 0) << "the stripe moves";
  }
}

TEST_F(BusyPartsTest, ManyBusyPlacesComeAsTheirBounds) {
  for (int i = 0; i < 4; ++i) list.SetBusy(list.Items(i), true);
  const std::vector<TRect> places = bar.BusyPlaces(&list, Rect(0, 0, 200, 20), {}, 3);
  ASSERT_EQ(places.size(), 1u);
  EXPECT_EQ(places[0], Rect(0, 0, 200, 20));
  EXPECT_TRUE(bar.BusyPlaces(nullptr, Rect(0, 0, 200, 20)).empty());
  list.SetBusy(false);
  for (int i = 0; i < 4; ++i) list.SetBusy(list.Items(i), false);
  EXPECT_TRUE(bar.BusyPlaces(&list, Rect(0, 0, 200, 20)).empty());
}

TEST_F(BusyPartsTest, AHandlerIsOfferedTheBusyPlaceAndMayPaintItItself) {
  list.SetBusy(list.Items(2), true);
  const Picture plain = [&] {
    TkyProgressBar other(nullptr);
    FlatLook(other, {dpDrawItems});
    TkyResourceStateList unmarked;
    unmarked.Assign(&list);
    unmarked.SetBusy(unmarked.Items(2), false);
    return PaintBar(other, &unmarked, 200, 20);
  }();
  std::vector<TRect> offered;
  bar.SetOnCustomDraw(
      [&](TObject*, TkyProgressBarItemType type, TCanvas*, TRect rect, TColor color, bool& handled) {
        if (type != gitProcessItem || rect.Width() != 51) return;
        offered.push_back(rect);
        EXPECT_EQ(color, kProcess);
        handled = true;
      });
  const Picture picture = PaintBar(bar, &list, 200, 20);
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(offered[0], Rect(100, 0, 151, 20));
  EXPECT_EQ(picture.pixels, plain.pixels) << "a handled busy place is left to the handler";
}

}  // namespace
