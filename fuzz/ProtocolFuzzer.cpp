/*
 * Passes each libFuzzer input to RunProtocolOps, which aborts on a mismatch.
 */
#include "fuzz/ProtocolOps.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RunProtocolOps(data, size);
  return 0;
}
