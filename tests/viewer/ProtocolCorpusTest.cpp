// Replays the protocol fuzzer's corpus through the checks the fuzzer runs; a broken promise
// aborts the test binary with its reason.
#include <gtest/gtest.h>

#include <cstddef>

#include "tests/support/Corpus.h"

#include "fuzz/ProtocolOps.cpp"

using namespace ky;

TEST(ProtocolCorpus, EveryInputKeepsTheReadersPromises) {
  EXPECT_GT(ReplayCorpus("corpus-protocol",
                         [&](const std::uint8_t* data, std::size_t size) { RunProtocolOps(data, size); }),
            0);
}
