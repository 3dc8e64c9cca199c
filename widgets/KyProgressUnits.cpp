// Amounts, rates and durations as text: the decisions are the model's
// (model/kyProgressUnits.h); this writes their numbers in a locale's digits.
#include "widgets/KyProgressUnits.h"

#include <algorithm>
#include <cmath>

#include "model/kyProgressUnits.h"

namespace ky {

namespace {

// Turns amounts, rates and durations into text in two steps: the model's helpers choose scale,
// decimals and duration unit, then the functions here write the numbers through the given locale.
// Bytes, in amounts and rates alike, go through ScaleBytes() and Short(), while whole numbers go
// through Number(). Unit words such as "min" and "per second" are fixed English and do not follow
// the locale.
QString Short(TkyShortNumber number, const QLocale& locale) {
  return locale.toString(number.Value, 'f', number.Decimals);
}

QString Bytes(double bytes, const QLocale& locale) {
  const TkyScaledBytes scaled = ScaleBytes(bytes);
  return Short(scaled.Number, locale) + QLatin1Char(' ') + QLatin1String(scaled.Unit);
}

QString Number(std::int64_t value, const QLocale& locale) {
  return locale.toString(static_cast<qlonglong>(value));
}

QString Padded(std::int64_t value, const QLocale& locale) {
  QString text = Number(value, locale);
  // Prepends the locale's own zero, so the pair keeps one digit set: 5 becomes "05", 12 stays as
  // it is.
  if (value < 10) text.prepend(locale.zeroDigit());
  return text;
}

}  // namespace

QString KyAmountText(std::int64_t amount, const KyAmountUnit& unit, const QLocale& locale) {
  switch (unit.kind) {
    case KyAmountUnit::Bytes:
      // Converts to double before negating, because the lowest 64-bit value has no positive
      // counterpart and negating it as an integer would overflow.
      return amount < 0 ? QLatin1Char('-') + Bytes(-static_cast<double>(amount), locale)
                        : Bytes(static_cast<double>(amount), locale);
    case KyAmountUnit::Items: return Number(amount, locale) + QLatin1Char(' ') + unit.name;
    case KyAmountUnit::Plain: break;
  }
  return Number(amount, locale);
}

QString KyRateText(double perSecond, const KyAmountUnit& unit, const QLocale& locale) {
  const double rate = NonNegativeFinite(perSecond);
  switch (unit.kind) {
    case KyAmountUnit::Bytes: return Bytes(rate, locale) + QStringLiteral("/s");
    case KyAmountUnit::Items:
      return Short(ShortNumber(rate), locale) + QLatin1Char(' ') + unit.name + QStringLiteral("/s");
    case KyAmountUnit::Plain: break;
  }
  // Past 2^62 a double no longer converts to a whole number exactly; such rates are capped.
  const double whole = std::min(std::round(rate), 4.0e18);
  // The cap lies below the 64-bit maximum of about 9.22e18, which keeps this cast defined; 1249.6
  // was rounded to 1250 first.
  return Number(static_cast<std::int64_t>(whole), locale) + QStringLiteral(" per second");
}

QString KyDurationText(double seconds, const QLocale& locale) {
  const TkyDurationParts parts = SplitDuration(seconds);
  switch (parts.Unit) {
    case TkyDurationParts::dkSeconds: return Number(parts.Major, locale) + QStringLiteral(" s");
    case TkyDurationParts::dkMinutes:
      // Only the minor part is padded: Major 3 and Minor 5 give "3 min 05 s".
      return Number(parts.Major, locale) + QStringLiteral(" min ") + Padded(parts.Minor, locale) +
             QStringLiteral(" s");
    case TkyDurationParts::dkHours:
      return Number(parts.Major, locale) + QStringLiteral(" h ") + Padded(parts.Minor, locale) +
             QStringLiteral(" min");
    case TkyDurationParts::dkDays:
      return Number(parts.Major, locale) + QStringLiteral(" d ") + Padded(parts.Minor, locale) +
             QStringLiteral(" h");
    case TkyDurationParts::dkMore: break;
  }
  return QStringLiteral("more than ") + Number(parts.Major, locale) + QStringLiteral(" d");
}

}  // namespace ky
