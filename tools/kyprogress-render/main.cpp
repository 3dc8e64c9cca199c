// kyprogress-render: paints one TkyProgressBar with a given list into a picture file.
//
//   kyprogress-render [--form FILE] [--size WxH] [--total N] [--common STATUS]
//                     [--item OFFSET,SIZE,PROCESSED,STATUS]... [--items FILE]... [--no-list]
//                     -o OUT
//
// The picture is exactly what DrawProgress copies to a target of the given size. Bad
// arguments or a bad description end with one line on standard error, exit status 2 and no
// output file: the picture is written to a temporary file that is renamed only when
// complete.

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "component/kyProgressBar.h"
#include "toolkit/controls/Controls.h"
#include "toolkit/core/FormText.h"
#include "toolkit/graphics/Graphics.h"
#include "toolkit/themes/Themes.h"

using namespace ky;

namespace {

// Also the status when painting or writing fails: main has one return for all the exceptions it
// catches.
constexpr int kExitBadInput = 2;

// A problem with the arguments, the description or the output; its text is the whole
// message the user sees.
struct RenderError {
  std::string message;
};

const char* const kUsage =
    "usage: kyprogress-render [--form FILE] [--size WxH] [--total N] [--common STATUS]\n"
    "                         [--item OFFSET,SIZE,PROCESSED,STATUS]... [--items FILE]...\n"
    "                         [--no-list] -o OUT\n"
    "  --form FILE   a stored TkyProgressBar description ('-': standard input)\n"
    "  --size WxH    target size (default: the bar's Width x Height)\n"
    "  --total N     the list's TotalSize (default 0)\n"
    "  --common S    the list's common status\n"
    "  --item ...    one item; STATUS is a name (rsProcess) or its number (4)\n"
    "  --items FILE  items, one OFFSET,SIZE,PROCESSED,STATUS a line ('-': standard input);\n"
    "                empty lines and lines starting with # are skipped. Items are added in\n"
    "                the order of the arguments.\n"
    "  --no-list     paint with no list\n"
    "  -o OUT        OUT.png (8-bit RGB) or OUT.ppm (binary P6)\n";

// Plain values, kept until Run has a bar whose list can take them.
struct ItemArgs {
  std::int64_t offset = 0, size = 0, processed = 0;
  TkyResourceStatus status = rsUnknown;
};

// The optional members tell "not given" from a value. Width and height are set together by
// ParseSize, and totalGiven is needed because 0 is both the default and a valid --total.
struct Args {
  std::optional<std::string> form;
  std::optional<std::int32_t> width, height;
  std::int64_t total = 0;
  bool totalGiven = false;
  std::optional<TkyResourceStatus> common;
  std::vector<ItemArgs> items;
  bool noList = false;
  std::string out;
};

// Reads a decimal integer that must fill the whole text: spaces, a leading '+' or trailing
// characters are refused, and so is a value outside Int's range. The caller's `what` opens the
// message, which ParseItem relies on to see whether its source is already named.
template <typename Int>
Int ParseInt(std::string_view text, std::string_view what) {
  Int value{};
  const char* first = text.data();
  const char* last = first + text.size();
  auto [ptr, ec] = std::from_chars(first, last, value);
  if (text.empty() || ec != std::errc() || ptr != last)
    throw RenderError{std::string(what) + ": not a " + (sizeof(Int) == 8 ? "64-bit" : "32-bit") +
                      " integer: '" + std::string(text) + "'"};
  return value;
}

// Tries the names first, then a number. A name's index in kNames becomes the enum value, so the
// table must keep the order of TkyResourceStatus: "rsProcess" is found at index 4 and gives the
// same status as "4". Something like "4x" fails because the number must end the text.
TkyResourceStatus ParseStatus(std::string_view text) {
  static constexpr std::string_view kNames[] = {"rsUnknown", "rsSuccess", "rsFailed",
                                                "rsErrors",  "rsProcess", "rsTerminated"};
  for (std::size_t i = 0; i < std::size(kNames); ++i)
    if (text == kNames[i]) return static_cast<TkyResourceStatus>(i);
  int number = -1;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (!text.empty() && ec == std::errc() && ptr == text.data() + text.size() && number >= 0 &&
      number < static_cast<int>(std::size(kNames)))
    return static_cast<TkyResourceStatus>(number);
  throw RenderError{"unknown status '" + std::string(text) +
                    "' (rsUnknown, rsSuccess, rsFailed, rsErrors, rsProcess, rsTerminated "
                    "or 0 to 5)"};
}

// One OFFSET,SIZE,PROCESSED,STATUS; `where` names its source in messages ("--item",
// "items.txt line 3").
ItemArgs ParseItem(std::string_view text, const std::string& where) {
  std::string_view fields[4];
  std::size_t count = 0, start = 0;
  // Keeps counting after the fourth field without storing it, so "1,2,3,4,5" gives count 5 and is
  // refused rather than cut short. For the last field comma is npos, and substr limits the
  // oversized length to the end of the text. An empty text counts as one empty field.
  for (;;) {
    const std::size_t comma = text.find(',', start);
    if (count < 4) fields[count] = text.substr(start, comma - start);
    ++count;
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (count != 4)
    throw RenderError{where + " needs OFFSET,SIZE,PROCESSED,STATUS, got '" + std::string(text) + "'"};
  try {
    ItemArgs item;
    item.offset = ParseInt<std::int64_t>(fields[0], where + " offset");
    item.size = ParseInt<std::int64_t>(fields[1], where + " size");
    item.processed = ParseInt<std::int64_t>(fields[2], where + " processed");
    item.status = ParseStatus(fields[3]);
    return item;
  } catch (const RenderError& e) {
    // Messages from ParseInt already begin with `where`; those from ParseStatus do not and get it
    // put in front, as in "--item: unknown status 'x'".
    if (e.message.rfind(where, 0) == 0) throw;
    throw RenderError{where + ": " + e.message};
  }
}

// Declared here because ParseItemsFile calls it ahead of its definition.
std::string ReadAll(const std::string& path);

// Every item line of a file, in order.
void ParseItemsFile(const std::string& path, std::vector<ItemArgs>& items) {
  const std::string text = ReadAll(path);
  const std::string name = path == "-" ? std::string("standard input") : "'" + path + "'";
  std::size_t start = 0;
  // Skipped rows are counted too, so the number in a message is the line in the file. A newline at
  // the end adds no extra row: for "a\nb\n" start goes 0, 2, 4 and stops at the size.
  for (std::size_t line = 1; start < text.size(); ++line) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view row(text.data() + start, end - start);
    // Drops the carriage return of files with CRLF line ends; otherwise it would become part of
    // the status and a blank line would not look empty.
    if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
    start = end + 1;
    if (row.empty() || row.front() == '#') continue;
    items.push_back(ParseItem(row, name + " line " + std::to_string(line)));
  }
}

// Splits at the first 'x': "640x25" gives 640 and 25, while "640x25x3" fails because "25x3" is not
// an integer. Both numbers are checked before args is touched.
void ParseSize(std::string_view text, Args& args) {
  const std::size_t x = text.find('x');
  if (x == std::string_view::npos)
    throw RenderError{"--size needs WIDTHxHEIGHT, got '" + std::string(text) + "'"};
  const auto w = ParseInt<std::int32_t>(text.substr(0, x), "--size width");
  const auto h = ParseInt<std::int32_t>(text.substr(x + 1), "--size height");
  if (w <= 0 || h <= 0)
    throw RenderError{"--size needs a positive width and height, got '" + std::string(text) + "'"};
  args.width = w;
  args.height = h;
}

// The sizes are compared first, because the unsigned subtraction would wrap for a text shorter
// than the tail.
bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Items from --item and --items add up in argument order, while for other switches that take a
// value the last one given wins. The checks that involve several switches wait until the end, so
// the order of the arguments does not matter to them.
Args ParseArgs(int argc, char** argv) {
  Args args;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Returns the next argument and moves i past it, so that the loop does not read it as a
    // switch.
    auto value = [&]() -> std::string_view {
      if (i + 1 >= argc) throw RenderError{std::string(arg) + " needs a value"};
      return argv[++i];
    };
    if (arg == "--form") {
      args.form = std::string(value());
    } else if (arg == "--size") {
      ParseSize(value(), args);
    } else if (arg == "--total") {
      args.total = ParseInt<std::int64_t>(value(), "--total");
      args.totalGiven = true;
    } else if (arg == "--common") {
      args.common = ParseStatus(value());
    } else if (arg == "--item") {
      args.items.push_back(ParseItem(value(), "--item"));
    } else if (arg == "--items") {
      // The file is read at once, which is what places its items between those of the --item
      // arguments around it.
      ParseItemsFile(std::string(value()), args.items);
    } else if (arg == "--no-list") {
      args.noList = true;
    } else if (arg == "-o") {
      args.out = std::string(value());
    } else {
      throw RenderError{"unknown argument '" + std::string(arg) + "' (see --help)"};
    }
  }
  if (args.out.empty()) throw RenderError{"no output file: give -o OUT.png or -o OUT.ppm"};
  // WritePicture relies on this check: it writes PPM for any name that does not end in .png.
  if (!EndsWith(args.out, ".png") && !EndsWith(args.out, ".ppm"))
    throw RenderError{"output file '" + args.out + "' must end in .png or .ppm"};
  if (args.noList && (!args.items.empty() || args.totalGiven || args.common))
    throw RenderError{"--no-list cannot be combined with --total, --common, --item or --items"};
  return args;
}

