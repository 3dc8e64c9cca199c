#include "component/kyProgressScale.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>

namespace ky {

namespace {

using u64 = std::uint64_t;
__extension__ typedef unsigned __int128 u128;  // GCC and Clang on 64-bit targets

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// |x| as an unsigned value; INT64_MIN gives 2^63.
constexpr u64 Magnitude(std::int64_t x) { return x < 0 ? u64{0} - static_cast<u64>(x) : static_cast<u64>(x); }

// A magnitude with a sign, saturated to the signed 64-bit range.
constexpr std::int64_t Signed(u128 magnitude, bool negative) {
  if (negative) {
    if (magnitude >= (u128{1} << 63)) return kMin;
    return static_cast<std::int64_t>(u64{0} - static_cast<u64>(magnitude));
  }
  if (magnitude > static_cast<u128>(kMax)) return kMax;
  return static_cast<std::int64_t>(magnitude);
}

constexpr int BitWidth(u128 x) {
  const u64 high = static_cast<u64>(x >> 64);
  return high != 0 ? 64 + std::bit_width(high) : std::bit_width(static_cast<u64>(x));
}

// x / 2^shift rounded to nearest, ties to even. shift is in 1..127.
constexpr u128 ShiftRoundEven(u128 x, int shift) {
  const u128 kept = x >> shift;
  const u128 rest = x & ((u128{1} << shift) - 1);
  const u128 half = u128{1} << (shift - 1);
  return kept + ((rest > half) | ((rest == half) & (kept & 1)));
}

// n / d and n % d for a numerator whose high 64 bits are below d, so that the quotient
// fits in 64 bits: one hardware division where there is one, instead of a library call.
inline void DivideWide(u128 n, u64 d, u128& quotient, u128& remainder) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  u64 q, r;
  __asm__("divq %[d]"
          : "=a"(q), "=d"(r)
          : [d] "rm"(d), "a"(static_cast<u64>(n)), "d"(static_cast<u64>(n >> 64))
          : "cc");
  quotient = q;
  remainder = r;
#else
  quotient = n / d;
  remainder = n % d;
#endif
}

// The result for Total = 0: Value / 0 is an infinity with the sign of Value, which Length
// turns into a saturated result, except that 0 / 0 and infinity x 0 are NaN, taken as 0.
constexpr std::int64_t DivideByZero(std::int32_t Length, std::int64_t Value) {
  if (Value == 0 || Length == 0) return 0;
  return ((Value < 0) != (Length < 0)) ? kMin : kMax;
}

// The four rounding steps on magnitudes v, t, l (all at least 1), in integers. Rounding to
// nearest with ties to even is symmetric, so the sign is applied by the caller.
u128 ExactMagnitude(u64 v, u64 t, u64 l) {
  // Step 2: the quotient's 64-bit significand. k puts v * 2^k / t in [2^63, 2^64): one more
  // when v's leading bits are smaller than t's. Then the shifted numerator's high half is
  // below t, and k is in 0..127.
  const int vBits = std::bit_width(v), tBits = std::bit_width(t);
  const bool smaller = (v << (64 - vBits)) < (t << (64 - tBits));
  int k = 63 - vBits + tBits + int{smaller};
  u128 quotient, remainder;
  DivideWide(u128{v} << k, t, quotient, remainder);
  const u128 twice = remainder << 1;
  quotient += (twice > t) | ((twice == t) & (quotient & 1));
  // q = quotient / 2^k exactly, quotient in [2^63, 2^64].

  // Step 3: the product (below 2^96) rounded to 64 significant bits: p = product * 2^-k.
  u128 product = quotient * l;
  const int excess = BitWidth(product) - 64;
  if (excess > 0) {
    product = ShiftRoundEven(product, excess);
    k -= excess;
  }

  // Step 4: p to the nearest integer. Here k is in -32..127 and product <= 2^64.
  if (k <= 0) return product << -k;
  return ShiftRoundEven(product, k);
}

// The value of the four steps can be near a tie only when Value x Length / Total is. If
// v * l < 2^61, the two roundings move the quotient times Length by less than
// (v * l / t) * 2^-62 < 1 / (2t), while a value that is not exactly a half lies at least
// 1 / (2t) away from one; so the exact integer quotient decides. Exact halves, whose steps
// may round either way, and larger products take the exact path.
bool ShortcutMagnitude(u64 v, u64 t, u64 l, u64& result) {
  const u128 wide = u128{v} * l;
  if (wide >= (u128{1} << 61)) return false;
  const u64 n = static_cast<u64>(wide);
  const u64 quotient = n / t;
  const u64 twice = (n % t) << 1;  // below 2^62
  if (twice == t) return false;
  result = twice > t ? quotient + 1 : quotient;
  return true;
}

}  // namespace

