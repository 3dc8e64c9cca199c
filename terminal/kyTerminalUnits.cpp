// Amounts, rates and durations as text, in the widgets' words.
#include "terminal/kyTerminalUnits.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

namespace ky {

namespace {

// Digits (with a leading '-' or not) with their thousands grouped: "-1,234,567".
std::string Group(const std::string& digits) {
  const std::size_t first = !digits.empty() && digits[0] == '-' ? 1 : 0;
  std::string text = digits.substr(0, first);
  const std::size_t count = digits.size() - first;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0 && (count - i) % 3 == 0) text += ',';
    text += digits[first + i];
  }
  return text;
}

std::string Grouped(std::int64_t value) { return Group(std::to_string(value)); }

// Any finite double, however large: "%.0f" of 1e300 has 301 digits.
std::string Fixed(double value, int decimals) {
  const int length = std::snprintf(nullptr, 0, "%.*f", decimals, value);
  std::string text(static_cast<std::size_t>(std::max(length, 0)), '\0');
  std::snprintf(text.data(), text.size() + 1, "%.*f", decimals, value);
  return text;
}

// A non-negative finite value, rounded to one decimal below 100 and to a whole number from
// 100 up, its thousands grouped.
std::string Short(double value) {
  const double tenths = std::round(value * 10.0) / 10.0;
  if (tenths < 100.0) return Fixed(tenths, 1);
  return Group(Fixed(std::round(value), 0));
}

// Bytes in the largest decimal unit that leaves at least 1; a value that rounds up to 1000
// of a unit moves to the next ("999.96 kB" reads "1.0 MB").
std::string Bytes(double bytes) {
  static constexpr std::array<const char*, 7> units = {"B", "kB", "MB", "GB", "TB", "PB", "EB"};
  if (bytes < 1000.0 && std::round(bytes) < 1000.0) return Fixed(std::round(bytes), 0) + " B";
  std::size_t unit = 0;
  double value = bytes;
  while (unit + 1 < units.size() && (value >= 1000.0 || std::round(value) >= 1000.0)) {
    value /= 1000.0;
    ++unit;
  }
  if (std::round(value) >= 1000.0 && unit + 1 < units.size()) {
    value /= 1000.0;
    ++unit;
  }
  return Short(value) + ' ' + units[unit];
}

double Finite(double value) { return std::isfinite(value) && value > 0.0 ? value : 0.0; }

std::string Padded(std::int64_t value) { return (value < 10 ? "0" : "") + std::to_string(value); }

}  // namespace

std::string AmountText(std::int64_t Amount, const TkyAmountUnit& Unit) {
  switch (Unit.Unit) {
    case TkyAmountUnit::auBytes:
      return Amount < 0 ? '-' + Bytes(-static_cast<double>(Amount)) : Bytes(static_cast<double>(Amount));
    case TkyAmountUnit::auItems: return Grouped(Amount) + ' ' + Unit.Name;
    case TkyAmountUnit::auPlain: break;
  }
  return Grouped(Amount);
}

std::string RateText(double PerSecond, const TkyAmountUnit& Unit) {
  const double rate = Finite(PerSecond);
  switch (Unit.Unit) {
    case TkyAmountUnit::auBytes: return Bytes(rate) + "/s";
    case TkyAmountUnit::auItems: return Short(rate) + ' ' + Unit.Name + "/s";
    case TkyAmountUnit::auPlain: break;
  }
  return Grouped(static_cast<std::int64_t>(std::min(std::round(rate), 4.0e18))) + " per second";
}

std::string DurationText(double Seconds) {
  constexpr double kMinute = 60, kHour = 3600, kDay = 86400;
  const double s = Seconds == std::numeric_limits<double>::infinity() ? 10000 * kDay : Finite(Seconds);
  if (s >= 10000 * kDay) return "more than 10,000 d";
  // Rounded to the smallest unit shown, then split.
  if (std::round(s) < kMinute) return std::to_string(static_cast<std::int64_t>(std::round(s))) + " s";
  if (std::round(s) < kHour) {
    const auto whole = static_cast<std::int64_t>(std::round(s));
    return std::to_string(whole / 60) + " min " + Padded(whole % 60) + " s";
  }
  if (std::round(s / kMinute) * kMinute < kDay) {
    const auto minutes = static_cast<std::int64_t>(std::round(s / kMinute));
    return std::to_string(minutes / 60) + " h " + Padded(minutes % 60) + " min";
  }
  const auto hours = static_cast<std::int64_t>(std::round(s / kHour));
  return Grouped(hours / 24) + " d " + Padded(hours % 24) + " h";
}

}  // namespace ky
