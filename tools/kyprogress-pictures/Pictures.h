// kyprogress-pictures: draws the sample's window offscreen after pressing some of its
// buttons and saves what it shows as a PNG, for documentation and for machines without a
// display.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TPictureOptions {
  std::string Output;               // the PNG file to write
  std::vector<std::string> Clicks;  // --click NAME (repeatable): buttons pressed first, in order
  std::int32_t Width = 0;           // --width PIXELS: the window's outer width (0: as stored)
  bool Help = false;                // --help
};

// The narrowest window whose client area is not empty: the frame takes 16 pixels across.
inline constexpr std::int32_t kMinPictureWidth = 17;
inline constexpr std::int32_t kMaxPictureWidth = 10000;

// Reads the arguments after the program name. Raises Exception with a one-line message for a
// switch it does not know, a missing value, a width outside kMinPictureWidth..kMaxPictureWidth,
// or no output file (or more than one).
TPictureOptions ParsePictureOptions(const std::vector<std::string>& args);
std::string PictureUsage();

// The whole program. Returns the exit code: 0 when the picture was saved, 1 when it could not
// be made (an unknown button, a file that cannot be written), 2 for bad arguments.
int RunPictures(int argc, char** argv);
