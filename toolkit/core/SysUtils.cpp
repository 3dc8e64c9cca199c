/*
 * Builds message text in one pass over the format, so a marker inside an inserted argument stays
 * plain text; markers left after the last argument are copied unchanged.
 */
#include "toolkit/core/SysUtils.h"

namespace ky {

std::string FormatMessage(std::string_view format, std::initializer_list<std::string_view> args) {
  std::string out;
  out.reserve(format.size() + 32);
  auto next = args.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (c == '%' && i + 1 < format.size() && (format[i + 1] == 's' || format[i + 1] == 'd') &&
        next != args.end()) {
      out.append(*next++);
      ++i;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace ky
