// What the window shows after each button: the classic bars to the pixel, from the layout
// rules and their colours; the themed bars and the list view cells against recorded
// pictures (KY_RECORD=1 records them again).
#include <gtest/gtest.h>

#include "SampleTestSupport.h"
#include "sample/SampleWindow.h"
#include "tests/support/PixelTest.h"

using namespace ky;

namespace {

// Colours of dsWindowsXP_3 (kyProgressBar3) and the 3D shading of a fill: the band rows
// T and T+1 are +30 per channel, T+2 and T+3 +10, B-4 and B-3 -10, B-2 and B-1 -30, where a
// channel that would leave 0..255 keeps its value. Bands of thin fills overlap, later ones
// winning in the order +30, +10, -30, -10.
constexpr TPixel kXp3Background = RGBPixel(0, 85, 229);
constexpr TPixel kXp3Frame = RGBPixel(20, 133, 41);
constexpr TPixel kXp3Item = RGBPixel(20, 133, 41);  // unknown, success, in process
constexpr TPixel kXp3ItemTop = RGBPixel(50, 163, 71);
constexpr TPixel kXp3ItemBottom = RGBPixel(20, 103, 11);
constexpr TPixel kXp3Errors = RGBPixel(244, 197, 11);
constexpr TPixel kXp3Failed = RGBPixel(214, 13, 23);
// The total band is 5 rows high (rows 1 to 5): +30, then -10 twice, then -30 twice.
constexpr TPixel kXp3TotalRow1 = RGBPixel(50, 131, 71);
constexpr TPixel kXp3TotalRow3 = RGBPixel(10, 91, 31);
constexpr TPixel kXp3TotalRow5 = RGBPixel(20, 71, 11);

constexpr TPixel kWhite = RGBPixel(255, 255, 255), kBlue = RGBPixel(0, 0, 255), kGreen = RGBPixel(0, 128, 0),
                 kRed = RGBPixel(255, 0, 0), kYellow = RGBPixel(255, 255, 0);

// Both classic bars are 518 x 25 with a frame and ProgressSplit 25: inner (1, 1, 517, 24),
// total band rows 1 to 5, item band rows 6 to 23, both 516 pixels long. At 25 % the fills
// are: total x 1..63; items x 1..13, 104..114, 207..212, 311..332, 414..427.
struct TProbe {
  const char* what;
  int x, y;  // in the bar
  TPixel bar3, bar5;
};

struct TState {
  const char* name;
  std::vector<std::string> clicks;
  std::vector<TProbe> probes;
};
void PrintTo(const TState& row, std::ostream* os) { *os << row.name; }

const TState kStates[] = {
    {"StartUp",
     {},
     {{"frame", 0, 0, kXp3Frame, kBlue},
      {"frame bottom right", 517, 24, kXp3Frame, kBlue},
      {"empty total", 1, 3, kXp3Background, kWhite},
      {"empty item", 2, 15, kXp3Background, kWhite}}},
    {"Quarter",
     {"btnOne"},
     {{"total top row", 30, 1, kXp3TotalRow1, kGreen},
      {"total middle row", 30, 3, kXp3TotalRow3, kGreen},
      {"total bottom row", 30, 5, kXp3TotalRow5, kGreen},
      {"total last pixel", 63, 3, kXp3TotalRow3, kGreen},
      {"after total", 64, 3, kXp3Background, kWhite},
      {"item 0 in process", 7, 15, kXp3Item, kBlue},
      {"item 0 top band", 7, 6, kXp3ItemTop, kBlue},
      {"item 0 bottom band", 7, 23, kXp3ItemBottom, kBlue},
      {"after item 0", 14, 15, kXp3Background, kWhite},
      {"before item 1", 103, 15, kXp3Background, kWhite},
      {"item 1 errors", 104, 15, kXp3Errors, kYellow},
      {"item 1 last pixel", 114, 15, kXp3Errors, kYellow},
      {"item 2 unknown", 210, 15, kXp3Item, kBlue},
      {"after item 2", 213, 15, kXp3Background, kWhite},
      {"item 3 failed", 320, 15, kXp3Failed, kRed},
      {"item 4 unknown", 420, 15, kXp3Item, kBlue},
      {"after item 4", 428, 15, kXp3Background, kWhite}}},
    {"Half",
     {"btnOne", "btnTwo"},  // total 2490 of 5000: x 1..258
     {{"total last pixel", 258, 3, kXp3TotalRow3, kGreen}, {"after total", 259, 3, kXp3Background, kWhite}}},
    {"FullStillInProcess",
     {"btnOne", "btnThree"},
     {{"total end", 516, 3, kXp3TotalRow3, kGreen},
      {"item 1 complete", 150, 15, kXp3Errors, kYellow},
      {"item 2 starts on item 1's extra pixel", 207, 15, kXp3Item, kBlue},
      {"item 4 end", 516, 15, kXp3Item, kBlue},
      {"frame", 517, 15, kXp3Frame, kBlue}}},
    {"InitAfterFull",
     {"btnOne", "btnThree", "btnInit"},
     {{"empty total", 30, 3, kXp3Background, kWhite}, {"empty item", 7, 15, kXp3Background, kWhite}}},
};

class WindowPixelTest : public ::testing::TestWithParam<TState> {};

}  // namespace

