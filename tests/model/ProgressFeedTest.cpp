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
#include <utility>
#include <vector>

using namespace ky;

namespace {

// The two ends of the range, for sums that wrap and for the lowest split point.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// A list of parts with the given processed amounts, its notifications counted.
struct TWatchedList {
  // Makes one part per amount out of a whole of 1000, so two amounts give parts of 500 each. The
  // handler is set last, which keeps the notifications of the setup out of the count. It captures
  // this, so the object must stay where it was made.
  explicit TWatchedList(const std::vector<std::int64_t>& processed) {
    list.InitItems(static_cast<std::int64_t>(processed.size()), 1000);
    for (std::size_t i = 0; i < processed.size(); ++i)
      list.SetProcessed(list.Items(static_cast<int>(i)), processed[i]);
    list.SetOnChanged([this](TObject*) { ++notifications; });
  }
  TkyResourceStateList list;
  int notifications = 0;
};

// One step of a scripted run. The four kinds share the same fields, and those a kind has no use
// for stay 0.
struct TStep {
  enum Kind { Add, Status, Drain, Split } kind;
  int index = 0;
  std::int64_t value = 0;  // the amount, the status, the parts a drain reports, the split point
  int made = 0;            // the index a split returns
};
// These helpers fill TStep by position, so they depend on the order of its fields. StatusOf takes
// a plain int, which lets a case send a value outside the named statuses, such as 200.
TStep AddTo(int index, std::int64_t amount) { return {TStep::Add, index, amount}; }
TStep StatusOf(int index, int status) { return {TStep::Status, index, status}; }
// The expected result counts each split applied and, apart from that, each part whose amount or
// status was applied. A part that a split made and that was also sent an amount therefore counts
// twice.
TStep DrainReports(int changed) { return {TStep::Drain, 0, changed}; }
// The point is measured from the start of the part, not of the whole: cutting the part at offset
// 500 at 100 puts the new one at 600. made is checked when the split is asked for, before a drain
// has carried it out.
TStep SplitAt(int index, std::int64_t at, int made) { return {TStep::Split, index, at, made}; }

// A script and the state it must lead to. processed and statuses need one entry for each part the
// list has at the end, including the parts made by drained splits.
struct TSequenceCase {
  // Also becomes the last piece of the test's name, so it must be unique in the suite and made of
  // letters, digits or underscores.
  std::string name;
  std::vector<std::int64_t> before;  // each part's Processed when the feed is made
  std::vector<TStep> steps;
  std::vector<std::int64_t> processed;      // after the steps
  std::vector<TkyResourceStatus> statuses;  // after the steps
  // One for each drain that applied something; a drain that reports 0 must not notify.
  int notifications;
  // Where splits are taken: each part's (Offset, Size) after the steps.
  std::vector<std::pair<std::int64_t, std::int64_t>> places = {};
};
// googletest finds this by argument lookup and prints the name in its messages, where it would
// otherwise fall back to the bytes of the struct.
void PrintTo(const TSequenceCase& c, std::ostream* os) { *os << c.name; }

class FeedSequenceTest : public ::testing::TestWithParam<TSequenceCase> {};

// Plays the steps on a feed bound to a fresh list and compares the list only afterwards, so
// changes that no Drain step picked up must not show in it.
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
      // The step number goes into the message because a script may drain several times, and the
      // case name alone would not tell which drain was off.
      case TStep::Drain: EXPECT_EQ(feed.Drain(), step.value) << "step " << s; break;
      case TStep::Split: EXPECT_EQ(feed.Split(step.index, step.value), step.made) << "step " << s; break;
    }
  }
  // Stops here on a wrong count, because the loop below uses the list's indices on the expected
  // vectors and would run past their ends.
  ASSERT_EQ(list.Count(), static_cast<int>(c.processed.size()));
  for (int i = 0; i < list.Count(); ++i) {
    EXPECT_EQ(list.Items(i)->Processed(), c.processed[static_cast<std::size_t>(i)]) << "part " << i;
    EXPECT_EQ(list.Items(i)->Status(), c.statuses[static_cast<std::size_t>(i)]) << "part " << i;
  }
  // Runs over the expected places, not over the list, so a case that leaves them out checks none.
  for (std::size_t i = 0; i < c.places.size(); ++i) {
    EXPECT_EQ(list.Items(static_cast<int>(i))->Offset(), c.places[i].first) << "part " << i;
    EXPECT_EQ(list.Items(static_cast<int>(i))->Size(), c.places[i].second) << "part " << i;
  }
  EXPECT_EQ(watched.notifications, c.notifications);
  EXPECT_FALSE(feed.Detached());
}

