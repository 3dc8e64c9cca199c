/*
 * Hands the fuzzer's bytes to FormTextRoundTrip, ignoring whether they parsed.
 */
#include "fuzz/FormTextRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FormTextRoundTrip(data, size);
  return 0;
}
