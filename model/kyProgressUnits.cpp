// What decides how amounts, rates and durations read.
#include "model/kyProgressUnits.h"

#include <array>
#include <cmath>
#include <limits>

namespace ky {

// Turns raw doubles into rounded numbers and units for display, keeping no state. ScaleBytes hands
// its scaled value to ShortNumber, and SplitDuration filters its input through NonNegativeFinite.
// Decimals and units are chosen on rounded values, so 99.96 becomes 100 with no decimals, not
// 100.0.
TkyShortNumber ShortNumber(double Value) {
  const double tenths = std::round(Value * 10.0) / 10.0;
  if (tenths < 100.0) return {tenths, 1};
  return {std::round(Value), 0};
}

TkyScaledBytes ScaleBytes(double Bytes) {
  static constexpr std::array<const char*, 7> units = {"B", "kB", "MB", "GB", "TB", "PB", "EB"};
  if (Bytes < 1000.0 && std::round(Bytes) < 1000.0) return {{std::round(Bytes), 0}, units[0]};
  std::size_t unit = 0;
  double value = Bytes;
  // The rounded test carries 999,960 B past 999.96 kB to 0.99996 MB, which ShortNumber gives as
  // 1.0; in the last unit the number just grows.
  while (unit + 1 < units.size() && (value >= 1000.0 || std::round(value) >= 1000.0)) {
    value /= 1000.0;
    ++unit;
  }
  if (std::round(value) >= 1000.0 && unit + 1 < units.size()) {
    value /= 1000.0;
    ++unit;
  }
  return {ShortNumber(value), units[unit]};
}

double NonNegativeFinite(double Value) { return std::isfinite(Value) && Value > 0.0 ? Value : 0.0; }

TkyDurationParts SplitDuration(double Seconds) {
  constexpr double kMinute = 60, kHour = 3600, kDay = 86400;
  // Infinity is caught first, since NonNegativeFinite would turn it into 0.
  const double s =
      Seconds == std::numeric_limits<double>::infinity() ? 10000 * kDay : NonNegativeFinite(Seconds);
  if (s >= 10000 * kDay) return {TkyDurationParts::dkMore, 10000, 0};
  // Rounded to the smallest unit shown, then split.
  if (std::round(s) < kMinute)
    return {TkyDurationParts::dkSeconds, static_cast<std::int64_t>(std::round(s)), 0};
  if (std::round(s) < kHour) {
    const auto whole = static_cast<std::int64_t>(std::round(s));
    return {TkyDurationParts::dkMinutes, whole / 60, whole % 60};
  }
  // Compares whole minutes: 86,370 s is 1439.5 min, rounds to 1440 and falls through to 1 d 0 h
  // instead of 24 h 0 min.
  if (std::round(s / kMinute) * kMinute < kDay) {
    const auto minutes = static_cast<std::int64_t>(std::round(s / kMinute));
    return {TkyDurationParts::dkHours, minutes / 60, minutes % 60};
  }
  const auto hours = static_cast<std::int64_t>(std::round(s / kHour));
  return {TkyDurationParts::dkDays, hours / 24, hours % 24};
}

}  // namespace ky