const auto U = rsUnknown;

// Amounts wrap like unsigned sums. In PendingSumWrapsBack, kMax twice is -2 and 2 more is 0, so
// the drain finds nothing to apply. In AmountsNotYetDrainedStayWithTheFirstHalf, the list holds
// 100 when the part is cut at 200, so nothing moves; the pending 300 and the later 1 then go to
// the first half, giving 401 although its size is only 200. In
// PointPastThePartsEndGivesAnEmptyPart, part 0 is already down to 300 when the cut at 400 comes,
// so the new part is (300, 0).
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
                        // Built on the spot by a lambda that is called at once: only the last of
                        // the hundred parts differs, so an update landing on a wrong index would
                        // show.
                        std::vector<std::int64_t> v(100, 0);
                        v[99] = 1;
                        return v;
                      }(),
                      [] {
                        // The same for the statuses, with the last part alone away from rsUnknown.
                        std::vector<TkyResourceStatus> v(100, rsUnknown);
                        v[99] = rsTerminated;
                        return v;
                      }(),
                      1},
        // Two parts of 500 each from here on.
        TSequenceCase{
            "SplitThenAmountsForBothHalves",
            {0, 0},
            {SplitAt(0, 200, 2), AddTo(0, 50), AddTo(2, 30), StatusOf(2, rsProcess), DrainReports(3)},
            {50, 0, 30},
            {U, U, rsProcess},
            1,
            {{0, 200}, {500, 500}, {200, 300}}},
        TSequenceCase{"SplitWaitsForTheDrain",
                      {0, 0},
                      {SplitAt(1, 100, 2), AddTo(2, 5)},
                      {0, 0},
                      {U, U},
                      0,
                      {{0, 500}, {500, 500}}},
        TSequenceCase{"WhatLiesBeyondThePointMoves",
                      {300, 0},
                      {SplitAt(0, 200, 2), DrainReports(1)},
                      {200, 0, 100},
                      {U, U, U},
                      1,
                      {{0, 200}, {500, 500}, {200, 300}}},
        // The split cuts the part as the list holds it: what came before it but was not
        // drained stays with the first half.
        TSequenceCase{"AmountsNotYetDrainedStayWithTheFirstHalf",
                      {0},
                      {AddTo(0, 100), DrainReports(1), AddTo(0, 300), SplitAt(0, 200, 1), AddTo(0, 1),
                       AddTo(1, 2), DrainReports(3)},
                      {401, 2},
                      {U, U},
                      2,
                      {{0, 200}, {200, 800}}},
        TSequenceCase{"SecondHalfOfAPartInProcessWaits",
                      {0},
                      {StatusOf(0, rsProcess), DrainReports(1), SplitAt(0, 600, 1), DrainReports(1)},
                      {0, 0},
                      {rsProcess, U},
                      2,
                      {{0, 600}, {600, 400}}},
        TSequenceCase{"SplitOfAPartASplitMade",
                      {0, 0},
                      {SplitAt(1, 100, 2), SplitAt(2, 100, 3), AddTo(3, 7), AddTo(2, 1), DrainReports(4)},
                      {0, 0, 1, 7},
                      {U, U, U, U},
                      1,
                      {{0, 500}, {500, 100}, {600, 100}, {700, 300}}},
        TSequenceCase{"SplitsOverSeveralDrains",
                      {0, 0},
                      {SplitAt(0, 250, 2), DrainReports(1), AddTo(2, 4), SplitAt(2, 125, 3), AddTo(3, 6),
                       DrainReports(3), DrainReports(0)},
                      {0, 0, 4, 6},
                      {U, U, U, U},
                      2,
                      {{0, 250}, {500, 500}, {250, 125}, {375, 125}}},
        // A point the part no longer reaches gives an empty part at its end, so that the index
        // handed out still names a part and those after it stay in step.
        TSequenceCase{"PointPastThePartsEndGivesAnEmptyPart",
                      {0, 0},
                      {SplitAt(0, 300, 2), SplitAt(0, 400, 3), SplitAt(1, 500, 4), AddTo(4, 3), AddTo(2, 1),
                       DrainReports(5)},
                      {0, 0, 1, 0, 3},
                      {U, U, U, U, U},
                      1,
                      {{0, 300}, {500, 500}, {300, 200}, {300, 0}, {1000, 0}}},
        TSequenceCase{"SplitOnlyReportsThePartMade",
                      {0, 0},
                      {SplitAt(0, 100, 2), DrainReports(1), DrainReports(0)},
                      {0, 0, 0},
                      {U, U, U},
                      1,
                      {{0, 100}, {500, 500}, {100, 400}}}),
    [](const auto& param) { return param.param.name; });

