// What decides how amounts, rates and durations read: the unit an amount of bytes takes, how a
// short number rounds, how a duration splits into two units. The widgets (in a QLocale's
// digits) and the terminal (in the "C" manner, thousands grouped) write the numbers each in
// their own manner from these, so that both say the same words.
#pragma once

#include <cstdint>

#include "kyProgressExport.h"

namespace ky {

// A non-negative finite value as it reads short: rounded to one decimal below 100 and to a
// whole number from 100 up. Value is already rounded; Decimals is 1 or 0.
struct TkyShortNumber {
  double Value = 0;
  int Decimals = 0;
};
KY_EXPORT TkyShortNumber ShortNumber(double Value);

// Bytes in the largest decimal unit (1 kB = 1000 B) that leaves at least 1: B, kB, MB, GB,
// TB, PB, EB. Whole bytes below 1 kB ("999 B"), a short number of the unit from there up
// ("1.0 kB", "12.3 MB", "420 MB"); a value that rounds up to 1000 of a unit moves to the next
// ("999.96 kB" reads "1.0 MB"). Bytes must be non-negative and finite.
struct TkyScaledBytes {
  TkyShortNumber Number;
  const char* Unit = "B";
};
KY_EXPORT TkyScaledBytes ScaleBytes(double Bytes);

// A rate or duration that is not a finite number, or is negative, counts as 0.
KY_EXPORT double NonNegativeFinite(double Value);

// A duration rounded to the smaller of the two units it shows, then split: "47 s",
// "3 min 05 s", "1 h 02 min", "2 d 03 h". NaN and negative durations are 0 s; from ten
// thousand days up (infinity too) it is "more than 10,000 d", dkMore with Major = 10000.
struct TkyDurationParts {
  enum Kind : std::uint8_t {
    dkSeconds,  // Major seconds
    dkMinutes,  // Major min, Minor s (0 to 59)
    dkHours,    // Major h, Minor min (0 to 59)
    dkDays,     // Major d, Minor h (0 to 23)
    dkMore,     // more than Major d
  };
  Kind Unit = dkSeconds;
  std::int64_t Major = 0;
  std::int64_t Minor = 0;
};
KY_EXPORT TkyDurationParts SplitDuration(double Seconds);

}  // namespace ky
