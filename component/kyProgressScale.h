// Scaling an amount to pixels: Value / Total x Length with the rounding of x87 extended
// precision. ScaleValue is the definition used everywhere; ScaleValueX87 carries out the
// same steps on the FPU and is the reference it is tested against; ScaleValueExact and
// TkyValueScaler are its paths without the shortcut and for many values of one band.
#pragma once

#include <cstdint>

#include "kyProgressExport.h"

namespace ky {

// Value / Total x Length, rounded as x87 extended precision does it: the quotient rounded to
// a 64-bit significand, the product rounded again, then to the nearest integer with ties to
// even. Callers use the low 32 bits as a pixel count.
//
// Results beyond the signed 64-bit range saturate to INT64_MIN or INT64_MAX. Total = 0 gives
// what the extended steps give once their infinities saturate and NaN becomes 0: 0 when
// Value or Length is 0, otherwise the saturated value with the sign of Value x Length.
// Every input has a defined result; the computation is exact integer arithmetic.
KY_EXPORT std::int64_t ScaleValue(std::int32_t Length, std::int64_t Value, std::int64_t Total);

// The same result through the exact path alone, without the shortcut ScaleValue takes when
// the answer cannot be near a tie. For tests and benchmarks.
KY_EXPORT std::int64_t ScaleValueExact(std::int32_t Length, std::int64_t Value, std::int64_t Total);

// The four steps carried out on x87 long double, the reference that ScaleValue must agree
// with on every input (same saturation and Total = 0 rules). Only where long double has a
// 64-bit significand; elsewhere HasScaleValueX87() is false and the call returns 0.
KY_EXPORT bool HasScaleValueX87();
KY_EXPORT std::int64_t ScaleValueX87(std::int32_t Length, std::int64_t Value, std::int64_t Total);

// ScaleValue for one Length and Total and many values, as a paint scales every part of a
// band: the division by Total becomes a multiplication by a reciprocal worked out once, its
// quotient corrected to the exact one. Scale(v) equals ScaleValue(Length, v, Total) for
// every v. Made afresh for each band of each paint; it holds nothing else.
class KY_EXPORT TkyValueScaler {
public:
  TkyValueScaler(std::int32_t length, std::int64_t total);

  std::int32_t Length() const { return length_; }
  std::int64_t Total() const { return total_; }

  std::int64_t Scale(std::int64_t value) const {
    // The amounts of a bar: 0 <= Value below the limit and Length x Total positive. One
    // unsigned comparison stands for both bounds (a negative Value wraps above the limit),
    // and the result needs no sign.
    const auto u = static_cast<std::uint64_t>(value);
    if (u < positiveLimit_) {
      std::uint64_t result;
      if (RoundedQuotient(u * l_, result)) return static_cast<std::int64_t>(result);
      return ScaleValue(length_, value, total_);
    }
    return ScaleSigned(value);
  }
  // Scale through its path for any sign alone, which the amounts of a bar pass by: for tests
  // and benchmarks. Equals ScaleValue(Length, value, Total) for every value.
  std::int64_t ScaleSigned(std::int64_t value) const {
    // Only the common case is inline: a product of Value and Length below 2^61, whose
    // result the integer quotient decides unless the remainder is exactly half of Total.
    const std::uint64_t v =
        value < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    if (v < valueLimit_) {
      std::uint64_t m;  // below 2^61
      if (RoundedQuotient(v * l_, m))
        return (value < 0) != negative_ ? -static_cast<std::int64_t>(m) : static_cast<std::int64_t>(m);
    }
    return ScaleValue(length_, value, total_);
  }
  // True only where Scale(value) is 0: |Value x Length| is below half of |Total| by more than
  // the two roundings of the x87 steps can move it. A cheap test that lets a paint pass over
  // the many empty fills of a bar with more parts than pixels; false says nothing.
  bool ScalesToZero(std::int64_t value) const {
    // -(z - 1) <= value <= z - 1 as one unsigned comparison; z <= 2^62, so nothing wraps
    // but the shifted value itself.
    return static_cast<std::uint64_t>(value) + (zeroBelow_ - 1) < 2 * zeroBelow_ - 1;
  }
  // True only where every value of magnitude below 2^bitWidth passes ScalesToZero: a band
  // whose parts' amounts all lie below that paints no part at all.
  bool AllScaleToZero(int bitWidth) const {
    return bitWidth <= 0 || (bitWidth < 63 && (std::uint64_t{1} << bitWidth) <= zeroBelow_);
  }

private:
  __extension__ typedef unsigned __int128 U128;  // GCC and Clang on 64-bit targets

  // n / t rounded to the nearest integer, for n below 2^61; false at an exact half, where
  // the x87 steps may round either way and ScaleValue decides.
  bool RoundedQuotient(std::uint64_t n, std::uint64_t& result) const {
    // The estimate is the quotient or one below it: the reciprocal's error moves n / t by
    // less than n / 2^64 < 1/8.
    auto q = static_cast<std::uint64_t>((U128{n} * inverse_) >> 64);
    std::uint64_t r = n - q * t_;
    if (r >= t_) {
      ++q;
      r -= t_;
    }
    const std::uint64_t twice = r << 1;  // r < t <= 2^63
    if (twice == t_) return false;
    result = q + (twice > t_ ? 1u : 0u);
    return true;
  }

  std::int32_t length_;
  std::int64_t total_;
  bool negative_ = false;  // Length x Total is negative
  // Magnitudes below this one have a product with Length below 2^61; 0 (nothing takes the
  // inline path) when Length or Total is 0, which ScaleValue's own rules handle.
  std::uint64_t valueLimit_ = 0;
  std::uint64_t positiveLimit_ = 0;  // valueLimit_ where Length x Total is positive, else 0
  std::uint64_t l_ = 0, t_ = 1;      // the magnitudes of Length and Total
  std::uint64_t inverse_ = 0;        // floor((2^64 - 1) / t)
  std::uint64_t zeroBelow_ = 1;      // magnitudes below it scale to 0; 0 itself always does
};

// The low 32 bits of a scaled amount, as a signed value: the pixel count the layout works
// with, whatever the amount.
inline std::int32_t LowPixels(std::int64_t scaled) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(scaled));
}

}  // namespace ky
