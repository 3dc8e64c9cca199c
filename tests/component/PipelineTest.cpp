// The painting pipeline: the order, rectangles and colours the custom-draw hook sees, whole
// classic bars, the target rectangle, failure safety and extreme input.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "component/kyProgressBar.h"
#include "tests/support/PixelTest.h"

using namespace ky;

namespace {

// Drives TkyProgressBar::DrawProgress onto small test surfaces and checks both the custom-draw
// calls it makes and the pixels it leaves. XpBar and SampleList build a known bar and list,
// HookLog records each hook call and can take over, paint or throw inside it, and Target shows by
// its starting colour what was never reached. Elements come in a fixed order: frame if there is
// one, background, total, then the items, so tests find a call by its index. They are painted on
// an off-screen canvas first, which is why a handler that throws leaves the target as it was.
constexpr std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kMin64 = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();
constexpr TPixel kUntouched = RGBPixel(1, 2, 3);

// dsWindowsXP_1 colours.
constexpr TColor kBlue = 0x00FF0000, kWhite = 0x00FFFFFF, kGreen = 0x00008000, kRed = 0x000000FF,
                 kYellow = 0x0000FFFF;

// Starts the surface in a colour that none of these bars paints with, so a pixel still holding it
// has not been written.
struct Target : TPaintTarget {
  Target(std::int32_t w, std::int32_t h) : TPaintTarget(w, h, kUntouched) {}
};

// The list of the layout's worked examples: five items of 1000 in 5000, with the given
// amounts; items 0, 1 and 3 are in process, with errors and failed, as in the sample.
std::unique_ptr<TkyResourceStateList> SampleList(const std::vector<std::int64_t>& processed) {
  auto list = std::make_unique<TkyResourceStateList>();
  // The total stays 5000 whatever the number of amounts, so five items get 1000 each, at offsets
  // 0, 1000, 2000 and so on.
  list->InitItems(static_cast<std::int64_t>(processed.size()), 5000);
  for (std::size_t i = 0; i < processed.size(); ++i)
    list->SetProcessed(list->Items(static_cast<int>(i)), processed[i]);
  // The statuses belong to the five-item example. Items 2 and 4 keep the status InitItems gave
  // them, which the expected calls show as blue, like rsProcess.
  if (processed.size() == 5) {
    list->SetStatus(list->Items(0), rsProcess);
    list->SetStatus(list->Items(1), rsErrors);
    list->SetStatus(list->Items(3), rsFailed);
  }
  return list;
}

// The amounts add up to 600 of 5000, or 12 percent. On the 148 pixels inside a framed bar that is
// 17.76; the expected total runs from 1 to 20, which is 18 after rounding plus one pixel.
const std::vector<std::int64_t> kE1Amounts = {120, 100, 50, 200, 130};
// With every item complete the extra pixel makes neighbours overlap: item 0 ends at 32 and item 1
// begins at 31. The last item would end at 119 + 31 = 150 and is held at the inner edge, 149.
const std::vector<std::int64_t> kE4Amounts = {1000, 1000, 1000, 1000, 1000};

// A bar without a parent in the dsWindowsXP_1 look with the examples' split of 80.
std::unique_ptr<TkyProgressBar> XpBar(TkyBorderStyle border = bsFrame,
                                      TkyDrawOrientation orientation = doHorisontal) {
  auto bar = std::make_unique<TkyProgressBar>(nullptr);
  bar->SetDrawScheme(dsWindowsXP_1);
  bar->SetOrientation(orientation);
  bar->SetBorderStyle(border);
  // The split gives the total 80 percent of the thickness. Inside a frame, 18 rows give 14.4, so
  // the total takes rows 1 to 15 and the items the four rows up to 19. Without a frame, 20 rows
  // split into 16 and 4.
  bar->SetProgressSplit(80);
  return bar;
}

struct HookCall {
  TkyProgressBarItemType type;
  TRect rect;
  TColor color;
  // Equality over all three fields lets a whole recorded sequence be compared with the expected
  // one in a single check, including its length and order.
  friend bool operator==(const HookCall&, const HookCall&) = default;
};

// The type is cast to int so that it prints as a number, and std::dec is restored because std::hex
// would stay in force for whatever the stream prints next.
std::ostream& operator<<(std::ostream& os, const HookCall& c) {
  return os << "{type " << int(c.type) << ", " << ToString(c.rect) << ", 0x" << std::hex << c.color
            << std::dec << "}";
}

// Records every hook call of a bar; `handle` chooses which elements a handler takes over,
// `inside` runs within each call.
struct HookLog {
  // The handler keeps `this`, so a HookLog must stay at its address and must outlive every paint
  // of the bar it watches. Copying or moving it would leave the bar calling the old object.
  explicit HookLog(TkyProgressBar& bar) {
    bar.SetOnCustomDraw([this](TObject*, TkyProgressBarItemType type, TCanvas* canvas, TRect rect,
                               TColor color, bool& handled) {
      // The call is recorded before `inside` runs, so a call whose handler throws or changes the
      // list is still counted.
      calls.push_back({type, rect, color});
      canvases.push_back(canvas);
      if (inside) inside(type, canvas, rect);
      // With no `handle` set this yields false and the bar does its own filling. It comes after
      // `inside`, so a handler can paint an element and then claim it.
      handled = handle && handle(type);
    });
  }
  std::vector<HookCall> calls;
  // Kept for comparing identities only. The canvases belong to a paint that is over by the time a
  // test looks at them, so they must not be dereferenced.
  std::vector<TCanvas*> canvases;
  std::function<bool(TkyProgressBarItemType)> handle;
  std::function<void(TkyProgressBarItemType, TCanvas*, const TRect&)> inside;
};

// --- The hook order table ------------------------------------------------------------------

struct OrderCase {
  const char* name;
  TkyBorderStyle border;
  TkyDrawOrientation orientation;
  TkyDrawPaintOptions options;
  std::int32_t width, height;
  std::optional<std::vector<std::int64_t>> amounts;  // none: no list
  // A value other than 5000 makes the test swap in a fresh list with this total, and the amounts
  // are then not applied.
  std::int64_t totalSize;
  std::vector<HookCall> expected;
};
void PrintTo(const OrderCase& row, std::ostream* os) { *os << row.name; }

class PipelineOrderTest : public ::testing::TestWithParam<OrderCase> {};

// Runs one row through a bar that never takes an element over, so the log holds everything that
// would be filled, empty rectangles included.
TEST_P(PipelineOrderTest, ConsultsTheHookInOrderWithSurfaceRectangles) {
  const OrderCase& c = GetParam();
  auto bar = XpBar(c.border, c.orientation);
  bar->SetOptions(c.options);
  std::unique_ptr<TkyResourceStateList> list;
  if (c.amounts) {
    list = SampleList(*c.amounts);
    // SampleList is tied to a total of 5000, so another total needs a list of its own. The rows
    // that do this have a total of 0 or -5 and expect neither the total nor the items to be
    // offered, though the list holds five items.
    if (c.totalSize != 5000) {
      auto other = std::make_unique<TkyResourceStateList>();
      other->InitItems(5, c.totalSize);
      list = std::move(other);
    }
  }
  HookLog log(*bar);
  Target t(c.width, c.height);
  bar->DrawProgress(list.get(), &t.canvas, Rect(0, 0, c.width, c.height));

  EXPECT_EQ(log.calls, c.expected);
  for (TCanvas* canvas : log.canvases) {
    EXPECT_EQ(canvas, log.canvases.front()) << "one off-screen canvas for every element";
    EXPECT_NE(canvas, &t.canvas) << "the hook paints off screen";
  }
}

std::vector<HookCall> ItemCalls(const std::vector<TRect>& rects) {
  // Colours go by position: item 1 has errors and is yellow, item 3 failed and is red. There are
  // five entries, so a caller may pass five rectangles at most.
  const TColor colors[] = {kBlue, kYellow, kBlue, kRed, kBlue};  // by the items' statuses
  std::vector<HookCall> calls;
  for (std::size_t i = 0; i < rects.size(); ++i) calls.push_back({gitProcessItem, rects[i], colors[i]});
  return calls;
}

// The first list is taken by value and extended, so a row can join its frame, background and total
// calls to its item calls in one expression.
std::vector<HookCall> Concat(std::vector<HookCall> a, const std::vector<HookCall>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const TkyDrawPaintOptions kBoth{dpDrawTotal, dpDrawItems};

// The item rectangles fit one rule: offset and length are scaled separately, rounded, and a length
// above zero gets one more pixel. For E1's item 3, 3000 of 5000 on 148 pixels is 88.8, so it
// starts at 1 + 89 = 90; its 200 give 5.92, so it is 6 + 1 = 7 long and ends at 97. A vertical bar
// measures from the bottom: item 3 starts at 180 - 107 = 73 and rises 7 + 1 rows to 65.
INSTANTIATE_TEST_SUITE_P(
    Cases, PipelineOrderTest,
    ::testing::Values(
        OrderCase{"E1FramedHorizontal", bsFrame, doHorisontal, kBoth, 150, 20, kE1Amounts, 5000,
                  Concat({{gitFrame, Rect(0, 0, 150, 20), kBlue},
                          {gitBackGround, Rect(1, 1, 149, 19), kWhite},
                          {gitProcessTotal, Rect(1, 1, 20, 15), kGreen}},
                         ItemCalls({Rect(1, 15, 6, 19), Rect(31, 15, 35, 19), Rect(60, 15, 62, 19),
                                    Rect(90, 15, 97, 19), Rect(119, 15, 124, 19)}))},
        OrderCase{"E2Unframed", bsNone, doHorisontal, kBoth, 150, 20, kE1Amounts, 5000,
                  Concat({{gitBackGround, Rect(0, 0, 150, 20), kWhite},
                          {gitProcessTotal, Rect(0, 0, 19, 16), kGreen}},
                         ItemCalls({Rect(0, 16, 5, 20), Rect(30, 16, 34, 20), Rect(60, 16, 63, 20),
                                    Rect(90, 16, 97, 20), Rect(120, 16, 125, 20)}))},
        OrderCase{"E3Vertical", bsFrame, doVertical, kBoth, 25, 181, kE1Amounts, 5000,
                  Concat({{gitFrame, Rect(0, 0, 25, 181), kBlue},
                          {gitBackGround, Rect(1, 1, 24, 180), kWhite},
                          {gitProcessTotal, Rect(1, 158, 19, 180), kGreen}},
                         ItemCalls({Rect(19, 175, 24, 180), Rect(19, 139, 24, 144), Rect(19, 105, 24, 108),
                                    Rect(19, 65, 24, 73), Rect(19, 31, 24, 37)}))},
        OrderCase{"E4Complete", bsFrame, doHorisontal, kBoth, 150, 20, kE4Amounts, 5000,
                  Concat({{gitFrame, Rect(0, 0, 150, 20), kBlue},
                          {gitBackGround, Rect(1, 1, 149, 19), kWhite},
                          {gitProcessTotal, Rect(1, 1, 149, 15), kGreen}},
                         ItemCalls({Rect(1, 15, 32, 19), Rect(31, 15, 62, 19), Rect(60, 15, 91, 19),
                                    Rect(90, 15, 121, 19), Rect(119, 15, 149, 19)}))},
        OrderCase{
            "ItemsOnlyUseTheWholeInside", bsFrame, doHorisontal, TkyDrawPaintOptions{dpDrawItems}, 150, 20,
            kE1Amounts, 5000,
            Concat({{gitFrame, Rect(0, 0, 150, 20), kBlue}, {gitBackGround, Rect(1, 1, 149, 19), kWhite}},
                   ItemCalls({Rect(1, 1, 6, 19), Rect(31, 1, 35, 19), Rect(60, 1, 62, 19),
                              Rect(90, 1, 97, 19), Rect(119, 1, 124, 19)}))},
        OrderCase{"TotalOnly",
                  bsFrame,
                  doHorisontal,
                  TkyDrawPaintOptions{dpDrawTotal},
                  150,
                  20,
                  kE1Amounts,
                  5000,
                  {{gitFrame, Rect(0, 0, 150, 20), kBlue},
                   {gitBackGround, Rect(1, 1, 149, 19), kWhite},
                   {gitProcessTotal, Rect(1, 1, 20, 19), kGreen}}},
        OrderCase{"NeitherBand",
                  bsFrame,
                  doHorisontal,
                  TkyDrawPaintOptions{},
                  150,
                  20,
                  kE1Amounts,
                  5000,
                  {{gitFrame, Rect(0, 0, 150, 20), kBlue}, {gitBackGround, Rect(1, 1, 149, 19), kWhite}}},
        OrderCase{"NoList",
                  bsFrame,
                  doHorisontal,
                  kBoth,
                  150,
                  20,
                  std::nullopt,
                  0,
                  {{gitFrame, Rect(0, 0, 150, 20), kBlue}, {gitBackGround, Rect(1, 1, 149, 19), kWhite}}},
        OrderCase{"TotalSizeZero",
                  bsFrame,
                  doHorisontal,
                  kBoth,
                  150,
                  20,
                  kE1Amounts,
                  0,
                  {{gitFrame, Rect(0, 0, 150, 20), kBlue}, {gitBackGround, Rect(1, 1, 149, 19), kWhite}}},
        OrderCase{"TotalSizeNegative",
                  bsNone,
                  doHorisontal,
                  kBoth,
                  150,
                  20,
                  kE1Amounts,
                  -5,
                  {{gitBackGround, Rect(0, 0, 150, 20), kWhite}}},
        // Items that processed nothing are still offered, with empty rectangles.
        OrderCase{"NothingProcessed", bsFrame, doHorisontal, kBoth, 150, 20,
                  std::vector<std::int64_t>{0, 0, 0, 0, 0}, 5000,
                  Concat({{gitFrame, Rect(0, 0, 150, 20), kBlue},
                          {gitBackGround, Rect(1, 1, 149, 19), kWhite},
                          {gitProcessTotal, Rect(1, 1, 1, 15), kGreen}},
                         ItemCalls({Rect(1, 15, 1, 19), Rect(31, 15, 31, 19), Rect(60, 15, 60, 19),
                                    Rect(90, 15, 90, 19), Rect(119, 15, 119, 19)}))}),
    [](const auto& row) { return std::string(row.param.name); });

// --- Whole classic bars ---------------------------------------------------------------------

struct PictureCase {
  const char* name;
  TkyBorderStyle border;
  TkyDrawOrientation orientation;
  std::int32_t width, height;
  // Points at one of the namespace-level amount lists, which live as long as the tests that run. A
  // list local to a function would not do here.
  const std::vector<std::int64_t>* amounts;
  const char* reference;
};
void PrintTo(const PictureCase& row, std::ostream* os) { *os << row.name; }

class PipelineClassicPictureTest : public ::testing::TestWithParam<PictureCase> {};

// Compares the finished pixels with a stored picture, and so covers the shading that the hook's
// rectangles and colours do not show.
TEST_P(PipelineClassicPictureTest, MatchesTheRecordedBar) {
  const PictureCase& c = GetParam();
  auto bar = XpBar(c.border, c.orientation);
  auto list = SampleList(*c.amounts);
  Target t(c.width, c.height);
  bar->DrawProgress(list.get(), &t.canvas, Rect(0, 0, c.width, c.height));
  EXPECT_TRUE(MatchesReference(t.surface, c.reference));
}

// The rows repeat the geometry and amounts of E1 to E4 in the order table. If a picture fails
// while its row there passes, the layout is right and the painting has changed.
INSTANTIATE_TEST_SUITE_P(
    LayoutExamples, PipelineClassicPictureTest,
    ::testing::Values(PictureCase{"E1", bsFrame, doHorisontal, 150, 20, &kE1Amounts, "component/xp1-e1.png"},
                      PictureCase{"E2", bsNone, doHorisontal, 150, 20, &kE1Amounts, "component/xp1-e2.png"},
                      PictureCase{"E3", bsFrame, doVertical, 25, 181, &kE1Amounts, "component/xp1-e3.png"},
                      PictureCase{"E4", bsFrame, doHorisontal, 150, 20, &kE4Amounts, "component/xp1-e4.png"}),
    [](const auto& row) { return std::string(row.param.name); });

// Spot checks worked out by hand for E1, so that the recorded picture is not the only
// witness of the classic colours.
TEST(PipelineClassicPictureTest, E1ColoursByHand) {
  auto bar = XpBar();
  auto list = SampleList(kE1Amounts);
  Target t(150, 20);
  bar->DrawProgress(list.get(), &t.canvas, Rect(0, 0, 150, 20));

  EXPECT_TRUE(AllPixelsAre(t.surface, Rect(0, 0, 150, 1), ColorToPixel(kBlue)));        // frame
  EXPECT_TRUE(AllPixelsAre(t.surface, Rect(20, 1, 31, 15), ColorToPixel(kWhite)));      // background
  // A shade is added to each of the three channels. For +30, the green byte 0x80 becomes 0x9E and
  // the two zero bytes become 0x1E.
  EXPECT_TRUE(AllPixelsAre(t.surface, Rect(1, 1, 20, 3), ColorToPixel(0x001E9E1E)));    // green +30
  EXPECT_TRUE(AllPixelsAre(t.surface, Rect(1, 3, 20, 5), ColorToPixel(0x000A8A0A)));    // green +10
  EXPECT_TRUE(AllPixelsAre(t.surface, Rect(1, 5, 20, 11), ColorToPixel(kGreen)));       // middle
  // Darker shades stop at zero in each channel: 0x80 - 10 gives 0x76, while the channels already
  // at 0 stay there.
  EXPECT_TRUE(AllPixelsAre(t.surface, Rect(1, 11, 20, 13), ColorToPixel(0x00007600)));  // green -10
  EXPECT_TRUE(AllPixelsAre(t.surface, Rect(1, 13, 20, 15), ColorToPixel(0x00006200)));  // green -30
  // Item 0 is four rows thick: the dark bands cover the light ones.
  EXPECT_TRUE(AllPixelsAre(t.surface, Rect(1, 15, 6, 17), ColorToPixel(0x00F50000)));
  // The blue byte 0xFF less 30 is 0xE1; the two rows above it, at -10, are 0xF5.
  EXPECT_TRUE(AllPixelsAre(t.surface, Rect(1, 17, 6, 19), ColorToPixel(0x00E10000)));
  // Item 3 failed: red, shaded the same way.
  EXPECT_TRUE(AllPixelsAre(t.surface, Rect(90, 15, 97, 17), ColorToPixel(0x000000F5)));
}

// Claiming the total must suppress that one fill and nothing else. Its area keeps the white that
// the background laid down earlier.
TEST(PipelineTest, HandledTotalLeavesItsAreaAndStillPaintsTheItems) {
  auto bar = XpBar();
  auto list = SampleList(kE1Amounts);
  HookLog log(*bar);
  log.handle = [](TkyProgressBarItemType type) { return type == gitProcessTotal; };
  Target t(150, 20);
  bar->DrawProgress(list.get(), &t.canvas, Rect(0, 0, 150, 20));
  // Frame, background and total make three calls and the items five more; a claimed element is
  // still offered once.
  EXPECT_EQ(log.calls.size(), 8u);
  EXPECT_TRUE(AllPixelsAre(t.surface, Rect(1, 1, 149, 15), ColorToPixel(kWhite)));
  EXPECT_TRUE(AllPixelsAre(t.surface, Rect(1, 17, 6, 19), ColorToPixel(0x00E10000)));
}

// The handler paints on the canvas it is given and claims each item, so the bar does not fill over
// it. The result is one flat colour without shading bands, which shows that it came from the
// handler.
TEST(PipelineTest, WhatAHandlerPaintsReachesTheTarget) {
  auto bar = XpBar();
  auto list = SampleList(kE1Amounts);
  HookLog log(*bar);
  log.handle = [](TkyProgressBarItemType type) { return type == gitProcessItem; };
  log.inside = [](TkyProgressBarItemType type, TCanvas* canvas, const TRect& rect) {
    if (type != gitProcessItem) return;
    canvas->SetBrushColor(0x00123456);
    canvas->FillRect(rect);
  };
  Target t(150, 20);
  bar->DrawProgress(list.get(), &t.canvas, Rect(0, 0, 150, 20));
  EXPECT_TRUE(AllPixelsAre(t.surface, Rect(90, 15, 97, 19), ColorToPixel(0x00123456)));
}

// The fill reads its colour after the hook; the hook is told the colour before.
TEST(PipelineTest, FillUsesTheColourTheHandlerLeft) {
  auto bar = XpBar();
  auto list = SampleList(kE1Amounts);
  HookLog log(*bar);
  // The changes are made during the call for the very element they affect, after its colour was
  // passed to the hook and before the bar fills it.
  log.inside = [&](TkyProgressBarItemType type, TCanvas*, const TRect& rect) {
    if (type == gitProcessTotal) bar->Colors()->TotalColors()->SetStatusProcess(0x00000080);
    if (type == gitProcessItem && rect == Rect(90, 15, 97, 19))  // item 3, the failed one
      bar->Colors()->ItemColors()->SetStatusFailed(0x00808000);
  };
  Target t(150, 20);
  bar->DrawProgress(list.get(), &t.canvas, Rect(0, 0, 150, 20));
  // Index 2 is the total, after frame and background. The items start at index 3, so index 6 is
  // item 3. Both calls must still report the old colours.
  EXPECT_EQ(log.calls.at(2).color, kGreen);
  EXPECT_EQ(log.calls.at(6).color, kRed);
  EXPECT_TRUE(AllPixelsAre(t.surface, Rect(1, 5, 20, 11), ColorToPixel(0x00000080)));
  // In an item four rows thick the upper two rows carry the -10 shade, so the expected value is
  // the new colour shifted by the same amount.
  EXPECT_TRUE(AllPixelsAre(t.surface, Rect(90, 15, 97, 17), ColorToPixel(bar->ShiftColor(0x00808000, -10))));
}

// Both items are complete, so each owns half of the item band and the total fills its own. The
// total takes its colour from the list's combined status, which is failed although item 1
// succeeded, and from a different colour set than the items.
TEST(PipelineTest, TotalAndItemsTakeTheirOwnStatusColours) {
  auto bar = XpBar();
  auto list = std::make_unique<TkyResourceStateList>();
  list->InitItems(2, 100);
  list->SetProcessed(list->Items(0), 50);
  list->SetProcessed(list->Items(1), 50);
  list->SetStatus(list->Items(0), rsFailed);
  list->SetStatus(list->Items(1), rsSuccess);
  ASSERT_EQ(list->GetStatus(), rsFailed);
  // The flat style leaves the fills unshaded, so the set colours can be compared directly.
  bar->SetStyle(dsFlat);
  bar->Colors()->TotalColors()->SetStatusFailed(0x00111111);
  bar->Colors()->ItemColors()->SetStatusSuccess(0x00222222);
  bar->Colors()->ItemColors()->SetStatusFailed(0x00333333);
  Target t(150, 20);
  bar->DrawProgress(list.get(), &t.canvas, Rect(0, 0, 150, 20));
  // Row 5 lies in the total band (1 to 15) and row 17 in the item band (15 to 19). Item 1 starts
  // at 1 + 74 = 75, so column 100 belongs to it.
  EXPECT_EQ(t.surface.Pixel(5, 5), ColorToPixel(0x00111111));
  EXPECT_EQ(t.surface.Pixel(5, 17), ColorToPixel(0x00333333));
  EXPECT_EQ(t.surface.Pixel(100, 17), ColorToPixel(0x00222222));
}

// A status byte outside the six is painted as rsUnknown instead of reading past the table.
TEST(PipelineTest, UnknownStatusBytePaintsAsUnknown) {
  auto bar = XpBar();
  bar->SetStyle(dsFlat);
  auto list = std::make_unique<TkyResourceStateList>();
  list->InitItems(1, 100);
  list->SetProcessed(list->Items(0), 100);
  list->SetStatus(list->Items(0), static_cast<TkyResourceStatus>(200));
  HookLog log(*bar);
  Target t(150, 20);
  bar->DrawProgress(list.get(), &t.canvas, Rect(0, 0, 150, 20));
  ASSERT_EQ(log.calls.size(), 4u);
  // Index 3 is the single item, after frame, background and total. The expected colour is looked
  // up in the bar's own set, so the test does not depend on its value.
  EXPECT_EQ(log.calls[3].color, (*bar->Colors()->ItemColors())[rsUnknown]);
}

// The item count is read once and every index of it is asked for: a handler that removes
// items makes the list's range check raise, and nothing reaches the target.
TEST(PipelineTest, HandlerThatEmptiesTheListRaisesAndLeavesTheTargetUntouched) {
  auto bar = XpBar();
  auto list = SampleList(kE1Amounts);
  HookLog log(*bar);
  log.inside = [&](TkyProgressBarItemType type, TCanvas*, const TRect&) {
    // The list is emptied while item 0 is being offered. The walk then asks for item 1, which is
    // why the message below names index 1.
    if (type == gitProcessItem && list->Count() > 0) list->Clear();
  };
  Target t(150, 20);
  try {
    bar->DrawProgress(list.get(), &t.canvas, Rect(0, 0, 150, 20));
    ADD_FAILURE() << "no error";
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), "List index out of bounds (1)");
  }
  EXPECT_EQ(log.calls.size(), 4u);  // frame, background, total, the first item
  // The frame, background and total were already painted when the error was raised, yet only off
  // screen, so even the frame's corner keeps the starting colour.
  EXPECT_TRUE(AllPixelsAre(t.surface, Rect(0, 0, 150, 20), kUntouched));
}