// Takes the nearest bad index on either side of 0 to 2 as well as the extremes of int. Each index
// gets its own list and feed, so that one call's effect cannot hide behind another's.
TEST(FeedTest, RefusesAnIndexOutsideItsPartsAndWritesNothing) {
  for (const int index : {-1, 3, 4, INT_MAX, INT_MIN}) {
    SCOPED_TRACE(index);
    TWatchedList watched({0, 0, 0});
    TkyProgressFeed feed(&watched.list);
    const std::string message = "Feed index out of bounds (" + std::to_string(index) + ")";
    try {
      feed.Add(index, 1);
      // Reached only when the call did not throw; without it, a feed that accepted the index would
      // pass this block unnoticed.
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
    // Had a refused call left an amount or a status behind, this drain would report it and notify.
    EXPECT_EQ(feed.Drain(), 0);
    EXPECT_EQ(watched.notifications, 0);
  }
}

// A split point must be at least 1. There is no matching refusal at the top: a point past the
// part's end is accepted and gives an empty part, as the sequences above show.
TEST(FeedTest, RefusesABadSplitAndHandsOutNoIndex) {
  struct TCase {
    int index;
    std::int64_t at;
    std::string message;
  };
  for (const TCase& c :
       {TCase{-1, 10, "Feed index out of bounds (-1)"}, TCase{2, 10, "Feed index out of bounds (2)"},
        TCase{INT_MIN, 10, "Feed index out of bounds (-2147483648)"},
        TCase{0, 0, "Split point out of bounds (0)"},
        TCase{1, kMin, "Split point out of bounds (-9223372036854775808)"}}) {
    SCOPED_TRACE(c.message);
    TWatchedList watched({0, 0});
    TkyProgressFeed feed(&watched.list);
    try {
      feed.Split(c.index, c.at);
      ADD_FAILURE() << "split accepted";
    } catch (const EListError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
    // The count must not have moved, or the next good split would hand out 3 instead of 2 and the
    // feed's indices would run ahead of the list's.
    EXPECT_EQ(feed.Count(), 2);
    EXPECT_EQ(feed.Drain(), 0);
    EXPECT_EQ(watched.list.Count(), 2);
    EXPECT_EQ(watched.notifications, 0);
  }
}

// Indices past the ones handed out stay refused, also where their slots already exist.
TEST(FeedTest, ServesTheIndicesItsSplitsHandOut) {
  TWatchedList watched({0, 0});
  TkyProgressFeed feed(&watched.list);
  EXPECT_EQ(feed.Split(0, 100), 2);
  // The new index counts from the moment Split returns, before any drain, so a producer can send
  // to part 2 at once while the list still has two parts.
  EXPECT_EQ(feed.Count(), 3);
  feed.Add(2, 1);
  for (const int index : {3, 4, 65, 1000}) {
    SCOPED_TRACE(index);
    EXPECT_THROW(feed.Add(index, 1), EListError);
    EXPECT_THROW(feed.SetStatus(index, rsFailed), EListError);
    // The point 1 is a valid one, so it is the index that gets refused here.
    EXPECT_THROW(feed.Split(index, 1), EListError);
  }
  // One for the part the split made and one for the amount sent to it; the refused calls add
  // nothing.
  EXPECT_EQ(feed.Drain(), 2);
  EXPECT_EQ(watched.list.Count(), 3);
  EXPECT_EQ(watched.list.Items(2)->Processed(), 1);
}

// Many splits take slots from several blocks; every new part gets what was sent to it, and
// the parts still cover the whole, each range once.
TEST(FeedTest, ManySplitsTakeSlotsFromGrowingBlocks) {
  // The first three blocks hold 64 + 128 + 256 = 448 slots, so the last 252 splits reach into the
  // fourth.
  constexpr int kSplits = 700;  // blocks of 64, 128, 256 and part of 512
  TkyResourceStateList list;
  list.InitItems(1, 1'000'000);
  int notifications = 0;
  list.SetOnChanged([&](TObject*) { ++notifications; });
  TkyProgressFeed feed(&list);
  for (int k = 1; k <= kSplits; ++k) {
    // Part k - 1 exists only as a waiting split when it is cut again, so the single drain at the
    // end must apply the splits in the order they were asked for. An ASSERT, since one wrong index
    // would make the rest of the loop meaningless.
    ASSERT_EQ(feed.Split(k - 1, 1), k);  // each new part split again after its first unit
    // Each part is sent its own number, so an amount that landed in a neighbouring slot would show
    // up below.
    feed.Add(k, k);
    feed.SetStatus(k, k % 2 ? rsProcess : rsSuccess);
  }
  // 700 parts made plus 700 parts with something sent to them. Part 0 was only cut and does not
  // count.
  EXPECT_EQ(feed.Drain(), 2 * kSplits);
  EXPECT_EQ(notifications, 1);
  ASSERT_EQ(list.Count(), kSplits + 1);
  std::int64_t total = 0;
  for (int k = 0; k <= kSplits; ++k) {
    const TkyResourceStateItem* item = list.Items(k);
    EXPECT_EQ(item->Offset(), k) << "part " << k;
    // Every cut leaves one unit behind, so part k starts at k and the last part keeps the
    // remaining 999,300 of the million.
    EXPECT_EQ(item->Size(), k < kSplits ? 1 : 1'000'000 - kSplits) << "part " << k;
    EXPECT_EQ(item->Processed(), k) << "part " << k;
    if (k > 0) {
      EXPECT_EQ(item->Status(), k % 2 ? rsProcess : rsSuccess) << "part " << k;
    }
    total += k;
  }
  EXPECT_EQ(list.GetTotalProcessed(), total);
  // The odd numbers from 1 to 700 got rsProcess, which makes 350. The plain half is right only
  // while kSplits is even.
  EXPECT_EQ(list.StatusCount(rsProcess), kSplits / 2);
}

// The missing list is refused in the constructor, so no feed exists that could fail later at its
// first drain.
TEST(FeedTest, NeedsAList) {
  try {
    TkyProgressFeed feed(nullptr);
    ADD_FAILURE() << "made a feed without a list";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "A progress feed needs a list");
  }
}

// With no parts even index 0 is out of range, and a drain with nothing to look at reports 0.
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
  // This test runs on the real clock, so only the lower bound can be checked; both steps may fall
  // on the same tick.
  EXPECT_GE(watched.list.ElapsedTime(), 0.0);
}

