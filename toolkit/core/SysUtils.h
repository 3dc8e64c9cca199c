// Exceptions of the toolkit and the small text helpers they need.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "kyProgressExport.h"

namespace ky {

// The root of every error the toolkit and the component raise. Message() is the text
// shown to a user; what() returns the same text for code that catches std::exception.
class KY_EXPORT Exception : public std::runtime_error {
public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

// A value cannot be converted or assigned to another type ("Cannot assign a X to a Y").
class KY_EXPORT EConvertError : public Exception {
public:
  using Exception::Exception;
};

// An index outside a list ("List index out of bounds (5)").
class KY_EXPORT EListError : public Exception {
public:
  using Exception::Exception;
};

// A resource request the toolkit refuses, such as a bitmap far beyond any screen.
class KY_EXPORT EOutOfResources : public Exception {
public:
  using Exception::Exception;
};

// Replaces each "%s" or "%d" of a format, in order, with the next argument.
// Only what the toolkit's messages use; a format with fewer markers ignores the rest.
KY_EXPORT std::string FormatMessage(std::string_view format, std::initializer_list<std::string_view> args);

}  // namespace ky
