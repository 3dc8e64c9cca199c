// The feed on one thread: sequences of changes and drains, refused indices, and a list
// that gains or loses parts while a feed is bound.
#include "model/kyProgressFeed.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

using namespace ky;

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// A list of parts with the given processed amounts, its notifications counted.
struct TWatchedList {
  explicit TWatchedList(const std::vector<std::int64_t>& processed) {
    list.InitItems(static_cast<std::int64_t>(processed.size()), 1000);
    for (std::size_t i = 0; i < processed.size(); ++i)
      list.SetProcessed(list.Items(static_cast<int>(i)), processed[i]);
    list.SetOnChanged([this](TObject*) { ++notifications; });
  }
  TkyResourceStateList list;
  int notifications = 0;
};

struct TStep {
  enum Kind { Add, Status, Drain } kind;
  int index = 0;
  std::int64_t value = 0;  // the amount, the status, or the parts a drain reports
};
TStep AddTo(int index, std::int64_t amount) { return {TStep::Add, index, amount}; }
TStep StatusOf(int index, int status) { return {TStep::Status, index, status}; }
TStep DrainReports(int changed) { return {TStep::Drain, 0, changed}; }

struct TSequenceCase {
  std::string name;
  std::vector<std::int64_t> before;  // each part's Processed when the feed is made
  std::vector<TStep> steps;
  std::vector<std::int64_t> processed;      // after the steps
  std::vector<TkyResourceStatus> statuses;  // after the steps
  int notifications;
};
void PrintTo(const TSequenceCase& c, std::ostream* os) { *os << c.name; }

class FeedSequenceTest : public ::testing::TestWithParam<TSequenceCase> {};

TEST_P(FeedSequenceTest, AppliesExactlyWhatArrivedInOneBatchPerDrain) {
  const TSequenceCase& c = GetParam();
  TWatchedList watched(c.before);
  TkyResourceStateList& list = watched.list;
  TkyProgressFeed feed(&list);
  ASSERT_EQ(feed.Count(), static_cast<int>(c.before.size()));
  for (std::size_t s = 0; s < c.steps.size(); ++s) {
    const TStep& step = c.steps[s];
    switch (step.kind) {
      case TStep::Add: feed.Add(step.index, step.value); break;
      case TStep::Status: feed.SetStatus(step.index, static_cast<TkyResourceStatus>(step.value)); break;
      case TStep::Drain: EXPECT_EQ(feed.Drain(), step.value) << "step " << s; break;
    }
  }
  for (int i = 0; i < list.Count(); ++i) {
    EXPECT_EQ(list.Items(i)->Processed(), c.processed[static_cast<std::size_t>(i)]) << "part " << i;
    EXPECT_EQ(list.Items(i)->Status(), c.statuses[static_cast<std::size_t>(i)]) << "part " << i;
  }
  EXPECT_EQ(watched.notifications, c.notifications);
  EXPECT_FALSE(feed.Detached());
}

const auto U = rsUnknown;

