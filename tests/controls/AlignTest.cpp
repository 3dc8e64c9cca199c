// Alignment of children when the parent's size or a child's bounds, visibility or
// alignment change.
#include <climits>

#include "tests/controls/ControlsTestSupport.h"

using namespace ky;

namespace {

// Lays out children inside a TWinControl parent and compares the rectangles they end up with. A
// layout row goes through one parameterized test, which attaches the children, reads their bounds
// through BoundsOf, resizes the parent and reads them again. A second suite changes the first of
// two aligned siblings and looks at where the other one lands. The remaining tests cover a direct
// SetBounds on an aligned child, a window nested in another, and negative or extreme bounds.
struct TChildLayout {
  TAlign Align;
  std::int32_t Width, Height;  // the child's own size before alignment
  bool Visible = true;
};

// Both rectangle lists run parallel to Children, in the order of attachment and not in the order
// in which space is handed out. Whole vectors are compared, so a row needs one rectangle per child
// in each list.
struct TLayoutCase {
  // Also becomes the suffix of the test's name, so GoogleTest requires it to be unique within the
  // suite and free of spaces.
  std::string Name;
  std::int32_t ParentWidth, ParentHeight;
  std::vector<TChildLayout> Children;
  std::vector<TRect> Expected;  // bounds of each child at the parent's size
  std::int32_t ResizedWidth, ResizedHeight;
  std::vector<TRect> ExpectedResized;  // after the parent is resized
};

// GoogleTest finds this through the argument's namespace and prints the row's name instead of its
// raw bytes.
void PrintTo(const TLayoutCase& c, std::ostream* os) { *os << c.Name; }

class AlignLayout : public testing::TestWithParam<TLayoutCase> {};

// Goes through the parent's own child list, so a child that was not attached shows up as a
// difference in length.
std::vector<TRect> BoundsOf(const TWinControl& parent) {
  std::vector<TRect> r;
  for (int i = 0; i < parent.ControlCount(); ++i) r.push_back(parent.Controls(i)->BoundsRect());
  return r;
}

TEST_P(AlignLayout, PlacesChildrenAndFollowsTheParentsSize) {
  const TLayoutCase& c = GetParam();
  // Declared before the children, so they are destroyed first and leave a parent that still
  // exists.
  TWinControl parent(nullptr);
  parent.SetBounds(0, 0, c.ParentWidth, c.ParentHeight);
  std::vector<std::unique_ptr<TControl>> children;
  for (std::size_t i = 0; i < c.Children.size(); ++i) {
    const TChildLayout& s = c.Children[i];
    // Windowed and windowless children take part alike.
    std::unique_ptr<TControl> child;
    // The kind follows from the position in the row: indices 0, 2 and 4 are windowless, 1 and 3
    // windowed. Reordering a row's children therefore also changes their kinds.
    if (i % 2 == 0)
      child = std::make_unique<TGraphicControl>(nullptr);
    else
      child = std::make_unique<TWinControl>(nullptr);
    // A child that alignment leaves alone keeps this origin: the alNone child of 20 by 20 must
    // still be at (3, 4, 23, 24).
    child->SetBounds(3, 4, s.Width, s.Height);
    child->SetVisible(s.Visible);
    child->SetAlign(s.Align);
    // Align is already set, so a child takes its place on joining, and those attached earlier must
    // give way. In the first row the alClient child comes first and still ends up between the top
    // and bottom ones.
    child->SetParent(&parent);
    children.push_back(std::move(child));
  }
  EXPECT_EQ(BoundsOf(parent), c.Expected);
  // The parent moves as well, yet the expected rectangles contain no 7 or 9, because child bounds
  // are relative to the parent.
  parent.SetBounds(7, 9, c.ResizedWidth, c.ResizedHeight);
  EXPECT_EQ(BoundsOf(parent), c.ExpectedResized);
}

// Top and bottom take their space first, then left and right, and the client gets the rest. With
// 10 and 20 taken from a height of 100, the sides span 10 to 80; widths of 30 and 40 out of 200
// leave the client 30 to 160. When two tops of 40 overrun a height of 50, the others get zero
// height at 80. In a parent of zero size the bottom child keeps its height of 5, so its top is -5.
INSTANTIATE_TEST_SUITE_P(
    Layouts, AlignLayout,
    testing::Values(
        TLayoutCase{"TopBottomAndClient",
                    100,
                    80,
                    {{alClient, 5, 5}, {alTop, 5, 10}, {alBottom, 5, 20}},
                    {Rect(0, 10, 100, 60), Rect(0, 0, 100, 10), Rect(0, 60, 100, 80)},
                    120,
                    50,
                    {Rect(0, 10, 120, 30), Rect(0, 0, 120, 10), Rect(0, 30, 120, 50)}},
        TLayoutCase{"TopsStackInChildOrder",
                    50,
                    100,
                    {{alTop, 1, 10}, {alTop, 1, 15}, {alBottom, 1, 5}, {alBottom, 1, 6}},
                    {Rect(0, 0, 50, 10), Rect(0, 10, 50, 25), Rect(0, 95, 50, 100), Rect(0, 89, 50, 95)},
                    40,
                    60,
                    {Rect(0, 0, 40, 10), Rect(0, 10, 40, 25), Rect(0, 55, 40, 60), Rect(0, 49, 40, 55)}},
        TLayoutCase{"LeftAndRightShareTheHeightLeftByTopAndBottom",
                    200,
                    100,
                    {{alLeft, 30, 1}, {alRight, 40, 1}, {alTop, 1, 10}, {alBottom, 1, 20}, {alClient, 1, 1}},
                    {Rect(0, 10, 30, 80), Rect(160, 10, 200, 80), Rect(0, 0, 200, 10), Rect(0, 80, 200, 100),
                     Rect(30, 10, 160, 80)},
                    100,
                    50,
                    {Rect(0, 10, 30, 30), Rect(60, 10, 100, 30), Rect(0, 0, 100, 10), Rect(0, 30, 100, 50),
                     Rect(30, 10, 60, 30)}},
        TLayoutCase{"BannerKeepsSidesAndStretchesTheMiddle",
                    623,
                    78,
                    {{alLeft, 406, 78}, {alClient, 8, 78}, {alRight, 209, 78}},
                    {Rect(0, 0, 406, 78), Rect(406, 0, 414, 78), Rect(414, 0, 623, 78)},
                    800,
                    78,
                    {Rect(0, 0, 406, 78), Rect(406, 0, 591, 78), Rect(591, 0, 800, 78)}},
        TLayoutCase{"HiddenAndUnalignedChildrenAreLeftAlone",
                    100,
                    100,
                    {{alTop, 7, 30, false}, {alNone, 20, 20}, {alTop, 7, 10}, {alCustom, 9, 9}},
                    {Rect(3, 4, 10, 34), Rect(3, 4, 23, 24), Rect(0, 0, 100, 10), Rect(3, 4, 12, 13)},
                    50,
                    50,
                    {Rect(3, 4, 10, 34), Rect(3, 4, 23, 24), Rect(0, 0, 50, 10), Rect(3, 4, 12, 13)}},
        TLayoutCase{"SpaceRunsOutWithoutNegativeSizes",
                    100,
                    50,
                    {{alTop, 1, 40}, {alTop, 1, 40}, {alLeft, 70, 1}, {alRight, 70, 1}, {alClient, 1, 1}},
                    {Rect(0, 0, 100, 40), Rect(0, 40, 100, 80), Rect(0, 80, 70, 80), Rect(30, 80, 100, 80),
                     Rect(70, 80, 70, 80)},
                    200,
                    100,
                    {Rect(0, 0, 200, 40), Rect(0, 40, 200, 80), Rect(0, 80, 70, 100), Rect(130, 80, 200, 100),
                     Rect(70, 80, 130, 100)}},
        TLayoutCase{"ParentOfZeroSize",
                    0,
                    0,
                    {{alBottom, 5, 5}, {alRight, 5, 5}, {alClient, 5, 5}},
                    {Rect(0, -5, 0, 0), Rect(-5, 0, 0, 0), Rect(0, 0, 0, 0)},
                    10,
                    10,
                    {Rect(0, 5, 10, 10), Rect(5, 0, 10, 5), Rect(0, 0, 5, 5)}}),
    [](const auto& row) { return row.param.Name; });

// A change of one child moves the others at once.
struct TChildChange {
  std::string Name;
  std::function<void(TControl& first)> Change;
  TRect SecondExpected;
};
void PrintTo(const TChildChange& row, std::ostream* os) { *os << row.Name; }

class AlignAfterChildChange : public testing::TestWithParam<TChildChange> {};

TEST_P(AlignAfterChildChange, RealignsTheSiblings) {
  TWinControl parent(nullptr);
  parent.SetBounds(0, 0, 100, 100);
  TGraphicControl first(nullptr), second(nullptr);
  first.SetBounds(0, 0, 10, 20);
  first.SetAlign(alTop);
  first.SetParent(&parent);
  second.SetAlign(alClient);
  second.SetParent(&parent);
  // The top child takes 20 of the 100 rows. The test stops here if that fails, since the later
  // comparison means nothing from a wrong start.
  ASSERT_EQ(second.BoundsRect(), Rect(0, 20, 100, 100));
  GetParam().Change(first);
  EXPECT_EQ(second.BoundsRect(), GetParam().SecondExpected);
}

// A height of 35 pushes the second child's top to 35. Moved to the bottom, the first keeps its
// height of 20 and leaves 0 to 80. Hidden, unaligned or removed, it gives its whole strip back.
INSTANTIATE_TEST_SUITE_P(
    Changes, AlignAfterChildChange,
    testing::Values(TChildChange{"HeightGrows", [](TControl& c) { c.SetHeight(35); }, Rect(0, 35, 100, 100)},
                    TChildChange{"Hidden", [](TControl& c) { c.SetVisible(false); }, Rect(0, 0, 100, 100)},
                    TChildChange{"MovedToTheBottom", [](TControl& c) { c.SetAlign(alBottom); },
                                 Rect(0, 0, 100, 80)},
                    TChildChange{"Unaligned", [](TControl& c) { c.SetAlign(alNone); }, Rect(0, 0, 100, 100)},
                    TChildChange{"RemovedFromTheParent", [](TControl& c) { c.SetParent(nullptr); },
                                 Rect(0, 0, 100, 100)}),
    [](const auto& row) { return row.param.Name; });

TEST(Align, AnAlignedChildCannotBeMovedOutOfItsPlace) {
  TWinControl parent(nullptr);
  parent.SetBounds(0, 0, 100, 100);
  TWinControl child(nullptr);
  child.SetAlign(alBottom);
  child.SetHeight(10);
  child.SetParent(&parent);
  child.SetBounds(50, 5, 20, 30);  // takes the new height, keeps its place
  // Left, top and width are overruled by the alignment. Only the height of 30 counts, which puts
  // the top edge at 100 - 30 = 70.
  EXPECT_EQ(child.BoundsRect(), Rect(0, 70, 100, 100));
}

TEST(Align, NestedWindowsRealignTheirOwnChildren) {
  TWinControl form(nullptr), panel(nullptr);
  TGraphicControl image(nullptr);
  form.SetBounds(0, 0, 300, 200);
  panel.SetAlign(alClient);
  panel.SetParent(&form);
  image.SetAlign(alRight);
  image.SetWidth(50);
  image.SetParent(&panel);
  // Only the outer window is resized. The panel fills it, and that change must in turn move the
  // image to 400 - 50 = 350.
  form.SetBounds(0, 0, 400, 120);
  EXPECT_EQ(panel.BoundsRect(), Rect(0, 0, 400, 120));
  EXPECT_EQ(image.BoundsRect(), Rect(350, 0, 400, 120));
}

TEST(Bounds, NegativeSizesAreZeroAndFarPositionsStaySound) {
  TGraphicControl c(nullptr);
  c.SetBounds(-5, -6, -7, -8);
  // The sizes -7 and -8 count as zero, so the right and bottom edges equal the left and top ones.
  EXPECT_EQ(c.BoundsRect(), Rect(-5, -6, -5, -6));
  c.SetBounds(INT_MAX - 5, INT_MIN, 100, INT_MAX);
  // The right edge would pass INT_MAX by 95 and stops there, while INT_MIN + INT_MAX is -1 and
  // fits.
  EXPECT_EQ(c.BoundsRect(), Rect(INT_MAX - 5, INT_MIN, INT_MAX, -1));
  // The width is still 100, although the edges above are only 5 apart.
  EXPECT_EQ(c.ClientRect(), Rect(0, 0, 100, INT_MAX));
}

}  // namespace