// An item deleted by its own handler is not filled (it no longer exists); the walk goes on.
TEST(PipelineTest, ItemDeletedByItsOwnHandlerIsNotFilled) {
  auto bar = XpBar();
  auto list = SampleList(kE1Amounts);
  HookLog log(*bar);
  log.inside = [&](TkyProgressBarItemType type, TCanvas*, const TRect& rect) {
    // The rectangle picks out item 4. As it is the last, no later index is asked for and the range
    // check that ends the previous test does not come into play.
    if (type == gitProcessItem && rect == Rect(119, 15, 124, 19)) list->Delete(4);  // the last item
  };
  Target t(150, 20);
  bar->DrawProgress(list.get(), &t.canvas, Rect(0, 0, 150, 20));
  EXPECT_EQ(log.calls.size(), 8u);
  EXPECT_TRUE(AllPixelsAre(t.surface, Rect(90, 15, 97, 17), ColorToPixel(0x000000F5)));  // item 3
  EXPECT_TRUE(AllPixelsAre(t.surface, Rect(119, 15, 124, 19), ColorToPixel(kWhite)));    // item 4
}

// Whether the items are painted is decided after the total and its hook.
TEST(PipelineTest, TotalHandlerChangingOptionsDecidesWhetherItemsArePainted) {
  struct Row {
    const char* name;
    TkyDrawPaintOptions before, after;
    std::size_t calls;
  };
  const Row rows[] = {
      {"items switched off", kBoth, TkyDrawPaintOptions{dpDrawTotal}, 3},  // frame, background, total
      {"items switched on", TkyDrawPaintOptions{dpDrawTotal}, kBoth, 8},   // and the five items
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto bar = XpBar();
    bar->SetOptions(row.before);
    auto list = SampleList(kE1Amounts);
    HookLog log(*bar);
    // The options change inside the total's own call, the last moment at which they can still
    // affect the items.
    log.inside = [&](TkyProgressBarItemType type, TCanvas*, const TRect&) {
      if (type == gitProcessTotal) bar->SetOptions(row.after);
    };
    Target t(150, 20);
    bar->DrawProgress(list.get(), &t.canvas, Rect(0, 0, 150, 20));
    // The count is asserted rather than expected, because the loop below indexes the log up to
    // row.calls.
    ASSERT_EQ(log.calls.size(), row.calls);
    for (std::size_t i = 3; i < row.calls; ++i) EXPECT_EQ(log.calls[i].type, gitProcessItem);
  }
}

