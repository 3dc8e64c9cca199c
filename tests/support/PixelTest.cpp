/*
 * Checks painted surfaces against one colour or a stored PNG and describes any mismatch in the
 * assertion's message. MatchesReference either records the surface and stops, or loads the
 * reference, requires equal sizes and compares pixel by pixel while building the difference
 * picture. Mismatches are all counted, but only the first in row order is named.
 */
#include "tests/support/PixelTest.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

using namespace ky;

namespace fs = std::filesystem;

std::string PixelText(TPixel pixel) {
  char text[16];
  if ((pixel >> 24) == 0xFFu) {
    std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(pixel & 0xFFFFFFu));
  } else {
    std::snprintf(text, sizeof text, "#%08X", static_cast<unsigned>(pixel));
  }
  return text;
}

::testing::AssertionResult AllPixelsAre(const TSurface& surface, const TRect& region, TPixel expected) {
  // If nothing is left after clipping, the loops check no pixel and the result is success.
  const TRect r = IntersectRect(region, TRect{0, 0, surface.Width(), surface.Height()});
  std::int64_t wrong = 0;
  std::int32_t firstX = 0, firstY = 0;
  for (std::int32_t y = r.Top; y < r.Bottom; ++y) {
    for (std::int32_t x = r.Left; x < r.Right; ++x) {
      // The order of the operands matters: wrong counts up only for a differing pixel, and its old
      // value 0 marks the first.
      if (surface.Pixel(x, y) != expected && wrong++ == 0) {
        firstX = x;
        firstY = y;
      }
    }
  }
  if (wrong == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << wrong << " pixel(s) of " << ToString(r) << " are not "
                                       << PixelText(expected) << "; the first is (" << firstX << ", "
                                       << firstY << ") = " << PixelText(surface.Pixel(firstX, firstY));
}

std::string ReferencePicturePath(const std::string& name) {
  const fs::path p(name);
  return p.is_absolute() ? p.string() : (fs::path(KY_REFERENCE_DIR) / p).string();
}

std::string DiffPicturePath(const std::string& name, const std::string& suffix) {
  fs::path p(name);
  // Joining an absolute path to KY_DIFF_DIR would discard that folder, so only the file name is
  // kept.
  if (p.is_absolute()) p = p.filename();
  // "sample/themed-Half.png" with the suffix "actual" ends as "sample/themed-Half.actual.png".
  p.replace_extension();
  return (fs::path(KY_DIFF_DIR) / p).string() + "." + suffix + ".png";
}

namespace {

// Saves into a folder that may not exist yet; returns the path or the reason it failed.
std::string SaveBeside(const TSurface& surface, const std::string& path) {
  // Called while a failure message is being built, so an exception becomes text instead of
  // replacing that message.
  try {
    fs::create_directories(fs::path(path).parent_path());
    SavePng(surface, path);
    return path;
  } catch (const std::exception& e) {
    return std::string("(not written: ") + e.what() + ")";
  }
}

// The largest difference among the three low bytes; shifts stop at 16, which leaves alpha out.
// (10, 20, 30) against (12, 20, 25) gives 5.
int ChannelDistance(TPixel a, TPixel b) {
  int most = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xFFu) - static_cast<int>((b >> shift) & 0xFFu);
    most = std::max(most, d < 0 ? -d : d);
  }
  return most;
}

// Matching pixels faded to a light grey so that the red differences stand out.
TPixel Faded(TPixel p) {
  // The weights sum to 256, so the shift keeps luma in 0..255. Black then fades to 176 and white
  // stays 255, which fits the byte.
  const unsigned luma = (((p >> 16) & 0xFFu) * 77u + ((p >> 8) & 0xFFu) * 150u + (p & 0xFFu) * 29u) >> 8;
  const auto v = static_cast<std::uint8_t>(176u + luma * 79u / 255u);
  return RGBPixel(v, v, v);
}

// Only the exact value "1" records; "0" or "true" compares as usual.
bool Recording() {
  const char* value = std::getenv("KY_RECORD");
  return value != nullptr && std::string(value) == "1";
}

}  // namespace

::testing::AssertionResult MatchesReference(const TSurface& surface, const std::string& name, int tolerance) {
  const std::string path = ReferencePicturePath(name);
  if (surface.Empty()) {
    return ::testing::AssertionFailure() << "an empty surface cannot be compared with " << path;
  }
  // Comes before the reference is loaded, so a picture can be recorded when none exists yet or its
  // size has changed.
  if (Recording()) {
    try {
      fs::create_directories(fs::path(path).parent_path());
      SavePng(surface, path);
    } catch (const std::exception& e) {
      return ::testing::AssertionFailure() << "recording " << path << " failed: " << e.what();
    }
    return ::testing::AssertionSuccess() << "recorded " << path;
  }

  const std::string actualPath = DiffPicturePath(name, "actual");
  TSurface reference;
  try {
    reference = LoadPng(path);
  } catch (const std::exception& e) {
    return ::testing::AssertionFailure()
           << e.what() << "\n  record it with KY_RECORD=1; the actual picture is "
           << SaveBeside(surface, actualPath);
  }
  // The loop below reads both surfaces at the same coordinates, so their sizes must agree first.
  if (reference.Width() != surface.Width() || reference.Height() != surface.Height()) {
    return ::testing::AssertionFailure()
           << "size " << surface.Width() << " x " << surface.Height() << " differs from the "
           << reference.Width() << " x " << reference.Height() << " of " << path
           << "\n  actual picture: " << SaveBeside(surface, actualPath);
  }

  TSurface diff(surface.Width(), surface.Height());
  std::int64_t wrong = 0;
  std::int32_t firstX = 0, firstY = 0;
  for (std::int32_t y = 0; y < surface.Height(); ++y) {
    for (std::int32_t x = 0; x < surface.Width(); ++x) {
      const TPixel a = surface.Pixel(x, y);
      // A difference equal to the tolerance still passes; with 0 the colours must be identical.
      if (ChannelDistance(a, reference.Pixel(x, y)) > tolerance) {
        if (wrong++ == 0) {
          firstX = x;
          firstY = y;
        }
        diff.SetPixel(x, y, RGBPixel(255, 0, 0));
      } else {
        diff.SetPixel(x, y, Faded(a));
      }
    }
  }
  // The pictures are saved only past this point, so a passing comparison writes no files.
  if (wrong == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << wrong << " pixel(s) differ from " << path << "; the first is (" << firstX << ", " << firstY
         << "): " << PixelText(surface.Pixel(firstX, firstY)) << " instead of "
         << PixelText(reference.Pixel(firstX, firstY))
         << "\n  difference picture (red: differs): " << SaveBeside(diff, DiffPicturePath(name, "diff"))
         << "\n  actual picture: " << SaveBeside(surface, actualPath);
}
