// The four buttons: the model of all eight bars after each click, and how one click travels
// from the model to the bars and the list view cells.
#include <gtest/gtest.h>

#include <array>
#include <map>

#include "SampleTestSupport.h"

using namespace ky;

namespace {

using TFive = std::array<std::int64_t, 5>;
using TStatuses = std::array<TkyResourceStatus, 5>;

struct TModelRow {
  const char* name;
  std::vector<std::string> clicks;  // buttons pressed after start-up, in order
  TFive processed;
  TStatuses statuses;
  std::int64_t total;
  TkyResourceStatus status;  // of the whole list
};
void PrintTo(const TModelRow& row, std::ostream* os) { *os << row.name; }

constexpr TStatuses kFresh{rsUnknown, rsUnknown, rsUnknown, rsUnknown, rsUnknown};
constexpr TStatuses kAfterOne{rsProcess, rsErrors, rsUnknown, rsFailed, rsUnknown};

class PositionTest : public ::testing::TestWithParam<TModelRow> {};

std::vector<TkyProgressBar*> AllBars(TForm1& f) {
  return {f.kyProgressBar1, f.kyProgressBar2,         f.kyProgressBar3,         f.kyProgressBar4,
          f.kyProgressBar5, f.kyListViewProgressBar1, f.kyListViewProgressBar2, f.kyListViewProgressBar3};
}

}  // namespace

TEST_P(PositionTest, EveryBarHoldsTheSameModel) {
  const TModelRow& p = GetParam();
  auto form = ShowSample();
  for (const std::string& b : p.clicks) ClickButton(*form, b);
  for (TkyProgressBar* bar : AllBars(*form)) {
    SCOPED_TRACE(bar->Name());
    TkyResourceStateList* list = bar->GetStateList();
    ASSERT_EQ(list->Count(), 5);
    EXPECT_EQ(list->TotalSize(), 5000);
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(list->Items(i)->Offset(), 1000 * i) << "item " << i;
      EXPECT_EQ(list->Items(i)->Size(), 1000) << "item " << i;
      EXPECT_EQ(list->Items(i)->Processed(), p.processed[i]) << "item " << i;
      EXPECT_EQ(list->Items(i)->Status(), p.statuses[i]) << "item " << i;
    }
    EXPECT_EQ(list->GetTotalProcessed(), p.total);
    EXPECT_EQ(list->GetStatus(), p.status);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, PositionTest,
    ::testing::Values(
        TModelRow{"StartUp", {}, {0, 0, 0, 0, 0}, kFresh, 0, rsUnknown},
        TModelRow{"Quarter", {"btnOne"}, {120, 100, 50, 200, 130}, kAfterOne, 600, rsProcess},
        TModelRow{
            "HalfKeepsStatuses", {"btnOne", "btnTwo"}, {600, 340, 500, 800, 250}, kAfterOne, 2490, rsProcess},
        TModelRow{"HalfFromStart", {"btnTwo"}, {600, 340, 500, 800, 250}, kFresh, 2490, rsUnknown},
        TModelRow{"FullStillInProcess",
                  {"btnOne", "btnThree"},
                  {1000, 1000, 1000, 1000, 1000},
                  kAfterOne,
                  5000,
                  rsProcess},
        TModelRow{"InitAfterFull", {"btnOne", "btnThree", "btnInit"}, {0, 0, 0, 0, 0}, kFresh, 0, rsUnknown}),
    [](const auto& row) { return std::string(row.param.name); });

// "25 % of progress" from end to end: eight changes of the first bar's list, each painted at
// once; one copy into each other bar, painted once where the bar is visible; the hidden bars
// report their copy, and the list view then paints each progress cell through its bar.
TEST(ClickTest, OneClickFromEndToEnd) {
  auto form = ShowSample();
  std::map<std::string, int> paints, changes, cellDraws;
  const auto countPaints = [&](TkyProgressBar* bar) {
    bar->SetOnCustomDraw(
        [&paints, bar](TObject*, TkyProgressBarItemType type, TCanvas*, TRect, TColor, bool&) {
          if (type == gitBackGround) ++paints[bar->Name()];  // once per DrawProgress
        });
  };
  for (TkyProgressBar* bar : AllBars(*form)) {
    countPaints(bar);
    TNotifyEvent original = bar->OnChanged();
    bar->SetOnChanged([&changes, bar, original](TObject* sender) {
      ++changes[bar->Name()];
      if (original) original(sender);
    });
  }
  TLVCustomDrawSubItemEvent draw = form->ListView->OnCustomDrawSubItem();
  form->ListView->SetOnCustomDrawSubItem([&cellDraws, draw](TCustomListView* s, TListItem* item,
                                                            std::int32_t sub, TCustomDrawState st,
                                                            bool& def) {
    draw(s, item, sub, st, def);
    if (sub == 1 && !def) ++cellDraws["row " + std::to_string(item->Index())];
  });

  ClickButton(*form, "btnOne");

  EXPECT_EQ(paints["kyProgressBar1"], 8);  // five amounts and three statuses
  EXPECT_EQ(changes["kyProgressBar1"], 8);
  for (const char* name : {"kyProgressBar2", "kyProgressBar3", "kyProgressBar4", "kyProgressBar5"}) {
    EXPECT_EQ(paints[name], 1) << name;
    EXPECT_EQ(changes[name], 1) << name;
  }
  const std::pair<const char*, const char*> cells[] = {{"kyListViewProgressBar1", "row 0"},
                                                       {"kyListViewProgressBar2", "row 2"},
                                                       {"kyListViewProgressBar3", "row 4"}};
  for (const auto& [bar, row] : cells) {
    EXPECT_EQ(changes[bar], 1) << bar;
    // Every paint of a hidden bar is its list view cell being drawn, and the cell was drawn.
    EXPECT_GE(cellDraws[row], 1) << row;
    EXPECT_EQ(paints[bar], cellDraws[row]) << bar;
  }
  EXPECT_EQ(cellDraws.size(), 3u);  // no other cell is drawn by a bar
}
