// Reading a fuzzer's input bytes as values, shared by the model and paint fuzzers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>

namespace kyfuzz {

// Reports a broken invariant and aborts, so that libFuzzer (and a test replaying the
// corpus) stops at the first fault. Each check names its invariant in its own words.
inline void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

// Takes values from the front of the input; once it runs out every value is 0, so any
// input, however short, is a complete run.
class TFuzzInput {
public:
  TFuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool Empty() const { return pos_ >= size_; }

  std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }

  std::uint64_t Bits(int bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= std::uint64_t{Byte()} << (8 * i);
    return v;
  }

  // A signed 64-bit amount. Most inputs give small values and the edges of the range,
  // where the arithmetic of the model and the layout turns; the rest is raw bits.
  std::int64_t Amount() {
    static constexpr std::int64_t kEdges[] = {std::numeric_limits<std::int64_t>::min(),
                                              std::numeric_limits<std::int64_t>::min() + 1,
                                              -(std::int64_t{1} << 32),
                                              -(std::int64_t{1} << 31),
                                              -1,
                                              0,
                                              1,
                                              100,
                                              5000,
                                              (std::int64_t{1} << 31) - 1,
                                              std::int64_t{1} << 31,
                                              std::int64_t{1} << 32,
                                              std::int64_t{1} << 53,
                                              (std::int64_t{1} << 62) + 1,
                                              std::numeric_limits<std::int64_t>::max() - 1,
                                              std::numeric_limits<std::int64_t>::max()};
    const std::uint8_t kind = Byte();
    switch (kind % 4) {
      case 0: return static_cast<std::int8_t>(Byte());
      case 1: return static_cast<std::int16_t>(Bits(2));
      case 2: return kEdges[(kind / 4) % std::size(kEdges)];
      default: return static_cast<std::int64_t>(Bits(8));
    }
  }

  // A signed 32-bit coordinate or length, in the same manner.
  std::int32_t Coord() {
    static constexpr std::int32_t kEdges[] = {std::numeric_limits<std::int32_t>::min(),
                                              std::numeric_limits<std::int32_t>::min() + 1,
                                              -32768,
                                              -1,
                                              0,
                                              1,
                                              2,
                                              32767,
                                              32768,
                                              std::numeric_limits<std::int32_t>::max() - 1,
                                              std::numeric_limits<std::int32_t>::max()};
    const std::uint8_t kind = Byte();
    switch (kind % 4) {
      case 0: return static_cast<std::int8_t>(Byte());
      case 1: return static_cast<std::int16_t>(Bits(2));
      case 2: return kEdges[(kind / 4) % std::size(kEdges)];
      default: return static_cast<std::int32_t>(static_cast<std::uint32_t>(Bits(4)));
    }
  }

private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// Signed arithmetic that wraps as two's complement, written through unsigned types.
constexpr std::int64_t Wrap64Add(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
constexpr std::int64_t Wrap64Sub(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}
// The low 32 bits of a 64-bit value, as a signed 32-bit value.
constexpr std::int32_t Low32(std::int64_t v) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

}  // namespace kyfuzz
