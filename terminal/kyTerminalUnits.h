// How amounts, rates and durations read on a terminal: the same words as the widgets' texts,
// without Qt. Numbers are written in the "C" manner with thousands grouped by commas.
#pragma once

#include <cstdint>
#include <string>

#include "kyProgressExport.h"

namespace ky {

// What a list's amounts count.
struct TkyAmountUnit {
  enum Kind : std::uint8_t {
    auPlain,  // bare numbers: "1,250", "1,250 per second"
    auBytes,  // decimal units, as disks and networks count: 1 kB = 1000 B, "420 MB", "12.3 MB/s"
    auItems,  // things with a name, plural: "1,204 files", "4.5 files/s"
  };
  Kind Unit = auPlain;
  std::string Name;  // auItems: the things' name, "files"
};

// An amount in its unit. Bytes take the largest unit that leaves at least 1 (B, kB, MB, GB,
// TB, PB, EB), with one decimal below 100 of it and none from 100 up ("999 B", "1.0 kB",
// "12.3 MB", "420 MB"); plain amounts and items are whole numbers with grouped thousands.
KY_EXPORT std::string AmountText(std::int64_t Amount, const TkyAmountUnit& Unit);
// An amount per second: bytes as above with "/s", items with one decimal below 100 ("4.5
// files/s"), plain amounts as whole numbers ("1,250 per second"). A rate that is not a
// finite number, or is negative, reads as 0.
KY_EXPORT std::string RateText(double PerSecond, const TkyAmountUnit& Unit);
// A duration as people write it, rounded to what it shows: "47 s", "3 min 05 s",
// "1 h 02 min", "2 d 03 h". NaN or a negative duration reads as "0 s"; from ten thousand days
// up (infinity too) it reads as "more than 10,000 d".
KY_EXPORT std::string DurationText(double Seconds);

}  // namespace ky