// --- The target rectangle -----------------------------------------------------------------

TEST(PipelineTest, PaintsIntoAnyRectangleOfALargerCanvas) {
  auto bar = XpBar();
  auto list = SampleList(kE1Amounts);
  Target alone(150, 20);
  bar->DrawProgress(list.get(), &alone.canvas, Rect(0, 0, 150, 20));

  // The log is attached after the reference picture is painted, so index 0 is the frame of the
  // second paint.
  HookLog log(*bar);
  Target large(200, 40);
  bar->DrawProgress(list.get(), &large.canvas, Rect(10, 5, 160, 25));
  EXPECT_EQ(log.calls.at(0).rect, Rect(0, 0, 150, 20)) << "hooks see surface coordinates";
  for (std::int32_t y = 0; y < 40; ++y)
    for (std::int32_t x = 0; x < 200; ++x) {
      const bool inside = x >= 10 && x < 160 && y >= 5 && y < 25;
      // The rectangle has the same 150 x 20 size with its corner at (10, 5), so target pixel (10,
      // 5) must equal pixel (0, 0) of the bar painted alone. Around it the starting colour must
      // survive.
      const TPixel expected = inside ? alone.surface.Pixel(x - 10, y - 5) : kUntouched;
      ASSERT_EQ(PixelText(large.surface.Pixel(x, y)), PixelText(expected)) << x << "," << y;
    }
}

