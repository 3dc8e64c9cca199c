// Amounts, rates and durations as text, in the widgets' words: the decisions are the model's
// (model/kyProgressUnits.h); this writes their numbers in the "C" manner, thousands grouped.
#include "terminal/kyTerminalUnits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "model/kyProgressUnits.h"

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

std::string Short(TkyShortNumber number) {
  return number.Decimals > 0 ? Fixed(number.Value, number.Decimals) : Group(Fixed(number.Value, 0));
}

std::string Bytes(double bytes) {
  const TkyScaledBytes scaled = ScaleBytes(bytes);
  return Short(scaled.Number) + ' ' + scaled.Unit;
}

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
  const double rate = NonNegativeFinite(PerSecond);
  switch (Unit.Unit) {
    case TkyAmountUnit::auBytes: return Bytes(rate) + "/s";
    case TkyAmountUnit::auItems: return Short(ShortNumber(rate)) + ' ' + Unit.Name + "/s";
    case TkyAmountUnit::auPlain: break;
  }
  // Past 2^62 a double no longer converts to a whole number exactly; such rates are capped.
  return Grouped(static_cast<std::int64_t>(std::min(std::round(rate), 4.0e18))) + " per second";
}

std::string DurationText(double Seconds) {
  const TkyDurationParts parts = SplitDuration(Seconds);
  switch (parts.Unit) {
    case TkyDurationParts::dkSeconds: return std::to_string(parts.Major) + " s";
    case TkyDurationParts::dkMinutes:
      return std::to_string(parts.Major) + " min " + Padded(parts.Minor) + " s";
    case TkyDurationParts::dkHours: return std::to_string(parts.Major) + " h " + Padded(parts.Minor) + " min";
    case TkyDurationParts::dkDays: return Grouped(parts.Major) + " d " + Padded(parts.Minor) + " h";
    case TkyDurationParts::dkMore: break;
  }
  return "more than " + Grouped(parts.Major) + " d";
}

}  // namespace ky
