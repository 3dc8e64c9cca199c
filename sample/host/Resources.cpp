/*
 * Keeps one table of images by name, guarded by a mutex, and hands them out as surfaces. An entry
 * starts either as finished pixels or as a pointer to PNG bytes, which the first load turns into
 * pixels kept for later loads. A registered name wins over a Qt resource of the same name, which
 * is searched only when the table has no entry.
 */
#include "sample/host/Resources.h"

#include <QFile>
#include <QImage>
#include <map>
#include <mutex>
#include <optional>

namespace ky {

namespace {

struct TResource {
  std::optional<TSurface> Pixels;  // decoded, or given as pixels
  const std::uint8_t* Png = nullptr;
  std::size_t PngSize = 0;
};

struct TResources {
  std::mutex Mutex;
  std::map<std::string, TResource> ByName;
};

// A local static is built on the first call, so registering from another file's static initializer
// works.
TResources& Store() {
  static TResources store;
  return store;
}

std::optional<TSurface> FromQtResource(const std::string& name) {
  // For "logo" this tries ":/logo", then ":/logo.png"; the first that exists decides, even when it
  // fails to decode.
  for (const QString& path : {QStringLiteral(":/") + QString::fromStdString(name),
                              QStringLiteral(":/") + QString::fromStdString(name) + ".png"}) {
    if (!QFile::exists(path)) continue;
    QImage image(path);
    if (image.isNull()) throw Exception("Image resource '" + name + "' cannot be decoded");
    // Gives the 32-bit pixels that the cast to TPixel below relies on.
    image = image.convertToFormat(QImage::Format_RGB32);
    TSurface surface(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y) {
      const auto* row = reinterpret_cast<const TPixel*>(image.constScanLine(y));
      std::copy(row, row + image.width(), surface.Row(y));
    }
    return surface;
  }
  return std::nullopt;
}

}  // namespace

void RegisterImageResource(const std::string& name, TSurface image) {
  auto& s = Store();
  std::lock_guard lock(s.Mutex);
  s.ByName.insert_or_assign(name, TResource{std::move(image), nullptr, 0});
}

void RegisterPngResource(const std::string& name, const std::uint8_t* data, std::size_t size) {
  auto& s = Store();
  std::lock_guard lock(s.Mutex);
  s.ByName.insert_or_assign(name, TResource{std::nullopt, data, size});
}

TSurface LoadImageResource(const std::string& name) {
  auto& s = Store();
  std::lock_guard lock(s.Mutex);
  if (auto it = s.ByName.find(name); it != s.ByName.end()) {
    TResource& r = it->second;
    // A failed decode throws with Pixels still empty, so the next load tries again.
    if (!r.Pixels) {
      try {
        r.Pixels = LoadPngFromMemory(r.Png, r.PngSize);
      } catch (const std::exception& e) {
        throw Exception("Image resource '" + name + "' cannot be decoded: " + e.what());
      }
    }
    return *r.Pixels;
  }
  if (auto pixels = FromQtResource(name)) return std::move(*pixels);
  throw Exception("No image resource named '" + name + "'");
}

bool ImageResourceExists(const std::string& name) {
  auto& s = Store();
  {
    std::lock_guard lock(s.Mutex);
    // Answers without decoding, so loading the image may still throw.
    if (s.ByName.count(name) != 0) return true;
  }
  return QFile::exists(QStringLiteral(":/") + QString::fromStdString(name)) ||
         QFile::exists(QStringLiteral(":/") + QString::fromStdString(name) + ".png");
}

}  // namespace ky