// --- Failure safety --------------------------------------------------------------------------

class PipelineFailureTest : public ::testing::TestWithParam<TkyProgressBarItemType> {};

// Throws from each element in turn. The exception must pass through DrawProgress unchanged, and a
// failure at the last kind, the items, must leave as little behind as one at the frame.
TEST_P(PipelineFailureTest, RaisingHandlerLeavesTheTargetUntouched) {
  auto bar = XpBar();
  auto list = SampleList(kE1Amounts);
  const TkyProgressBarItemType failing = GetParam();
  HookLog log(*bar);
  log.inside = [&](TkyProgressBarItemType type, TCanvas* canvas, const TRect& rect) {
    canvas->SetBrushColor(kRed);
    canvas->FillRect(rect);  // paints off screen before failing
    if (type == failing) throw std::runtime_error("handler failed");
  };
  Target t(150, 20);
  EXPECT_THROW(bar->DrawProgress(list.get(), &t.canvas, Rect(0, 0, 150, 20)), std::runtime_error);
  EXPECT_TRUE(AllPixelsAre(t.surface, Rect(0, 0, 150, 20), kUntouched));
  // The bar paints normally afterwards (and the sanitizer build finds no leak).
  log.inside = nullptr;
  bar->DrawProgress(list.get(), &t.canvas, Rect(0, 0, 150, 20));
  EXPECT_EQ(t.surface.Pixel(0, 0), ColorToPixel(kBlue));
}

