/*
 * Puts lists and bars into known states and turns painted widgets into pixels that tests can
 * compare. A picture goes from Grab to ToSurface, and from there to a direct comparison or to
 * ColoursOf. Settle belongs between a change and a Grab or a count of paints, so that queued
 * events have run.
 */
#include "tests/widgets/WidgetsTestSupport.h"

#include <QApplication>
#include <QPixmap>

#include "toolkit/themes/Themes.h"

using namespace ky;

namespace kytest {

void FillParts(TkyResourceStateList& list, std::int64_t size, const std::vector<PartState>& parts) {
  // The total is the part size times the count, so five parts of 1000 make a list of 5000. No
  // parts give a total of 0.
  list.InitItems(static_cast<std::int64_t>(parts.size()), size * static_cast<std::int64_t>(parts.size()));
  for (std::size_t i = 0; i < parts.size(); ++i) {
    list.SetProcessed(list.Items(static_cast<int>(i)), parts[i].processed);
    list.SetStatus(list.Items(static_cast<int>(i)), parts[i].status);
  }
}

const char* LookName(Look look) {
  switch (look) {
    case Classic3D: return "Classic3D";
    case ClassicFlat: return "ClassicFlat";
    case Themed: return "Themed";
    default: return "ThemedSeeThrough";
  }
}

void ApplyLook(TkyProgressBar& bar, Look look, TkyDrawOrientation orientation) {
  // These two settings live in ThemeServices(), not in the bar, so they outlast this call; the
  // classic looks make them too.
  ThemeServices().SetThemesAvailable(true);
  ThemeServices().SetManifest(kVisualStylesManifest);
  if (look == Themed || look == ThemedSeeThrough) {
    bar.SetUseWindowsThemes(true);
    bar.SetDrawScheme(look == Themed ? dsWindowsThemeXP : dsWindowsTheme_1);
  } else {
    bar.SetUseWindowsThemes(false);
    bar.SetDrawScheme(dsWindowsXP_1);
    bar.SetBorderStyle(bsFrame);
    bar.SetStyle(look == Classic3D ? ds3D : dsFlat);
  }
  bar.SetOrientation(orientation);
}

// Format_RGB32 gives 32 bits a pixel, the layout ToSurface relies on when it reads rows as TPixel.
QImage Grab(QWidget& widget) { return widget.grab().toImage().convertToFormat(QImage::Format_RGB32); }

TSurface ToSurface(const QImage& image) {
  TSurface surface(image.width(), image.height());
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const TPixel*>(image.constScanLine(y));
    // The top byte is forced to FF, so 0x00102030 and 0xFF102030 compare as the same opaque
    // colour.
    for (int x = 0; x < image.width(); ++x) surface.SetPixel(x, y, row[x] | 0xFF000000u);
  }
  return surface;
}

void Settle() {
  // Handling one event can queue another, so the queue is run three times.
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

std::set<TPixel> ColoursOf(const TSurface& surface) {
  std::set<TPixel> colours;
  for (int y = 0; y < surface.Height(); ++y)
    for (int x = 0; x < surface.Width(); ++x) colours.insert(surface.Pixel(x, y));
  return colours;
}

}  // namespace kytest
