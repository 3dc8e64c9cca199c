/*
 * Turns the arguments into a TViewerOptions in one pass from left to right. An option with a value
 * takes the next argument and moves the index past it, so the loop does not see that value as an
 * option. When an option is repeated the later one wins, and the first unknown option or missing
 * value ends the pass with an exception.
 */
#include "apps/kyprogress/ViewerOptions.h"

#include <stdexcept>

namespace ky {

const char* const kViewerUsage =
    "usage: kyprogress [--input PATH] [--tty] [--keep-going] [--auto-close] [--bytes | --items NAME]\n"
    "                  [--screenshot FILE]\n"
    "Shows the progress that another program writes as lines (read from standard input, or\n"
    "from PATH, a file or a FIFO), in a window or, with --tty or without a display, as a bar\n"
    "in the terminal.\n"
    "  --input PATH   read PATH instead of standard input (\"-\": standard input)\n"
    "  --tty          the terminal bar, on standard error, even where there is a display\n"
    "  --keep-going   report a bad line and go on with the next one\n"
    "  --auto-close   close the window as soon as the input ends\n"
    "  --bytes        the amounts are bytes; --items NAME: things called NAME (\"files\")\n"
    "  --screenshot FILE  save the window as PNG when the input ends, and close it\n"
    "Exit status: 0 when the input ends with every part successful; 1 when a part failed or\n"
    "was terminated, or the input ended with parts unfinished; 2 for a bad line (\"line N:\n"
    "what was wrong\"), a bad option or an input that cannot be read.\n";

TViewerOptions ParseViewerOptions(const std::vector<std::string_view>& Args) {
  TViewerOptions options;
  for (std::size_t i = 0; i < Args.size(); ++i) {
    const std::string_view arg = Args[i];
    const auto value = [&]() -> std::string {
      // The next argument is taken whatever it looks like: "--input --tty" reads from a path named
      // "--tty".
      if (i + 1 >= Args.size()) throw std::invalid_argument(std::string(arg) + " needs a value");
      return std::string(Args[++i]);
    };
    if (arg == "--input" || arg == "-i") {
      options.Input = value();
      // An empty Input stands for standard input, so "-" is stored as that.
      if (options.Input == "-") options.Input.clear();
    } else if (arg.starts_with("--input=")) {
      // 8 is the length of "--input=". Nothing after the sign gives an empty Input, thus standard
      // input.
      options.Input = arg.substr(8);
      if (options.Input == "-") options.Input.clear();
    } else if (arg == "--tty") {
      options.Tty = true;
    } else if (arg == "--keep-going") {
      options.KeepGoing = true;
    } else if (arg == "--auto-close") {
      options.AutoClose = true;
    } else if (arg == "--bytes") {
      // The last of --bytes and --items sets the unit; an ItemName given earlier stays but goes
      // with vuItems only.
      options.Unit = vuBytes;
    } else if (arg == "--items") {
      options.Unit = vuItems;
      options.ItemName = value();
    } else if (arg == "--screenshot") {
      options.Screenshot = value();
    } else if (arg == "--help" || arg == "-h") {
      // Parsing goes on, so a wrong option after --help still throws.
      options.Help = true;
    } else if (arg == "-platform" || arg == "-display" || arg == "-style") {
      // The value is skipped here, or the next pass would refuse it as an unknown option.
      value();  // Qt's own, with its value: QApplication reads it

    } else {
      throw std::invalid_argument("unknown option " + std::string(arg));
    }
  }
  return options;
}

}  // namespace ky
