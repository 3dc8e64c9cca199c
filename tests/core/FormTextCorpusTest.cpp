// Replays the form text fuzzer's corpus (seeds and any inputs that once failed) through the
// same round-trip check the fuzzer runs; a failing input aborts the test binary.
#include <gtest/gtest.h>

#include <cstddef>

#include "fuzz/FormTextRoundTrip.h"
#include "tests/support/Corpus.h"

TEST(FormTextCorpus, EveryInputReadsOrFailsCleanlyAndRoundTrips) {
  int read = 0;
  EXPECT_GT(ReplayCorpus("corpus",
                         [&](const std::uint8_t* data, std::size_t size) {
                           if (FormTextRoundTrip(data, size)) ++read;
                         }),
            0);
  // The seeds include valid forms; if none reads, the reader or the registry is broken.
  EXPECT_GT(read, 0);
}
