// The widget's paint, as its paintEvent does it on screen: the bar laid out over the device
// pixels of a window's backing store image of ratio 1 or 2 and painted straight into it,
// without a QPainter (KyProgressPainter::PaintRedirected, with the image's engine clipped to the
// widget as Qt leaves it for a repaint of the whole widget): "widget_<ratio>x/<look>/<device
// W>x<H>/parts:<n>". The same paint through a QPainter made on the image and ended, as grab(),
// render(), text on the bar and a graphics effect take it: "widget_<ratio>x/qpainter/<look>/...".
// Each case is measured against the floor of the same device size, registered here for the
// sizes at ratio 2.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPaintEngine>
#include <QPainter>

#include <cstring>
#include <memory>

#include <string>
#include <vector>

#include "bench/BenchScenes.h"
#include "widgets/KyProgressPainter.h"

using namespace ky;

namespace {

void WidgetPaint(benchmark::State& state, const kybench::TTarget& t, int ratio, kybench::TLook look,
                 std::int64_t parts, bool qpainter) {
  auto bar = kybench::MakeBar(look, t.Orientation, parts);
  const QRect logical(0, 0, t.Width, t.Height);
  QImage device(t.Width * ratio, t.Height * ratio, QImage::Format_RGB32);
  device.setDevicePixelRatio(ratio);
  // Qt's clip for a paint event of the whole widget.
  device.paintEngine()->setSystemClip(QRegion(device.rect()));
  KyProgressPainter painter;
  const auto paint = [&] {
    if (qpainter) {
      QPainter qp(&device);
      painter.Paint(qp, logical, *bar, bar->GetStateList(), Qt::white);
      qp.end();
      return true;
    }
    return painter.PaintRedirected(device, QPoint(), logical, ratio, *bar, bar->GetStateList(), Qt::white);
  };
  {
    // The picture on the device is the bar's own at that ratio, pixel for pixel.
    if (!paint()) {
      state.SkipWithError("the widget's paint took a painter");
      return;
    }
    KyProgressPainter reference;
    const TSurface& expected = reference.Render(device.size(), ratio, *bar, bar->GetStateList(), Qt::white);
    for (int y = 0; y < expected.Height(); ++y)
      for (int x = 0; x < expected.Width(); ++x)
        if ((device.pixel(x, y) | 0xFF000000u) != expected.Pixel(x, y)) {
          state.SkipWithError("the widget's paint differs from the bar's picture");
          return;
        }
  }
  for (auto _ : state) {
    paint();
    benchmark::DoNotOptimize(device.constBits());
  }
}

// What a paint event costs before it paints anything: a QPainter made on the device and ended.
void PainterOnly(benchmark::State& state, const kybench::TTarget& t) {
  QImage device(t.Width, t.Height, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter qp(&device);
    qp.end();
    benchmark::DoNotOptimize(device.constBits());
  }
}

void Floor(benchmark::State& state, std::int32_t width, std::int32_t height) {
  TSurface target(width, height);
  const std::size_t count = std::size_t(width) * std::size_t(height);
  for (auto _ : state) {
    auto buffer = std::make_unique_for_overwrite<TPixel[]>(count);
    FillPixels(buffer.get(), count, RGBPixel(0x10, 0x80, 0xF0));
    for (std::int32_t y = 0; y < height; ++y)
      std::memcpy(target.Row(y), buffer.get() + std::size_t(y) * std::size_t(width),
                  std::size_t(width) * sizeof(TPixel));
    benchmark::DoNotOptimize(target.Bits());
    benchmark::ClobberMemory();
  }
}

[[maybe_unused]] const bool registered = [] {
  benchmark::RegisterBenchmark("widget_1x/qpainter_only/518x25", PainterOnly, kybench::TargetNamed("518x25"));
  for (const char* name : {"518x25", "25x181"}) {
    const kybench::TTarget& t = kybench::TargetNamed(name);
    for (const int ratio : {1, 2}) {
      const std::string size = std::to_string(t.Width * ratio) + "x" + std::to_string(t.Height * ratio);
      if (ratio != 1)
        benchmark::RegisterBenchmark(("floor/" + size).c_str(), Floor, t.Width * ratio, t.Height * ratio);
      for (const kybench::TLook look : {kybench::lk3D, kybench::lkThemed})
        for (const std::int64_t parts : {std::int64_t{5}, std::int64_t{10000}}) {
          const std::string kind = "widget_" + std::to_string(ratio) + "x/";
          const std::string rest =
              std::string(kybench::LookName(look)) + "/" + size + "/parts:" + std::to_string(parts);
          benchmark::RegisterBenchmark((kind + rest).c_str(), WidgetPaint, t, ratio, look, parts, false);
          if (t.Orientation != doVertical && parts == 5)
            benchmark::RegisterBenchmark((kind + "qpainter/" + rest).c_str(), WidgetPaint, t, ratio, look,
                                         parts, true);
        }
    }
  }
  return true;
}();

}  // namespace
