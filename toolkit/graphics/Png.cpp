// PNG reading and writing through libpng.
//
// libpng reports errors by longjmp to the point set with setjmp. Jumping over a C++ object
// with a destructor is undefined, so each function that calls setjmp creates every such
// object before its first setjmp, and the error text travels in a context that lives in the
// caller's frame (a local changed between setjmp and longjmp would be indeterminate).
#include "toolkit/graphics/Graphics.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace ky {

namespace {

struct PngContext {
  // Source for reading; unused when writing.
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t pos = 0;
  char message[256] = {};
};

PngContext* ContextOf(png_structp png) { return static_cast<PngContext*>(png_get_error_ptr(png)); }

[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
  PngContext* ctx = ContextOf(png);
  std::snprintf(ctx->message, sizeof ctx->message, "%s", message ? message : "unknown error");
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {
  // Warnings (an unknown chunk, a questionable profile) do not stop reading.
}

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
  PngContext* ctx = ContextOf(png);
  if (length > ctx->size - ctx->pos) png_error(png, "the data ends too early");
  std::memcpy(out, ctx->data + ctx->pos, length);
  ctx->pos += length;
}

// Releases libpng's read structures on every way out.
struct ReadStructs {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~ReadStructs() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

struct WriteStructs {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~WriteStructs() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

[[noreturn]] void Fail(const std::string& what, const char* why) { throw Exception(what + ": " + why); }

// Decodes into out; on failure raises Exception with "what" and the reason.
void DecodePng(PngContext& ctx, TSurface& out, const std::string& what) {
  if (ctx.size < 8 || png_sig_cmp(ctx.data, 0, 8) != 0) Fail(what, "not a PNG picture");

  ReadStructs s;
  TSurface surface;
  std::vector<png_bytep> rows;
  s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &ctx, OnPngError, OnPngWarning);
  if (s.png == nullptr) Fail(what, "out of memory");
  s.info = png_create_info_struct(s.png);
  if (s.info == nullptr) Fail(what, "out of memory");
  png_set_read_fn(s.png, &ctx, ReadFromMemory);

  // Header: size and the conversions to 8-bit RGBA.
  if (setjmp(png_jmpbuf(s.png))) Fail(what, ctx.message);
  png_read_info(s.png, s.info);
  const png_uint_32 width = png_get_image_width(s.png, s.info);
  const png_uint_32 height = png_get_image_height(s.png, s.info);
  const int colorType = png_get_color_type(s.png, s.info);
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(s.png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
    png_set_expand_gray_1_2_4_to_8(s.png);
    png_set_gray_to_rgb(s.png);
  }
  if (png_get_valid(s.png, s.info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(s.png);
  png_set_scale_16(s.png);
  png_set_filler(s.png, 0xFF, PNG_FILLER_AFTER);  // no effect when alpha is present
  png_set_interlace_handling(s.png);
  png_read_update_info(s.png, s.info);
  if (png_get_rowbytes(s.png, s.info) != std::size_t{width} * 4) {
    Fail(what, "unsupported pixel format");
  }

  // Outside libpng: may raise EOutOfResources for a picture past the surface limits.
  if (width > std::uint32_t(TSurface::MaxSurfaceSide) || height > std::uint32_t(TSurface::MaxSurfaceSide) ||
      std::int64_t{width} * height > TSurface::MaxSurfacePixels) {
    throw EOutOfResources(what + ": a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                          " pixels is too large");
  }
  surface.Resize(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
  rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) {
    rows[y] = reinterpret_cast<png_bytep>(surface.Row(static_cast<std::int32_t>(y)));
  }

  if (setjmp(png_jmpbuf(s.png))) Fail(what, ctx.message);
  png_read_image(s.png, rows.data());
  png_read_end(s.png, nullptr);

  // Rows hold bytes R, G, B, A; a pixel is 0xAARRGGBB whatever the byte order.
  for (png_uint_32 y = 0; y < height; ++y) {
    TPixel* row = surface.Row(static_cast<std::int32_t>(y));
    for (png_uint_32 x = 0; x < width; ++x) {
      std::uint8_t b[4];
      std::memcpy(b, row + x, 4);
      row[x] = (TPixel{b[3]} << 24) | (TPixel{b[0]} << 16) | (TPixel{b[1]} << 8) | TPixel{b[2]};
    }
  }
  out = std::move(surface);
}

void ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Exception("Cannot open PNG file \"" + path + "\": " + std::strerror(errno));
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) throw Exception("Cannot read PNG file \"" + path + "\"");
}

// Writes the region (inside the surface, not empty) to an open file; on failure raises.
void EncodePng(PngContext& ctx, std::FILE* file, const TSurface& surface, const TRect& region,
               const std::string& what) {
  WriteStructs s;
  const auto width = static_cast<std::size_t>(region.Right - region.Left);
  std::vector<png_byte> line(width * 3);
  s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &ctx, OnPngError, OnPngWarning);
  if (s.png == nullptr) Fail(what, "out of memory");
  s.info = png_create_info_struct(s.png);
  if (s.info == nullptr) Fail(what, "out of memory");