// A drain started again from the change handler of a drain: the second finds what the
// handler itself added, and nothing is applied twice.
TEST(FeedTest, DrainFromTheChangeHandler) {
  TWatchedList watched({0, 0});
  TkyProgressFeed feed(&watched.list);
  bool again = true;
  // Starts at -1, a value no drain here returns, so that a handler that never ran is told apart
  // from an inner drain that found nothing.
  int inner = -1;
  // Takes the place of the counting handler from TWatchedList, so it has to count by itself.
  watched.list.SetOnChanged([&](TObject*) {
    ++watched.notifications;
    if (!again) return;
    // Cleared before the inner drain, which notifies this same handler again; otherwise each call
    // would add and drain once more without end.
    again = false;
    feed.Add(1, 2);
    inner = feed.Drain();
  });
  feed.Add(0, 5);
  // The outer drain reports only its own part, not the one the inner drain applied while it was
  // notifying.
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
  // The owner's new part gets index 2 in the list, but the feed goes on serving only the two it
  // was bound to. The amount already waiting for part 1 still lands there, since no earlier index
  // has moved.
  watched.list.Add();
  EXPECT_EQ(feed.Drain(), 1);
  EXPECT_FALSE(feed.Detached());
  EXPECT_EQ(watched.list.Items(1)->Processed(), 4);
  EXPECT_EQ(watched.list.Items(2)->Processed(), 0);
  EXPECT_EQ(feed.Count(), 2);
  EXPECT_THROW(feed.Add(2, 1), EListError);
}