std::string ElementName(const ::testing::TestParamInfo<TkyProgressBarItemType>& row) {
  // The names are looked up by enumerator value, so this needs the four types to count from 0 in
  // this order. A new type needs a name here before it is added to the suite.
  static const char* const kNames[] = {"Frame", "BackGround", "ProcessTotal", "ProcessItem"};
  return kNames[row.param];
}

INSTANTIATE_TEST_SUITE_P(Elements, PipelineFailureTest,
                         ::testing::Values(gitFrame, gitBackGround, gitProcessTotal, gitProcessItem),
                         ElementName);

// --- Extreme input ----------------------------------------------------------------------------

enum class Outcome { Nothing, Painted, TooLarge };

// Pairs a target rectangle with the single kind of result it must give; the test picks its checks
// by that outcome.
struct ExtremeTargetCase {
  const char* name;
  TRect target;
  Outcome outcome;
};
void PrintTo(const ExtremeTargetCase& row, std::ostream* os) { *os << row.name; }

class PipelineExtremeTargetTest : public ::testing::TestWithParam<ExtremeTargetCase> {};

// An empty or inverted target paints nothing and consults no hook; a target wider or higher
// than any bitmap raises the toolkit's size error before anything is painted.
TEST_P(PipelineExtremeTargetTest, PaintsWhatFitsOrNothing) {
  const ExtremeTargetCase& c = GetParam();
  // Each target is tried with and without Windows themes, since the size rules must hold whichever
  // way the bar is drawn.
  for (const bool themes : {false, true}) {
    auto bar = XpBar();
    if (themes) bar->SetUseWindowsThemes(true);
    auto list = SampleList(kE1Amounts);
    HookLog log(*bar);
    Target t(40, 30);
    switch (c.outcome) {
      case Outcome::TooLarge:
        EXPECT_THROW(bar->DrawProgress(list.get(), &t.canvas, c.target), EOutOfResources);
        // An empty log shows that the size error came before the first hook call, not halfway
        // through the paint.
        EXPECT_TRUE(log.calls.empty());
        EXPECT_TRUE(AllPixelsAre(t.surface, Rect(0, 0, 40, 30), kUntouched));
        break;
      case Outcome::Nothing:
        bar->DrawProgress(list.get(), &t.canvas, c.target);
        EXPECT_TRUE(log.calls.empty());
        EXPECT_TRUE(AllPixelsAre(t.surface, Rect(0, 0, 40, 30), kUntouched));
        break;
      case Outcome::Painted:
        bar->DrawProgress(list.get(), &t.canvas, c.target);
        // Only the calls are counted here. Some of these targets lie wholly outside the 40 x 30
        // surface, and the hook must be consulted for them all the same.
        EXPECT_EQ(log.calls.size(), 8u);
        break;
    }
  }
}

