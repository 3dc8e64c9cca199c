// Replays the paint fuzzer's corpus (seeds and any inputs that once failed) through the
// same checks the fuzzer runs; a broken promise aborts the test binary with its reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// The fuzzer's checks are built into this test, so that the normal build needs nothing
// from the fuzz folder's own build.
#include "fuzz/PaintOps.cpp"

TEST(PaintCorpus, EveryInputPaintsWithinItsPromises) {
  const std::filesystem::path dir = std::filesystem::path(KY_SOURCE_DIR) / "fuzz" / "corpus-paint";
  ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
  int files = 0;
  std::size_t painted = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SCOPED_TRACE(entry.path().filename().string());
    ++files;
    painted += RunPaintOps(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
  }
  EXPECT_GT(files, 0);
  // The seeds include bars that paint; if none does, the replay checks nothing of painting.
  EXPECT_GT(painted, 0u);
}