std::string ReadAll(const std::string& path) {
  if (path == "-") {
    std::ostringstream text;
    text << std::cin.rdbuf();
    return text.str();
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) throw RenderError{"cannot read '" + path + "': " + std::strerror(errno)};
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes the text header and then three bytes a pixel, row by row from the top. A TPixel holds red
// in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, so 0xF0C010 becomes the bytes F0, C0, 10.
void WritePpm(const TSurface& surface, const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "P6\n" << surface.Width() << ' ' << surface.Height() << "\n255\n";
  std::vector<char> row(std::size_t(surface.Width()) * 3);
  for (std::int32_t y = 0; y < surface.Height(); ++y) {
    const TPixel* src = surface.Row(y);
    for (std::int32_t x = 0; x < surface.Width(); ++x) {
      row[std::size_t(x) * 3 + 0] = static_cast<char>((src[x] >> 16) & 0xFF);
      row[std::size_t(x) * 3 + 1] = static_cast<char>((src[x] >> 8) & 0xFF);
      row[std::size_t(x) * 3 + 2] = static_cast<char>(src[x] & 0xFF);
    }
    out.write(row.data(), static_cast<std::streamsize>(row.size()));
  }
  out.flush();
  // A stream that has failed stays failed, so this one test after the flush covers the opening and
  // all the writes.
  if (!out) throw RenderError{"cannot write '" + path + "'"};
}

// Writes the picture next to its final name and renames it into place, so that a failure
// never leaves a partial or stale-looking output behind.
void WritePicture(const TSurface& surface, const std::string& out) {
  // The temporary name lies in the output's own directory, so the rename stays within one file
  // system. It no longer ends in .png or .ppm, which is why the format is chosen below from `out`.
  std::string temp = out + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) throw RenderError{"cannot create a file next to '" + out + "': " + std::strerror(errno)};
  // mkstemp is used to create the file under a unique name; the writers then open it again by that
  // name.
  close(fd);
  try {
    if (EndsWith(out, ".png"))
      SavePng(surface, temp);
    else
      WritePpm(surface, temp);
  } catch (...) {
    std::remove(temp.c_str());
    throw;
  }
  if (std::rename(temp.c_str(), out.c_str()) != 0) {
    // The reason is copied before the remove, which may change errno.
    const std::string reason = std::strerror(errno);
    std::remove(temp.c_str());
    throw RenderError{"cannot write '" + out + "': " + reason};
  }
}

