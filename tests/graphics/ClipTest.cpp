// Cutting a device rectangle to what a device may paint: sums past the 32-bit range, devices
// whose clip is not inside their surface, devices without a surface.
#include "toolkit/graphics/Graphics.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>

using namespace ky;

namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// One device rectangle with the device it is cut for, and what must remain of it.
struct ClipCase {
  const char* name;
  TRect rect;  // device coordinates
  TPoint origin;
  TRect clip;      // surface coordinates
  bool surface;    // on a 40 x 30 surface, or on none
  TRect expected;  // surface coordinates
};
std::ostream& operator<<(std::ostream& os, const ClipCase& c) { return os << c.name; }

// FarRightBroughtBackByTheOrigin adds -(kMax - 17) to kMax - 5 and kMax, which gives 12 and 17. In
// LeftEdgeAtInt32Min the left sum lies below kMin; wrapped, it would become a large positive
// number and the rectangle would be lost, while the right edge is simply 20 - 5 = 15.
const ClipCase kClipCases[] = {
    {"Inside", {12, 6, 20, 10}, {0, 0}, {10, 5, 30, 20}, true, {12, 6, 20, 10}},
    {"CutToTheClip", {0, 0, 100, 100}, {0, 0}, {10, 5, 30, 20}, true, {10, 5, 30, 20}},
    {"MovedByTheOrigin", {2, 1, 12, 30}, {10, 5}, {10, 5, 30, 20}, true, {12, 6, 22, 20}},
    {"RightEdgePastInt32Max", {0, 0, kMax, kMax}, {10, 5}, {10, 5, 30, 20}, true, {10, 5, 30, 20}},
    {"FarRightBroughtBackByTheOrigin",
     {kMax - 5, 0, kMax, 10},
     {-(kMax - 17), 0},
     {10, 5, 30, 20},
     true,
     {12, 5, 17, 10}},
    {"LeftEdgeAtInt32Min", {kMin, kMin, 20, 12}, {-5, -3}, {10, 5, 30, 20}, true, {10, 5, 15, 9}},
    {"Inverted", {20, 10, 12, 6}, {0, 0}, {10, 5, 30, 20}, true, {}},
    {"OutsideTheClip", {0, 0, 10, 5}, {0, 0}, {10, 5, 30, 20}, true, {}},
    {"EmptyClip", {0, 0, 40, 30}, {0, 0}, {10, 5, 10, 20}, true, {}},
    {"ClipPastTheSurfaceIsCutToIt", {-5, -5, 50, 50}, {0, 0}, {-10, -10, 100, 100}, true, {0, 0, 40, 30}},
    {"NoSurfaceCutsToTheClipAlone", {-5, -5, 50, 50}, {0, 0}, {-10, -10, 100, 100}, false, {-5, -5, 50, 50}},
};

class DeviceClip : public testing::TestWithParam<ClipCase> {};

TEST_P(DeviceClip, CutsToTheClipAndTheSurface) {
  const ClipCase& c = GetParam();
  TSurface surface(40, 30);
  TDeviceContext dc;
  // Without a surface there are no bounds to cut to, so the clip alone decides.
  dc.Surface = c.surface ? &surface : nullptr;
  dc.Origin = c.origin;
  // Set directly, so unlike a clip given to a TCanvas it may reach past the surface, and
  // ClipToDevice has to cut to both.
  dc.Clip = c.clip;
  // The first step adds the origin and the second cuts, so the rectangle passed between them must
  // hold sums beyond 32 bits.
  EXPECT_EQ(ClipToDevice(dc, DeviceToSurface(dc, c.rect)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, DeviceClip, testing::ValuesIn(kClipCases),
                         [](const testing::TestParamInfo<ClipCase>& row) {
                           return std::string(row.param.name);
                         });

}  // namespace
