// Windowless controls painting into their parent's backing store, inside and outside a
// paint request, and the parent's repainting of regions.
#include <optional>

#include "tests/controls/ControlsTestSupport.h"
#include "toolkit/themes/Themes.h"

using namespace ky;

namespace {

// Checks what reaches a window's backing store and what is asked of its in-memory peer. Changes
// are first recorded by the peer as invalidations and become pixels when ProcessPaints runs,
// whereas a windowless control's canvas draws and flushes at once. Most tests therefore drain the
// paints of their setup and clear the peer's log before the step they measure. The colours left in
// the store then show which areas were painted. Further tests cover handles, resizing, the
// parent's background and the merging of pending regions.
struct TPlacement {
  std::string Name;
  TRect Bounds;   // the child's bounds on a 100 x 60 parent
  TRect Painted;  // what reaches the backing store, and is flushed
};
void PrintTo(const TPlacement& row, std::ostream* os) { *os << row.Name; }

class PaintOutsideRequest : public testing::TestWithParam<TPlacement> {};

// The canvas paints at the control's place, clipped to its bounds and to the parent, and
// shows the change at once through the parent's window.
TEST_P(PaintOutsideRequest, PaintsClippedAtTheBoundsAndFlushes) {
  auto window = MakeWindow(100, 60, clWhite);
  // Declared after the window, so the probe is destroyed first and can still leave its parent.
  TProbe probe(window.get(), "probe", GetParam().Bounds, clRed);
  MemoryPeer(*window).ProcessPaints();
  // The paint request has just drawn the probe in red. Wiping the store directly leaves only what
  // the canvas call below draws.
  window->BackingStore()->FillClipped(window->ClientRect(), ColorToPixel(clWhite));
  MemoryPeer(*window).ClearLog();

  TCanvas* canvas = probe.Canvas();
  canvas->SetBrushColor(clRed);
  // The coordinates are relative to the control and reach far beyond it, so clipping alone decides
  // what is painted.
  canvas->FillRect(Rect(-1000, -1000, 1000, 1000));

  EXPECT_EQ(AreaOf(*window->BackingStore(), clRed), GetParam().Painted);
  // The check above finds the red area; this one shows that no other pixel changed.
  EXPECT_EQ(AreaNotOf(*window->BackingStore(), clWhite), GetParam().Painted);
  std::vector<TRect> expectedFlushes;
  // When nothing is visible, no flush is expected at all, not even one of an empty rectangle.
  if (!GetParam().Painted.IsEmpty()) expectedFlushes.push_back(GetParam().Painted);
  EXPECT_EQ(MemoryPeer(*window).Flushes(), expectedFlushes);
  EXPECT_TRUE(MemoryPeer(*window).Pending().empty()) << "painting at once needs no repaint";
}

// For the left and top case, -10 + 25 = 15 and -20 + 30 = 10, so (0, 0, 15, 10) remains. Right and
// bottom edges are exclusive, so a child starting at x = 100 lies wholly outside a parent 100
// wide.
INSTANTIATE_TEST_SUITE_P(
    Placements, PaintOutsideRequest,
    testing::Values(TPlacement{"Inside", Bounds(10, 5, 30, 20), Rect(10, 5, 40, 25)},
                    TPlacement{"PartlyPastRightAndBottom", Bounds(90, 50, 30, 30), Rect(90, 50, 100, 60)},
                    TPlacement{"PartlyPastLeftAndTop", Bounds(-10, -20, 25, 30), Rect(0, 0, 15, 10)},
                    TPlacement{"WholeParentAndMore", Bounds(-5, -5, 200, 200), Rect(0, 0, 100, 60)},
                    TPlacement{"OutsideTheParent", Bounds(100, 0, 30, 30), TRect{}},
                    TPlacement{"ZeroSize", Bounds(20, 20, 0, 10), TRect{}}),
    [](const auto& row) { return row.param.Name; });

TEST(PaintOutsideRequest, CanvasPointsAtNothingWithoutAParentWindow) {
  TProbe orphan(nullptr, "orphan", Bounds(0, 0, 10, 10), clRed);
  EXPECT_FALSE(orphan.Canvas()->HandleAllocated());
  orphan.Paint();  // paints nothing, and must not crash

  TWinControl parent(nullptr);
  parent.SetBounds(0, 0, 50, 50);
  parent.SetColor(clWhite);
  TProbe child(&parent, "child", Bounds(5, 5, 10, 10), clRed);
  child.Paint();
  // Painting must not create the parent's window as a side effect; the canvas stays unconnected.
  EXPECT_FALSE(child.Canvas()->HandleAllocated());
  EXPECT_TRUE(parent.BackingStore()->Empty());

  // The parent's window made later: the same canvas starts working.
  TCanvas* canvas = child.Canvas();
  parent.Handle();
  // The new window's first paint also draws the child in red, so it is finished and cleared before
  // the blue fill is measured.
  MemoryPeer(parent).ProcessPaints();
  MemoryPeer(parent).ClearLog();
  canvas->SetBrushColor(clBlue);
  canvas->FillRect(child.ClientRect());
  // The fill was given in the child's own coordinates, starting at (0, 0), and lands at the
  // child's place in the parent.
  EXPECT_EQ(AreaOf(*parent.BackingStore(), clBlue), Rect(5, 5, 15, 15));
  EXPECT_EQ(MemoryPeer(parent).Flushes(), std::vector<TRect>{Rect(5, 5, 15, 15)});
}

TEST(PaintOutsideRequest, CanvasFollowsBoundsParentAndParentSize) {
  auto window = MakeWindow(50, 40, clWhite);
  auto other = MakeWindow(50, 40, clWhite);
  TProbe probe(window.get(), "probe", Bounds(40, 30, 20, 20), clRed);

  probe.Paint();
  // The probe would reach (60, 50), but the parent ends at 50 by 40.
  EXPECT_EQ(AreaOf(*window->BackingStore(), clRed), Rect(40, 30, 50, 40));

  window->SetBounds(0, 0, 80, 60);  // the parent grows: the child is no longer cut off
  MemoryPeer(*window).ProcessPaints();
  probe.Paint();
  EXPECT_EQ(AreaOf(*window->BackingStore(), clRed), Rect(40, 30, 60, 50));

  probe.SetBounds(2, 3, 5, 6);
  // The repaint clears the old place, so that red remains only at 2 + 5 = 7 by 3 + 6 = 9.
  MemoryPeer(*window).ProcessPaints();
  EXPECT_EQ(AreaOf(*window->BackingStore(), clRed), Rect(2, 3, 7, 9));

  probe.SetParent(other.get());
  // Both windows have something to repaint: the old parent the vacated place, the new one the
  // arrival.
  MemoryPeer(*window).ProcessPaints();
  MemoryPeer(*other).ProcessPaints();
  EXPECT_EQ(AreaOf(*window->BackingStore(), clRed), TRect{}) << "the old parent repaints";
  EXPECT_EQ(AreaOf(*other->BackingStore(), clRed), Rect(2, 3, 7, 9));
}

// --- Repainting regions ----------------------------------------------------------------

TEST(PaintRegion, BackgroundThenVisibleChildrenInZOrderClippedToTheRegion) {
  // Declared first because the window and the probes keep pointers to it.
  TPaintLog log;
  auto window = MakeWindow(100, 100, clWhite, &log);
  TProbe a(window.get(), "A", Bounds(10, 10, 40, 40), clRed, &log);
  TProbe hidden(window.get(), "hidden", Bounds(10, 10, 80, 80), clGreen, &log);
  hidden.SetVisible(false);
  TProbe c(window.get(), "C", Bounds(30, 30, 40, 40), clBlue, &log);
  TProbe away(window.get(), "away", Bounds(80, 80, 10, 10), clYellow, &log);
  MemoryPeer(*window).ProcessPaints();
  MemoryPeer(*window).ClearLog();
  log.clear();
  TSurface& s = *window->BackingStore();
  // Neither the background nor any of the probes uses black, so black pixels are those the region
  // did not touch.
  s.FillClipped(window->ClientRect(), ColorToPixel(clBlack));

  window->PaintRegion(Rect(0, 0, 60, 60));

  // "hidden" overlaps the region but is not visible, and "away" starts at 80, past the region's
  // edge at 60. Neither may be asked to paint.
  EXPECT_EQ(log, (TPaintLog{"background (0, 0, 60, 60)", "A", "C"}));
  EXPECT_EQ(AreaNotOf(s, clBlack), Rect(0, 0, 60, 60));
  EXPECT_EQ(s.Pixel(15, 15), ColorToPixel(clRed));
  EXPECT_EQ(s.Pixel(35, 35), ColorToPixel(clBlue)) << "the later child lies on top";
  // The child spans 30 to 70 and is cut off at 60.
  EXPECT_EQ(AreaOf(s, clBlue), Rect(30, 30, 60, 60)) << "children are clipped to the region";
  EXPECT_TRUE(MemoryPeer(*window).Flushes().empty()) << "the region is shown by the caller";

  // After the paint request the canvas is clipped to the bounds again and flushes.
  c.Paint();
  EXPECT_EQ(AreaOf(s, clBlue), Rect(30, 30, 70, 70));
  EXPECT_EQ(MemoryPeer(*window).Flushes(), std::vector<TRect>{Rect(30, 30, 70, 70)});
}

TEST(PaintRegion, RegionOutsideTheClientPaintsNothingAndNoWindowNothingAtAll) {
  TPaintLog log;
  auto window = MakeWindow(20, 20, clWhite, &log);
  // Starts at x = 20, which is already outside a client 20 wide.
  window->PaintRegion(Rect(20, 0, 40, 20));
  // The right and bottom edges lie before the left and top ones, so the region counts as empty.
  window->PaintRegion(Rect(5, 5, 1, 1));
  EXPECT_TRUE(log.empty());

  TLoggingWindow noWindow(&log);
  noWindow.SetBounds(0, 0, 20, 20);
  noWindow.PaintRegion(noWindow.ClientRect());
  EXPECT_TRUE(log.empty());
  // A request to paint must not be what makes the window.
  EXPECT_FALSE(noWindow.HandleAllocated());
}

// What a change of a windowless child asks of its parent window, and what the window shows
// once the window system has repainted.
struct TChildChange {
  std::string Name;
  std::function<void(TProbe&)> Change;
  // Compared in order: for a move, the vacated place comes first and then the new one.
  std::vector<TRect> Invalidated;
  TRect RedAfterRepaint;
};
void PrintTo(const TChildChange& row, std::ostream* os) { *os << row.Name; }

class ChildChangeRepaints : public testing::TestWithParam<TChildChange> {};

TEST_P(ChildChangeRepaints, InvalidatesTheAffectedAreas) {
  auto window = MakeWindow(100, 100, clWhite);
  TProbe probe(window.get(), "probe", Bounds(10, 10, 20, 20), clRed);
  // Adding the probe has marked its area already. That request is finished here, so that only the
  // change is recorded.
  MemoryPeer(*window).ProcessPaints();
  MemoryPeer(*window).ClearLog();

  GetParam().Change(probe);
  std::vector<TRect> invalidated;
  for (const auto& i : MemoryPeer(*window).Invalidations()) {
    // The background has to be redrawn, or the child would remain visible where it has left.
    EXPECT_TRUE(i.Erase);
    invalidated.push_back(i.Rect);
  }
  EXPECT_EQ(invalidated, GetParam().Invalidated);
  MemoryPeer(*window).ProcessPaints();
  EXPECT_EQ(AreaOf(*window->BackingStore(), clRed), GetParam().RedAfterRepaint);
}

// With its top at 90 the probe would end at 110, so the second region is cut at 100. The
// recoloured probe is still there but blue, hence no red. With the same bounds nothing is
// invalidated, and the red of the first paint stays.
INSTANTIATE_TEST_SUITE_P(
    Changes, ChildChangeRepaints,
    testing::Values(
        TChildChange{"Hidden", [](TProbe& p) { p.SetVisible(false); }, {Rect(10, 10, 30, 30)}, TRect{}},
        TChildChange{"Moved",
                     [](TProbe& p) { p.SetLeft(50); },
                     {Rect(10, 10, 30, 30), Rect(50, 10, 70, 30)},
                     Rect(50, 10, 70, 30)},
        TChildChange{"MovedPartlyOutside",
                     [](TProbe& p) { p.SetTop(90); },
                     {Rect(10, 10, 30, 30), Rect(10, 90, 30, 100)},
                     Rect(10, 90, 30, 100)},
        TChildChange{"Recoloured", [](TProbe& p) { p.SetColor(clBlue); }, {Rect(10, 10, 30, 30)}, TRect{}},
        TChildChange{"Removed", [](TProbe& p) { p.SetParent(nullptr); }, {Rect(10, 10, 30, 30)}, TRect{}},
        TChildChange{"SameBounds", [](TProbe& p) { p.SetBounds(10, 10, 20, 20); }, {}, Rect(10, 10, 30, 30)}),
    [](const auto& row) { return row.param.Name; });

// --- Windows, handles and invalidation ---------------------------------------------------

TEST(Handles, MadeOnDemandParentFirstUniqueAndForgottenWithTheWindow) {
  TWinControl parent(nullptr);
  auto child = std::make_unique<TWinControl>(nullptr);
  child->SetParent(&parent);
  EXPECT_FALSE(parent.HandleAllocated());
  // Asking for the child's handle first is what shows that the parent's window is made along with
  // it.
  const HWND c = child->Handle();
  EXPECT_TRUE(parent.HandleAllocated()) << "a child window is made inside its parent's";
  const HWND p = parent.Handle();
  EXPECT_NE(c, 0u);
  EXPECT_NE(p, 0u);
  EXPECT_NE(c, p);
  EXPECT_EQ(child->Handle(), c) << "the handle stays";
  EXPECT_EQ(FindControl(c), child.get());
  EXPECT_EQ(FindControl(p), &parent);
  EXPECT_EQ(FindControl(0), nullptr);

  child.reset();
  EXPECT_EQ(FindControl(c), nullptr);
  // A handle whose window is gone is refused with false instead of raising an error.
  EXPECT_FALSE(InvalidateRect(c, nullptr, false));
  TWinControl next(nullptr);
  EXPECT_NE(next.Handle(), c) << "handles are not reused";
}

struct TInvalidateCase {
  std::string Name;
  std::optional<TRect> Rect;  // none: the whole window
  bool Erase;
  std::vector<TMemoryWindowPeer::TInvalidation> Expected;
};
void PrintTo(const TInvalidateCase& row, std::ostream* os) { *os << row.Name; }

class InvalidateRectCases : public testing::TestWithParam<TInvalidateCase> {};

TEST_P(InvalidateRectCases, ForwardsTheRegionClippedToTheClient) {
  auto window = MakeWindow(40, 30, clWhite);
  auto& peer = MemoryPeer(*window);
  // A null pointer stands for the whole window. Otherwise it points into the parameter, which
  // outlives the call.
  const TRect* rect = GetParam().Rect ? &*GetParam().Rect : nullptr;
  // Succeeds even when clipping leaves nothing to repaint, as in the last two rows.
  EXPECT_TRUE(InvalidateRect(window->Handle(), rect, GetParam().Erase));
  EXPECT_EQ(peer.Invalidations(), GetParam().Expected);
  // ProcessPaints returns the number of regions it painted, so an empty request adds none.
  EXPECT_EQ(peer.ProcessPaints(), static_cast<int>(GetParam().Expected.size()));
  EXPECT_TRUE(peer.Pending().empty());
}

// The clipped row runs from -5 to 100 across and from 20 to 100 down; within 40 by 30 that leaves
// (0, 20, 40, 30).
INSTANTIATE_TEST_SUITE_P(
    Cases, InvalidateRectCases,
    testing::Values(TInvalidateCase{"WholeWindow", std::nullopt, true, {{Rect(0, 0, 40, 30), true}}},
                    TInvalidateCase{"WithoutErasing", Rect(1, 2, 3, 4), false, {{Rect(1, 2, 3, 4), false}}},
                    TInvalidateCase{
                        "ClippedToTheClient", Rect(-5, 20, 100, 100), false, {{Rect(0, 20, 40, 30), false}}},
                    TInvalidateCase{"OutsideTheClient", Rect(40, 0, 50, 10), true, {}},
                    TInvalidateCase{"Inverted", Rect(10, 10, 5, 5), true, {}}),
    [](const auto& row) { return row.param.Name; });

// InvalidateRect only marks the region; the pixels change when the window system repaints.
TEST(InvalidateRectCases, RepaintsOnlyTheRegionAndOnlyLater) {
  auto window = MakeWindow(40, 30, clWhite);
  TSurface& store = *window->BackingStore();
  store.FillClipped(Rect(0, 0, 40, 30), ColorToPixel(clRed));  // stale pixels

  const TRect region = Rect(5, 6, 15, 16);
  ASSERT_TRUE(InvalidateRect(window->Handle(), &region, false));
  EXPECT_EQ(AreaOf(store, clWhite), TRect{}) << "nothing is repainted at once";
  MemoryPeer(*window).ProcessPaints();
  // The region turns white although erasing was not requested, so the background is painted in
  // either case.
  EXPECT_EQ(AreaOf(store, clWhite), region);
  // This pixel lies just left of the region and must keep its stale colour.
  EXPECT_EQ(store.Pixel(4, 6), ColorToPixel(clRed));
}

TEST(WindowPeer, BackingStoreFollowsTheClientSizeAndRepaintsAfterResize) {
  auto window = MakeWindow(30, 20, clWhite);
  EXPECT_EQ(window->BackingStore()->Width(), 30);
  EXPECT_EQ(window->BackingStore()->Height(), 20);
  // Wider but lower than before, so one call covers both growing and shrinking.
  window->SetBounds(5, 5, 45, 10);
  // Read before any paint is processed: the store takes the new size along with the bounds.
  EXPECT_EQ(window->BackingStore()->Width(), 45);
  EXPECT_EQ(window->BackingStore()->Height(), 10);
  MemoryPeer(*window).ProcessPaints();
  // This includes the 15 columns added on the right, which had never been painted.
  EXPECT_EQ(AreaNotOf(*window->BackingStore(), clWhite), TRect{});
  EXPECT_GE(MemoryPeer(*window).UpdateCount(), 1);
}

// --- Parent background for visual styles -----------------------------------------------

TEST(ParentBackground, PaintsTheParentsColourBehindTheWindowOrNothing) {
  TWinControl parent(nullptr);
  parent.SetColor(clBtnFace);
  TWinControl child(nullptr);
  child.SetBounds(0, 0, 6, 4);
  child.SetParent(&parent);
  TWinControl orphan(nullptr);
  orphan.SetBounds(0, 0, 6, 4);

  TBitmap bitmap;
  bitmap.SetSize(10, 10);
  bitmap.Canvas()->SetBrushColor(clBlack);
  // Black marks the pixels that the two calls below leave alone.
  bitmap.Canvas()->FillRect(Rect(0, 0, 10, 10));
  DrawThemeParentBackground(orphan.Handle(), bitmap.Canvas()->Handle(), nullptr);
  // Without a parent there is no background to draw, so the bitmap must stay as it was.
  EXPECT_EQ(AreaNotOf(*bitmap.Surface(), clBlack), TRect{});

  DrawThemeParentBackground(child.Handle(), bitmap.Canvas()->Handle(), nullptr);
  // The area is the child's 6 by 4 at the bitmap's origin, not the whole 10 by 10.
  EXPECT_EQ(AreaOf(*bitmap.Surface(), clBtnFace), Rect(0, 0, 6, 4));
}

}  // namespace

