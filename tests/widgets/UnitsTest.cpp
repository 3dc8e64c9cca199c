// Amounts, rates and durations as the widgets write them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "terminal/kyTerminalUnits.h"
#include "widgets/KyProgressUnits.h"

using namespace ky;

namespace {

// Locales are passed explicitly, so the expected texts don't depend on the machine's own locale.
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
const QLocale kGerman(QLocale::German, QLocale::Germany);
const KyAmountUnit kBytes{KyAmountUnit::Bytes, {}};
const KyAmountUnit kFiles{KyAmountUnit::Items, QStringLiteral("files")};
const KyAmountUnit kPlain{};

struct AmountRow {
  std::int64_t amount;
  KyAmountUnit unit;
  const char* text;
};

TEST(Units, Amounts) {
  // Scaled byte amounts keep one decimal below 100 and none from there on: 12,345,678 gives 12.3
  // MB, 420,000,000 gives 420 MB.
  const AmountRow rows[] = {
      {0, kBytes, "0 B"},
      {999, kBytes, "999 B"},
      {1000, kBytes, "1.0 kB"},
      {12'345'678, kBytes, "12.3 MB"},
      {420'000'000, kBytes, "420 MB"},
      {999'960, kBytes, "1.0 MB"},  // rounds up past 1000 kB: the next unit
      {99'960, kBytes, "100 kB"},   // rounds up past 99.9: no decimal
      {1'000'000'000, kBytes, "1.0 GB"},
      {std::numeric_limits<std::int64_t>::max(), kBytes, "9.2 EB"},
      {-2000, kBytes, "-2.0 kB"},
      {1204, kFiles, "1,204 files"},
      {1'000'000, kPlain, "1,000,000"},
  };
  for (const AmountRow& row : rows)
    EXPECT_EQ(KyAmountText(row.amount, row.unit, kEnglish).toStdString(), row.text) << row.amount;
  EXPECT_EQ(KyAmountText(12'345'678, kBytes, kGerman).toStdString(), "12,3 MB");
}

TEST(Units, Rates) {
  EXPECT_EQ(KyRateText(12.3e6, kBytes, kEnglish).toStdString(), "12.3 MB/s");
  EXPECT_EQ(KyRateText(4.46, kFiles, kEnglish).toStdString(), "4.5 files/s");
  EXPECT_EQ(KyRateText(1250.4, kPlain, kEnglish).toStdString(), "1,250 per second");
  // A rate that is negative or not finite reads as zero, still with its unit.
  for (const double bad : {std::nan(""), -5.0, -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::infinity()})
    EXPECT_EQ(KyRateText(bad, kBytes, kEnglish).toStdString(), "0 B/s") << bad;
  // A huge finite rate is capped at 4e18, which still fits a 64-bit integer.
  EXPECT_EQ(KyRateText(1e300, kPlain, kEnglish).toStdString(), "4,000,000,000,000,000,000 per second");
}

TEST(Units, Durations) {
  // Two neighbouring units at most, the smaller padded to two digits. Rounding goes to the smaller
  // unit shown and carries upward: 86399 s is 23 h 59 min 59 s, rounds to 1440 min and so reads 1
  // d 00 h. Infinity here means very long, where an infinite rate reads as zero.
  const std::pair<double, const char*> rows[] = {
      {0, "0 s"},
      {47.2, "47 s"},
      {59.6, "1 min 00 s"},  // rounds into the next unit
      {200, "3 min 20 s"},
      {185, "3 min 05 s"},
      {3599.7, "1 h 00 min"},
      {3720, "1 h 02 min"},
      {86340, "23 h 59 min"},
      {86399, "1 d 00 h"},
      {2 * 86400 + 3 * 3600, "2 d 03 h"},
      {1e12, "more than 10,000 d"},
      {-3, "0 s"},
      {std::nan(""), "0 s"},
      {std::numeric_limits<double>::infinity(), "more than 10,000 d"},
  };
  for (const auto& [seconds, text] : rows)
    EXPECT_EQ(KyDurationText(seconds, kEnglish).toStdString(), text) << seconds;
}

// The terminal writes the same words without Qt: the same texts as the widgets' in English,
// over amounts, rates and durations of every size.
TEST(Units, TheTerminalWritesTheSameWords) {
  const std::pair<KyAmountUnit, TkyAmountUnit> units[] = {
      {kBytes, {TkyAmountUnit::auBytes, ""}},
      {kFiles, {TkyAmountUnit::auItems, "files"}},
      {kPlain, {}},
  };
  // Values at the edges where rounding changes the text: 99.95 loses its decimal, 3599.5 may carry
  // into an hour, 8.6e8 s lies just under 10,000 days (8.64e8 s), and 1e19 is past the 64-bit
  // range.
  std::vector<double> values{0,      0.04,  0.05, 0.95,  1,    59.5,  99.95, 999.5,
                             3599.5, 86399, 1e12, 8.6e8, 1e19, 1e300, -3};
  // The fixed seed repeats the same values on each run, so a failure can be reproduced.
  std::mt19937_64 random(5);
  // The exponential spreads the values evenly over the magnitudes, from about 0.05 to 4.7e18.
  for (int i = 0; i < 2000; ++i)
    values.push_back(std::exp(std::uniform_real_distribution<double>(-3, 43)(random)));
  for (const double value : values) {
    // Converting a double outside the 64-bit range is undefined, so 1e19 and 1e300 become 9.2e18
    // first. Rates and durations below take the value unclamped.
    const auto amount = static_cast<std::int64_t>(std::clamp(value, -9.2e18, 9.2e18));
    for (const auto& [widget, terminal] : units) {
      EXPECT_EQ(AmountText(amount, terminal), KyAmountText(amount, widget, kEnglish).toStdString()) << amount;
      EXPECT_EQ(RateText(value, terminal), KyRateText(value, widget, kEnglish).toStdString()) << value;
    }
    EXPECT_EQ(DurationText(value), KyDurationText(value, kEnglish).toStdString()) << value;
  }
}

}  // namespace