INSTANTIATE_TEST_SUITE_P(
    Sequences, FeedSequenceTest,
    ::testing::Values(
        TSequenceCase{"NothingArrived", {0, 0}, {DrainReports(0)}, {0, 0}, {U, U}, 0},
        TSequenceCase{"NothingDrainedYet", {5, 0}, {AddTo(0, 7), StatusOf(1, rsProcess)}, {5, 0}, {U, U}, 0},
        TSequenceCase{"OneAdd", {5, 0}, {AddTo(0, 7), DrainReports(1)}, {12, 0}, {U, U}, 1},
        TSequenceCase{"AddsToOnePartSum",
                      {0, 100},
                      {AddTo(1, 3), AddTo(1, 4), AddTo(1, -2), DrainReports(1)},
                      {0, 105},
                      {U, U},
                      1},
        TSequenceCase{
            "SeveralPartsInOneBatch",
            {0, 0, 0},
            {AddTo(2, 9), StatusOf(1, rsSuccess), AddTo(0, 1), StatusOf(0, rsProcess), DrainReports(3)},
            {1, 0, 9},
            {rsProcess, rsSuccess, U},
            1},
        TSequenceCase{"LastStatusWins",
                      {0},
                      {StatusOf(0, rsProcess), StatusOf(0, rsErrors), StatusOf(0, rsFailed), DrainReports(1)},
                      {0},
                      {rsFailed},
                      1},
        TSequenceCase{"EachDrainTakesWhatCameSinceTheLast",
                      {0, 0},
                      {AddTo(0, 10), StatusOf(0, rsProcess), DrainReports(1), DrainReports(0), AddTo(0, 5),
                       AddTo(1, 1), DrainReports(2), StatusOf(0, rsSuccess), DrainReports(1)},
                      {15, 1},
                      {rsSuccess, U},
                      3},
        TSequenceCase{
            "AddsThatCancelChangeNothing", {4}, {AddTo(0, 5), AddTo(0, -5), DrainReports(0)}, {4}, {U}, 0},
        TSequenceCase{"SameStatusAgainIsAChange",
                      {0},
                      {StatusOf(0, rsProcess), DrainReports(1), StatusOf(0, rsProcess), DrainReports(1)},
                      {0},
                      {rsProcess},
                      2},
        TSequenceCase{"StatusOutsideTheSixKept",
                      {0},
                      {StatusOf(0, 200), DrainReports(1)},
                      {0},
                      {TkyResourceStatus(200)},
                      1},
        TSequenceCase{"SumWrapsPastTheTop", {kMax}, {AddTo(0, 1), DrainReports(1)}, {kMin}, {U}, 1},
        TSequenceCase{"PendingSumWrapsBack",
                      {0},
                      {AddTo(0, kMax), AddTo(0, kMax), AddTo(0, 2), DrainReports(0)},
                      {0},
                      {U},
                      0},
        TSequenceCase{"LastOfManyParts",
                      std::vector<std::int64_t>(100, 0),
                      {AddTo(99, 1), StatusOf(99, rsTerminated), DrainReports(1)},
                      [] {
                        std::vector<std::int64_t> v(100, 0);
                        v[99] = 1;
                        return v;
                      }(),
                      [] {
                        std::vector<TkyResourceStatus> v(100, rsUnknown);
                        v[99] = rsTerminated;
                        return v;
                      }(),
                      1}),
    [](const auto& param) { return param.param.name; });

TEST(FeedTest, RefusesAnIndexOutsideItsPartsAndWritesNothing) {
  for (const int index : {-1, 3, 4, INT_MAX, INT_MIN}) {
    SCOPED_TRACE(index);
    TWatchedList watched({0, 0, 0});
    TkyProgressFeed feed(&watched.list);
    const std::string message = "Feed index out of bounds (" + std::to_string(index) + ")";
    try {
      feed.Add(index, 1);
      ADD_FAILURE() << "Add accepted the index";
    } catch (const EListError& e) {
      EXPECT_EQ(e.Message(), message);
    }
    try {
      feed.SetStatus(index, rsFailed);
      ADD_FAILURE() << "SetStatus accepted the index";
    } catch (const EListError& e) {
      EXPECT_EQ(e.Message(), message);
    }
    EXPECT_EQ(feed.Drain(), 0);
    EXPECT_EQ(watched.notifications, 0);
  }
}

TEST(FeedTest, NeedsAList) {
  try {
    TkyProgressFeed feed(nullptr);
    ADD_FAILURE() << "made a feed without a list";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "A progress feed needs a list");
  }
}

TEST(FeedTest, AFeedOfNoPartsRefusesEveryIndex) {
  TkyResourceStateList list;
  TkyProgressFeed feed(&list);
  EXPECT_EQ(feed.Count(), 0);
  EXPECT_THROW(feed.Add(0, 1), EListError);
  EXPECT_EQ(feed.Drain(), 0);
}

TEST(FeedTest, DrainUpdatesTheStatisticsAndTheTotal) {
  TWatchedList watched({0, 0});
  TkyProgressFeed feed(&watched.list);
  feed.Add(0, 300);
  feed.Add(1, 200);
  feed.Drain();
  EXPECT_EQ(watched.list.GetTotalProcessed(), 500);
  EXPECT_EQ(watched.list.StartProcessed(), 0);
  EXPECT_GE(watched.list.ElapsedTime(), 0.0);
}

// A drain started again from the change handler of a drain: the second finds what the
// handler itself added, and nothing is applied twice.
TEST(FeedTest, DrainFromTheChangeHandler) {
  TWatchedList watched({0, 0});
  TkyProgressFeed feed(&watched.list);
  bool again = true;
  int inner = -1;
  watched.list.SetOnChanged([&](TObject*) {
    ++watched.notifications;
    if (!again) return;
    again = false;
    feed.Add(1, 2);
    inner = feed.Drain();
  });
  feed.Add(0, 5);
  EXPECT_EQ(feed.Drain(), 1);
  EXPECT_EQ(inner, 1);
  EXPECT_EQ(watched.list.Items(0)->Processed(), 5);
  EXPECT_EQ(watched.list.Items(1)->Processed(), 2);
  EXPECT_EQ(watched.notifications, 2);
}

