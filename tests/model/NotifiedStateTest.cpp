// What a change handler sees of the list while it is notified: every notifying operation has
// finished its work (values, statuses, statistics) before OnChanged runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "model/kyResourceState.h"
#include "toolkit/core/HighResCounter.h"

using namespace ky;

namespace {

// A clock set by hand. At 1000 counts a second, moving now from 5000 to 7000 makes the list
// measure exactly two seconds, however long the test really takes.
class TSetCounter : public IHighResCounter {
public:
  bool Query(std::int64_t& count) override {
    count = now;
    return true;
  }
  std::int64_t Frequency() override { return 1000; }
  std::int64_t now = 0;
};

// Looks the name up by the status's value, so the table must keep the order of the enumerators. A
// value of 6 or more gives "?" instead of reading past the table.
const char* StatusName(TkyResourceStatus s) {
  static const char* const names[] = {"rsUnknown", "rsSuccess", "rsFailed",
                                      "rsErrors",  "rsProcess", "rsTerminated"};
  return s < 6 ? names[s] : "?";
}

// Puts the list's state into one line, so that a mismatch shows all of it at once. %g drops
// trailing zeros, hence "speed 40" in the expected texts.
std::string Snapshot(const TkyResourceStateList& l) {
  char text[256];
  std::snprintf(text, sizeof text,
                "count %d, size %lld, processed %lld, status %s, common %s, start %lld at %lld, last %lld, "
                "speed %g, elapsed %g",
                l.Count(), static_cast<long long>(l.TotalSize()),
                static_cast<long long>(l.GetTotalProcessed()), StatusName(l.GetStatus()),
                StatusName(l.CommonStatus()), static_cast<long long>(l.StartProcessed()),
                static_cast<long long>(l.StartTick()), static_cast<long long>(l.LastTick()), l.Speed(),
                l.ElapsedTime());
  return text;
}

}  // namespace

// The list before each operation (unless it starts empty), with the counter at 1000 a second:
// at 5000 two parts of 50 in 100; at 6000 part 0 has processed 40 (40 a second over one
// second) and has errors, and the common status is failed. The operation runs at 7000.
TEST(NotifiedState, EachOperationNotifiesWithItsWorkDone) {
  struct Row {
    const char* name;
    bool startEmpty;
    std::function<void(TkyResourceStateList&)> action;
    std::vector<std::string> seen;  // one line per notification
  };
  // Assign's source has a total of 7, so the "start 40" expected in that row is what the target
  // itself had processed before the call.
  TkyResourceStateList source;
  source.InitItems(3, 30);
  source.SetProcessed(source.Items(2), 7);
  source.SetStatus(source.Items(2), rsSuccess);
  const std::string before = "start 0 at 5000, last 6000, speed 40, elapsed 1";
  // SetProcessed takes a new clock reading even without an item: 40 over two seconds gives 20, and
  // with 600 more, 640 over two gives 320. Deleting part 0 takes its 40 and its rsErrors along, so
  // the status falls back to the common rsFailed. InitItems notifies once for each part it adds,
  // with the full size already set at the first.
  const std::vector<Row> rows = {
      {"SetProcessed of an item",
       false,
       [](auto& l) { l.SetProcessed(l.Items(1), 600); },
       {"count 2, size 100, processed 640, status rsErrors, common rsFailed, start 0 at 5000, last 7000, "
        "speed 320, elapsed 2"}},
      {"SetProcessed of none",
       false,
       [](auto& l) { l.SetProcessed(nullptr, 600); },
       {"count 2, size 100, processed 40, status rsErrors, common rsFailed, start 0 at 5000, last 7000, "
        "speed 20, elapsed 2"}},
      {"SetStatus of an item",
       false,
       [](auto& l) { l.SetStatus(l.Items(1), rsProcess); },
       {"count 2, size 100, processed 40, status rsProcess, common rsFailed, " + before}},
      {"SetStatus of none",
       false,
       [](auto& l) { l.SetStatus(nullptr, rsTerminated); },
       {"count 2, size 100, processed 40, status rsErrors, common rsTerminated, " + before}},
      {"Add",
       false,
       [](auto& l) { l.Add(); },
       {"count 3, size 100, processed 40, status rsErrors, common rsFailed, " + before}},
      {"Delete",
       false,
       [](auto& l) { l.Delete(0); },
       {"count 1, size 100, processed 0, status rsFailed, common rsFailed, " + before}},
      {"Clear",
       false,
       [](auto& l) { l.Clear(); },
       {"count 0, size 100, processed 0, status rsUnknown, common rsUnknown, start 0 at 7000, last 0, speed "
        "0, "
        "elapsed 0"}},
      {"Assign",
       false,
       [&](auto& l) { l.Assign(&source); },
       {"count 3, size 30, processed 7, status rsSuccess, common rsUnknown, start 40 at 7000, last 0, speed "
        "0, "
        "elapsed 0"}},
      {"InitItems on an empty list",
       true,
       [](auto& l) { l.InitItems(2, 100); },
       {"count 1, size 100, processed 0, status rsUnknown, common rsUnknown, start 0 at 7000, last 0, speed "
        "0, "
        "elapsed 0",
        "count 2, size 100, processed 0, status rsUnknown, common rsUnknown, start 0 at 7000, last 0, speed "
        "0, "
        "elapsed 0"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TSetCounter counter;
    TScopedHighResCounter scope(counter);
    // The cached frequency outlives a single list, so it is dropped once the set counter is in
    // place; a rate left from another counter would distort speed and elapsed.
    TkyResourceStateList::ResetCounterFrequencyCache();
    TkyResourceStateList list;
    if (!row.startEmpty) {
      counter.now = 5000;
      list.InitItems(2, 100);
      counter.now = 6000;
      list.SetProcessed(list.Items(0), 40);
      list.SetStatus(list.Items(0), rsErrors);
      list.SetStatus(nullptr, rsFailed);
    }
    counter.now = 7000;
    std::vector<std::string> seen;
    // Set only after the setup, whose own notifications would otherwise be recorded too. Comparing
    // the whole vector then also checks how often the operation notified.
    list.SetOnChanged([&](TObject*) { seen.push_back(Snapshot(list)); });
    row.action(list);
    EXPECT_EQ(seen, row.seen);
  }
  // Keeps the 1000 a second of the set counter from reaching tests that run later in this process.
  TkyResourceStateList::ResetCounterFrequencyCache();
}
