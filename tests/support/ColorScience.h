// Colour measures for tests of what a reader can tell apart: WCAG contrast, CIELAB and the
// CIEDE2000 colour difference, and simulated colour-vision deficiencies.
#pragma once

#include <cstdint>

namespace kytest {

// An sRGB colour, 0..255 a channel.
struct Srgb {
  double r = 0, g = 0, b = 0;
};
// 0xRRGGBB (a TPixel's low bytes, or QRgb) as Srgb; the top byte is ignored.
Srgb SrgbOfPixel(std::uint32_t pixel);
// A TColor (0x00BBGGRR) as Srgb.
Srgb SrgbOfColor(std::uint32_t color);

// Linear RGB, 0..1 a channel.
struct LinearRgb {
  double r = 0, g = 0, b = 0;
};
LinearRgb Linearize(const Srgb& color);

struct Lab {
  double L = 0, a = 0, b = 0;
};
// CIELAB under D65 from linear sRGB.
Lab LabOf(const LinearRgb& color);

// The CIEDE2000 difference of two CIELAB colours (kL = kC = kH = 1), as Sharma, Wu and
// Dalal give it ("The CIEDE2000 color-difference formula: implementation notes,
// supplementary test data, and mathematical observations", Color Res. Appl. 30, 2005).
double DeltaE2000(const Lab& x, const Lab& y);

// WCAG 2 relative luminance and contrast ratio (1 to 21).
double RelativeLuminance(const Srgb& color);
double ContrastRatio(const Srgb& x, const Srgb& y);

enum class Vision : std::uint8_t { Normal, Protanopia, Deuteranopia, Tritanopia };
const char* VisionName(Vision vision);
// A colour as a reader with the deficiency sees it: the matrices of Machado, Oliveira and
// Fernandes ("A Physiologically-based Model for Simulation of Color Vision Deficiency",
// IEEE TVCG 15(6), 2009) at severity 1.0, applied in linear RGB and clamped to 0..1.
LinearRgb Simulate(Vision vision, const LinearRgb& color);

// The CIEDE2000 difference of two sRGB colours as a reader with `vision` sees them.
double DeltaE2000Seen(Vision vision, const Srgb& x, const Srgb& y);

}  // namespace kytest
