/*
 * Feeds stored fuzzer inputs to a callback, one file at a time, straight from the source tree
 * without descending into sub-folders.
 */
#include "tests/support/Corpus.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

int ReplayCorpus(const std::string& folder,
                 const std::function<void(const std::uint8_t* data, std::size_t size)>& replay) {
  const std::filesystem::path dir = std::filesystem::path(KY_SOURCE_DIR) / "fuzz" / folder;
  // Checked first because directory_iterator throws on a missing folder.
  if (!std::filesystem::is_directory(dir)) {
    ADD_FAILURE() << "no corpus folder " << dir;
    return 0;
  }
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Lasts until the end of this iteration, so it covers the replay call.
    SCOPED_TRACE(entry.path().filename().string());
    ++files;
    replay(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
  }
  return files;
}
