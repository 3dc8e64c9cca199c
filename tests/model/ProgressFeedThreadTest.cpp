// The feed under load: producer threads change parts while this thread drains, as a GUI
// thread would. Also built and run under ThreadSanitizer in CI.
#include "model/kyProgressFeed.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <thread>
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
    EXPECT_EQ(list.Items(part)->Status(), status) << "part " << part;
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

}  // namespace
