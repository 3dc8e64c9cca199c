/*
 * Checks PNG saving and loading through SavePng, LoadPng and LoadPngFromMemory, then the helpers
 * that compare pixels and reference pictures. Much of the work starts from one synthetic picture,
 * which is either written and read back or encoded, damaged in memory and offered to the loader.
 * Bad input has to surface as an Exception, in some cases with a given message or type. Pixel
 * formats with known expected colours are produced by calling libpng directly, so the loader is
 * not judged by the toolkit's own writer alone.
 */
#include "toolkit/graphics/Graphics.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/PixelTest.h"

using namespace ky;

namespace fs = std::filesystem;

namespace {

// A fresh folder per test under the test temp folder.
fs::path TempFolder() {
  // The test info is null outside a running test, so this must be called from a test body. A
  // second call within the same test empties the folder again.
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  fs::path dir = fs::path(::testing::TempDir()) /
                 ("ky_graphics_" + std::string(info->test_suite_name()) + "_" + info->name());
  // Leftovers of an earlier run would upset checks that a file does not exist; a missing folder is
  // no error here.
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Every channel value occurs somewhere, so that a swapped or dropped channel shows.
TSurface Colourful(std::int32_t w = 17, std::int32_t h = 9) {
  TSurface s(w, h);
  for (std::int32_t y = 0; y < h; ++y) {
    for (std::int32_t x = 0; x < w; ++x) {
      // At the default 17 x 9, red runs from 0 to 240, green from 0 to 248 and blue from 255 down
      // to 127 (255 - 16 * 8), so no cast wraps. Larger sizes wrap modulo 256.
      s.SetPixel(x, y,
                 RGBPixel(static_cast<std::uint8_t>(x * 15), static_cast<std::uint8_t>(y * 31),
                          static_cast<std::uint8_t>(255 - x * y)));
    }
  }
  return s;
}

std::vector<std::uint8_t> ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  // A file that cannot be opened gives an empty vector, not an error.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> Encoded(const TSurface& s, const fs::path& dir) {
  const fs::path p = dir / "picture.png";
  SavePng(s, p.string());
  return ReadBytes(p);
}

TEST(Png, RoundTripKeepsEveryPixel) {
  const fs::path dir = TempFolder();
  const TSurface original = Colourful();
  const std::string path = (dir / "round.png").string();
  SavePng(original, path);
  const TSurface loaded = LoadPng(path);
  ASSERT_EQ(loaded.Width(), original.Width());
  ASSERT_EQ(loaded.Height(), original.Height());
  for (std::int32_t y = 0; y < original.Height(); ++y) {
    for (std::int32_t x = 0; x < original.Width(); ++x) {
      // Comparing the texts makes a failure show readable colours, and ASSERT stops at the first
      // wrong pixel instead of reporting each one.
      ASSERT_EQ(PixelText(loaded.Pixel(x, y)), PixelText(original.Pixel(x, y))) << x << ", " << y;
    }
  }
  // A finished save must leave no ".part" file beside the picture.
  EXPECT_FALSE(fs::exists(path + ".part"));
}

TEST(Png, RegionIsSavedClippedToTheSurface) {
  const fs::path dir = TempFolder();
  const TSurface original = Colourful();
  const std::string path = (dir / "region.png").string();
  // The rectangle is left, top, right, bottom. Clipped to 17 x 9 it covers columns 12 to 16 and
  // rows 5 to 8, hence 5 x 4, and its last pixel (4, 3) is (16, 8) of the original.
  SavePng(original, Rect(12, 5, 40, 40), path);
  const TSurface loaded = LoadPng(path);
  ASSERT_EQ(loaded.Width(), 5);
  ASSERT_EQ(loaded.Height(), 4);
  EXPECT_EQ(loaded.Pixel(0, 0), original.Pixel(12, 5));
  EXPECT_EQ(loaded.Pixel(4, 3), original.Pixel(16, 8));
}

TEST(Png, SaveErrorsAreReportedAndLeaveNoFile) {
  const fs::path dir = TempFolder();
  const std::string emptyPath = (dir / "empty.png").string();
  EXPECT_THROW(SavePng(TSurface(), emptyPath), Exception);
  // This region lies wholly outside the 17 x 9 picture, so clipping leaves nothing to save, just
  // as with the empty surface.
  EXPECT_THROW(SavePng(Colourful(), Rect(50, 50, 60, 60), emptyPath), Exception);
  EXPECT_FALSE(fs::exists(emptyPath));
  try {
    SavePng(Colourful(), (dir / "no-such-folder" / "x.png").string());
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("no-such-folder"), std::string::npos) << e.Message();
  }
}

TEST(Png, MissingFileNamesThePath) {
  const fs::path dir = TempFolder();
  try {
    LoadPng((dir / "absent.png").string());
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("absent.png"), std::string::npos) << e.Message();
  }
}

