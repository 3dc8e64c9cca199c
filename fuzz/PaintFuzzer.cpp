/*
 * Passes each libFuzzer input to RunPaintOps and drops its count.
 */
#include "fuzz/PaintOps.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RunPaintOps(data, size);
  return 0;
}