// The differences need more than 32 bits. For InvertedAcrossThePlane, right minus left is
// -4294967295, which 32 bits would hold as 1; for WiderThanTheRange it is 4294967295, which would
// become -1 and look inverted, so nothing would be painted where an error is due.
INSTANTIATE_TEST_SUITE_P(
    Cases, PipelineExtremeTargetTest,
    ::testing::Values(
        ExtremeTargetCase{"ZeroWidth", Rect(5, 5, 5, 25), Outcome::Nothing},
        ExtremeTargetCase{"ZeroHeight", Rect(5, 5, 25, 5), Outcome::Nothing},
        ExtremeTargetCase{"Inverted", Rect(30, 20, 0, 0), Outcome::Nothing},
        // A 32-bit difference would make this a target one pixel wide.
        ExtremeTargetCase{"InvertedAcrossThePlane", Rect(kMax32, 0, kMin32, 10), Outcome::Nothing},
        ExtremeTargetCase{"WiderThanTheRange", Rect(kMin32, 0, kMax32, 10), Outcome::TooLarge},
        ExtremeTargetCase{"WholePlane", Rect(kMin32, kMin32, kMax32, kMax32), Outcome::TooLarge},
        ExtremeTargetCase{"WiderThanABitmap", Rect(0, 0, 40000, 10), Outcome::TooLarge},
        ExtremeTargetCase{"FarAway", Rect(kMax32 - 150, kMax32 - 20, kMax32, kMax32), Outcome::Painted},
        ExtremeTargetCase{"FarAwayNegative", Rect(kMin32, kMin32, kMin32 + 150, kMin32 + 20),
                          Outcome::Painted},
        ExtremeTargetCase{"PartlyOffTheCanvas", Rect(-100, -5, 50, 15), Outcome::Painted}),
    [](const auto& row) { return std::string(row.param.name); });