TEST(Png, EveryTruncationRaisesACleanError) {
  const std::vector<std::uint8_t> bytes = Encoded(Colourful(), TempFolder());
  // The loop stops one short of the full size, so even a file lacking only its last byte must be
  // refused. At n = 0 the data pointer may be null.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    // A copy of exactly n bytes, so that AddressSanitizer sees any read past the end.
    const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    try {
      LoadPngFromMemory(cut.data(), cut.size());
      // This failure is not fatal, so one run lists each accepted length.
      ADD_FAILURE() << "accepted " << n << " of " << bytes.size() << " bytes";
    } catch (const Exception& e) {
      // Searching backwards from position 0 can match only at the start, which makes this a prefix
      // test.
      ASSERT_EQ(e.Message().rfind("Cannot read PNG data: ", 0), 0u) << e.Message();
    }
  }
}

TEST(Png, CorruptBytesRaiseACleanError) {
  const std::vector<std::uint8_t> good = Encoded(Colourful(), TempFolder());
  struct Case {
    const char* name;
    std::size_t at;
  };
  // Offsets: the signature, the IHDR length, its size fields, its CRC, and the image data.
  for (const Case c : {Case{"Signature", 1}, Case{"ChunkLength", 10}, Case{"Width", 18},
                       Case{"HeaderCrc", 30}, Case{"ImageData", good.size() - 20}}) {
    std::vector<std::uint8_t> bad = good;
    // XOR with a nonzero mask changes the byte whatever it held.
    bad[c.at] ^= 0x5A;
    EXPECT_THROW(LoadPngFromMemory(bad.data(), bad.size()), Exception) << c.name;
  }
  const std::string text = "plainly not a picture";
  EXPECT_THROW(LoadPngFromMemory(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), Exception);
  EXPECT_THROW(LoadPngFromMemory(nullptr, 100), Exception);
}

// Computes the CRC-32 that PNG chunks carry, bit by bit without a table: the register starts as
// all ones and is inverted at the end. Empty input gives 0.
std::uint32_t Crc(const std::uint8_t* p, std::size_t n) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    c ^= p[i];
    // The subtraction yields all ones when the low bit is set and zero otherwise, so the
    // polynomial is applied only for a set bit, without a branch.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

void PutBigEndian(std::uint8_t* p, std::uint32_t v) {
  // The highest byte goes first, as PNG stores its integers: 40000 becomes 00 00 9C 40.
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

TEST(Png, PictureLargerThanASurfaceIsRefusedBeforeDecoding) {
  const std::vector<std::uint8_t> good = Encoded(Colourful(), TempFolder());
  // One size has a very long side but few pixels, the other moderate sides but 81 million pixels.
  for (const auto& [w, h] : {std::pair{40000u, 1u}, std::pair{9000u, 9000u}}) {
    std::vector<std::uint8_t> big = good;
    PutBigEndian(&big[16], w);  // IHDR data starts at 16; its CRC covers type and data
    PutBigEndian(&big[20], h);
    // The 17 bytes are the 4 of the type and the 13 of the header data. This must follow both size
    // changes: with a stale CRC the file would count as corrupt and the size refusal would not be
    // reached.
    PutBigEndian(&big[29], Crc(&big[12], 17));
    EXPECT_THROW(LoadPngFromMemory(big.data(), big.size()), EOutOfResources) << w << " x " << h;
  }
}

// PNG files in other pixel formats, written with libpng's own simple interface.
std::vector<std::uint8_t> WriteWithLibpng(std::uint32_t format, int w, int h,
                                          const std::vector<std::uint8_t>& pixels,
                                          const std::vector<std::uint8_t>& colormap = {}) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = format;
  // Entries are three bytes each, so only RGB colour maps fit; six bytes make two entries.
  image.colormap_entries = static_cast<png_uint_32>(colormap.size() / 3);
  png_alloc_size_t size = 0;
  const void* map = colormap.empty() ? nullptr : colormap.data();
  // With a null buffer libpng only reports the size needed. EXPECT is used because ASSERT cannot
  // return from a function with a result.
  EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, map));
  std::vector<std::uint8_t> out(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, map));
  // The second call sets size to the bytes really written, so any surplus is cut off.
  out.resize(size);
  return out;
}

