// The model accepts any byte as a status; the bar must paint such an item soundly.
#include <gtest/gtest.h>

#include "component/kyProgressBar.h"

using namespace ky;

namespace {

// The value fits in the byte that holds a status but lies far past the six named ones, so using it
// directly as an array index would read out of bounds.
constexpr auto kStrayStatus = static_cast<TkyResourceStatus>(200);

TEST(StatusOutsideTheSix, ReadsAsTheUnknownValue) {
  TkyProgressBar bar(nullptr);
  bar.SetDrawScheme(dsWindowsXP_1);
  bar.Colors()->ItemColors()->SetStatusUnknown(0x00123456);
  EXPECT_EQ((*bar.Colors()->ItemColors())[kStrayStatus], 0x00123456);
  EXPECT_EQ((*bar.ThemedStyles()->TotalStates())[static_cast<TkyResourceStatus>(6)],
            bar.ThemedStyles()->TotalStates()->StatusUnknown());
}

TEST(StatusOutsideTheSix, ItemPaintsInTheUnknownColour) {
  TkyProgressBar bar(nullptr);
  bar.SetDrawScheme(dsWindowsXP_1);
  bar.SetStyle(dsFlat);
  // With the total left out, only the item's fill can decide the colour of the probed pixel.
  bar.SetOptions({dpDrawItems});
  bar.Colors()->ItemColors()->SetStatusUnknown(0x00123456);

  TkyResourceStateList list;
  list.InitItems(1, 100);
  // All 100 units of the only item are done, so its fill spans the bar and pixel (10, 3) lies
  // inside it.
  list.SetProcessed(list.Items(0), 100);
  list.SetStatus(list.Items(0), kStrayStatus);

  TBitmap target;
  target.SetHandle(CreateCompatibleBitmap(nullptr, 20, 6));
  bar.DrawProgress(&list, target.Canvas(), Rect(0, 0, 20, 6));
  EXPECT_EQ(target.Surface()->Pixel(10, 3), ColorToPixel(0x00123456));
}

}  // namespace