// The target starts at (-100, -5), so surface pixel (0, 0) shows the bar's pixel (100, 5). The bar
// ends at row 15, and the rows below it stay untouched.
TEST(PipelineTest, PartlyVisibleTargetShowsItsPart) {
  auto bar = XpBar();
  auto list = SampleList(kE1Amounts);
  Target alone(150, 20);
  bar->DrawProgress(list.get(), &alone.canvas, Rect(0, 0, 150, 20));
  Target t(40, 30);
  bar->DrawProgress(list.get(), &t.canvas, Rect(-100, -5, 50, 15));
  for (std::int32_t y = 0; y < 15; ++y)
    for (std::int32_t x = 0; x < 40; ++x)
      ASSERT_EQ(PixelText(t.surface.Pixel(x, y)), PixelText(alone.surface.Pixel(x + 100, y + 5)));
  EXPECT_TRUE(AllPixelsAre(t.surface, Rect(0, 15, 40, 30), kUntouched));
}

struct ExtremeAmountCase {
  const char* name;
  std::int64_t totalSize;
  // The offset is set by itself and need not follow from the items before it, so a row can place
  // an item far beyond the total.
  std::vector<std::pair<std::int64_t, std::int64_t>> items;  // offset, processed
};
void PrintTo(const ExtremeAmountCase& row, std::ostream* os) { *os << row.name; }

