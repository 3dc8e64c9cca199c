// Replays the paint fuzzer's corpus (seeds and any inputs that once failed) through the
// same checks the fuzzer runs; a broken promise aborts the test binary with its reason.
#include <gtest/gtest.h>

#include <cstddef>

#include "tests/support/Corpus.h"

// The fuzzer's checks are built into this test, so that the normal build needs nothing
// from the fuzz folder's own build.
#include "fuzz/PaintOps.cpp"

using namespace ky;

TEST(PaintCorpus, EveryInputPaintsWithinItsPromises) {
  std::size_t painted = 0;
  EXPECT_GT(ReplayCorpus("corpus-paint", [&](const std::uint8_t* data,
                                             std::size_t size) { painted += RunPaintOps(data, size); }),
            0);
  // The seeds include bars that paint; if none does, the replay checks nothing of painting.
  EXPECT_GT(painted, 0u);
}
