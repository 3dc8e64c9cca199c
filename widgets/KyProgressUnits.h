// How amounts, rates and durations read in the widgets' texts (tooltips, the text on the bar,
// the accessible description): short, as people write them, in a locale's digits.
#pragma once

#include <QLocale>
#include <QString>

#include <cstdint>

#include "kyProgressWidgetsExport.h"

namespace ky {

// What a list's amounts count.
struct KyAmountUnit {
  enum Kind : std::uint8_t {
    Plain,  // bare numbers: "1,250", "1,250 per second"
    Bytes,  // decimal units, as disks and networks count: 1 kB = 1000 B, "420 MB", "12.3 MB/s"
    Items,  // things with a name, plural: "1,204 files", "4.5 files/s"
  };
  Kind kind = Plain;
  QString name;  // Items: the things' name, "files"
};

// An amount in its unit. Bytes take the largest unit that leaves at least 1 (B, kB, MB, GB,
// TB, PB, EB), with one decimal below 100 of it and none from 100 up ("999 B", "1.0 kB",
// "12.3 MB", "420 MB"); plain amounts and items are whole numbers with their thousands
// grouped as the locale groups them.
KY_WIDGETS_EXPORT QString KyAmountText(std::int64_t amount, const KyAmountUnit& unit,
                                       const QLocale& locale = QLocale());
// An amount per second: bytes as above with "/s", items with one decimal below 100 ("4.5
// files/s"), plain amounts as whole numbers ("1,250 per second"). A rate that is not a
// finite number, or is negative, reads as 0.
KY_WIDGETS_EXPORT QString KyRateText(double perSecond, const KyAmountUnit& unit,
                                     const QLocale& locale = QLocale());
// A duration as people write it, rounded to what it shows: "47 s", "3 min 05 s",
// "1 h 02 min", "2 d 03 h". NaN or a negative duration reads as "0 s"; from ten thousand days
// up (infinity too) it reads as "more than 10,000 d".
KY_WIDGETS_EXPORT QString KyDurationText(double seconds, const QLocale& locale = QLocale());

}  // namespace ky
