// Draws the banner of the sample program as three pictures that sit side by side: the
// left one (406 x 78) with the product name and tagline, the middle one (36 x 78), which
// the form stretches over whatever width lies between the other two, and the right one
// (209 x 78) with a multi-part progress bar and the way to the documentation.
//
// The middle picture and the facing edges of the outer ones carry nothing but the
// background, whose colour changes only from top to bottom; so the three join without a
// seam at any window width.
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>
#include <exception>
#include <functional>
#include <string>

#include "toolkit/graphics/Graphics.h"

using namespace ky;

namespace {

constexpr int kHeight = 78;
const QColor kTop(0x24, 0x4F, 0x7D);
const QColor kBottom(0x10, 0x2C, 0x4A);
const QColor kAccent(0xF5, 0xA6, 0x23);
const QColor kTagline(0xC4, 0xD8, 0xEC);
const QColor kGreen(0x5C, 0xC8, 0x6A), kAmber(0xF5, 0xC5, 0x18), kRed(0xE5, 0x48, 0x4D),
    kBlue(0x4D, 0xA3, 0xFF);

// The part every picture shares: the gradient, a light line on top and the accent below.
void PaintBackground(QPainter& p, int width) {
  QLinearGradient g(0, 0, 0, kHeight);
  g.setColorAt(0, kTop);
  g.setColorAt(1, kBottom);
  p.fillRect(0, 0, width, kHeight, g);
  p.fillRect(0, 0, width, 1, QColor(0x4A, 0x78, 0xA8));
  p.fillRect(0, kHeight - 3, width, 3, kAccent);
  p.fillRect(0, kHeight - 4, width, 1, QColor(0x0A, 0x1E, 0x33));
}

QFont Font(int pixelSize, bool bold) {
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(pixelSize);
  f.setBold(bold);
  f.setHintingPreference(QFont::PreferFullHinting);
  return f;
}

// A picture of the banner's height: the background, then what draw paints over it (with
// smooth edges and text where smooth is set).
QImage Picture(int width, bool smooth, const std::function<void(QPainter&)>& draw = {}) {
  QImage image(width, kHeight, QImage::Format_RGB32);
  image.fill(Qt::black);
  QPainter p(&image);
  if (smooth) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
  }
  PaintBackground(p, width);
  if (draw) draw(p);
  p.end();
  return image;
}

// A rounded trough with a fill of `fraction` of its width.
void Segment(QPainter& p, const QRectF& r, double fraction, const QColor& color) {
  QPainterPath trough;
  trough.addRoundedRect(r, 2, 2);
  p.fillPath(trough, QColor(0x0B, 0x20, 0x36));
  if (fraction > 0) {
    QRectF fill = r;
    fill.setWidth(r.width() * fraction);
    QPainterPath bar;
    bar.addRoundedRect(fill, 2, 2);
    QLinearGradient g(0, fill.top(), 0, fill.bottom());
    g.setColorAt(0, color.lighter(125));
    g.setColorAt(1, color.darker(115));
    p.fillPath(bar, g);
  }
  p.setPen(QPen(QColor(0x5A, 0x85, 0xB2), 1));
  p.drawPath(trough);
  p.setPen(Qt::NoPen);
}

void DrawLeft(QPainter& p) {
  // A soft glow behind the mark; it has faded out long before the right edge.
  QRadialGradient glow(QPointF(38, 38), 110);
  glow.setColorAt(0, QColor(255, 255, 255, 34));
  glow.setColorAt(1, QColor(255, 255, 255, 0));
  p.fillRect(QRect(0, 1, 160, kHeight - 5), glow);

  // The mark: a rounded tile holding three bars of different progress.
  const QRectF tile(16, 17, 42, 42);
  QPainterPath tilePath;
  tilePath.addRoundedRect(tile, 8, 8);
  p.fillPath(tilePath, QColor(255, 255, 255, 38));
  p.setPen(QPen(QColor(255, 255, 255, 90), 1));
  p.drawPath(tilePath);
  p.setPen(Qt::NoPen);
  Segment(p, QRectF(23.5, 25.5, 28, 6), 1.0, kGreen);
  Segment(p, QRectF(23.5, 35.5, 28, 6), 0.65, kAmber);
  Segment(p, QRectF(23.5, 45.5, 28, 6), 0.35, kBlue);

  // The name, "ky" in the accent colour.
  p.setFont(Font(28, true));
  const int nameX = 72, nameBaseline = 41;
  p.setPen(kAccent);
  p.drawText(nameX, nameBaseline, QStringLiteral("ky"));
  const int kyWidth = p.fontMetrics().horizontalAdvance(QStringLiteral("ky"));
  p.setPen(Qt::white);
  p.drawText(nameX + kyWidth, nameBaseline, QStringLiteral("Progress"));

  p.setFont(Font(12, false));
  p.setPen(kTagline);
  p.drawText(nameX + 1, 60, QStringLiteral("Every part of a long operation, in one bar"));
}

void DrawRight(QPainter& p) {
  // A bar as the component paints one: the total above, the five parts below.
  const double left = 28.5, width = 160;
  Segment(p, QRectF(left, 18.5, width, 8), 0.62, kGreen);
  const double partWidth = (width + 2) / 5;  // five parts with 2-pixel gaps, flush at both ends
  const double fractions[] = {1.0, 0.7, 0.45, 0.25, 0.8};
  const QColor colors[] = {kGreen, kAmber, kBlue, kRed, kBlue};
  for (int i = 0; i < 5; ++i)
    Segment(p, QRectF(left + i * partWidth, 30.5, partWidth - 2, 8), fractions[i], colors[i]);

  p.setFont(Font(12, false));
  p.setPen(kTagline);
  const QString link = QStringLiteral("Read the documentation \u203A");
  const int linkWidth = p.fontMetrics().horizontalAdvance(link);
  p.drawText(static_cast<int>(left + width) - linkWidth, 60, link);
}

void Save(const QImage& image, const std::string& path) {
  TSurface surface(image.width(), image.height());
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const TPixel*>(image.constScanLine(y));
    std::copy(row, row + image.width(), surface.Row(y));
  }
  SavePng(surface, path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: banner-art OUT_DIR\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const std::string dir = argv[1];
  try {
    Save(Picture(406, true, DrawLeft), dir + "/banner-left.png");
    Save(Picture(36, false), dir + "/banner-middle.png");
    Save(Picture(209, true, DrawRight), dir + "/banner-right.png");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "banner-art: %s\n", e.what());
    return 1;
  }
  return 0;
}
