// Change stamps of lists on several threads: unique over the process, rising for each list
// whichever thread changes it, and the record of changes still found by them.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "model/kyResourceState.h"

using namespace ky;

namespace {

// The stamps a list has had, one a change, made by `changes` calls of SetProcessed.
std::vector<std::uint64_t> Change(TkyResourceStateList& list, int changes, std::int64_t from) {
  std::vector<std::uint64_t> stamps;
  for (int i = 0; i < changes; ++i) {
    list.SetProcessed(list.Items(i % list.Count()), from + i);
    stamps.push_back(list.ChangeStamp());
  }
  return stamps;
}

// One thread waits at each step until the other has let it go.
class THandOver {
public:
  void Give(int step) {
    const std::lock_guard<std::mutex> hold(lock_);
    step_ = step;
    changed_.notify_all();
  }
  void Await(int step) {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [&] { return step_ >= step; });
  }

private:
  std::mutex lock_;
  std::condition_variable changed_;
  int step_ = 0;
};

}  // namespace

// The second thread takes its stamps before the first does, then changes a list that the first
// changed last: the list's stamps must still rise, and its record answer from a stamp of either.
TEST(ChangeStamps, RiseForAListChangedByOneThreadAfterAnother) {
  TkyResourceStateList list;
  list.InitItems(4, 4000);
  THandOver steps;
  std::vector<std::uint64_t> early, late;
  std::thread second([&] {
    TkyResourceStateList own;  // takes this thread's stamps, before the first thread's
    own.InitItems(1, 10);
    steps.Give(1);
    steps.Await(2);
    late = Change(list, 3, 100);
  });
  steps.Await(1);
  std::uint64_t before = 0;
  std::thread first([&] {
    before = list.ChangeStamp();
    ASSERT_TRUE(list.ChangesSince(before, [](const TkyPartChange&) {}));
    early = Change(list, 3, 10);
  });
  first.join();
  steps.Give(2);
  second.join();

  std::vector<std::uint64_t> all{before};
  all.insert(all.end(), early.begin(), early.end());
  all.insert(all.end(), late.begin(), late.end());
  for (std::size_t i = 1; i < all.size(); ++i) EXPECT_LT(all[i - 1], all[i]) << "change " << i;

  // From the first thread's last stamp the record holds the second thread's changes; from the
  // start, all six, in order.
  for (const auto& [since, expected] : std::vector<std::pair<std::uint64_t, std::vector<std::int64_t>>>{
           {early.back(), {100, 101, 102}}, {before, {10, 11, 12, 100, 101, 102}}}) {
    std::vector<std::int64_t> values;
    EXPECT_TRUE(list.ChangesSince(since, [&](const TkyPartChange& c) { values.push_back(c.NewProcessed); }));
    EXPECT_EQ(values, expected);
  }
}

// Lists changed on several threads at once, past many blocks of stamps: no two changes anywhere
// share a stamp, and each list's stamps rise.
TEST(ChangeStamps, AreUniqueAcrossListsChangedAtOnce) {
  constexpr int kThreads = 4;
  constexpr int kChanges = 20000;
  std::vector<std::vector<std::uint64_t>> stamps(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&stamps, t] {
      TkyResourceStateList list;
      list.InitItems(8, 8000);
      stamps[static_cast<std::size_t>(t)] = Change(list, kChanges, 0);
    });
  for (std::thread& thread : threads) thread.join();

  std::set<std::uint64_t> seen;
  for (const auto& one : stamps) {
    for (std::size_t i = 1; i < one.size(); ++i) ASSERT_LT(one[i - 1], one[i]);
    seen.insert(one.begin(), one.end());
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads) * kChanges);
}