// The owner's own parts and the feed's splits cannot share the list's indices: the split
// would hand producers the index of the owner's part. The feed detaches instead.
TEST(FeedTest, ASplitAfterTheOwnerAppendedPartsDetaches) {
  TWatchedList watched({0, 0});
  TkyProgressFeed feed(&watched.list);
  watched.list.Add();
  feed.Add(0, 5);
  // The feed numbers new parts from its own count of 2 and does not look at the list, where index
  // 2 is already taken. The clash comes out only at the drain.
  EXPECT_EQ(feed.Split(1, 100), 2);
  feed.Add(2, 9);
  // Taken here because the owner's Add has already notified; from this point on nothing may.
  const int notifications = watched.notifications;
  // The whole batch is dropped, including the 5 for part 0, whose index was never in doubt.
  EXPECT_EQ(feed.Drain(), 0);
  EXPECT_TRUE(feed.Detached());
  feed.Add(2, 1);  // producers may go on
  // A detached feed keeps handing out indices, so producers need no special case, but nothing they
  // send reaches the list any more.
  EXPECT_EQ(feed.Split(2, 1), 3);
  EXPECT_EQ(feed.Drain(), 0);
  ASSERT_EQ(watched.list.Count(), 3);
  EXPECT_EQ(watched.list.Items(0)->Processed(), 0);
  EXPECT_EQ(watched.list.Items(1)->Size(), 500);
  EXPECT_EQ(watched.list.Items(2)->Processed(), 0);
  EXPECT_EQ(watched.notifications, notifications);
}

// A split still waiting when the list replaced its parts never cuts the new ones.
TEST(FeedTest, ASplitForAReplacedPartIsDropped) {
  TWatchedList watched({0, 0});
  TkyProgressFeed feed(&watched.list);
  EXPECT_EQ(feed.Split(0, 100), 2);
  watched.list.Clear();
  // Fills the list with as many parts as before, so comparing counts would not reveal that they
  // are different ones.
  watched.list.InitItems(2, 1000);
  EXPECT_EQ(feed.Drain(), 0);
  EXPECT_TRUE(feed.Detached());
  ASSERT_EQ(watched.list.Count(), 2);
  // Had the old split been applied, this part would have been cut to 100.
  EXPECT_EQ(watched.list.Items(0)->Size(), 500);
}

// One way for the owner to remove or replace parts while changes are waiting in a feed.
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
  // Part 0 gets nothing, while parts 1 and 2 have changes waiting. After the first part is
  // deleted, old part 2 sits at index 1, where the 5 meant for old part 1 would go astray.
  feed.Add(1, 5);
  feed.Add(2, 5);
  feed.SetStatus(2, rsFailed);
  GetParam().change(list);
  // Recorded after the change, not before, because the change itself replaces values; only what
  // the feed does from here on is under test.
  std::vector<std::int64_t> processed;
  std::vector<TkyResourceStatus> statuses;
  for (int i = 0; i < list.Count(); ++i) {
    processed.push_back(list.Items(i)->Processed());
    statuses.push_back(list.Items(i)->Status());
  }
  const int notifications = watched.notifications;

  EXPECT_EQ(feed.Drain(), 0);
  EXPECT_TRUE(feed.Detached());
  // Must not throw even where the list is empty by now: the feed checks indices against its own
  // count, not against the list's.
  feed.Add(0, 1);  // producers that have not heard of it yet are not harmed
  feed.SetStatus(1, rsSuccess);
  EXPECT_EQ(feed.Drain(), 0);
  for (int i = 0; i < list.Count(); ++i) {
    EXPECT_EQ(list.Items(i)->Processed(), processed[static_cast<std::size_t>(i)]) << "part " << i;
    EXPECT_EQ(list.Items(i)->Status(), statuses[static_cast<std::size_t>(i)]) << "part " << i;
  }
  EXPECT_EQ(watched.notifications, notifications);
}

// Deleting the last part leaves part 1 in place, yet its waiting amount is dropped as well: any
// removal detaches the whole feed. The two cases that fill the list again end with three parts,
// the number the feed was made for, so an equal count must not pass for an unchanged list.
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
                                     // Gone when the lambda returns, while the test goes on
                                     // reading the list, so the list must not depend on it after
                                     // Assign.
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
      // Set first, because Clear and InitItems notify this same handler while it is still running.
      cleared = true;
      watched.list.Clear();
      watched.list.InitItems(2, 10);
    }
  });
  feed.Add(0, 1);
  // The change was applied before the handler threw the parts away, so it still counts.
  EXPECT_EQ(feed.Drain(), 1);
  feed.Add(0, 1);
  EXPECT_EQ(feed.Drain(), 0);
  EXPECT_TRUE(feed.Detached());
  EXPECT_EQ(watched.list.Items(0)->Processed(), 0);
}

}  // namespace