TEST_P(WindowPixelTest, ClassicBarsToThePixel) {
  const TState& s = GetParam();
  auto form = ShowSample();
  for (const std::string& b : s.clicks) ClickButton(*form, b);
  const TSurface window = GrabForm(form.get());
  const TPoint bar3 = InForm(form->kyProgressBar3), bar5 = InForm(form->kyProgressBar5);
  for (const TProbe& p : s.probes) {
    EXPECT_EQ(PixelText(window.Pixel(bar3.X + p.x, bar3.Y + p.y)), PixelText(p.bar3))
        << "kyProgressBar3, " << p.what << " at (" << p.x << ", " << p.y << ")";
    EXPECT_EQ(PixelText(window.Pixel(bar5.X + p.x, bar5.Y + p.y)), PixelText(p.bar5))
        << "kyProgressBar5, " << p.what << " at (" << p.x << ", " << p.y << ")";
  }
}

// The themed bars and the three cells, gathered on one sheet per position: the vertical bar
// at the left, the two horizontal bars and the three cells beside it, one under the other.
TEST_P(WindowPixelTest, ThemedBarsAndCellsMatchTheirPictures) {
  const TState& s = GetParam();
  auto form = ShowSample();
  for (const std::string& b : s.clicks) ClickButton(*form, b);
  const TSurface window = GrabForm(form.get());

  std::vector<TRect> parts;
  for (TkyProgressBar* bar : {form->kyProgressBar1, form->kyProgressBar2, form->kyProgressBar4}) {
    const TPoint at = InForm(bar);
    parts.push_back(Bounds(at.X, at.Y, bar->Width(), bar->Height()));
  }
  for (std::int32_t row : {0, 2, 4}) parts.push_back(ProgressCellInForm(*form, row));

  TSurface sheet(30 + 518, 200);
  FillPixels(sheet.Bits(), std::size_t(sheet.Width()) * std::size_t(sheet.Height()), kWhite);
  TPoint place{0, 0};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const TSurface part = Crop(window, parts[i]);
    for (std::int32_t y = 0; y < part.Height() && place.Y + y < sheet.Height(); ++y)
      for (std::int32_t x = 0; x < part.Width() && place.X + x < sheet.Width(); ++x)
        sheet.SetPixel(place.X + x, place.Y + y, part.Pixel(x, y));
    place = i == 0 ? TPoint{30, 0} : TPoint{30, place.Y + part.Height() + 6};
  }
  EXPECT_TRUE(MatchesReference(sheet, std::string("sample/themed-") + s.name + ".png"));
}

INSTANTIATE_TEST_SUITE_P(Buttons, WindowPixelTest, ::testing::ValuesIn(kStates),
                         [](const auto& row) { return std::string(row.param.name); });
