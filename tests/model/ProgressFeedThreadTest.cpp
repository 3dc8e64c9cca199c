// The feed under load: producer threads change parts while this thread drains, as a GUI
// thread would. Also built and run under ThreadSanitizer in CI.
#include "model/kyProgressFeed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace ky;

namespace {

struct TStressCase {
  std::string name;
  int producers;
  int parts;
  int changesPerProducer;
};
void PrintTo(const TStressCase& c, std::ostream* os) { *os << c.name; }

class FeedStressTest : public ::testing::TestWithParam<TStressCase> {};

// Every producer adds to random parts (shared with the others) and sets the statuses of the
// parts it alone owns (part % producers). Besides, each producer has one part of its own that
// it counts up by one and then marks rsSuccess: whenever a drain shows that part successful,
// all of its counting must have arrived with it.
TEST_P(FeedStressTest, TotalsAndLastStatusesAreExact) {
  const TStressCase& c = GetParam();
  const int shared = c.parts;
  TkyResourceStateList list;
  list.InitItems(shared + c.producers, 1'000'000);
  for (int i = 0; i < list.Count(); ++i) list.SetProcessed(list.Items(i), i);
  int notifications = 0;
  list.SetOnChanged([&](TObject*) { ++notifications; });
  TkyProgressFeed feed(&list);

  struct TProducerLog {
    std::vector<std::int64_t> added;
    std::vector<int> lastStatus;  // -1: never set
  };
  std::vector<TProducerLog> logs(static_cast<std::size_t>(c.producers));
  const int counted = c.changesPerProducer / 4;
  std::atomic<int> running{c.producers};
  std::vector<std::thread> threads;
  for (int t = 0; t < c.producers; ++t) {
    threads.emplace_back([&, t] {
      TProducerLog& log = logs[static_cast<std::size_t>(t)];
      log.added.assign(static_cast<std::size_t>(shared), 0);
      log.lastStatus.assign(static_cast<std::size_t>(shared), -1);
      std::mt19937 random(static_cast<unsigned>(t + 1));
      const int own = shared + t;
      for (int n = 0; n < c.changesPerProducer; ++n) {
        const int part = static_cast<int>(random() % static_cast<unsigned>(shared));
        const std::int64_t amount = static_cast<std::int64_t>(random() % 1000) - 100;
        feed.Add(part, amount);
        log.added[static_cast<std::size_t>(part)] += amount;
        if (part % c.producers == t && random() % 8 == 0) {
          const int status = static_cast<int>(random() % 6);
          feed.SetStatus(part, static_cast<TkyResourceStatus>(status));
          log.lastStatus[static_cast<std::size_t>(part)] = status;
        }
        if (n < counted) feed.Add(own, 1);
        if (n == counted) feed.SetStatus(own, rsSuccess);
      }
      running.fetch_sub(1);
    });
  }

  int drains = 0, drainsWithChanges = 0;
  auto drain = [&] {
    ++drains;
    if (feed.Drain() > 0) ++drainsWithChanges;
    for (int t = 0; t < c.producers; ++t) {
      const TkyResourceStateItem* own = list.Items(shared + t);
      if (own->Status() == rsSuccess) {
        ASSERT_EQ(own->Processed(), shared + t + counted) << "producer " << t << " after drain " << drains;
      }
    }
  };
  while (running.load() > 0) {
    drain();
    std::this_thread::yield();
  }
  for (std::thread& thread : threads) thread.join();
  drain();
  EXPECT_EQ(feed.Drain(), 0) << "a drain after the last one found more";

  for (int part = 0; part < shared; ++part) {
    std::int64_t expected = part;
    int status = rsUnknown;
    for (const TProducerLog& log : logs) {
      expected += log.added[static_cast<std::size_t>(part)];
      if (log.lastStatus[static_cast<std::size_t>(part)] >= 0)
        status = log.lastStatus[static_cast<std::size_t>(part)];
    }
    EXPECT_EQ(list.Items(part)->Processed(), expected) << "part " << part;
    if (part < shared && status < 0) status = rsUnknown;
    if (status >= 0) {
      EXPECT_EQ(list.Items(part)->Status(), status) << "part " << part;
    }
  }
  for (int t = 0; t < c.producers; ++t) {
    EXPECT_EQ(list.Items(shared + t)->Processed(), shared + t + counted);
    EXPECT_EQ(list.Items(shared + t)->Status(), rsSuccess);
  }
  EXPECT_EQ(notifications, drainsWithChanges) << "one notification per drain that changed parts";
  EXPECT_FALSE(feed.Detached());
}

INSTANTIATE_TEST_SUITE_P(Producers, FeedStressTest,
                         ::testing::Values(TStressCase{"FourOnFewParts", 4, 3, 40'000},
                                           TStressCase{"FourOnManyParts", 4, 5'000, 40'000},
                                           TStressCase{"OneOnOnePart", 1, 1, 40'000},
                                           TStressCase{"EightOnSixteenParts", 8, 16, 20'000}),
                         [](const auto& param) { return param.param.name; });

struct TSplitStressCase {
  std::string name;
  int producers;
  int parts;
  int changesPerProducer;
  int splitEvery;  // a producer splits a random part once every so many changes
};
void PrintTo(const TSplitStressCase& c, std::ostream* os) { *os << c.name; }

class FeedSplitStressTest : public ::testing::TestWithParam<TSplitStressCase> {};

// Producers add to random parts, made by splits or not, and split random parts as they go,
// publishing the new indices to the others. Split points lie above any amount a part can
// reach, so every amount stays on the index it was sent to and the totals per index are
// exact; the parts must still cover the whole, each range once. Besides, each producer
// counts its own part up, splits it behind what it counted (so that the count beyond the
// point moves), counts on, and marks it rsSuccess: the count is kept across the split, and
// the second half never gets more than what lay beyond the point before the split.
TEST_P(FeedSplitStressTest, SplitsKeepEveryAmountAndTheWhole) {
  const TSplitStressCase& c = GetParam();
  const int shared = c.parts;
  const int maxParts = shared + 2 * c.producers + c.producers * (c.changesPerProducer / c.splitEvery);
  constexpr std::int64_t kTotal = std::int64_t{1} << 50;
  constexpr std::int64_t kLowestPoint = std::int64_t{1} << 30;  // above any sum of the amounts
  TkyResourceStateList list;
  list.InitItems(shared + c.producers, kTotal);
  int notifications = 0;
  list.SetOnChanged([&](TObject*) { ++notifications; });
  TkyProgressFeed feed(&list);

  // Parts any producer may send to: the shared ones and those their random splits made,
  // published in the order the splits returned (-1 where a producer has not written yet).
  std::vector<std::atomic<int>> made(static_cast<std::size_t>(maxParts));
  for (std::atomic<int>& m : made) m.store(-1);
  std::atomic<int> madeCount{0};
  auto publish = [&](int index) { made[static_cast<std::size_t>(madeCount.fetch_add(1))].store(index); };
  auto pick = [&](std::mt19937& random) {
    const int r = static_cast<int>(random() % static_cast<unsigned>(shared + madeCount.load()));
    if (r < shared) return r;
    const int index = made[static_cast<std::size_t>(r - shared)].load();
    return index >= 0 ? index : 0;
  };
  struct TProducerLog {
    std::vector<std::int64_t> added;
    std::vector<int> lastStatus;  // -1: never set
    int ownHalf = -1;
  };
  std::vector<TProducerLog> logs(static_cast<std::size_t>(c.producers));
  const int counted = c.changesPerProducer / 4;
  const std::int64_t ownPoint = counted / 2;
  std::atomic<int> running{c.producers};
  std::vector<std::thread> threads;
  for (int t = 0; t < c.producers; ++t) {
    threads.emplace_back([&, t] {
      TProducerLog& log = logs[static_cast<std::size_t>(t)];
      log.added.assign(static_cast<std::size_t>(maxParts), 0);
      log.lastStatus.assign(static_cast<std::size_t>(maxParts), -1);
      std::mt19937 random(static_cast<unsigned>(t + 1));
      const int own = shared + t;
      for (int n = 0; n < c.changesPerProducer; ++n) {
        const int part = pick(random);
        const std::int64_t amount = static_cast<std::int64_t>(random() % 1000) - 100;
        feed.Add(part, amount);
        log.added[static_cast<std::size_t>(part)] += amount;
        if (part % c.producers == t && random() % 8 == 0) {
          const int status = static_cast<int>(random() % 6);
          feed.SetStatus(part, static_cast<TkyResourceStatus>(status));
          log.lastStatus[static_cast<std::size_t>(part)] = status;
        }
        if (n % c.splitEvery == c.splitEvery - 1) {
          const int source = pick(random);
          publish(feed.Split(source, kLowestPoint + static_cast<std::int64_t>(random() % kLowestPoint)));
        }
        if (n < counted || (n > counted && n <= 2 * counted)) feed.Add(own, 1);
        if (n == counted) log.ownHalf = feed.Split(own, ownPoint);
        if (n == 2 * counted) feed.SetStatus(own, rsSuccess);
      }
      running.fetch_sub(1);
    });
  }

  int drains = 0, drainsWithChanges = 0;
  auto drain = [&] {
    ++drains;
    if (feed.Drain() > 0) ++drainsWithChanges;
    for (int t = 0; t < c.producers; ++t) {
      const TkyResourceStateItem* own = list.Items(shared + t);
      if (own->Status() != rsSuccess) continue;
      // The status came after the split and every count: both halves hold the whole count.
      const int half = logs[static_cast<std::size_t>(t)].ownHalf;
      ASSERT_LT(half, list.Count()) << "producer " << t << " after drain " << drains;
      ASSERT_EQ(own->Processed() + list.Items(half)->Processed(), 2 * counted)
          << "producer " << t << " after drain " << drains;
    }
  };
  while (running.load() > 0) {
    drain();
    std::this_thread::yield();
  }
  for (std::thread& thread : threads) thread.join();
  drain();
  EXPECT_EQ(feed.Drain(), 0) << "a drain after the last one found more";
  ASSERT_FALSE(feed.Detached());
  ASSERT_EQ(list.Count(), feed.Count());

  std::vector<bool> ownHalves(static_cast<std::size_t>(list.Count()), false);
  for (const TProducerLog& log : logs) ownHalves[static_cast<std::size_t>(log.ownHalf)] = true;
  for (int part = 0; part < list.Count(); ++part) {
    if (part >= shared && part < shared + c.producers) continue;
    if (ownHalves[static_cast<std::size_t>(part)]) continue;
    std::int64_t expected = 0;
    int status = -1;  // a part made by a split and never set has what its source had then
    for (const TProducerLog& log : logs) {
      expected += log.added[static_cast<std::size_t>(part)];
      if (log.lastStatus[static_cast<std::size_t>(part)] >= 0)
        status = log.lastStatus[static_cast<std::size_t>(part)];
    }
    EXPECT_EQ(list.Items(part)->Processed(), expected) << "part " << part;
    if (part < shared && status < 0) status = rsUnknown;
    if (status >= 0) {
      EXPECT_EQ(list.Items(part)->Status(), status) << "part " << part;
    }
  }
  for (int t = 0; t < c.producers; ++t) {
    const TkyResourceStateItem* own = list.Items(shared + t);
    const TkyResourceStateItem* half = list.Items(logs[static_cast<std::size_t>(t)].ownHalf);
    EXPECT_EQ(own->Processed() + half->Processed(), 2 * counted) << "producer " << t;
    EXPECT_GE(half->Processed(), 0) << "producer " << t;
    EXPECT_LE(half->Processed(), counted - ownPoint) << "producer " << t << ": counted after the split moved";
    EXPECT_EQ(own->Status(), rsSuccess);
  }
  // The parts in the order of their places tile the whole.
  std::vector<std::pair<std::int64_t, std::int64_t>> places;
  for (int i = 0; i < list.Count(); ++i) places.emplace_back(list.Items(i)->Offset(), list.Items(i)->Size());
  std::sort(places.begin(), places.end());
  std::int64_t reached = 0;
  for (const auto& [offset, size] : places) {
    ASSERT_EQ(offset, reached);
    reached += size;
  }
  EXPECT_EQ(reached, kTotal);
  EXPECT_EQ(notifications, drainsWithChanges) << "one notification per drain that changed parts";
}

INSTANTIATE_TEST_SUITE_P(Producers, FeedSplitStressTest,
                         ::testing::Values(TSplitStressCase{"FourOnFewParts", 4, 3, 40'000, 500},
                                           TSplitStressCase{"FourOnManyParts", 4, 5'000, 40'000, 50},
                                           TSplitStressCase{"EightSplittingOften", 8, 16, 20'000, 8}),
                         [](const auto& param) { return param.param.name; });

}  // namespace
