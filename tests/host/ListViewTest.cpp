// The list view: cell rectangles, custom drawing on its canvas and invalidation.
#include <QAbstractScrollArea>
#include <QTableView>
#include <QTest>

#include "QtTestSupport.h"
#include "TestForms.h"

using namespace ky;

namespace {

constexpr TColor kCellColor = 0x0000A0F0;  // an orange no style paints

struct TListFixture {
  std::unique_ptr<TTestForm> form;
  TListView* list = nullptr;
  QWidget* viewport = nullptr;
};

// The form with the list view's (row 0, sub-item 1) cell painted over by the handler in
// `color` (read at each paint), the other cells left to the list view.
TListFixture PaintedList(const TColor* color) {
  TListFixture f;
  f.form = ShowForm(kEveryControl);
  f.list = Find<TListView>(*f.form, "lvList");
  f.viewport = static_cast<QAbstractScrollArea*>(WidgetOf(f.list))->viewport();
  f.form->customDraw = [color](TCustomListView* sender, TListItem* item, std::int32_t sub, TCustomDrawState,
                               bool& defaultDraw) {
    if (item->Index() != 0 || sub != 1) return;
    TRect r;
    ASSERT_TRUE(ListView_GetSubItemRect(sender->Handle(), 0, 1, LVIR_BOUNDS, &r));
    sender->Canvas()->SetBrushColor(*color);
    sender->Canvas()->FillRect(r);
    defaultDraw = false;
  };
  f.list->Invalidate();
  Settle();
  return f;
}

QPoint ViewportInForm(const TListFixture& f, QPoint p) {
  return f.viewport->mapTo(WidgetOf(f.form.get()), p);
}

}  // namespace

TEST(ListViewTest, CustomDrawnCellShowsWhatTheHandlerPainted) {
  TColor color = kCellColor;
  auto f = PaintedList(&color);
  TRect cell;
  ASSERT_TRUE(ListView_GetSubItemRect(f.list->Handle(), 0, 1, LVIR_BOUNDS, &cell));
  const QImage image = Grab(*f.form);
  // Every pixel of the cell, and nothing next to it.
  for (int y = cell.Top; y < cell.Bottom; ++y)
    for (int x = cell.Left; x < cell.Right; ++x) {
      const QPoint p = ViewportInForm(f, QPoint(x, y));
      ASSERT_EQ(Rgb(image, p.x(), p.y()), Rgb(kCellColor)) << x << "," << y;
    }
  const QPoint below = ViewportInForm(f, QPoint(cell.Left + 5, cell.Bottom + 3));
  const QPoint left = ViewportInForm(f, QPoint(cell.Left - 5, cell.Top + 3));
  EXPECT_NE(Rgb(image, below.x(), below.y()), Rgb(kCellColor));
  EXPECT_NE(Rgb(image, left.x(), left.y()), Rgb(kCellColor));
  // Every cell was offered to the handler, with its row and column.
  EXPECT_NE(std::find(f.form->drawn.begin(), f.form->drawn.end(), std::make_pair(2, 0)), f.form->drawn.end());
  EXPECT_NE(std::find(f.form->drawn.begin(), f.form->drawn.end(), std::make_pair(1, 1)), f.form->drawn.end());
}

TEST(ListViewTest, InvalidatedCellIsDrawnAgainThroughTheEvent) {
  TColor color = kCellColor;
  auto f = PaintedList(&color);
  TRect cell;
  ASSERT_TRUE(ListView_GetSubItemRect(f.list->Handle(), 0, 1, LVIR_BOUNDS, &cell));
  f.form->drawn.clear();
  color = clBlue;
  EXPECT_TRUE(InvalidateRect(f.list->Handle(), &cell, false));
  QTRY_VERIFY(!f.form->drawn.empty());
  EXPECT_NE(std::find(f.form->drawn.begin(), f.form->drawn.end(), std::make_pair(0, 1)), f.form->drawn.end());
  // Only what lies in the invalidated cell is drawn again.
  for (const auto& [row, sub] : f.form->drawn) EXPECT_EQ(row, 0);
  const QImage image = Grab(*f.form);
  const QPoint p = ViewportInForm(f, QPoint(cell.Left + 3, cell.Top + 3));
  EXPECT_EQ(Rgb(image, p.x(), p.y()), Rgb(clBlue));
}

