// The model at scale: the running total and status counts against plain sums, batches of
// changes with one notification, and item storage whose addresses never move.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "model/kyResourceState.h"

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

std::int64_t PlainTotal(const TkyResourceStateList& list) {
  std::uint64_t sum = 0;
  for (int i = 0; i < list.Count(); ++i) sum += static_cast<std::uint64_t>(list.Items(i)->Processed());
  return static_cast<std::int64_t>(sum);
}

// The whole status by its rule, from the parts as they are.
TkyResourceStatus PlainStatus(const TkyResourceStateList& list) {
  int count[6] = {};
  for (int i = 0; i < list.Count(); ++i)
    if (list.Items(i)->Status() < 6) ++count[list.Items(i)->Status()];
  TkyResourceStatus result = rsUnknown;
  for (TkyResourceStatus s : {rsProcess, rsTerminated, rsFailed, rsErrors, rsSuccess})
    if (count[s] > 0) {
      result = s;
      break;
    }
  if ((result == rsUnknown || result == rsSuccess) && list.CommonStatus() != rsUnknown)
    result = list.CommonStatus();
  return result;
}

// The bit width of the largest |Processed|, part by part.
int PlainBitWidth(const TkyResourceStateList& list) {
  int width = 0;
  for (int i = 0; i < list.Count(); ++i) {
    const std::int64_t p = list.Items(i)->Processed();
    const std::uint64_t magnitude = p < 0 ? 0 - static_cast<std::uint64_t>(p) : static_cast<std::uint64_t>(p);
    int w = 0;
    while (w < 64 && (magnitude >> w) != 0) ++w;
    width = std::max(width, w);
  }
  return width;
}

void ExpectTotalsMatch(const TkyResourceStateList& list, const std::string& where) {
  SCOPED_TRACE(where);
  EXPECT_EQ(list.GetTotalProcessed(), PlainTotal(list));
  EXPECT_EQ(list.ProcessedBitWidth(), PlainBitWidth(list));
  EXPECT_EQ(list.GetStatus(), PlainStatus(list));
  for (TkyResourceStatus s : {rsUnknown, rsSuccess, rsFailed, rsErrors, rsProcess, rsTerminated}) {
    int plain = 0;
    for (int i = 0; i < list.Count(); ++i) plain += list.Items(i)->Status() == s ? 1 : 0;
    EXPECT_EQ(list.StatusCount(s), plain) << "status " << int{s};
  }
}

}  // namespace

