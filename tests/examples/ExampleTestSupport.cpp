/*
 * Gives each test a private directory, repeatable file contents and short helpers to write, read
 * and list files. A directory that cannot be made, or a file that cannot be opened, throws
 * std::runtime_error, so a test stops at its setup and not at a later comparison.
 */
#include "tests/examples/ExampleTestSupport.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

TScratchDir::TScratchDir() {
  const char* tmp = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkdtemp overwrites the X's in place, so path_ is taken from
  // pattern only after the call.
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/ky-example-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch directory");
  path_ = pattern;
}

TScratchDir::~TScratchDir() {
  std::error_code ignored;
  // With the error_code a failed removal does not throw out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> TScratchDir::Names() const { return NamesIn(path_); }

std::vector<std::string> NamesIn(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path))
    names.push_back(entry.path().filename());
  // directory_iterator gives no fixed order; callers compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

std::string PatternBytes(std::int64_t size, std::uint32_t seed) {
  std::string bytes(static_cast<std::size_t>(size), '\0');
  // Seed 0 starts at 1, since an xorshift state of 0 would stay 0.
  std::uint32_t x = seed * 2654435761u + 1u;
  for (char& c : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x >> 24);
  }
  return bytes;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) {
  struct stat st {};
  // lstat does not follow links, so a dangling symbolic link exists too.
  return ::lstat(path.c_str(), &st) == 0;
}
