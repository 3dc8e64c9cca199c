// Splitting a part of the list in two while it runs: where the halves lie, what each holds,
// the list's running figures, its stamp and record of changes, and refused splits.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "model/kyResourceState.h"

using namespace ky;

namespace {

// A list of three parts has its middle one split, and the parts, the running figures, the stamp
// and the notifications are compared with what the split should leave. TSplitList builds that list
// and counts notifications, and PartOf turns an item into a plain value that can be compared
// whole. One table drives accepted splits and another the refused ones, which must throw and leave
// everything as it was. The single tests after them cover batches, what a handler sees during a
// split, and the change record.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// A copy of what a part shows, detached from the item, so it keeps its values when the item
// changes later.
struct TPart {
  std::int64_t offset, size, processed;
  TkyResourceStatus status;
};
bool operator==(const TPart& a, const TPart& b) {
  return a.offset == b.offset && a.size == b.size && a.processed == b.processed && a.status == b.status;
}
// GoogleTest finds this by argument lookup and uses it in failure messages. The status is printed
// as a number because some cases use values without an enumerator.
void PrintTo(const TPart& p, std::ostream* os) {
  *os << "{" << p.offset << ", " << p.size << ", " << p.processed << ", " << int(p.status) << "}";
}
TPart PartOf(const TkyResourceStateItem* item) {
  return {item->Offset(), item->Size(), item->Processed(), item->Status()};
}

// Three parts; the middle one is the one split. The outer ones show that nothing else moves
// and keep the running figures honest about parts the split does not touch.
struct TSplitList {
  explicit TSplitList(const TPart& middle) {
    for (const TPart& p : {TPart{0, 100, 40, rsSuccess}, middle, TPart{900, 100, 7, rsProcess}}) {
      TkyResourceStateItem* item = list.Add();
      item->SetOffset(p.offset);
      item->SetSize(p.size);
      // Amount and status go in through the list, whose total and counts have to follow them.
      list.SetProcessed(item, p.processed);
      list.SetStatus(item, p.status);
    }
    // Installed after the parts are in place, so the building itself is not counted. The handler
    // holds this object's address, so the object must stay where it was constructed.
    list.SetOnChanged([this](TObject*) { ++notifications; });
  }
  // The running figures against plain sums over the parts.
  void ExpectFiguresOfTheParts() const {
    std::uint64_t total = 0;  // wraps, as the list's total does
    int counts[6] = {};
    std::uint64_t widest = 0;
    for (int i = 0; i < list.Count(); ++i) {
      const TkyResourceStateItem* item = list.Items(i);
      total += static_cast<std::uint64_t>(item->Processed());
      // A status such as 77 is in none of the six counts and would index past the array.
      if (item->Status() <= rsTerminated) ++counts[item->Status()];
      const std::int64_t p = item->Processed();
      // Combining the magnitudes with OR keeps the highest bit set in any of them, which is all
      // that bit_width looks at. For 40, 450 and 7 the result is 9 bits, the width of 450.
      widest |= p < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(p) : static_cast<std::uint64_t>(p);
    }
    EXPECT_EQ(list.GetTotalProcessed(), static_cast<std::int64_t>(total));
    for (int s = 0; s < 6; ++s)
      EXPECT_EQ(list.StatusCount(TkyResourceStatus(s)), counts[s]) << "status " << s;
    EXPECT_EQ(list.ProcessedBitWidth(), std::bit_width(widest));
  }
  TkyResourceStateList list;
  int notifications = 0;
};

// The split point is measured from the start of the part, not of the whole: a part at offset 100
// split at 300 gets its second half at 400.
struct TSplitCase {
  std::string name;
  TPart part;
  std::int64_t at;
  TPart kept, made;
};
void PrintTo(const TSplitCase& c, std::ostream* os) { *os << c.name; }

class SplitPartTest : public ::testing::TestWithParam<TSplitCase> {};

TEST_P(SplitPartTest, CutsThePartAndAppendsTheSecondHalf) {
  const TSplitCase& c = GetParam();
  TSplitList s(c.part);
  const std::int64_t total = s.list.GetTotalProcessed();
  const std::uint64_t stamp = s.list.ChangeStamp();

  // The result is the index of the new half. It is appended at the end, so parts 0 and 2 keep
  // their indexes and the list is no longer in order of offset.
  EXPECT_EQ(s.list.SplitPart(1, c.at), 3);

  ASSERT_EQ(s.list.Count(), 4);
  EXPECT_EQ(PartOf(s.list.Items(0)), (TPart{0, 100, 40, rsSuccess}));
  EXPECT_EQ(PartOf(s.list.Items(1)), c.kept);
  EXPECT_EQ(PartOf(s.list.Items(2)), (TPart{900, 100, 7, rsProcess}));
  EXPECT_EQ(PartOf(s.list.Items(3)), c.made);
  EXPECT_EQ(s.list.Items(3)->Index(), 3);
  EXPECT_EQ(s.list.GetTotalProcessed(), total) << "a split moves amounts, it adds none";
  s.ExpectFiguresOfTheParts();
  // Cutting the old part and adding the new one count as a single change to the handler.
  EXPECT_EQ(s.notifications, 1);
  EXPECT_NE(s.list.ChangeStamp(), stamp);
}

// The first half keeps the amount up to the split point and the second takes what lies beyond: 450
// split at 300 gives 300 and 150, and 1000 split at 799 gives 799 and 201, even though the second
// half has a size of only 1. A negative amount stays whole in the first half. The second half
// takes over the status, except that rsProcess becomes rsUnknown there.
INSTANTIATE_TEST_SUITE_P(Parts, SplitPartTest,
                         ::testing::Values(TSplitCase{"NothingBeyondThePoint",
                                                      {100, 800, 250, rsProcess},
                                                      300,
                                                      {100, 300, 250, rsProcess},
                                                      {400, 500, 0, rsUnknown}},
                                           TSplitCase{"ExactlyAtThePoint",
                                                      {100, 800, 300, rsErrors},
                                                      300,
                                                      {100, 300, 300, rsErrors},
                                                      {400, 500, 0, rsErrors}},
                                           TSplitCase{"TheRestMovesToTheSecondHalf",
                                                      {100, 800, 450, rsProcess},
                                                      300,
                                                      {100, 300, 300, rsProcess},
                                                      {400, 500, 150, rsUnknown}},
                                           TSplitCase{"ProcessedPastTheEnd",
                                                      {100, 800, 1000, rsSuccess},
                                                      799,
                                                      {100, 799, 799, rsSuccess},
                                                      {899, 1, 201, rsSuccess}},
                                           TSplitCase{"NegativeProcessedStays",
                                                      {100, 800, -5, rsFailed},
                                                      1,
                                                      {100, 1, -5, rsFailed},
                                                      {101, 799, 0, rsFailed}},
                                           TSplitCase{"WidestAmountSplit",
                                                      {100, kMax - 100, kMax, rsTerminated},
                                                      kMax / 2,
                                                      {100, kMax / 2, kMax / 2, rsTerminated},
                                                      {100 + kMax / 2, kMax - 100 - kMax / 2, kMax - kMax / 2,
                                                       rsTerminated}},
                                           TSplitCase{"StatusOutsideTheSixKept",
                                                      {100, 800, 0, TkyResourceStatus(77)},
                                                      400,
                                                      {100, 400, 0, TkyResourceStatus(77)},
                                                      {500, 400, 0, TkyResourceStatus(77)}},
                                           TSplitCase{"WaitingPartStaysWaiting",
                                                      {100, 2, 0, rsUnknown},
                                                      1,
                                                      {100, 1, 0, rsUnknown},
                                                      {101, 1, 0, rsUnknown}}),
                         [](const auto& param) { return param.param.name; });

struct TRefusedCase {
  std::string name;
  int index;
  std::int64_t at;
  std::string message;
};
void PrintTo(const TRefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedSplitTest : public ::testing::TestWithParam<TRefusedCase> {};

TEST_P(RefusedSplitTest, RaisesListErrorAndChangesNothing) {
  const TRefusedCase& c = GetParam();
  TSplitList s({100, 800, 450, rsProcess});
  const std::uint64_t stamp = s.list.ChangeStamp();
  // A try block instead of EXPECT_THROW, because the text of the exception is compared as well.
  try {
    s.list.SplitPart(c.index, c.at);
    ADD_FAILURE() << "split accepted";
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), c.message);
  }
  ASSERT_EQ(s.list.Count(), 3);
  EXPECT_EQ(PartOf(s.list.Items(1)), (TPart{100, 800, 450, rsProcess}));
  // An unchanged stamp means that the refusal came before anything was touched, so work based on
  // the earlier state still holds.
  EXPECT_EQ(s.list.ChangeStamp(), stamp);
  EXPECT_EQ(s.notifications, 0);
}