// InitItems comes first because it sets the number of items that the loop then fetches by index.
// Processed and status are set through the list, offset and size on the item itself.
void AddItems(TkyResourceStateList* list, const Args& args) {
  list->InitItems(static_cast<std::int64_t>(args.items.size()), args.total);
  for (std::size_t i = 0; i < args.items.size(); ++i) {
    TkyResourceStateItem* item = list->Items(static_cast<std::int32_t>(i));
    item->SetOffset(args.items[i].offset);
    item->SetSize(args.items[i].size);
    list->SetProcessed(item, args.items[i].processed);
    list->SetStatus(item, args.items[i].status);
  }
  // A null item stands for the list as a whole, so this sets the common status, and only when
  // --common was given.
  if (args.common) list->SetStatus(nullptr, *args.common);
}

// In one batch: a list of a million parts repaints the bar once, not once a change. The
// batch is closed on every path; closing it paints, which may raise in turn.
void FillList(TkyResourceStateList* list, const Args& args) {
  list->BeginUpdate();
  try {
    AddItems(list, args);
  } catch (...) {
    list->EndUpdate();
    throw;
  }
  list->EndUpdate();
}

int Run(int argc, char** argv) {
  // Help is looked for before any parsing, so it wins even when other arguments are wrong or -o is
  // missing.
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--help" || std::string_view(argv[i]) == "-h") {
      std::cout << kUsage;
      return 0;
    }
  }
  const Args args = ParseArgs(argc, argv);

  // Visual styles as a program with the common-controls manifest has them.
  ThemeServices().SetManifest(kVisualStylesManifest);

  // The bar sits on a panel on a form, as in a program: a see-through trough shows what the
  // form paints behind the panel (the button face) rather than uninitialised pixels.
  TWinControl form(nullptr);
  form.SetColor(clBtnFace);
  auto* window = new TWinControl(&form);  // owned by the form
  window->SetParent(&form);
  auto* bar = new TkyProgressBar(&form);
  // The description must be read before the size is worked out, since its width and height are the
  // defaults just below.
  if (args.form) ReadComponentText(bar, ReadAll(*args.form));

  const std::int32_t width = args.width.value_or(bar->Width());
  const std::int32_t height = args.height.value_or(bar->Height());
  if (width <= 0 || height <= 0)
    throw RenderError{"the bar's size " + std::to_string(width) + "x" + std::to_string(height) +
                      " is empty; give --size"};
  form.SetBounds(0, 0, width, height);
  window->SetBounds(0, 0, width, height);
  window->Handle();
  // Set after the description was read, so the chosen size and the corner (0, 0) replace the
  // stored bounds. The bar then fills the panel, the form and the target exactly.
  bar->SetBounds(0, 0, width, height);
  bar->SetParent(window);

  TkyResourceStateList* list = nullptr;
  // With --no-list the pointer stays null and DrawProgress is called without a list.
  if (!args.noList) {
    list = bar->GetStateList();
    FillList(list, args);
  }

  TSurface target(width, height);
  // The canvas has its origin at the target's corner and a clip that covers the whole target, so
  // bar and picture coordinates are the same.
  TCanvas canvas(&target, TPoint{0, 0}, Rect(0, 0, width, height));
  bar->DrawProgress(list, &canvas, Rect(0, 0, width, height));
  WritePicture(target, args.out);
  return 0;
}

// The message always fits on one line.
void Report(std::string message) {
  // Texts from other exceptions, and arguments quoted in messages, may hold line breaks.
  for (char& c : message)
    if (c == '\n' || c == '\r') c = ' ';
  std::cerr << "kyprogress-render: " << message << '\n';
}

}  // namespace

// RenderError does not derive from std::exception, so it needs a handler of its own. Both handlers
// fall through to the same exit status.
int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const RenderError& e) {
    Report(e.message);
  } catch (const std::exception& e) {
    Report(e.what());
  }
  return kExitBadInput;
}
