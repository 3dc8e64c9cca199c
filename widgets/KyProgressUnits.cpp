// Amounts, rates and durations as text.
#include "widgets/KyProgressUnits.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace ky {

namespace {

// A non-negative finite value, rounded to one decimal below 100 and to a whole number from
// 100 up, in the locale's digits.
QString Short(double value, const QLocale& locale) {
  const double tenths = std::round(value * 10.0) / 10.0;
  if (tenths < 100.0) return locale.toString(tenths, 'f', 1);
  return locale.toString(std::round(value), 'f', 0);
}

// Bytes in the largest decimal unit that leaves at least 1; a value that rounds up to 1000
// of a unit moves to the next ("999.96 kB" reads "1.0 MB").
QString Bytes(double bytes, const QLocale& locale) {
  static constexpr std::array<const char*, 7> units = {"B", "kB", "MB", "GB", "TB", "PB", "EB"};
  if (bytes < 1000.0 && std::round(bytes) < 1000.0)
    return locale.toString(std::round(bytes), 'f', 0) + QStringLiteral(" B");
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
  return Short(value, locale) + QLatin1Char(' ') + QLatin1String(units[unit]);
}

double Finite(double value) { return std::isfinite(value) && value > 0.0 ? value : 0.0; }

QString Padded(std::int64_t value, const QLocale& locale) {
  QString text = locale.toString(static_cast<qlonglong>(value));
  if (value < 10) text.prepend(locale.zeroDigit());
  return text;
}

}  // namespace

QString KyAmountText(std::int64_t amount, const KyAmountUnit& unit, const QLocale& locale) {
  switch (unit.kind) {
    case KyAmountUnit::Bytes:
      return amount < 0 ? QLatin1Char('-') + Bytes(-static_cast<double>(amount), locale)
                        : Bytes(static_cast<double>(amount), locale);
    case KyAmountUnit::Items:
      return locale.toString(static_cast<qlonglong>(amount)) + QLatin1Char(' ') + unit.name;
    case KyAmountUnit::Plain: break;
  }
  return locale.toString(static_cast<qlonglong>(amount));
}

QString KyRateText(double perSecond, const KyAmountUnit& unit, const QLocale& locale) {
  const double rate = Finite(perSecond);
  switch (unit.kind) {
    case KyAmountUnit::Bytes: return Bytes(rate, locale) + QStringLiteral("/s");
    case KyAmountUnit::Items:
      return Short(rate, locale) + QLatin1Char(' ') + unit.name + QStringLiteral("/s");
    case KyAmountUnit::Plain: break;
  }
  // Past 2^62 a double no longer converts to a whole number exactly; such rates are capped.
  const double whole = std::min(std::round(rate), 4.0e18);
  return locale.toString(static_cast<qlonglong>(whole)) + QStringLiteral(" per second");
}

QString KyDurationText(double seconds, const QLocale& locale) {
  constexpr double kMinute = 60, kHour = 3600, kDay = 86400;
  const double s = seconds == std::numeric_limits<double>::infinity() ? 10000 * kDay : Finite(seconds);
  if (s >= 10000 * kDay) return QStringLiteral("more than ") + locale.toString(10000) + QStringLiteral(" d");
  // Rounded to the smallest unit shown, then split.
  if (std::round(s) < kMinute)
    return locale.toString(static_cast<qlonglong>(std::round(s))) + QStringLiteral(" s");
  if (std::round(s) < kHour) {
    const auto whole = static_cast<std::int64_t>(std::round(s));
    return locale.toString(static_cast<qlonglong>(whole / 60)) + QStringLiteral(" min ") +
           Padded(whole % 60, locale) + QStringLiteral(" s");
  }
  if (std::round(s / kMinute) * kMinute < kDay) {
    const auto minutes = static_cast<std::int64_t>(std::round(s / kMinute));
    return locale.toString(static_cast<qlonglong>(minutes / 60)) + QStringLiteral(" h ") +
           Padded(minutes % 60, locale) + QStringLiteral(" min");
  }
  const auto hours = static_cast<std::int64_t>(std::round(s / kHour));
  return locale.toString(static_cast<qlonglong>(hours / 24)) + QStringLiteral(" d ") +
         Padded(hours % 24, locale) + QStringLiteral(" h");
}

}  // namespace ky
