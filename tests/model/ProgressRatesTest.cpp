// Rates, time left and stalls on scripted clocks: the figures of steady and changing
// progress, stalls, clocks that stand still or go back, the walk over the parts against the
// record of changes, parts removed, memory, and refused input.
#include "model/kyProgressRates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

using namespace ky;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// A list of equal parts, a clock the test sets, and the rates that read both.
struct TRatesFixture {
  TRatesFixture(int parts, std::int64_t partSize) { list.InitItems(parts, std::int64_t{parts} * partSize); }
  void SampleAt(double t) {
    now = t;
    rates.Sample();
  }
  void Set(int part, std::int64_t processed) { list.SetProcessed(list.Items(part), processed); }
  void Status(int part, TkyResourceStatus status) { list.SetStatus(list.Items(part), status); }

  TkyResourceStateList list;
  double now = 0.0;
  TkyProgressRates rates{&list, [this] { return now; }};
};

// Test names from the rows' own names.
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& row) {
  return row.param.name;
}

// Times from `from` to `to`, `step` apart, after any given first.
std::vector<double> Every(double step, double from, double to, std::vector<double> times = {}) {
  for (int i = 0; from + i * step <= to + 1e-9; ++i) times.push_back(from + i * step);
  return times;
}

// --- The figures of scripted progress ------------------------------------------------------

constexpr std::int64_t kPartSize = 1'000'000;

struct TFigureCase {
  std::string name;
  int parts;
  // Each part's Processed at t seconds after the first sample.
  std::function<double(int part, double t)> done;
  std::vector<double> times;  // from the first sample, which is at 0
  // The whole's rate at the last sample, within a relative tolerance; nullopt: not checked.
  std::optional<double> rate;
  double tolerance;
  std::optional<double> left;     // TimeLeft at the last sample (nullopt: unknown)
  std::vector<double> partRates;  // each part's rate and time left follow; empty: not checked
};
void PrintTo(const TFigureCase& c, std::ostream* os) { *os << c.name; }

std::function<double(int, double)> Steady(std::vector<double> perSecond) {
  return [perSecond](int part, double t) { return perSecond[static_cast<std::size_t>(part)] * t; };
}

// One part that goes back at `rate` from `from`.
std::function<double(int, double)> Falling(double from, double rate) {
  return [from, rate](int, double t) { return from - rate * t; };
}

// Parts at `rate` until each is done.
std::function<double(int, double)> UntilDone(double rate) {
  return [rate](int, double t) { return std::min<double>(kPartSize, rate * t); };
}

// One part at `rate` that moves at twice that from `at` on.
std::function<double(int, double)> Doubling(double rate, double at) {
  return [rate, at](int, double t) { return rate * t + rate * std::max(0.0, t - at); };
}

// Half a second after the change the new rate has (1 - e^-0.1) of the weight gathered.
const double kJustDoubled = 1000 + 1000 * (1 - std::exp(-0.1)) / (1 - std::exp(-30.5 / 5));

class RatesFigureTest : public ::testing::TestWithParam<TFigureCase> {};

