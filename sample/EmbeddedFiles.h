// Files built into the sample program: its stored form descriptions, its manifest and the
// banner pictures. Nothing is read from disk at run time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct TEmbeddedFile {
  std::string_view Name;  // the file's name in sample/, such as "main.form"
  const std::uint8_t* Data;
  std::size_t Size;

  std::string Text() const { return std::string(reinterpret_cast<const char*>(Data), Size); }
};

// The built-in file of that name. Raises Exception for a name the program does not carry.
const TEmbeddedFile& EmbeddedFile(std::string_view name);
