// The widget drains a feed that worker threads fill, at the interval it was given.
#include <gtest/gtest.h>

#include <thread>

#include "model/kyProgressFeed.h"
#include "tests/support/EventLoop.h"
#include "widgets/KyProgressWidget.h"

using namespace ky;

namespace {

// InitItems splits 4000 into four parts of 1000, and the worker sends each part 100 steps of 10,
// so the feed carries exactly the list's whole size.
TEST(WidgetFeedTest, DrainsWhatWorkersSentIntoTheListShown) {
  KyProgressWidget widget;
  TkyResourceStateList* list = widget.stateList();
  list->InitItems(4, 4000);
  TkyProgressFeed feed(list);
  int changes = 0;
  QObject::connect(&widget, &KyProgressWidget::changed, [&] { ++changes; });
  widget.setFeed(&feed, 5);
  EXPECT_EQ(widget.feed(), &feed);
  std::thread worker([&] {
    for (int part = 0; part < 4; ++part) {
      feed.SetStatus(part, rsProcess);
      for (int i = 0; i < 100; ++i) feed.Add(part, 10);
      feed.SetStatus(part, rsSuccess);
    }
  });
  // No events run on this thread before the join, so the interval of 5 cannot drain half the work.
  // Everything is queued when pumping starts, which is why one change is expected below.
  worker.join();
  EXPECT_EQ(list->GetTotalProcessed(), 0) << "nothing reaches the list but through a drain";
  ASSERT_TRUE(PumpUntil([&] { return list->GetTotalProcessed() == 4000; }));
  for (int part = 0; part < 4; ++part) EXPECT_EQ(list->Items(part)->Status(), rsSuccess);
  EXPECT_EQ(changes, 1) << "one drain took it all, in one batch";
}

TEST(WidgetFeedTest, RefusesAFeedOfAnotherList) {
  KyProgressWidget widget;
  widget.stateList()->InitItems(2, 100);
  TkyResourceStateList other;
  other.InitItems(2, 100);
  TkyProgressFeed feed(&other);
  widget.setFeed(&feed, 1);
  EXPECT_EQ(widget.feed(), nullptr);
  feed.Add(0, 5);
  // The condition never holds, so the pump runs to its limit and gives a drain every chance to
  // happen before the amount is checked.
  PumpUntil([] { return false; }, 30);
  EXPECT_EQ(other.Items(0)->Processed(), 0);
}

TEST(WidgetFeedTest, StopsDrainingWhenTheFeedOrTheListGoes) {
  KyProgressWidget widget;
  TkyResourceStateList* own = widget.stateList();
  own->InitItems(2, 100);
  TkyProgressFeed feed(own);
  widget.setFeed(&feed, 1);
  widget.setFeed(nullptr);
  feed.Add(0, 5);
  PumpUntil([] { return false; }, 30);
  EXPECT_EQ(own->Items(0)->Processed(), 0);

  // The 5 added while no feed was set is still waiting, and no events run before the list is
  // swapped, so a later drain would show up in own.
  widget.setFeed(&feed, 1);
  TkyResourceStateList shown;
  widget.setStateList(&shown);
  EXPECT_EQ(widget.feed(), nullptr) << "the feed serves the list no longer shown";
  PumpUntil([] { return false; }, 30);
  EXPECT_EQ(own->Items(0)->Processed(), 0);
  // shown is declared after widget and is destroyed first, so the widget has to let go of it here.
  widget.setStateList(nullptr);
}

}  // namespace
