// A small set of enumeration values, stored as a bit mask: TSet<TkyDrawPaintOption>{dpDrawTotal}.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <type_traits>

namespace ky {

template <typename E, typename Bits = std::uint32_t>
class TSet {
  static_assert(std::is_enum_v<E>);

public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> values) {
    for (E v : values) bits_ |= Bit(v);
  }
  // Takes the mask as it is: bits that match no enumerator are kept, and they count in Empty and
  // in comparisons.
  static constexpr TSet FromBits(Bits bits) {
    TSet s;
    s.bits_ = bits;
    return s;
  }

  constexpr bool Contains(E v) const { return (bits_ & Bit(v)) != 0; }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr Bits ToBits() const { return bits_; }
  constexpr TSet& Include(E v) {
    // The cast is needed because a Bits narrower than int is promoted by the bitwise operators.
    bits_ = static_cast<Bits>(bits_ | Bit(v));
    return *this;
  }
  constexpr TSet& Exclude(E v) {
    bits_ = static_cast<Bits>(bits_ & ~Bit(v));
    return *this;
  }
  friend constexpr bool operator==(TSet a, TSet b) { return a.bits_ == b.bits_; }

private:
  // An enumerator's value is its bit position, so value 2 gives mask 4; values must be
  // non-negative and below the width of Bits.
  static constexpr Bits Bit(E v) { return static_cast<Bits>(Bits{1} << static_cast<unsigned>(v)); }
  Bits bits_ = 0;
};

}  // namespace ky