class PipelineExtremeAmountTest : public ::testing::TestWithParam<ExtremeAmountCase> {};

// Whatever the amounts, the fills are laid out and painted (or come out empty) without a
// fault, in every look and orientation.
TEST_P(PipelineExtremeAmountTest, PaintsWithoutFault) {
  // Runs each row through two schemes, two orientations and two styles, eight paints with a new
  // bar and list each time. No rectangles are checked, as the point is that the arithmetic copes.
  const ExtremeAmountCase& c = GetParam();
  for (const TkyDrawScheme scheme : {dsWindowsXP_1, dsWindowsTheme_1}) {
    for (const TkyDrawOrientation orientation : {doHorisontal, doVertical}) {
      for (const TkyDrawStyle style : {ds3D, dsFlat}) {
        TkyProgressBar bar(nullptr);
        bar.SetDrawScheme(scheme);
        bar.SetOrientation(orientation);
        bar.SetStyle(style);
        TkyResourceStateList list;
        list.InitItems(static_cast<std::int64_t>(c.items.size()), c.totalSize);
        for (std::size_t i = 0; i < c.items.size(); ++i) {
          // InitItems has already laid the items out, so the row's offset is written over the one
          // it gave.
          list.Items(static_cast<int>(i))->SetOffset(c.items[i].first);
          list.SetProcessed(list.Items(static_cast<int>(i)), c.items[i].second);
        }
        HookLog log(bar);
        Target t(60, 30);
        bar.DrawProgress(&list, &t.canvas, Rect(0, 0, 60, 30));
        // Frame, background and total are offered once and then each item, even when its amount is
        // negative or its fill comes out empty.
        EXPECT_EQ(log.calls.size(), 3 + c.items.size());
      }
    }
  }
}

// The sums leave the 64-bit range on purpose. In LargestTotal, offset plus amount of the second
// item is twice kMax64. In SumWraps the three amounts add up to 2^64 + 1, which 64 bits would hold
// as 1, a believable share of a total of 10. NoItems has a positive total and nothing to walk, so
// it expects three calls.
INSTANTIATE_TEST_SUITE_P(
    Cases, PipelineExtremeAmountTest,
    ::testing::Values(ExtremeAmountCase{"LargestTotal", kMax64, {{0, kMax64}, {kMax64, kMax64}}},
                      ExtremeAmountCase{"SmallestTotal", 1, {{kMax64, kMax64}, {0, kMin64}}},
                      ExtremeAmountCase{"NegativeAmounts", 5000, {{0, -1}, {0, kMin64}, {kMax64, -4000}}},
                      ExtremeAmountCase{"SumWraps", 10, {{0, kMax64}, {0, kMax64}, {0, 3}}},
                      ExtremeAmountCase{"NoItems", 100, {}}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
