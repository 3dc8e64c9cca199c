// The dark twins of the troughs: the same shapes and transparency as the light ones, darker
// at every pixel, and only the trough parts have twins.
#include <string>

#include "tests/themes/ThemeTestSupport.h"

using namespace ky;

namespace {

using DarkTroughs = ThemesInUse;

// Weighted sum with red counting 2, green 7 and blue 1, left undivided because only the order of
// two results matters; the grey 128, 128, 128 gives 1280.
int Luma(TPixel p) { return 2 * ((p >> 16) & 0xFF) + 7 * ((p >> 8) & 0xFF) + ((p >> 0) & 0xFF); }

TEST_F(DarkTroughs, KeepTheShapeOfTheirLightTwinsAndAreDarkerEverywhere) {
  struct Pair {
    std::int32_t light, dark;
    TRect rect;
  };
  const Pair pairs[] = {
      {PP_BAR, PP_DARKBAR, {2, 2, 60, 18}},
      {PP_BARVERT, PP_DARKBARVERT, {2, 2, 18, 60}},
      {PP_TRANSPARENTBAR, PP_DARKTRANSPARENTBAR, {2, 2, 60, 18}},
      {PP_TRANSPARENTBARVERT, PP_DARKTRANSPARENTBARVERT, {2, 2, 18, 60}},
  };
  for (const Pair& pair : pairs) {
    EXPECT_EQ(DarkTroughPart(pair.light), pair.dark);
    // Mapping a part that is already dark must leave it as it is, so applying the mapping twice
    // does no harm.
    EXPECT_EQ(DarkTroughPart(pair.dark), pair.dark);
    for (std::int32_t state : {std::int32_t{0}, std::int32_t{PBBS_NORMAL}, std::int32_t{PBBS_PARTIAL}}) {
      SCOPED_TRACE("part " + std::to_string(pair.light) + " state " + std::to_string(state));
      EXPECT_EQ(IsThemeBackgroundPartiallyTransparent(Theme(), pair.dark, state),
                IsThemeBackgroundPartiallyTransparent(Theme(), pair.light, state));
      // Over a mid grey, so that see-through pixels show what lies behind in both.
      const TPixel behind = RGBPixel(128, 128, 128);
      // Fresh surfaces for each state, since a see-through drawing would otherwise blend with the
      // previous one.
      Device light(64, 64, behind), dark(64, 64, behind);
      ASSERT_EQ(DrawThemeBackground(Theme(), &light.dc, pair.light, state, &pair.rect, nullptr), 0);
      ASSERT_EQ(DrawThemeBackground(Theme(), &dark.dc, pair.dark, state, &pair.rect, nullptr), 0);
      EXPECT_EQ(dark.changed, light.changed);
      for (std::int32_t y = 0; y < 64; ++y) {
        for (std::int32_t x = 0; x < 64; ++x) {
          // Right and Bottom are exclusive: {2, 2, 60, 18} covers x 2 to 59 and y 2 to 17, leaving
          // a margin on all sides where spilled paint would show.
          const bool inside =
              x >= pair.rect.Left && x < pair.rect.Right && y >= pair.rect.Top && y < pair.rect.Bottom;
          if (!inside) {
            ASSERT_EQ(dark.surface.Pixel(x, y), behind);
            continue;
          }
          // Strictly less, so a pixel that both drawings leave at the grey behind fails too, with
          // 1280 on each side.
          ASSERT_LT(Luma(dark.surface.Pixel(x, y)), Luma(light.surface.Pixel(x, y))) << x << "," << y;
        }
      }
    }
  }
  // Parts without a twin come back unchanged, even 0 and 13, which name no drawing.
  for (std::int32_t part : {std::int32_t{PP_FILL}, std::int32_t{PP_FILLVERT}, std::int32_t{PP_CHUNK},
                            std::int32_t{PP_PULSEOVERLAY}, std::int32_t{0}, std::int32_t{13}})
    EXPECT_EQ(DarkTroughPart(part), part);
}

}  // namespace