// --- The list changing while a feed is bound ----------------------------------------------

TEST(FeedTest, PartsAppendedKeepTheIndicesServed) {
  TWatchedList watched({0, 0});
  TkyProgressFeed feed(&watched.list);
  feed.Add(1, 4);
  watched.list.Add();
  EXPECT_EQ(feed.Drain(), 1);
  EXPECT_FALSE(feed.Detached());
  EXPECT_EQ(watched.list.Items(1)->Processed(), 4);
  EXPECT_EQ(watched.list.Items(2)->Processed(), 0);
  EXPECT_EQ(feed.Count(), 2);
  EXPECT_THROW(feed.Add(2, 1), EListError);
}

struct TRemovalCase {
  std::string name;
  std::function<void(TkyResourceStateList&)> change;
};
void PrintTo(const TRemovalCase& c, std::ostream* os) { *os << c.name; }

class FeedRemovalTest : public ::testing::TestWithParam<TRemovalCase> {};

// After items are removed or replaced, what was pending for the old parts never lands on
// the parts now at their indices, nor does anything sent afterwards.
TEST_P(FeedRemovalTest, DetachesAndAppliesNothing) {
  TWatchedList watched({10, 20, 30});
  TkyResourceStateList& list = watched.list;
  TkyProgressFeed feed(&list);
  feed.Add(1, 5);
  feed.Add(2, 5);
  feed.SetStatus(2, rsFailed);
  GetParam().change(list);
  std::vector<std::int64_t> processed;
  std::vector<TkyResourceStatus> statuses;
  for (int i = 0; i < list.Count(); ++i) {
    processed.push_back(list.Items(i)->Processed());
    statuses.push_back(list.Items(i)->Status());
  }
  const int notifications = watched.notifications;

  EXPECT_EQ(feed.Drain(), 0);
  EXPECT_TRUE(feed.Detached());
  feed.Add(0, 1);  // producers that have not heard of it yet are not harmed
  feed.SetStatus(1, rsSuccess);
  EXPECT_EQ(feed.Drain(), 0);
  for (int i = 0; i < list.Count(); ++i) {
    EXPECT_EQ(list.Items(i)->Processed(), processed[static_cast<std::size_t>(i)]) << "part " << i;
    EXPECT_EQ(list.Items(i)->Status(), statuses[static_cast<std::size_t>(i)]) << "part " << i;
  }
  EXPECT_EQ(watched.notifications, notifications);
}

INSTANTIATE_TEST_SUITE_P(
    ListChanges, FeedRemovalTest,
    ::testing::Values(TRemovalCase{"FirstDeleted", [](TkyResourceStateList& l) { l.Delete(0); }},
                      TRemovalCase{"LastDeleted", [](TkyResourceStateList& l) { l.Delete(2); }},
                      TRemovalCase{"Cleared", [](TkyResourceStateList& l) { l.Clear(); }},
                      TRemovalCase{"ClearedAndFilledAgain",
                                   [](TkyResourceStateList& l) {
                                     l.Clear();
                                     l.InitItems(3, 300);
                                   }},
                      TRemovalCase{"AssignedFromAnother",
                                   [](TkyResourceStateList& l) {
                                     TkyResourceStateList other;
                                     other.InitItems(3, 3000);
                                     l.Assign(&other);
                                   }}),
    [](const auto& param) { return param.param.name; });

// A change handler that clears the list while a drain notifies: the drain after it
// detaches instead of writing to the new parts.
TEST(FeedTest, ListClearedByTheHandlerOfADrain) {
  TWatchedList watched({0, 0});
  TkyProgressFeed feed(&watched.list);
  bool cleared = false;
  watched.list.SetOnChanged([&](TObject*) {
    if (!cleared) {
      cleared = true;
      watched.list.Clear();
      watched.list.InitItems(2, 10);
    }
  });
  feed.Add(0, 1);
  EXPECT_EQ(feed.Drain(), 1);
  feed.Add(0, 1);
  EXPECT_EQ(feed.Drain(), 0);
  EXPECT_TRUE(feed.Detached());
  EXPECT_EQ(watched.list.Items(0)->Processed(), 0);
}

}  // namespace
