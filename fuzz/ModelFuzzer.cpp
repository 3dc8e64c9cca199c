/*
 * Runs each libFuzzer input through RunModelOps, which aborts on a broken invariant.
 */
#include "fuzz/ModelOps.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RunModelOps(data, size);
  return 0;
}
