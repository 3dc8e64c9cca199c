#include "tests/support/PixelTest.h"
#include "tests/themes/ThemeTestSupport.h"
#include "tools/theme-gallery/ThemeGallery.h"

using namespace ky;

namespace {

using Gallery = ThemesInUse;

// The whole artwork at the sample's sizes, composed bars included. Re-record with KY_RECORD=1
// after a deliberate change of the look, and look at the new picture before committing it.
TEST_F(Gallery, MatchesTheRecordedSheet) {
  EXPECT_TRUE(MatchesReference(DrawThemeGallery(Theme()), "themes/theme-gallery.png"));
}

}  // namespace
