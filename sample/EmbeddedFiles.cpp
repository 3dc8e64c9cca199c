/*
 * Finds a file built into the program by scanning the generated table from the start, comparing
 * names exactly, letter case included; the first match wins.
 */
#include "sample/EmbeddedFiles.h"

#include "toolkit/core/SysUtils.h"

using namespace ky;

// Written at build time from the files themselves (EmbedFiles.cmake).
extern const TEmbeddedFile kEmbeddedFiles[];
extern const std::size_t kEmbeddedFileCount;

const TEmbeddedFile& EmbeddedFile(std::string_view name) {
  for (std::size_t i = 0; i < kEmbeddedFileCount; ++i)
    if (kEmbeddedFiles[i].Name == name) return kEmbeddedFiles[i];
  throw Exception("The program carries no file named '" + std::string(name) + "'");
}