TEST(Png, OtherPixelFormatsLoadAsRGBWithAlpha) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
    std::vector<TPixel> expected;  // two pixels, left to right
  };
  // Expected values hold alpha in the top byte, and formats without alpha load as FF. Colours are
  // not multiplied by alpha: gray 80 with alpha 40 stays 808080, and 4, 5, 6 survive alpha 0. The
  // palette pixels are indices 1 and 0, so the second map entry comes first.
  const std::vector<Case> cases = {
      {"Gray", WriteWithLibpng(PNG_FORMAT_GRAY, 2, 1, {0x10, 0xF0}), {0xFF101010u, 0xFFF0F0F0u}},
      {"GrayAlpha",
       WriteWithLibpng(PNG_FORMAT_GA, 2, 1, {0x20, 0xFF, 0x80, 0x40}),
       {0xFF202020u, 0x40808080u}},
      {"RGBA",
       WriteWithLibpng(PNG_FORMAT_RGBA, 2, 1, {1, 2, 3, 255, 4, 5, 6, 0}),
       {0xFF010203u, 0x00040506u}},
      {"Palette",
       WriteWithLibpng(PNG_FORMAT_RGB_COLORMAP, 2, 1, {1, 0}, {9, 8, 7, 200, 100, 50}),
       {0xFFC86432u, 0xFF090807u}},
  };
  for (const Case& c : cases) {
    const TSurface s = LoadPngFromMemory(c.file.data(), c.file.size());
    ASSERT_EQ(s.Width(), 2) << c.name;
    ASSERT_EQ(s.Height(), 1) << c.name;
    EXPECT_EQ(PixelText(s.Pixel(0, 0)), PixelText(c.expected[0])) << c.name;
    EXPECT_EQ(PixelText(s.Pixel(1, 0)), PixelText(c.expected[1])) << c.name;
  }
}

// --- The pixel-test helpers ------------------------------------------------------------

TEST(PixelTestSupport, PixelTextAndRegionChecksNameTheFirstWrongPixel) {
  // Opaque pixels print six digits; others print eight, with alpha in front.
  EXPECT_EQ(PixelText(RGBPixel(0xFF, 0x80, 0x00)), "#FF8000");
  EXPECT_EQ(PixelText(0x00123456u), "#00123456");
  TSurface s(4, 3);
  s.FillClipped(Rect(0, 0, 4, 3), RGBPixel(1, 1, 1));
  EXPECT_TRUE(AllPixelsAre(s, Rect(0, 0, 4, 3), RGBPixel(1, 1, 1)));
  s.SetPixel(2, 1, RGBPixel(9, 9, 9));
  const auto result = AllPixelsAre(s, Rect(0, 0, 4, 3), RGBPixel(1, 1, 1));
  EXPECT_FALSE(result);
  EXPECT_NE(std::string(result.message()).find("(2, 1) = #090909"), std::string::npos) << result.message();
}

// Sets KY_RECORD for one scope.
struct RecordSwitch {
  explicit RecordSwitch(bool on) {
    if (on) {
      setenv("KY_RECORD", "1", 1);
    } else {
      unsetenv("KY_RECORD");
    }
  }
  // The variable is removed whatever it held before the scope, so recording cannot leak into later
  // tests of the process.
  ~RecordSwitch() { unsetenv("KY_RECORD"); }
};

TEST(PixelTestSupport, ReferenceIsRecordedThenComparedWithADiffPictureOnMismatch) {
  const fs::path dir = TempFolder();
  const std::string reference = (dir / "sub" / "self-check.png").string();
  TSurface s = Colourful();
  {
    // The inner scope ends recording before anything is compared. The "sub" folder does not exist
    // yet, so recording has to create it.
    RecordSwitch record(true);
    EXPECT_TRUE(MatchesReference(s, reference));
  }
  ASSERT_TRUE(fs::exists(reference));
  RecordSwitch compare(false);
  EXPECT_TRUE(MatchesReference(s, reference));

  // Blue here is 255 - 3 * 4 = 243, and flipping bit 1 gives 241. A tolerance of 2 accepts that;
  // the default does not.
  s.SetPixel(3, 4, s.Pixel(3, 4) ^ 0x000002u);  // blue off by two
  EXPECT_TRUE(MatchesReference(s, reference, 2));
  const auto result = MatchesReference(s, reference);
  ASSERT_FALSE(result);
  const std::string diffPath = DiffPicturePath(reference, "diff");
  EXPECT_NE(std::string(result.message()).find(diffPath), std::string::npos) << result.message();
  EXPECT_NE(std::string(result.message()).find("1 pixel(s) differ"), std::string::npos);
  const TSurface diff = LoadPng(diffPath);
  // The diff picture marks the differing pixel in pure red and must not do so for a matching one.
  EXPECT_EQ(diff.Pixel(3, 4), RGBPixel(255, 0, 0));
  EXPECT_NE(diff.Pixel(0, 0), RGBPixel(255, 0, 0));
  EXPECT_EQ(LoadPng(DiffPicturePath(reference, "actual")).Pixel(3, 4), s.Pixel(3, 4));

  EXPECT_FALSE(MatchesReference(TSurface(3, 3), reference));  // other size
  const auto missing = MatchesReference(s, (dir / "absent.png").string());
  ASSERT_FALSE(missing);
  EXPECT_NE(std::string(missing.message()).find("KY_RECORD=1"), std::string::npos);
}

}  // namespace
