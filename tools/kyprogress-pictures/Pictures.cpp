/*
 * Turns a command line into one PNG of the sample's window and an exit code. RunPictures parses
 * everything into TPictureOptions first, so bad arguments end with the usage text and code 2
 * before a picture is begun, while an exception from drawing or saving ends with code 1. Errors go
 * to standard error; help and the success line go to standard output.
 */
#include "tools/kyprogress-pictures/Pictures.h"

#include <charconv>
#include <cstdio>
#include <exception>

#include "sample/SampleProgram.h"

using namespace ky;

namespace {

// The whole text must be consumed, so "640px" is refused, and a number too large for 32 bits fails
// through ec.
std::int32_t ParseWidth(const std::string& text) {
  std::int32_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || value < kMinPictureWidth || value > kMaxPictureWidth)
    throw Exception("--width needs a number of pixels from " + std::to_string(kMinPictureWidth) + " to " +
                    std::to_string(kMaxPictureWidth) + ", not '" + text + "'");
  return value;
}

}  // namespace

TPictureOptions ParsePictureOptions(const std::vector<std::string>& args) {
  TPictureOptions options;
  bool output = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Takes the next argument and moves i past it, so the loop never sees a value as a switch or a
    // file name. A value that starts with '-' is taken as it stands.
    const auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw Exception(arg + " needs a value");
      return args[++i];
    };
    if (arg == "--click") {
      options.Clicks.push_back(value());
    } else if (arg == "--width") {
      options.Width = ParseWidth(value());
    } else if (arg == "--help" || arg == "-h") {
      options.Help = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      throw Exception("Unknown switch '" + arg + "' (try --help)");
    } else {
      if (output) throw Exception("One picture at a time: '" + options.Output + "' and '" + arg + "'");
      options.Output = arg;
      // A flag of its own, because an empty argument also counts as a given name and gets its own
      // message below.
      output = true;
    }
  }
  if (!output && !options.Help) throw Exception("Name the PNG file to write (try --help)");
  if (options.Output.empty() && !options.Help) throw Exception("The PNG file's name is empty");
  return options;
}

std::string PictureUsage() {
  return "usage: kyprogress-pictures [--click BUTTON]... [--width PIXELS] OUT.png\n"
         "  Builds the sample's window offscreen, presses the buttons given with --click in\n"
         "  order (btnInit, btnOne, btnTwo, btnThree), and saves what the window shows as PNG.\n"
         "  --width PIXELS  the window's outer width, from " +
         std::to_string(kMinPictureWidth) + " to " + std::to_string(kMaxPictureWidth) + " (default 639)\n";
}

int RunPictures(int argc, char** argv) {
  TPictureOptions options;
  try {
    // With argc 0 there is no program name to skip, and the range is empty.
    options = ParsePictureOptions(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  } catch (const Exception& e) {
    std::fprintf(stderr, "kyprogress-pictures: %s\n%s", e.what(), PictureUsage().c_str());
    return 2;
  }
  if (options.Help) {
    std::printf("%s", PictureUsage().c_str());
    return 0;
  }
  try {
    SavePng(PictureOfSampleWindow(options.Clicks, options.Width), options.Output);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kyprogress-pictures: %s\n", e.what());
    return 1;
  }
  std::printf("Saved the window to %s\n", options.Output.c_str());
  return 0;
}