namespace {

TEST(WindowPeer, RegionsInsideAPendingOneAreRepaintedWithIt) {
  TPaintLog log;
  auto window = MakeWindow(40, 30, clWhite, &log);
  const TRect big = Rect(0, 0, 20, 20), inside = Rect(5, 5, 10, 10), other = Rect(15, 15, 30, 30);
  for (int i = 0; i < 3; ++i) {
    InvalidateRect(window->Handle(), &inside, true);
    InvalidateRect(window->Handle(), &big, true);
    InvalidateRect(window->Handle(), &other, true);
  }
  EXPECT_EQ(MemoryPeer(*window).Invalidations().size(), 9u) << "every call is recorded";
  // In the first round nothing pending contains the new region, so three are kept; "big" and
  // "other" merely overlap between 15 and 20. In the later rounds each region lies within one
  // already pending and is not added. A larger region does not remove a smaller one queued before
  // it, so "inside" stays first.
  EXPECT_EQ(MemoryPeer(*window).Pending(), (std::vector<TRect>{inside, big, other}));
  MemoryPeer(*window).ProcessPaints();
  // One background paint for each pending region, in the order they were queued, and not one for
  // each of the nine calls.
  EXPECT_EQ(log, (TPaintLog{"background (5, 5, 10, 10)", "background (0, 0, 20, 20)",
                            "background (15, 15, 30, 30)"}));
}

}  // namespace
