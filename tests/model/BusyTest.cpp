// Work of unknown size: the list's busy flag and the parts' busy marks.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "model/kyResourceState.h"

using namespace ky;

namespace {

int PlainBusyCount(const TkyResourceStateList& list) {
  int busy = 0;
  for (int i = 0; i < list.Count(); ++i) busy += list.Items(i)->Busy() ? 1 : 0;
  return busy;
}

class BusyTest : public ::testing::Test {
protected:
  BusyTest() {
    list.InitItems(4, 400);
    list.SetOnChanged([this](TObject*) { ++notifications; });
  }
  TkyResourceStateList list;
  int notifications = 0;
};

TEST_F(BusyTest, TheListsFlagNotifiesOncePerChangeWithANewStamp) {
  EXPECT_FALSE(list.Busy());
  std::uint64_t stamp = list.ChangeStamp();
  list.SetBusy(true);
  EXPECT_TRUE(list.Busy());
  EXPECT_EQ(notifications, 1);
  EXPECT_NE(list.ChangeStamp(), stamp);

  stamp = list.ChangeStamp();
  list.SetBusy(true);
  EXPECT_EQ(notifications, 1) << "an unchanged flag is no change";
  EXPECT_EQ(list.ChangeStamp(), stamp);

  list.BeginUpdate();
  list.SetBusy(false);
  list.SetBusy(true);
  list.SetBusy(false);
  EXPECT_EQ(notifications, 1) << "a batch holds the notification back";
  list.EndUpdate();
  EXPECT_EQ(notifications, 2);
  EXPECT_FALSE(list.Busy());
}

TEST_F(BusyTest, TheListsFlagOutlivesWhatRestartsTheParts) {
  list.SetBusy(true);
  list.ResetStatistics();
  EXPECT_TRUE(list.Busy());
  list.Clear();
  list.InitItems(3, 300);
  EXPECT_TRUE(list.Busy());
  TkyResourceStateList other;
  other.InitItems(2, 10);
  list.Assign(&other);
  EXPECT_TRUE(list.Busy()) << "a copy of the parts is not a copy of what the program knows of their size";
  EXPECT_FALSE(other.Busy());
}

// A size that becomes known, or grows, while the parts stay: one notification, a new stamp, and
// the record of changes ends there (every part's place scales anew).
TEST_F(BusyTest, ASizeSetOnceKnownNotifiesOnceAndEndsTheRecord) {
  const std::uint64_t since = list.ChangeStamp();
  ASSERT_TRUE(list.ChangesSince(since, [](const TkyPartChange&) {}));
  list.SetTotalSize(800);
  EXPECT_EQ(list.TotalSize(), 800);
  EXPECT_EQ(notifications, 1);
  EXPECT_FALSE(list.ChangesSince(since, [](const TkyPartChange&) {}));
  const std::uint64_t stamp = list.ChangeStamp();
  for (std::int64_t ignored : {std::int64_t{800}, std::int64_t{-1}}) {
    list.SetTotalSize(ignored);
    EXPECT_EQ(list.TotalSize(), 800);
  }
  EXPECT_EQ(notifications, 1);
  EXPECT_EQ(list.ChangeStamp(), stamp);
  EXPECT_EQ(list.Items(3)->Size(), 100) << "the parts stay as they are";
}

// A new mark is counted, notified and ends the record of changes: a painter that keeps what it
// showed from the recorded amounts and statuses would otherwise miss the stripe.
TEST_F(BusyTest, APartsMarkIsCountedNotifiedAndEndsTheRecord) {
  TkyResourceStateItem* part = list.Items(2);
  list.SetProcessed(part, 17);
  list.SetStatus(part, rsProcess);
  notifications = 0;
  const std::uint64_t since = list.ChangeStamp();
  ASSERT_TRUE(list.ChangesSince(since, [](const TkyPartChange&) {}));

  list.SetBusy(part, true);
  EXPECT_TRUE(part->Busy());
  EXPECT_EQ(list.BusyCount(), 1);
  EXPECT_EQ(notifications, 1);
  EXPECT_NE(list.ChangeStamp(), since);
  EXPECT_FALSE(list.ChangesSince(since, [](const TkyPartChange&) {}));
  const std::uint64_t stamp = list.ChangeStamp();
  list.SetBusy(part, true);
  list.SetBusy(nullptr, true);
  EXPECT_EQ(notifications, 1) << "an unchanged mark, or none, is no change";
  EXPECT_EQ(list.ChangeStamp(), stamp);
  EXPECT_EQ(list.GetTotalProcessed(), 17);
  EXPECT_EQ(list.StatusCount(rsProcess), 1);
}

TEST_F(BusyTest, AnItemOfAnotherListChangesThatListsCount) {
  TkyResourceStateList other;
  other.InitItems(2, 10);
  list.SetBusy(other.Items(1), true);
  EXPECT_EQ(other.BusyCount(), 1);
  EXPECT_EQ(list.BusyCount(), 0);
}

TEST_F(BusyTest, CopiesCarryTheMarksAndTheCountFollows) {
  list.SetBusy(list.Items(0), true);
  list.SetBusy(list.Items(3), true);
  TkyResourceStateList copy;
  copy.Assign(&list);
  EXPECT_EQ(copy.BusyCount(), 2);
  EXPECT_TRUE(copy.Items(3)->Busy());

  // An item's Assign over a busy one clears the mark and the count with it.
  TkyResourceStateList plain;
  plain.InitItems(1, 1);
  copy.Items(0)->Assign(plain.Items(0));
  EXPECT_FALSE(copy.Items(0)->Busy());
  EXPECT_EQ(copy.BusyCount(), 1);
  copy.Items(1)->Assign(copy.Items(3));
  EXPECT_EQ(copy.BusyCount(), 2);
}

// Every operation that adds, removes, copies or marks parts keeps the count equal to the
// plain count over the parts.
TEST_F(BusyTest, TheCountFollowsEveryOperationAsAPlainCountWould) {
  std::mt19937 random(7);
  TkyResourceStateList source;
  source.InitItems(5, 50);
  source.SetBusy(source.Items(1), true);
  for (int step = 0; step < 2000; ++step) {
    const int count = list.Count();
    const auto pick = [&] { return static_cast<int>(random() % static_cast<unsigned>(count)); };
    switch (random() % 8) {
      case 0: list.Add(); break;
      case 1:
        if (count > 0) list.Delete(pick());
        break;
      case 2:
        if (random() % 20 == 0) list.Clear();
        break;
      case 3:
        if (random() % 20 == 0) list.Assign(&source);
        break;
      case 4:
        if (count > 1) list.Items(pick())->Assign(list.Items(pick()));
        break;
      default:
        if (count > 0) list.SetBusy(list.Items(pick()), random() % 2 == 0);
        break;
    }
    ASSERT_EQ(list.BusyCount(), PlainBusyCount(list)) << "step " << step;
  }
}

}  // namespace