// With three parts the valid indexes are 0 to 2, and with a size of 800 the valid points are 1 to
// 799. The cases sit just outside these limits and far beyond them.
INSTANTIATE_TEST_SUITE_P(
    Arguments, RefusedSplitTest,
    ::testing::Values(TRefusedCase{"IndexBelow", -1, 10, "List index out of bounds (-1)"},
                      TRefusedCase{"IndexPastTheEnd", 3, 10, "List index out of bounds (3)"},
                      TRefusedCase{"AtZero", 1, 0, "Split point out of bounds (0)"},
                      TRefusedCase{"AtNegative", 1, -300, "Split point out of bounds (-300)"},
                      TRefusedCase{"AtTheEnd", 1, 800, "Split point out of bounds (800)"},
                      TRefusedCase{"AtPastTheEnd", 1, kMax,
                                   "Split point out of bounds (9223372036854775807)"}),
    [](const auto& param) { return param.param.name; });

TEST(SplitPart, APartTooSmallToSplitIsRefused) {
  // Both halves need a size of at least 1, so the smallest part that can be split has size 2. For
  // size 1 the point 1 is already the end.
  for (const std::int64_t size : {0, 1}) {
    TSplitList s({100, size, 0, rsUnknown});
    EXPECT_THROW(s.list.SplitPart(1, 1), EListError) << "size " << size;
    EXPECT_EQ(s.list.Count(), 3);
  }
}