std::int64_t ScaleValueExact(std::int32_t Length, std::int64_t Value, std::int64_t Total) {
  if (Total == 0) return DivideByZero(Length, Value);
  if (Value == 0 || Length == 0) return 0;
  const bool negative = ((Value < 0) != (Total < 0)) != (Length < 0);
  return Signed(ExactMagnitude(Magnitude(Value), Magnitude(Total), Magnitude(Length)), negative);
}

std::int64_t ScaleValue(std::int32_t Length, std::int64_t Value, std::int64_t Total) {
  if (Total == 0) return DivideByZero(Length, Value);
  if (Value == 0 || Length == 0) return 0;
  const bool negative = ((Value < 0) != (Total < 0)) != (Length < 0);
  const u64 v = Magnitude(Value), t = Magnitude(Total), l = Magnitude(Length);
  u64 result;
  if (ShortcutMagnitude(v, t, l, result)) return Signed(result, negative);
  return Signed(ExactMagnitude(v, t, l), negative);
}

TkyValueScaler::TkyValueScaler(std::int32_t length, std::int64_t total) : length_(length), total_(total) {
  if (length == 0 || total == 0) return;  // ScaleValue's own rules
  negative_ = (length < 0) != (total < 0);
  l_ = Magnitude(length);
  t_ = Magnitude(total);
  inverse_ = ~u64{0} / t_;
  // v * l < 2^61 exactly when v < ceil(2^61 / l). Value 0 gives 0 on the inline path too.
  valueLimit_ = ((u64{1} << 61) + l_ - 1) / l_;
  positiveLimit_ = negative_ ? 0 : valueLimit_;
  // v < floor(t / 2l) keeps v l / t at most 1/2 - l/t; the x87 steps move it by a relative
  // 2^-63 at most, less than l/t (t < 2^63), so the result stays below 1/2 and rounds to 0.
  zeroBelow_ = std::max<u64>(1, t_ / (2 * l_));
}

bool HasScaleValueX87() { return LDBL_MANT_DIG == 64; }

std::int64_t ScaleValueX87(std::int32_t Length, std::int64_t Value, std::int64_t Total) {
  if constexpr (LDBL_MANT_DIG != 64) {
    return 0;
  } else {
    const long double q = static_cast<long double>(Value) / static_cast<long double>(Total);
    const long double p = q * static_cast<long double>(Length);
    if (std::isnan(p)) return 0;
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
    // The FPU's own store in its default mode rounds to nearest with ties to even; it gives
    // INT64_MIN for anything out of range, which only a negative p may mean as a value.
    std::int64_t r;
    __asm__("fistpll %0" : "=m"(r) : "t"(p) : "st");
    if (r == kMin && p > 0) return kMax;
    return r;
#else
    const long double r = std::nearbyintl(p);  // the default mode: to nearest, ties to even
    if (r >= 0x1p63L) return kMax;
    if (r < -0x1p63L) return kMin;
    return static_cast<std::int64_t>(r);
#endif
  }
}

}  // namespace ky