  if (setjmp(png_jmpbuf(s.png))) Fail(what, ctx.message);
  png_init_io(s.png, file);
  png_set_IHDR(s.png, s.info, static_cast<png_uint_32>(width),
               static_cast<png_uint_32>(region.Bottom - region.Top), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(s.png, s.info);
  for (std::int32_t y = region.Top; y < region.Bottom; ++y) {
    const TPixel* src = surface.Row(y) + region.Left;
    for (std::size_t x = 0; x < width; ++x) {
      line[3 * x] = static_cast<png_byte>(src[x] >> 16);
      line[3 * x + 1] = static_cast<png_byte>(src[x] >> 8);
      line[3 * x + 2] = static_cast<png_byte>(src[x]);
    }
    png_write_row(s.png, line.data());
  }
  png_write_end(s.png, nullptr);
}

struct FileCloser {
  std::FILE* file = nullptr;
  ~FileCloser() {
    if (file) std::fclose(file);
  }
};

}  // namespace

void SavePng(const TSurface& surface, const std::string& path) {
  SavePng(surface, TRect{0, 0, surface.Width(), surface.Height()}, path);
}

void SavePng(const TSurface& surface, const TRect& region, const std::string& path) {
  const std::string what = "Cannot write PNG file \"" + path + "\"";
  const TRect r = IntersectRect(region, TRect{0, 0, surface.Width(), surface.Height()});
  if (r.IsEmpty()) Fail(what, "the picture is empty");

  // Write beside the target and rename at the end, so that a failure never leaves a
  // truncated file in place of a good one.
  const std::string temp = path + ".part";
  FileCloser out{std::fopen(temp.c_str(), "wb")};
  if (out.file == nullptr) Fail(what, std::strerror(errno));
  try {
    PngContext ctx;
    EncodePng(ctx, out.file, surface, r, what);
  } catch (...) {
    std::fclose(out.file);
    out.file = nullptr;
    std::remove(temp.c_str());
    throw;
  }
  const bool flushed = std::fflush(out.file) == 0;
  const int closeError = std::fclose(out.file);
  out.file = nullptr;
  if (!flushed || closeError != 0) {
    const int err = errno;
    std::remove(temp.c_str());
    Fail(what, std::strerror(err));
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    std::remove(temp.c_str());
    Fail(what, std::strerror(err));
  }
}

TSurface LoadPng(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  ReadWholeFile(path, bytes);
  PngContext ctx;
  ctx.data = bytes.data();
  ctx.size = bytes.size();
  TSurface surface;
  DecodePng(ctx, surface, "Cannot read PNG file \"" + path + "\"");
  return surface;
}

TSurface LoadPngFromMemory(const std::uint8_t* data, std::size_t size) {
  PngContext ctx;
  ctx.data = data;
  ctx.size = data ? size : 0;
  TSurface surface;
  DecodePng(ctx, surface, "Cannot read PNG data");
  return surface;
}

}  // namespace ky
