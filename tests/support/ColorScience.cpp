/*
 * Turns 8-bit colours into numbers for how different they look. A pixel or TColor is unpacked to
 * Srgb and linearized; from there it goes either into a luminance for the contrast ratio, or
 * through a vision matrix and CIELAB into the colour difference. Simulate and LabOf work on linear
 * values, so Linearize has to come before them. The functions keep no state between calls.
 */
#include "tests/support/ColorScience.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kytest {

namespace {

double Radians(double degrees) { return degrees * std::numbers::pi / 180.0; }
double Degrees(double radians) { return radians * 180.0 / std::numbers::pi; }

double LinearChannel(double c) {
  c /= 255.0;
  // The sRGB curve is a straight line near black and a power above it: channel 10 (0.039) takes
  // the line and gives about 0.003, while 255 takes the power and gives 1.
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The hue angle in degrees, 0..360; 0 for a neutral colour.
double Hue(double b, double a) {
  if (a == 0 && b == 0) return 0;
  const double h = Degrees(std::atan2(b, a));
  // atan2 answers in -180..180, so -90 becomes 270.
  return h < 0 ? h + 360.0 : h;
}

}  // namespace

Srgb SrgbOfPixel(std::uint32_t pixel) {
  return {double((pixel >> 16) & 0xFFu), double((pixel >> 8) & 0xFFu), double(pixel & 0xFFu)};
}

Srgb SrgbOfColor(std::uint32_t color) {
  // Red sits in the low byte, the reverse of SrgbOfPixel: 0x0000FF is red here and blue there.
  return {double(color & 0xFFu), double((color >> 8) & 0xFFu), double((color >> 16) & 0xFFu)};
}

LinearRgb Linearize(const Srgb& color) {
  return {LinearChannel(color.r), LinearChannel(color.g), LinearChannel(color.b)};
}

Lab LabOf(const LinearRgb& c) {
  const double x = 0.4124564 * c.r + 0.3575761 * c.g + 0.1804375 * c.b;
  const double y = 0.2126729 * c.r + 0.7151522 * c.g + 0.0721750 * c.b;
  const double z = 0.0193339 * c.r + 0.1191920 * c.g + 0.9503041 * c.b;
  const auto f = [](double t) {
    constexpr double kEpsilon = 216.0 / 24389.0, kKappa = 24389.0 / 27.0;
    // The two branches meet at kEpsilon, where both give 6/29, so f has no jump.
    return t > kEpsilon ? std::cbrt(t) : (kKappa * t + 16.0) / 116.0;
  };
  // The divisors are the row sums of the matrix above, which is white's XYZ; white therefore gets
  // L = 100 and a and b of about 0.
  const double fx = f(x / 0.95047), fy = f(y / 1.0), fz = f(z / 1.08883);
  return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

double DeltaE2000(const Lab& x, const Lab& y) {
  const double c1 = std::hypot(x.a, x.b), c2 = std::hypot(y.a, y.b);
  const double cMean7 = std::pow((c1 + c2) / 2.0, 7.0);
  // Stretches the a axis for dull colours: g nears 0.5 at zero chroma, is about 0.15 at a mean
  // chroma of 25 and fades to 0 for vivid ones.
  const double g = 0.5 * (1.0 - std::sqrt(cMean7 / (cMean7 + std::pow(25.0, 7.0))));
  const double a1 = (1.0 + g) * x.a, a2 = (1.0 + g) * y.a;
  const double c1p = std::hypot(a1, x.b), c2p = std::hypot(a2, y.b);
  const double h1p = Hue(x.b, a1), h2p = Hue(y.b, a2);

  const double dL = y.L - x.L;
  const double dC = c2p - c1p;
  double dh = 0;
  // A neutral colour has no hue, so with one in the pair the hue difference stays 0.
  if (c1p * c2p != 0) {
    dh = h2p - h1p;
    // Takes the shorter way round the circle: hues 350 and 10 give -340, which becomes 20.
    if (dh > 180.0) dh -= 360.0;
    if (dh < -180.0) dh += 360.0;
  }
  const double dH = 2.0 * std::sqrt(c1p * c2p) * std::sin(Radians(dh / 2.0));

  const double lMean = (x.L + y.L) / 2.0;
  const double cMeanP = (c1p + c2p) / 2.0;
  // With a neutral colour in the pair the plain sum stands, which is the other colour's hue
  // because Hue gives 0 for the neutral one.
  double hMean = h1p + h2p;
  if (c1p * c2p != 0) {
    // The mean must lie on the shorter arc: 300 and 20 give 340, and 350 and 30 give 10, where
    // plain averages would land on the opposite side.
    if (std::abs(h1p - h2p) <= 180.0)
      hMean = (h1p + h2p) / 2.0;
    else if (h1p + h2p < 360.0)
      hMean = (h1p + h2p + 360.0) / 2.0;
    else
      hMean = (h1p + h2p - 360.0) / 2.0;
  }
  const double t = 1.0 - 0.17 * std::cos(Radians(hMean - 30.0)) + 0.24 * std::cos(Radians(2.0 * hMean)) +
                   0.32 * std::cos(Radians(3.0 * hMean + 6.0)) - 0.20 * std::cos(Radians(4.0 * hMean - 63.0));
  const double dTheta = 30.0 * std::exp(-std::pow((hMean - 275.0) / 25.0, 2.0));
  const double cMeanP7 = std::pow(cMeanP, 7.0);
  const double rc = 2.0 * std::sqrt(cMeanP7 / (cMeanP7 + std::pow(25.0, 7.0)));
  const double sl = 1.0 + 0.015 * std::pow(lMean - 50.0, 2.0) / std::sqrt(20.0 + std::pow(lMean - 50.0, 2.0));
  const double sc = 1.0 + 0.045 * cMeanP;
  const double sh = 1.0 + 0.015 * cMeanP * t;
  // Couples chroma and hue differences for blues: dTheta peaks at 30 degrees for a mean hue of 275
  // and falls away quickly on both sides.
  const double rt = -std::sin(Radians(2.0 * dTheta)) * rc;
  const double l = dL / sl, c = dC / sc, h = dH / sh;
  return std::sqrt(l * l + c * c + h * h + rt * c * h);
}

double RelativeLuminance(const Srgb& color) {
  const LinearRgb c = Linearize(color);
  return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
}

double ContrastRatio(const Srgb& x, const Srgb& y) {
  const double lx = RelativeLuminance(x), ly = RelativeLuminance(y);
  // The larger luminance goes on top, so argument order does not matter. The 0.05 keeps black from
  // dividing by zero; white on black gives 1.05 / 0.05 = 21.
  return (std::max(lx, ly) + 0.05) / (std::min(lx, ly) + 0.05);
}

const char* VisionName(Vision vision) {
  switch (vision) {
    case Vision::Normal: return "normal vision";
    case Vision::Protanopia: return "protanopia";
    case Vision::Deuteranopia: return "deuteranopia";
    case Vision::Tritanopia: return "tritanopia";
  }
  return "?";
}

LinearRgb Simulate(Vision vision, const LinearRgb& c) {
  using Matrix = double[3][3];
  // Each matrix row sums to 1 within rounding, so greys come through unchanged.
  static constexpr Matrix kProtanopia = {
      {0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}};
  static constexpr Matrix kDeuteranopia = {
      {0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}};
  static constexpr Matrix kTritanopia = {
      {1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}};
  // A new Vision value needs its own case below, or row would dereference null.
  const Matrix* m = nullptr;
  switch (vision) {
    case Vision::Normal: return c;
    case Vision::Protanopia: m = &kProtanopia; break;
    case Vision::Deuteranopia: m = &kDeuteranopia; break;
    case Vision::Tritanopia: m = &kTritanopia; break;
  }
  const auto row = [&](int i) {
    // Negative coefficients can push a channel out of range: pure blue under protanopia gives red
    // -0.204868, clamped to 0.
    return std::clamp((*m)[i][0] * c.r + (*m)[i][1] * c.g + (*m)[i][2] * c.b, 0.0, 1.0);
  };
  return {row(0), row(1), row(2)};
}

double DeltaE2000Seen(Vision vision, const Srgb& x, const Srgb& y) {
  return DeltaE2000(LabOf(Simulate(vision, Linearize(x))), LabOf(Simulate(vision, Linearize(y))));
}

}  // namespace kytest
