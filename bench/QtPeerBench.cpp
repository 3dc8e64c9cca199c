// The peers, painted by Qt at the same sizes: Qt's own progress bar in the Fusion style, as
// QProgressBar paints itself (without its text, since ours has none), and a hand-written
// QPainter bar that fills the same rectangles in the same colours as our classic bar,
// off screen, and then blits the result. The hand-written bar is checked against ours
// pixel for pixel before it is timed, so the two paint the same picture.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionProgressBar>

#include <memory>
#include <string>
#include <vector>

#include "bench/BenchScenes.h"

using namespace ky;

namespace {

QStyle& Fusion() {
  static const std::unique_ptr<QStyle> style(QStyleFactory::create("Fusion"));
  return *style;
}

QImage TargetImage(const kybench::TTarget& t) {
  QImage image(t.SurfaceWidth, t.SurfaceHeight, QImage::Format_RGB32);
  image.fill(Qt::white);
  return image;
}

void QtFusion(benchmark::State& state, const kybench::TTarget& t) {
  QStyle& style = Fusion();
  QImage target = TargetImage(t);
  QStyleOptionProgressBar option;
  option.rect = QRect(t.X, t.Y, t.Width, t.Height);
  option.palette = style.standardPalette();
  option.state = QStyle::State_Enabled;
  if (t.Orientation == doHorisontal) option.state |= QStyle::State_Horizontal;
  option.minimum = 0;
  option.maximum = 1000;
  option.progress = 333;
  option.textVisible = false;
  for (auto _ : state) {
    QPainter painter(&target);
    style.drawControl(QStyle::CE_ProgressBar, &option, &painter, nullptr);
    painter.end();
    benchmark::DoNotOptimize(target.constBits());
  }
}

struct TQtFill {
  QRect Rect;
  QColor Color;
};

std::vector<TQtFill> QtFills(const std::vector<kybench::TFillOp>& ops) {
  std::vector<TQtFill> fills;
  for (const kybench::TFillOp& op : ops)
    fills.push_back(
        {QRect(op.Rect.Left, op.Rect.Top, op.Rect.Right - op.Rect.Left, op.Rect.Bottom - op.Rect.Top),
         QColor::fromRgb(op.Pixel)});
  return fills;
}

// The hand-written bar at its own size: fills in order, then a blit into the target.
void PaintByHand(const std::vector<TQtFill>& fills, const kybench::TTarget& t, QImage& target) {
  QImage offscreen(t.Width, t.Height, QImage::Format_RGB32);
  QPainter painter(&offscreen);
  for (const TQtFill& fill : fills) painter.fillRect(fill.Rect, fill.Color);
  painter.end();
  QPainter blit(&target);
  blit.setCompositionMode(QPainter::CompositionMode_Source);
  blit.drawImage(t.X, t.Y, offscreen);
}

bool SamePicture(const QImage& qt, const TSurface& ours, const kybench::TTarget& t) {
  for (std::int32_t y = 0; y < t.Height; ++y)
    for (std::int32_t x = 0; x < t.Width; ++x)
      if (qt.pixel(t.X + x, t.Y + y) != ours.Pixel(t.X + x, t.Y + y)) return false;
  return true;
}

void QtPainterBar(benchmark::State& state, const kybench::TTarget& t, kybench::TLook look,
                  std::int64_t parts) {
  auto bar = kybench::MakeBar(look, t.Orientation, parts);
  const std::vector<TQtFill> fills = QtFills(kybench::ClassicFillOps(*bar, t.Width, t.Height));
  QImage target = TargetImage(t);

  TSurface ours(t.SurfaceWidth, t.SurfaceHeight);
  TCanvas canvas(&ours, TPoint{}, TRect{0, 0, t.SurfaceWidth, t.SurfaceHeight});
  bar->DrawProgress(bar->GetStateList(), &canvas, t.Rect());
  PaintByHand(fills, t, target);
  if (!SamePicture(target, ours, t)) {
    state.SkipWithError("the hand-written bar paints a different picture from ours");
    return;
  }
  for (auto _ : state) {
    PaintByHand(fills, t, target);
    benchmark::DoNotOptimize(target.constBits());
  }
}

[[maybe_unused]] const bool registered = [] {
  for (const kybench::TTarget& t : kybench::Targets()) {
    benchmark::RegisterBenchmark((std::string("qt_fusion/") + t.Name).c_str(), QtFusion, t);
    for (std::int64_t parts : kybench::kPartCounts) {
      const std::string name = std::string("qt_painter/3d/") + t.Name + "/parts:" + std::to_string(parts);
      benchmark::RegisterBenchmark(name.c_str(), QtPainterBar, t, kybench::lk3D, parts);
    }
  }
  return true;
}();

}  // namespace