TEST_P(RatesFigureTest, ReadsTheScriptedProgress) {
  const TFigureCase& c = GetParam();
  TRatesFixture f(c.parts, kPartSize);
  // The clock's origin is arbitrary: only differences count.
  const double origin = 1000.0;
  for (double t : c.times) {
    for (int i = 0; i < c.parts; ++i) f.Set(i, std::llround(c.done(i, t)));
    f.SampleAt(origin + t);
  }
  const double last = c.times.back();
  if (c.rate) {
    EXPECT_NEAR(f.rates.TotalRate(), *c.rate, std::fabs(*c.rate) * c.tolerance + 1e-9);
  }
  const std::optional<double> left = f.rates.TimeLeft();
  ASSERT_EQ(left.has_value(), c.left.has_value()) << (left ? *left : -1.0);
  if (left) {
    EXPECT_NEAR(*left, *c.left, *c.left * c.tolerance + 1e-9);
  }
  for (std::size_t i = 0; i < c.partRates.size(); ++i) {
    const int part = static_cast<int>(i);
    const double expected = c.partRates[i];
    // A part's rate is kept in single precision.
    EXPECT_NEAR(f.rates.PartRate(part), expected, std::fabs(expected) * std::max(c.tolerance, 1e-5)) << part;
    const std::optional<double> partLeft = f.rates.PartTimeLeft(part);
    const double partDone = static_cast<double>(std::llround(c.done(part, last)));
    if (expected > 0 && partDone < kPartSize) {
      ASSERT_TRUE(partLeft.has_value()) << part;
      const double expectedLeft = (kPartSize - partDone) / expected;
      EXPECT_NEAR(*partLeft, expectedLeft, expectedLeft * 1e-4) << part;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, RatesFigureTest,
    ::testing::Values(
        TFigureCase{"ASteadyRateOnceTheWindowHasFilled",
                    1,
                    Steady({1000}),
                    Every(0.5, 0, 20),
                    1000,
                    1e-9,
                    (kPartSize - 20'000) / 1000.0,
                    {1000}},
        TFigureCase{"ASteadyRateOnIrregularSamples",
                    2,
                    Steady({400, 600}),
                    {0, 0.01, 0.3, 0.31, 1.9, 2.0, 7.5, 7.6, 19, 25},
                    1000,
                    1e-9,
                    (2 * kPartSize - 25'000) / 1000.0,
                    {400, 600}},
        // Weighted by what has gathered, not by a full window: exact from the second sample.
        TFigureCase{"ASteadyRateBeforeTheWindowHasFilled",
                    3,
                    Steady({100, 200, 700}),
                    {0, 1, 2},
                    1000,
                    1e-9,
                    (3 * kPartSize - 2000) / 1000.0,
                    {100, 200, 700}},
        // Times a float cannot hold: a part's time is kept rounded, its rate is not.
        TFigureCase{"ASteadyRateADayAfterTheFirstSample",
                    1,
                    Steady({5}),
                    Every(0.2, 100'000, 100'020, {0}),
                    5,
                    1e-9,
                    (kPartSize - 500'100) / 5.0,
                    {5}},
        TFigureCase{"BeforeOneSecondTheTimeLeftIsUnknown",
                    1,
                    Steady({1000}),
                    {0, 0.5, 0.99},
                    1000,
                    1e-9,
                    std::nullopt,
                    {}},
        TFigureCase{"ADoubledRateWithinFivePercentAfterThreeWindows",
                    1,
                    Doubling(1000, 30),
                    Every(0.5, 0, 45),
                    2000,
                    0.05,
                    (kPartSize - 60'000) / 2000.0,
                    {}},
        // Half a second after the change the new rate has a tenth of the weight: no jump.
        TFigureCase{"ADoubledRateDoesNotJumpAtOnce",
                    1,
                    Doubling(1000, 30),
                    Every(0.5, 0, 30.5),
                    kJustDoubled,
                    1e-6,
                    (kPartSize - 31'000) / kJustDoubled,
                    {}},
        TFigureCase{
            "NoProgressLeavesTheTimeUnknown", 2, Steady({0, 0}), Every(1, 0, 10), 0, 0, std::nullopt, {0, 0}},
        TFigureCase{"GoingBackReadsNegativeAndLeavesTheTimeUnknown",
                    1,
                    Falling(500'000, 100),
                    Every(1, 0, 10),
                    -100,
                    1e-9,
                    std::nullopt,
                    {-100}},
        TFigureCase{
            "AllDoneLeavesExactlyZero", 2, UntilDone(200'000), Every(1, 0, 8), std::nullopt, 0, 0.0, {}}),
    CaseName<TFigureCase>);

TEST(ProgressRates, AllDoneLeavesZeroForEveryPartToo) {
  TRatesFixture f(2, 100);
  f.Set(0, 100);
  f.Set(1, 150);  // beyond its size: nothing left either
  EXPECT_EQ(f.rates.PartTimeLeft(0), 0.0);
  f.SampleAt(0);
  EXPECT_EQ(f.rates.PartTimeLeft(0), 0.0);
  EXPECT_EQ(f.rates.PartTimeLeft(1), 0.0);
  EXPECT_EQ(f.rates.TimeLeft(), 0.0);
}

// --- Stalls -----------------------------------------------------------------------------

struct TAction {
  bool status;  // a status to set, else an amount
  std::int64_t value;
};
TAction To(std::int64_t processed) { return {false, processed}; }
TAction Into(TkyResourceStatus status) { return {true, status}; }

struct TStallStep {
  double at;                     // the clock of the sample after the actions
  std::vector<TAction> actions;  // on the one part, in order
  std::optional<double> stalledFor;
};

struct TStallCase {
  std::string name;
  double stallAfter;
  std::vector<TStallStep> steps;
};
void PrintTo(const TStallCase& c, std::ostream* os) { *os << c.name; }

class RatesStallTest : public ::testing::TestWithParam<TStallCase> {};

TEST_P(RatesStallTest, StallsAfterTheSetTimeAndNotBefore) {
  const TStallCase& c = GetParam();
  TRatesFixture f(1, 1000);
  f.rates.SetStallAfter(c.stallAfter);
  for (const TStallStep& step : c.steps) {
    for (const TAction& action : step.actions)
      action.status ? f.Status(0, static_cast<TkyResourceStatus>(action.value)) : f.Set(0, action.value);
    f.SampleAt(step.at);
    SCOPED_TRACE("at " + std::to_string(step.at));
    EXPECT_EQ(f.rates.Stalled(0), step.stalledFor.has_value());
    EXPECT_NEAR(f.rates.StalledFor(0), step.stalledFor.value_or(0.0), 1e-5);
  }
}

const std::optional<double> kNo = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    Parts, RatesStallTest,
    ::testing::Values(
        TStallCase{
            "InProcessAtTheFirstSampleCountsFromIt",
            10,
            {{0, {Into(rsProcess)}, kNo}, {5, {}, kNo}, {9.9, {}, kNo}, {10, {}, 10.0}, {25, {}, 25.0}}},
        TStallCase{"CountsFromTheLastMove",
                   10,
                   {{0, {Into(rsProcess)}, kNo},
                    {2, {To(10)}, kNo},
                    {3, {To(20)}, kNo},
                    {12.9, {}, kNo},
                    {13, {}, 10.0},
                    {14, {To(21)}, kNo}}},
        TStallCase{
            "NeverMovedCountsFromTheSampleThatSawItInProcess",
            10,
            {{0, {}, kNo}, {4, {}, kNo}, {5, {Into(rsProcess)}, kNo}, {14.9, {}, kNo}, {15, {}, 10.0}}},
        TStallCase{"AMoveThatEndsWhereItBeganIsNoMove",
                   10,
                   {{0, {Into(rsProcess)}, kNo},
                    {2, {To(5)}, kNo},
                    {4, {To(9), To(5)}, kNo},
                    {11.9, {}, kNo},
                    {12, {}, 10.0}}},
        TStallCase{
            "LeavingProcessAndComingBackBetweenSamplesIsNotLeaving",
            10,
            {{0, {Into(rsProcess)}, kNo}, {4, {Into(rsErrors), Into(rsProcess)}, kNo}, {10, {}, 10.0}}},
        TStallCase{"ComingBackAfterASampleOutsideProcessCountsAnew",
                   10,
                   {{0, {Into(rsProcess)}, kNo},
                    {3, {Into(rsUnknown)}, kNo},
                    {4, {Into(rsProcess)}, kNo},
                    {13.9, {}, kNo},
                    {14, {}, 10.0},
                    {15, {Into(rsSuccess)}, kNo}}},
        TStallCase{"OutOfProcessNeverStalls", 10, {{0, {}, kNo}, {1, {To(5)}, kNo}, {30, {}, kNo}}},
        TStallCase{
            "ASetStallTime",
            2.5,
            {{0, {Into(rsProcess)}, kNo}, {2, {}, kNo}, {2.5, {}, 2.5}, {3, {To(1)}, kNo}, {5.5, {}, 2.5}}},
        TStallCase{"AClockThatStandsStillOrGoesBackMovesNoStallTime",
                   10,
                   {{0, {Into(rsProcess)}, kNo},
                    {9, {}, kNo},
                    {9, {}, kNo},
                    {3, {}, kNo},
                    {-50, {}, kNo},
                    {10, {}, 10.0}}}),
    CaseName<TStallCase>);

// --- Clocks and amounts at their limits ----------------------------------------------------

struct TClockCase {
  std::string name;
  std::vector<double> readings;
};
void PrintTo(const TClockCase& c, std::ostream* os) { *os << c.name; }

class RatesClockTest : public ::testing::TestWithParam<TClockCase> {};

// Every figure a plain number, whatever the clock reads and whatever the amounts.
void ExpectPlainFigures(const TkyProgressRates& rates, int parts) {
  EXPECT_TRUE(std::isfinite(rates.TotalRate()));
  EXPECT_TRUE(std::isfinite(rates.Elapsed()) && rates.Elapsed() >= 0);
  auto plainLeft = [](std::optional<double> left) { return !left || (std::isfinite(*left) && *left >= 0); };
  EXPECT_TRUE(plainLeft(rates.TimeLeft()));
  for (int i = 0; i < parts; ++i) {
    EXPECT_TRUE(std::isfinite(rates.PartRate(i))) << i;
    EXPECT_TRUE(plainLeft(rates.PartTimeLeft(i))) << i;
    EXPECT_TRUE(std::isfinite(rates.StalledFor(i)) && rates.StalledFor(i) >= 0) << i;
  }
}

TEST_P(RatesClockTest, GivesPlainNumbersAndNeverMovesTimeBack) {
  const TClockCase& c = GetParam();
  // Modest steps, then amounts that swing across the whole signed range on the shortest window.
  for (const bool extreme : {false, true}) {
    SCOPED_TRACE(extreme ? "extreme amounts" : "modest amounts");
    TRatesFixture f(3, kMax / 3);
    if (extreme) f.rates.SetWindow(0.001);
    f.Status(2, rsProcess);
    double elapsed = 0.0;
    for (std::size_t s = 0; s < c.readings.size(); ++s) {
      const auto step = static_cast<std::int64_t>(s);
      f.Set(0, extreme ? (s % 2 ? kMax : kMin) : 1000 * step);
      f.Set(1, extreme ? (s % 2 ? kMin : kMax - step) : 7 * step);
      f.SampleAt(c.readings[s]);
      SCOPED_TRACE("sample " + std::to_string(s));
      EXPECT_GE(f.rates.Elapsed(), elapsed);
      elapsed = f.rates.Elapsed();
      ExpectPlainFigures(f.rates, 3);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Clocks, RatesClockTest,
    ::testing::Values(TClockCase{"StandsStill", {0, 1, 1, 1, 2, 2}}, TClockCase{"NeverMoves", {5, 5, 5, 5}},
                      TClockCase{"GoesBack", {0, 2, 1, 0.5, 3, -100}},
                      TClockCase{"RunsBackwards", {5, 4, 3, 2, 1}},
                      TClockCase{"ReadsNaN", {kNaN, 1, 2, kNaN, 3}},
                      TClockCase{"ReadsInfinities", {0, kInf, 1, -kInf, 2}},
                      TClockCase{"MovesByDenormals", {0, 5e-324, 1e-323, 1e-300, 2e-300}},
                      TClockCase{"SpansTheWholeRange", {-1.7e308, 1.7e308, -1.7e308, 1.7e308}},
                      TClockCase{"JumpsFar", {0, 1e300, 2e300, 1e308}}),
    CaseName<TClockCase>);

TEST(ProgressRates, ASampleThatMovesNoTimeStillTakesTheChangesIn) {
  TRatesFixture f(1, kPartSize);
  f.SampleAt(0);
  f.Set(0, 1000);
  f.SampleAt(1);
  const double before = f.rates.TotalRate();
  EXPECT_DOUBLE_EQ(before, 1000);
  // The clock stands still, then goes back: the amounts count, the time does not.
  f.Set(0, 2000);
  f.SampleAt(1);
  EXPECT_EQ(f.rates.Elapsed(), 1.0);
  EXPECT_GT(f.rates.TotalRate(), before);
  f.Set(0, 3000);
  f.SampleAt(0.5);
  EXPECT_EQ(f.rates.Elapsed(), 1.0);
  const double taken = f.rates.TotalRate();
  EXPECT_GT(taken, before);
  // Later samples do not count those amounts again: nothing more moves, the rate only decays.
  f.SampleAt(2);
  EXPECT_LT(f.rates.TotalRate(), taken);
  EXPECT_NEAR(f.rates.PartRate(0), f.rates.TotalRate(), f.rates.TotalRate() * 1e-6);
}

// --- The walk over the parts ------------------------------------------------------------------

// Two lists follow one script, the first so that its record of changes always describes what
// happened, the second so that it never can for long: more changes between two samples than a
// list keeps, and two parts appended halfway where the first list had them all along, unmoved.
// New parts count as having done nothing since the first sample, so every figure agrees.
TEST(ProgressRates, AWalkOverThePartsGivesWhatTheRecordGives) {
  TRatesFixture recorded(6, 1000), walked(6, 1000);
  walked.list.Delete(5);
  walked.list.Delete(4);
  for (TRatesFixture* f : {&recorded, &walked})
    for (int i = 0; i < f->list.Count(); ++i) f->Status(i, rsProcess);
  auto done = [](int part, double t) -> std::int64_t {
    if (part >= 4) return t < 8 ? 0 : std::llround(25 * (t - 8));
    if (part == 3) return std::llround(40 * std::min(t, 10.0));
    return std::llround((part + 1) * 10 * t);
  };
  int walks = 0;
  for (double t : Every(0.5, 0, 22)) {
    SCOPED_TRACE("at " + std::to_string(t));
    if (t == 8) {
      for (int i = 4; i < 6; ++i) {
        TkyResourceStateItem* item = walked.list.Add();
        item->SetOffset(recorded.list.Items(i)->Offset());
        item->SetSize(recorded.list.Items(i)->Size());
        walked.Status(i, rsProcess);
      }
      ++walks;
    }
    if (t == 12) {
      // Back and forth past what the list keeps, ending where the script says.
      for (std::size_t k = 0; k <= TkyResourceStateList::kRecordedChanges; ++k)
        walked.Set(1, static_cast<std::int64_t>(k));
      ++walks;
    }
    for (TRatesFixture* f : {&recorded, &walked})
      for (int i = 0; i < f->list.Count(); ++i) f->Set(i, done(i, t));
    recorded.SampleAt(t);
    walked.SampleAt(t);
    EXPECT_DOUBLE_EQ(walked.rates.TotalRate(), recorded.rates.TotalRate());
    EXPECT_EQ(walked.rates.TimeLeft(), recorded.rates.TimeLeft());
    for (int i = 0; i < walked.list.Count(); ++i) {
      EXPECT_DOUBLE_EQ(walked.rates.PartRate(i), recorded.rates.PartRate(i)) << i;
      EXPECT_EQ(walked.rates.PartTimeLeft(i), recorded.rates.PartTimeLeft(i)) << i;
      EXPECT_EQ(walked.rates.StalledFor(i), recorded.rates.StalledFor(i)) << i;
    }
  }
  EXPECT_EQ(walks, 2);
  // The script itself: part 3 stood still from 10 on, the others kept going.
  EXPECT_TRUE(walked.rates.Stalled(3));
  EXPECT_EQ(walked.rates.StalledFor(3), 12.0);
  // A part that started late counts its time before as time without progress.
  const double late = 25 * (1 - std::exp(-14.0 / 5)) / (1 - std::exp(-22.0 / 5));
  EXPECT_NEAR(walked.rates.PartRate(5), late, late * 1e-2);
}

// Two rates on one list, one taking each part at its newest recorded change and one visiting
// every change's part as the list holds it, read the same figures after every sample of
// random changes: runs of a few changes and of many, one part changed again and again (back
// to where it was, or through process and out), statuses outside the six, clocks that stand
// still or go back, a ring of changes that wraps, and the changes the record cannot describe.
struct TWalkCase {
  std::string name;
  int parts;
  std::vector<int> changesPerSample;  // taken in turn, round after round
  int samples;
  bool others;  // splits, busy marks, added and removed parts now and then
};
void PrintTo(const TWalkCase& c, std::ostream* os) { *os << c.name; }

class RatesWalkTest : public ::testing::TestWithParam<TWalkCase> {};

TEST_P(RatesWalkTest, TheNewestChangeOfEachPartGivesWhatThePlainWalkGives) {
  const TWalkCase& c = GetParam();
  TkyResourceStateList list;
  list.InitItems(c.parts, std::int64_t{c.parts} * 1000);
  double now = 0.0;
  TkyProgressRates newest(&list, [&now] { return now; });
  TkyProgressRates plain(&list, [&now] { return now; });
  EXPECT_EQ(newest.SampleWalk(), swNewest);
  plain.SetSampleWalk(swPlain);
  newest.SetStallAfter(0.5);
  plain.SetStallAfter(0.5);
  std::mt19937 random(static_cast<unsigned>(c.parts * 7919 + c.samples));
  auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const std::int64_t amounts[] = {0, 1, -1, 999, 1000, kMax, kMin, 123456789};
  for (int round = 0; round < c.samples; ++round) {
    SCOPED_TRACE("sample " + std::to_string(round));
    const int changes = c.changesPerSample[static_cast<std::size_t>(round) % c.changesPerSample.size()];
    // A few parts take most changes, so that a part is named many times between samples.
    const int hot = std::max(1, std::min(list.Count(), 3));
    for (int k = 0; k < changes && list.Count() > 0; ++k) {
      const int part = pick(4) == 0 ? pick(hot) : pick(list.Count());
      TkyResourceStateItem* item = list.Items(part);
      switch (pick(6)) {
        case 0: list.SetStatus(item, static_cast<TkyResourceStatus>(pick(8))); break;
        case 1: list.SetStatus(item, item->Status() == rsProcess ? rsSuccess : rsProcess); break;
        case 2: list.SetProcessed(item, amounts[pick(8)]); break;
        default:
          // Wrapping, as the list's sums do: a part may hold the extremes.
          list.SetProcessed(item, static_cast<std::int64_t>(static_cast<std::uint64_t>(item->Processed()) +
                                                            static_cast<std::uint64_t>(pick(50) - 10)));
      }
    }
    if (c.others && list.Count() > 0) {
      TkyResourceStateItem* item = list.Items(pick(list.Count()));
      switch (pick(12)) {
        case 0:
          if (item->Size() > 1)
            list.SplitPart(item->Index(),
                           1 + pick(static_cast<int>(std::min<std::int64_t>(item->Size() - 1, 1000))));
          break;
        case 1: list.SetBusy(item, !item->Busy()); break;
        case 2: list.Add(); break;
        case 3:
          if (list.Count() > 1) list.Delete(pick(list.Count()));
          break;
        default: break;
      }
    }
    const double steps[] = {0.0, 0.001, 0.1, 0.25, 2.0, -1.0};
    now += steps[pick(6)];
    newest.Sample();
    plain.Sample();
    ASSERT_EQ(newest.Elapsed(), plain.Elapsed());
    ASSERT_EQ(newest.TotalRate(), plain.TotalRate());
    ASSERT_EQ(newest.TimeLeft(), plain.TimeLeft());
    for (int i = 0; i < list.Count(); ++i) {
      ASSERT_EQ(newest.PartRate(i), plain.PartRate(i)) << "part " << i;
      ASSERT_EQ(newest.PartTimeLeft(i), plain.PartTimeLeft(i)) << "part " << i;
      ASSERT_EQ(newest.StalledFor(i), plain.StalledFor(i)) << "part " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    ProgressRates, RatesWalkTest,
    ::testing::Values(TWalkCase{"OnePart", 1, {0, 1, 2, 5, 40}, 60, false},
                      TWalkCase{"FewPartsManyChangesEach", 5, {3, 17, 60, 200}, 60, false},
                      // Around the distance the walk asks ahead, and runs split where the ring wraps.
                      TWalkCase{"RunsAroundTheLookAhead", 300, {15, 16, 17, 31, 33, 1, 0, 2500}, 48, false},
                      TWalkCase{"PagesOfStates", 10000, {1, 700, 4096, 9000}, 24, false},
                      TWalkCase{"WithChangesTheRecordCannotDescribe", 200, {5, 50, 500}, 80, true}),
    CaseName<TWalkCase>);

TEST(ProgressRates, RemovedPartsStartEveryPartAfreshAndTheWholeGoesOn) {
  TRatesFixture f(3, kPartSize);
  for (int i = 0; i < 3; ++i) f.Status(i, rsProcess);
  for (double t : Every(0.5, 0, 10)) {
    for (int i = 0; i < 3; ++i) f.Set(i, std::llround(100 * t));
    f.SampleAt(t);
  }
  const double whole = f.rates.TotalRate();
  EXPECT_NEAR(whole, 300, 1e-6);
  f.list.Delete(0);
  f.SampleAt(10.5);
  // Index 0 names another part now: nothing of before is credited to it.
  EXPECT_EQ(f.rates.TotalRate(), whole);
  EXPECT_EQ(f.rates.PartRate(0), 0.0);
  EXPECT_EQ(f.rates.PartRate(1), 0.0);
  f.SampleAt(20.4);
  EXPECT_FALSE(f.rates.Stalled(0));
  f.SampleAt(20.5);
  EXPECT_EQ(f.rates.StalledFor(0), 10.0);
  // Moving again, both parts and the whole read their new rates.
  for (double t : Every(0.5, 21, 40)) {
    for (int i = 0; i < 2; ++i) f.Set(i, std::llround(1000 + 50 * (t - 20.5)));
    f.SampleAt(t);
  }
  EXPECT_NEAR(f.rates.TotalRate(), 100, 100 * 0.05);
  EXPECT_NEAR(f.rates.PartRate(1), 50, 50 * 0.05);
  EXPECT_FALSE(f.rates.Stalled(1));
}

// A part split while it runs: the half that keeps the index goes on at its rate, the new
// half reads what it does from the split on, and the whole neither jumps nor dips, also where
// the split moves what lay beyond the point to the new half (a move of done work, which the
// two halves read as a dip and a jump of their own for a while).
TEST(ProgressRates, ASplitPartGoesOnAndTheWholeKeepsItsRate) {
  for (const std::int64_t beyond : {std::int64_t{0}, std::int64_t{500}}) {
    SCOPED_TRACE(beyond);
    TRatesFixture f(2, kPartSize);
    for (int i = 0; i < 2; ++i) f.Status(i, rsProcess);
    for (double t : Every(0.5, 0, 10)) {
      for (int i = 0; i < 2; ++i) f.Set(i, std::llround(100 * t));
      f.SampleAt(t);
    }
    // The first part holds 1000 now: split at that, or 500 behind it.
    ASSERT_EQ(f.list.SplitPart(0, 1000 - beyond), 2);
    ASSERT_EQ(f.list.Items(2)->Processed(), beyond);
    for (double t : Every(0.5, 10.5, 20)) {
      f.Set(0, std::llround(100 * t) - beyond);
      f.Set(1, std::llround(100 * t));
      f.Set(2, beyond + std::llround(50 * (t - 10)));
      f.SampleAt(t);
      if (t == 10.5) {
        EXPECT_GT(f.rates.TotalRate(), 200 - 1e-6);
        EXPECT_LT(f.rates.TotalRate(), 250 + 1e-6) << "the move is no progress";
      }
    }
    EXPECT_NEAR(f.rates.TotalRate(), 250, 250 * 0.05);
    EXPECT_NEAR(f.rates.PartRate(1), 100, 1e-3);
    if (beyond == 0) {
      EXPECT_NEAR(f.rates.PartRate(0), 100, 1e-3);
      // As any part added later: idle before it came, which two windows have mostly worn off.
      EXPECT_NEAR(f.rates.PartRate(2), 50, 50 * 0.15);
    }
  }
}

// --- Memory ---------------------------------------------------------------------------------

struct TMemoryCase {
  std::string name;
  int parts;
  std::vector<int> moved;
  int appended;                 // parts added after the first moves
  std::vector<int> movedAfter;  // moved after that
  std::size_t atMost;           // PartBytes
};
void PrintTo(const TMemoryCase& c, std::ostream* os) { *os << c.name; }

class RatesMemoryTest : public ::testing::TestWithParam<TMemoryCase> {};

TEST_P(RatesMemoryTest, TakesRoomOnlyForPartsThatMoved) {
  const TMemoryCase& c = GetParam();
  TRatesFixture f(c.parts, 1000);
  f.SampleAt(0);
  EXPECT_EQ(f.rates.PartBytes(), 0u);
  // Each part moves by an amount of its own.
  int amount = 10;
  for (int i : c.moved) f.Set(i, amount++);
  f.SampleAt(1);
  for (int k = 0; k < c.appended; ++k) f.list.Add();
  for (int i : c.movedAfter) f.Set(i, amount++);
  f.SampleAt(2);
  EXPECT_LE(f.rates.PartBytes(), c.atMost);
  // Each part keeps its own state, in a page grown or not: together they make the whole, and a
  // part next to one that moved reads nothing.
  double sum = 0;
  for (const std::vector<int>* moved : {&c.moved, &c.movedAfter})
    for (int i : *moved) {
      EXPECT_GT(f.rates.PartRate(i), 0) << i;
      sum += f.rates.PartRate(i);
      if (i + 1 < f.list.Count() && f.list.Items(i + 1)->Processed() == 0) {
        EXPECT_EQ(f.rates.PartRate(i + 1), 0) << i;
      }
    }
  EXPECT_NEAR(sum, f.rates.TotalRate(), f.rates.TotalRate() * 1e-6);
}

// Every `step`-th part from `first`, `count` of them.
std::vector<int> Spread(int first, int step, int count) {
  std::vector<int> parts;
  for (int k = 0; k < count; ++k) parts.push_back(first + k * step);
  return parts;
}

constexpr std::size_t kPageBytes = 4096 * 16;
constexpr std::size_t kPageEntry = 64;  // at most, in the table of pages

INSTANTIATE_TEST_SUITE_P(
    Lists, RatesMemoryTest,
    ::testing::Values(
        TMemoryCase{"ASmallListTakesNoMoreThanItsParts", 10, {0, 3, 9}, 0, {}, 10 * 16 + kPageEntry},
        TMemoryCase{"PartsAppendedGrowTheLastPage", 10, {9}, 10, {19}, 20 * 16 + kPageEntry},
        TMemoryCase{"UnmovedPartsTakeNothing", 100'000, {}, 0, {}, 0},
        TMemoryCase{
            "MovesFarApartTakeAPageEach", 100'000, {0, 99'999}, 0, {}, 2 * kPageBytes + 32 * kPageEntry},
        // Whole pages from several blocks, and the last page cut short.
        TMemoryCase{
            "EveryPageOfALargeList", 200'000, Spread(7, 4096, 49), 0, {}, 200'000 * 16 + 64 * kPageEntry}),
    CaseName<TMemoryCase>);

// --- Refused input -------------------------------------------------------------------------

TEST(ProgressRates, RefusesIndicesOutsideTheList) {
  TRatesFixture f(3, 100);
  const std::vector<std::pair<std::string, std::function<void(int)>>> reads = {
      {"PartRate", [&](int i) { f.rates.PartRate(i); }},
      {"PartTimeLeft", [&](int i) { f.rates.PartTimeLeft(i); }},
      {"Stalled", [&](int i) { f.rates.Stalled(i); }},
      {"StalledFor", [&](int i) { f.rates.StalledFor(i); }},
  };
  for (const bool sampled : {false, true}) {
    if (sampled) f.SampleAt(0);
    for (const auto& [name, read] : reads)
      for (int index : {-1, 3, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(name + " " + std::to_string(index));
        try {
          read(index);
          ADD_FAILURE() << "no error";
        } catch (const EListError& e) {
          EXPECT_EQ(e.Message(), "Rates index out of bounds (" + std::to_string(index) + ")");
        }
      }
  }
  EXPECT_THROW({ TkyProgressRates rates(nullptr); }, Exception);
}

TEST(ProgressRates, RefusesSettingsOutsideTheirRangeAndKeepsTheOld) {
  TRatesFixture f(1, 100);
  for (double window : {0.0, -1.0, 0.0005, 2e9, kNaN, kInf}) {
    EXPECT_THROW(f.rates.SetWindow(window), Exception) << window;
    EXPECT_EQ(f.rates.Window(), 5.0);
  }
  for (double after : {-1.0, -kInf, kNaN}) {
    EXPECT_THROW(f.rates.SetStallAfter(after), Exception) << after;
    EXPECT_EQ(f.rates.StallAfter(), 10.0);
  }
  f.rates.SetStallAfter(kInf);
  f.Status(0, rsProcess);
  f.SampleAt(0);
  f.SampleAt(1e9);
  EXPECT_FALSE(f.rates.Stalled(0));
}

TEST(ProgressRates, ANewWindowOrARestartStartsAfresh) {
  TRatesFixture f(1, kPartSize);
  for (double t : Every(1, 0, 10)) {
    f.Set(0, std::llround(100 * t));
    f.SampleAt(t);
  }
  f.rates.SetWindow(2);
  EXPECT_EQ(f.rates.TotalRate(), 0.0);
  EXPECT_EQ(f.rates.PartRate(0), 0.0);
  // Sums of the old window are not mixed with the new: the next interval alone gives the rate.
  f.Set(0, 1300);
  f.SampleAt(11);
  EXPECT_DOUBLE_EQ(f.rates.TotalRate(), 300);
  EXPECT_NEAR(f.rates.PartRate(0), 300, 300 * 1e-6);

  f.rates.Restart();
  EXPECT_EQ(f.rates.Elapsed(), 0.0);
  EXPECT_EQ(f.rates.TotalRate(), 0.0);
  EXPECT_EQ(f.rates.PartBytes(), 0u);
  // The next sample is a first one: what moved before it is not a rate.
  f.Set(0, 5000);
  f.SampleAt(50);
  EXPECT_EQ(f.rates.TotalRate(), 0.0);
  f.Set(0, 5100);
  f.SampleAt(51);
  EXPECT_DOUBLE_EQ(f.rates.TotalRate(), 100);
}

}  // namespace
