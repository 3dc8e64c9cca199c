// Replays the form text fuzzer's corpus (seeds and any inputs that once failed) through the
// same round-trip check the fuzzer runs; a failing input aborts the test binary.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/FormTextRoundTrip.h"

TEST(FormTextCorpus, EveryInputReadsOrFailsCleanlyAndRoundTrips) {
  const std::filesystem::path dir = std::filesystem::path(KY_SOURCE_DIR) / "fuzz" / "corpus";
  ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
  int read = 0, files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SCOPED_TRACE(entry.path().filename().string());
    ++files;
    if (FormTextRoundTrip(reinterpret_cast<const std::uint8_t*>(data.data()), data.size())) ++read;
  }
  EXPECT_GT(files, 0);
  // The seeds include valid forms; if none reads, the reader or the registry is broken.
  EXPECT_GT(read, 0);
}