TEST(ModelTotals, RunningTotalAndCountsEqualPlainSumsAfterEveryStep) {
  struct Step {
    const char* name;
    std::function<void(TkyResourceStateList& a, TkyResourceStateList& b)> run;
  };
  struct Row {
    const char* name;
    std::vector<Step> steps;
  };
  const auto set = [](int i, std::int64_t v) {
    return [i, v](TkyResourceStateList& a, TkyResourceStateList&) { a.SetProcessed(a.Items(i), v); };
  };
  const auto status = [](int i, int s) {
    return [i, s](TkyResourceStateList& a, TkyResourceStateList&) {
      a.SetStatus(a.Items(i), static_cast<TkyResourceStatus>(s));
    };
  };
  const std::vector<Row> rows = {
      {"set, reset and delete",
       {{"init", [](auto& a, auto&) { a.InitItems(4, 400); }},
        {"set", set(1, 70)},
        {"set again", set(1, 30)},
        {"status", status(2, rsFailed)},
        {"process", status(3, rsProcess)},
        {"delete a part with an amount", [](auto& a, auto&) { a.Delete(1); }},
        {"reset", [](auto& a, auto&) { a.ResetStatistics(); }},
        {"delete the last", [](auto& a, auto&) { a.Delete(a.Count() - 1); }},
        {"add", [](auto& a, auto&) { a.Add(); }},
        {"clear", [](auto& a, auto&) { a.Clear(); }}}},
      {"wrapping amounts",
       {{"init", [](auto& a, auto&) { a.InitItems(3, 3); }},
        {"max", set(0, kMax)},
        {"max again", set(1, kMax)},
        {"min", set(2, kMin)},
        {"back down", set(1, -5)},
        {"delete the min", [](auto& a, auto&) { a.Delete(2); }},
        {"the last wide amount goes down", set(0, 255)},
        {"one more bit", set(1, -256)}}},
      {"statuses outside the six",
       {{"init", [](auto& a, auto&) { a.InitItems(2, 10); }},
        {"odd status", status(0, 200)},
        {"back to errors", status(0, rsErrors)},
        {"common", [](auto& a, auto&) { a.SetStatus(nullptr, rsSuccess); }}}},
      {"items from other lists",
       {{"init both",
         [](auto& a, auto& b) {
           a.InitItems(3, 300);
           b.InitItems(2, 20);
           b.SetProcessed(b.Items(0), kMax);
           b.SetStatus(b.Items(1), rsTerminated);
         }},
        {"item assigned from the other list", [](auto& a, auto& b) { a.Items(1)->Assign(b.Items(0)); }},
        {"status assigned from the other list", [](auto& a, auto& b) { a.Items(2)->Assign(b.Items(1)); }},
        {"the other list's item set through this list",
         [](auto& a, auto& b) {
           a.SetProcessed(b.Items(1), 11);
           a.SetStatus(b.Items(0), rsFailed);
           ExpectTotalsMatch(b, "the other list");
         }},
        {"list assigned", [](auto& a, auto& b) { a.Assign(&b); }},
        {"assigned to itself", [](auto& a, auto&) { a.Assign(&a); }},
        {"failed assign", [](auto& a, auto&) { EXPECT_THROW(a.Assign(nullptr), EConvertError); }}}},
      {"a handler that deletes while parts are added",
       {{"init with a handler",
         [](auto& a, auto&) {
           a.SetOnChanged([&a](TObject*) {
             if (a.Count() == 3) a.Delete(0);
           });
           a.InitItems(5, 50);
           a.SetOnChanged(nullptr);
         }},
        {"set", set(0, 9)}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TkyResourceStateList a, b;
    for (const Step& step : row.steps) {
      step.run(a, b);
      ExpectTotalsMatch(a, step.name);
    }
  }
}

TEST(ModelBatches, ABatchNotifiesOnceAtTheOutermostEndAndKeepsTheStatisticsCurrent) {
  TkyResourceStateList list;
  list.InitItems(4, 4000);
  int notifications = 0;
  std::int64_t totalSeen = -1;
  list.SetOnChanged([&](TObject*) {
    ++notifications;
    totalSeen = list.GetTotalProcessed();
  });

  list.BeginUpdate();
  list.BeginUpdate();
  for (int i = 0; i < 4; ++i) {
    list.SetProcessed(list.Items(i), 100 * (i + 1));
    list.SetStatus(list.Items(i), rsProcess);
  }
  list.SetStatus(nullptr, rsSuccess);
  // Values and totals are current inside the batch, without a notification.
  EXPECT_EQ(list.GetTotalProcessed(), 1000);
  EXPECT_EQ(list.GetStatus(), rsProcess);
  EXPECT_EQ(notifications, 0);
  list.EndUpdate();
  EXPECT_EQ(notifications, 0) << "an inner batch closes silently";
  list.EndUpdate();
  EXPECT_EQ(notifications, 1);
  EXPECT_EQ(totalSeen, 1000);

  // Outside a batch every change notifies at once, as before.
  list.SetProcessed(list.Items(0), 5);
  list.SetStatus(list.Items(0), rsFailed);
  EXPECT_EQ(notifications, 3);
  list.EndUpdate();  // unbalanced: ignored
  EXPECT_EQ(notifications, 3);
}

TEST(ItemStore, ItemsKeepTheirAddressesWhileTheListGrowsAndShrinks) {
  TkyResourceStateList list;
  list.InitItems(1000, 1000);
  std::vector<TkyResourceStateItem*> held;
  for (int i = 0; i < list.Count(); ++i) held.push_back(list.Items(i));
  for (int i = 0; i < 5000; ++i) list.Add();  // past the reserved block
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(list.Items(i), held[static_cast<std::size_t>(i)]);
  EXPECT_EQ(list.Items(999)->Offset(), 999);

  // Deleted slots are reused without disturbing the rest.
  list.Delete(10);
  TkyResourceStateItem* added = list.Add();
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->Offset(), 0);
  EXPECT_EQ(added->Processed(), 0);
  EXPECT_EQ(added->Status(), rsUnknown);
  EXPECT_EQ(list.Items(10), held[11]);
  EXPECT_EQ(list.Items(10)->Index(), 10);

  // An emptied list starts over with fresh storage.
  list.Clear();
  list.InitItems(3, 30);
  EXPECT_EQ(list.Items(2)->Offset(), 20);
  EXPECT_EQ(list.GetTotalProcessed(), 0);
}