TEST(SplitPart, InsideABatchNotifiesWhenTheBatchCloses) {
  TSplitList s({100, 800, 0, rsProcess});
  s.list.BeginUpdate();
  EXPECT_EQ(s.list.SplitPart(1, 400), 3);
  // Splits the half that the first split has just made: 400 long at offset 500, it becomes 200 at
  // 500 and 200 at 700. Its index is usable at once, inside the open batch.
  EXPECT_EQ(s.list.SplitPart(3, 200), 4);
  EXPECT_EQ(s.notifications, 0);
  s.list.EndUpdate();
  EXPECT_EQ(s.notifications, 1);
  EXPECT_EQ(PartOf(s.list.Items(3)), (TPart{500, 200, 0, rsUnknown}));
  EXPECT_EQ(PartOf(s.list.Items(4)), (TPart{700, 200, 0, rsUnknown}));
}

// The handler sees the split whole: both halves cut, the figures already right.
TEST(SplitPart, TheHandlerSeesBothHalvesCut) {
  TSplitList s({100, 800, 450, rsProcess});
  std::vector<TPart> seen;
  // Replaces the counting handler of TSplitList, so notifications no longer counts here.
  s.list.SetOnChanged([&](TObject*) {
    for (int i = 0; i < s.list.Count(); ++i) seen.push_back(PartOf(s.list.Items(i)));
    s.ExpectFiguresOfTheParts();
  });
  s.list.SplitPart(1, 300);
  // The handler appends all parts at each call, so exactly four entries also show that it ran
  // once.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[1], (TPart{100, 300, 300, rsProcess}));
  EXPECT_EQ(seen[3], (TPart{400, 500, 150, rsUnknown}));
}

// A painter that kept its work from before the split must work from the parts again; from
// the stamp after it, the record describes later changes, the new part's by its index.
TEST(SplitPart, TheRecordOfChangesStartsAgainAfterASplit) {
  TSplitList s({100, 800, 450, rsProcess});
  // The first question starts the recording; without it the refusal below would prove nothing
  // about the split.
  ASSERT_TRUE(s.list.ChangesSince(s.list.ChangeStamp(), [](const TkyPartChange&) {}));
  const std::uint64_t before = s.list.ChangeStamp();
  s.list.SplitPart(1, 300);
  int calls = 0;
  // A refused question must not hand over a single change, which the untouched counter confirms.
  EXPECT_FALSE(s.list.ChangesSince(before, [&](const TkyPartChange&) { ++calls; }));
  EXPECT_EQ(calls, 0);

  const std::uint64_t after = s.list.ChangeStamp();
  // The new half holds 450 - 300 = 150 from the split, which is the old amount that the entry must
  // report.
  s.list.SetProcessed(s.list.Items(3), 170);
  std::vector<TkyPartChange> changes;
  ASSERT_TRUE(s.list.ChangesSince(after, [&](const TkyPartChange& c) { changes.push_back(c); }));
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].Index, 3);
  EXPECT_EQ(changes[0].Offset, 400);
  EXPECT_EQ(changes[0].Size, 500);
  EXPECT_EQ(changes[0].OldProcessed, 150);
  EXPECT_EQ(changes[0].NewProcessed, 170);
}

}  // namespace
