// The bar's own Paint: its guards, the list it paints and where the picture lands.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "component/kyProgressBar.h"
#include "tests/component/ComponentTestSupport.h"
#include "tests/support/PixelTest.h"

using namespace ky;

namespace {

// Checks when a bar's Paint runs and what it leaves on its parent's backing store. The guard rows
// arrange a bar on a window, call Changed() and count the OnPaint and OnChanged events. The
// picture tests paint the same bar a second time through DrawProgress on a separate surface and
// compare that with the store at the bar's position. The bar must keep its settings between the
// two paints, or the comparison means nothing.
struct GuardCase {
  const char* name;
  std::function<void(TkyProgressBar&)> arrange;
  bool paints;
};
void PrintTo(const GuardCase& row, std::ostream* os) { *os << row.name; }

class PaintGuardTest : public ::testing::TestWithParam<GuardCase> {};

// OnPaint fires only once every guard has passed; OnChanged fires either way.
TEST_P(PaintGuardTest, PaintsOnlyWhenTheBarCanBeSeen) {
  const GuardCase& c = GetParam();
  kytest::BarOnWindow onWindow;
  TkyProgressBar* bar = onWindow.Bar();
  c.arrange(*bar);
  // Clearing after the arrangement leaves only the events of the Changed() call below to be
  // counted.
  onWindow.ClearLog();
  bar->Changed();
  EXPECT_EQ(onWindow.Paints(), c.paints ? 1 : 0);
  EXPECT_EQ(onWindow.Reports(), 1);
  // Closes the BeginLoading of the Loading row while the bar still exists; the other rows skip
  // this.
  if (bar->IsLoading()) bar->EndLoading();
}

INSTANTIATE_TEST_SUITE_P(
    Guards, PaintGuardTest,
    ::testing::Values(GuardCase{"OnAWindow", [](TkyProgressBar&) {}, true},
                      GuardCase{"Loading", [](TkyProgressBar& b) { b.BeginLoading(); }, false},
                      GuardCase{"Hidden", [](TkyProgressBar& b) { b.SetVisible(false); }, false},
                      GuardCase{"HiddenWhileDesigned",
                                [](TkyProgressBar& b) {
                                  b.SetVisible(false);
                                  b.SetDesigning(true);
                                },
                                true},
                      GuardCase{"NoParent", [](TkyProgressBar& b) { b.SetParent(nullptr); }, false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(PaintTest, ParentWithoutAWindowPaintsNothing) {
  TWinControl parent(nullptr);
  parent.SetBounds(0, 0, 300, 60);
  auto* bar = new TkyProgressBar(&parent);
  bar->SetParent(&parent);
  // The case depends on the parent having no window handle, so the test stops here if setting
  // bounds or a parent has already created one.
  ASSERT_FALSE(parent.HandleAllocated());
  int paints = 0, reports = 0;
  bar->SetOnPaint([&](TObject*, TkyResourceStateList*&) { ++paints; });
  bar->SetOnChanged([&](TObject*) { ++reports; });
  bar->Changed();
  EXPECT_EQ(paints, 0);
  EXPECT_EQ(reports, 1);
}

// What DrawProgress paints for this bar and list on a surface of its own.
TSurface PictureOf(TkyProgressBar& bar, TkyResourceStateList* list, std::int32_t w, std::int32_t h) {
  TSurface surface(w, h);
  TCanvas canvas(&surface, {0, 0}, Rect(0, 0, w, h));
  bar.DrawProgress(list, &canvas, Rect(0, 0, w, h));
  return surface;
}

::testing::AssertionResult RegionShows(const TSurface& store, TPoint at, const TSurface& picture) {
  // The picture's size sets the area compared, with its corner laid on `at` in the store. The
  // first differing pixel ends the search and is reported in the picture's own coordinates.
  for (std::int32_t y = 0; y < picture.Height(); ++y)
    for (std::int32_t x = 0; x < picture.Width(); ++x)
      if (store.Pixel(at.X + x, at.Y + y) != picture.Pixel(x, y))
        return ::testing::AssertionFailure()
               << "differs at (" << x << ", " << y << "): " << PixelText(store.Pixel(at.X + x, at.Y + y))
               << " instead of " << PixelText(picture.Pixel(x, y));
  return ::testing::AssertionSuccess();
}

// Four items share 400 and receive 25, 50, 75 and 100, which makes 250 in all. Item 2 is failed,
// so the picture holds partial fills, a full one and a second status.
std::unique_ptr<TkyResourceStateList> HalfDone() {
  auto list = std::make_unique<TkyResourceStateList>();
  list->InitItems(4, 400);
  for (int i = 0; i < 4; ++i) list->SetProcessed(list->Items(i), 25 * (i + 1));
  list->SetStatus(list->Items(2), rsFailed);
  return list;
}

TEST(PaintTest, PaintsItsOwnListOverItsBoundsOnTheParent) {
  kytest::BarOnWindow onWindow;  // the bar lies at (10, 10), 200 x 20
  TkyProgressBar* bar = onWindow.Bar();
  bar->SetDrawScheme(dsWindowsXP_1);
  auto source = HalfDone();
  bar->GetStateList()->Assign(source.get());  // repaints at once

  const TSurface expected = PictureOf(*bar, bar->GetStateList(), 200, 20);
  EXPECT_TRUE(RegionShows(*onWindow.Parent()->BackingStore(), {10, 10}, expected));
  // Both pictures come from the same painting code, so they could agree while both were wrong.
  // This fixed colour ties them to a known one.
  EXPECT_EQ(expected.Pixel(0, 0), ColorToPixel(0x00FF0000)) << "the XP frame";
}

TEST(PaintTest, PaintsTheListAnOnPaintHandlerSupplies) {
  kytest::BarOnWindow onWindow;
  TkyProgressBar* bar = onWindow.Bar();
  bar->SetDrawScheme(dsWindowsXP_1);
  auto supplied = HalfDone();
  bar->SetOnPaint([&](TObject* sender, TkyResourceStateList*& state) {
    EXPECT_EQ(sender, bar);
    EXPECT_EQ(state, nullptr);
    // The handler hands over a bare pointer through the reference. The unique_ptr keeps ownership
    // and must outlive the paint.
    state = supplied.get();
  });
  bar->Changed();

  const TSurface expected = PictureOf(*bar, supplied.get(), 200, 20);
  // A null list paints no fills. The store must differ from this picture, or the match above would
  // not prove that the supplied list was used.
  const TSurface ownList = PictureOf(*bar, nullptr, 200, 20);
  EXPECT_TRUE(RegionShows(*onWindow.Parent()->BackingStore(), {10, 10}, expected));
  EXPECT_FALSE(RegionShows(*onWindow.Parent()->BackingStore(), {10, 10}, ownList));
}

}  // namespace