// Cells in the view's coordinates: columns of 100 and 150, grid lines on the last pixel
// column and row of each cell.
TEST(ListViewTest, SubItemRectanglesMatchTheView) {
  TColor color = kCellColor;
  auto f = PaintedList(&color);
  auto* table = static_cast<QTableView*>(WidgetOf(f.list));
  const std::int32_t h = f.list->RowHeight();
  struct TCase {
    const char* name;
    std::int32_t row, sub, code;
    TRect expected;
  } cases[] = {
      {"first cell", 0, 0, LVIR_LABEL, Rect(0, 0, 99, h - 1)},
      {"whole first row", 0, 0, LVIR_BOUNDS, Rect(0, 0, 249, h - 1)},
      {"progress cell", 0, 1, LVIR_BOUNDS, Rect(100, 0, 249, h - 1)},
      {"third row", 2, 1, LVIR_BOUNDS, Rect(100, 2 * h, 249, 3 * h - 1)},
  };
  for (const TCase& c : cases) {
    TRect r;
    ASSERT_TRUE(ListView_GetSubItemRect(f.list->Handle(), c.row, c.sub, c.code, &r)) << c.name;
    EXPECT_EQ(r, c.expected) << c.name;
    if (c.code == LVIR_BOUNDS && c.sub == 1) {
      // The view's own cell rectangle leaves the grid line out too.
      const QRect v = table->visualRect(table->model()->index(c.row, c.sub));
      EXPECT_EQ(r, Rect(v.left(), v.top(), v.left() + v.width(), v.top() + v.height())) << c.name;
    }
  }
}

TEST(ListViewTest, SubItemRectRefusesWhatDoesNotExist) {
  auto form = ShowForm(kEveryControl);
  const HWND list = Find<TListView>(*form, "lvList")->Handle();
  const HWND panel = Find<TPanel>(*form, "pnlMain")->Handle();
  struct TCase {
    const char* name;
    HWND window;
    std::int32_t row, sub, code;
  } cases[] = {
      {"no window", 0, 0, 1, LVIR_BOUNDS},
      {"not a list view", panel, 0, 1, LVIR_BOUNDS},
      {"negative row", list, -1, 1, LVIR_BOUNDS},
      {"row past the end", list, 3, 1, LVIR_BOUNDS},
      {"column past the end", list, 0, 2, LVIR_BOUNDS},
      {"negative column", list, 0, -1, LVIR_BOUNDS},
      {"unknown code", list, 0, 1, 7},
  };
  for (const TCase& c : cases) {
    TRect r{1, 2, 3, 4};
    EXPECT_FALSE(ListView_GetSubItemRect(c.window, c.row, c.sub, c.code, &r)) << c.name;
    EXPECT_EQ(r, Rect(1, 2, 3, 4)) << c.name;
  }
  EXPECT_FALSE(ListView_GetSubItemRect(list, 0, 1, LVIR_BOUNDS, nullptr));
}

// The handle is made on demand before the form is shown; invalidating then does no harm
// and the cell is drawn once the form appears.
TEST(ListViewTest, HandleAndInvalidationWorkBeforeTheFormIsShown) {
  RegisterTestClasses();
  auto form = std::make_unique<TTestForm>(nullptr);
  ReadComponentText(form.get(), kEveryControl);
  auto* list = Find<TListView>(*form, "lvList");
  TRect cell;
  ASSERT_TRUE(ListView_GetSubItemRect(list->Handle(), 2, 1, LVIR_BOUNDS, &cell));
  EXPECT_TRUE(InvalidateRect(list->Handle(), &cell, false));
  EXPECT_FALSE(WidgetOf(form.get())->isVisible());
  form->Show();
  QTRY_VERIFY(std::find(form->drawn.begin(), form->drawn.end(), std::make_pair(2, 1)) != form->drawn.end());
}

TEST(ListViewTest, CanvasPaintsNothingOutsideTheEvent) {
  auto form = ShowForm(kEveryControl);
  auto* list = Find<TListView>(*form, "lvList");
  EXPECT_FALSE(list->Canvas()->HandleAllocated());
  list->Canvas()->SetBrushColor(clRed);
  list->Canvas()->FillRect(Rect(0, 0, 50, 50));  // no device: nothing happens
}
