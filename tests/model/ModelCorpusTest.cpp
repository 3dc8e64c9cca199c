// Replays the model fuzzer's corpus (seeds and any inputs that once failed) through the
// same checks the fuzzer runs; a broken invariant aborts the test binary with its reason.
#include <gtest/gtest.h>

#include <cstddef>

#include "tests/support/Corpus.h"

// The fuzzer's checks are built into this test, so that the normal build needs nothing
// from the fuzz folder's own build.
#include "fuzz/ModelOps.cpp"

using namespace ky;

TEST(ModelCorpus, EveryInputKeepsTheModelsPromises) {
  std::size_t ops = 0;
  EXPECT_GT(ReplayCorpus("corpus-model",
                         [&](const std::uint8_t* data, std::size_t size) { ops += RunModelOps(data, size); }),
            0);
  EXPECT_GT(ops, 0u);
}
