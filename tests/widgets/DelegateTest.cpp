// KyProgressItemDelegate in a real QTableView: the bar's picture in a cell, selected and
// not, lists by pointer and by shared pointer, and tooltips through helpEvent.
#include <QApplication>
#include <QHelpEvent>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/PixelTest.h"
#include "tests/widgets/WidgetsTestSupport.h"
#include "widgets/KyProgressItemDelegate.h"

using namespace ky;

namespace {

using namespace kytest;

// A table of three transfers: a name, then the progress cell. The first two rows hold their
// list by pointer, the third by shared pointer.
struct Table {
  Table() {
    FillParts(first, 1000, {{1000, rsSuccess}, {310, rsFailed}, {420, rsProcess}});
    FillParts(second, 1000, {{700, rsErrors}, {0, rsUnknown}});
    FillParts(*third, 1000, {{1000, rsSuccess}, {1000, rsSuccess}});
    model.setColumnCount(2);
    const auto add = [this](const char* name, const QVariant& list) {
      auto* progress = new QStandardItem;
      progress->setData(list, KyProgressItemDelegate::DefaultRole);
      model.appendRow({new QStandardItem(name), progress});
    };
    add("first", QVariant::fromValue<KyProgressListPointer>(&first));
    add("second", QVariant::fromValue<KyProgressListPointer>(&second));
    add("third", QVariant::fromValue(third));
    view.setModel(&model);
    delegate = new KyProgressItemDelegate(&view);
    view.setItemDelegateForColumn(1, delegate);
    view.setColumnWidth(1, 300);
    view.resize(480, 200);
    view.show();
    Settle();
  }

  // The device pixels the bar of a row shows, cut from the viewport's picture.
  TSurface BarPixels(int row) {
    const QImage shown = Grab(*view.viewport());
    const double ratio = view.viewport()->devicePixelRatioF();
    const QRect bar =
        KyDeviceRect(KyProgressItemDelegate::barRect(view.visualRect(model.index(row, 1))), ratio);
    return ToSurface(shown.copy(bar));
  }

  // What DrawProgress paints for a list with the delegate's look over the same pixels.
  TSurface Expected(TkyResourceStateList* list, QSize size) {
    KyProgressPainter painter;
    const TSurface& picture = painter.Render(size, view.viewport()->devicePixelRatioF(), *delegate->bar(),
                                             list, view.palette().color(QPalette::Base));
    TSurface copy(picture.Width(), picture.Height());
    for (int y = 0; y < picture.Height(); ++y)
      for (int x = 0; x < picture.Width(); ++x) copy.SetPixel(x, y, picture.Pixel(x, y));
    return copy;
  }

  TkyResourceStateList first, second;
  std::shared_ptr<TkyResourceStateList> third = std::make_shared<TkyResourceStateList>();
  QStandardItemModel model;
  QTableView view;
  KyProgressItemDelegate* delegate = nullptr;
};

int Differing(const TSurface& a, const TSurface& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return -1;
  int n = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) n += a.Pixel(x, y) != b.Pixel(x, y);
  return n;
}

TEST(Delegate, PaintsEachCellsListWithItsLook) {
  Table table;
  TkyResourceStateList* lists[] = {&table.first, &table.second, table.third.get()};
  for (int row = 0; row < 3; ++row) {
    const TSurface shown = table.BarPixels(row);
    EXPECT_EQ(Differing(shown, table.Expected(lists[row], QSize(shown.Width(), shown.Height()))), 0)
        << "row " << row;
  }
}

// A selected row shows the selection around the bar, and the bar itself unchanged.
TEST(Delegate, SelectedRowsKeepTheBarReadable) {
  Table table;
  const TSurface before = table.BarPixels(1);
  table.view.selectRow(1);
  Settle();
  EXPECT_EQ(Differing(table.BarPixels(1), before), 0);

  const QImage shown = Grab(*table.view.viewport());
  const double ratio = table.view.viewport()->devicePixelRatioF();
  const QRect cell = KyDeviceRect(table.view.visualRect(table.model.index(1, 1)), ratio);
  const QRect unselected = KyDeviceRect(table.view.visualRect(table.model.index(0, 1)), ratio);
  // The margin, a device pixel in from the cell's left edge, halfway down.
  const QRgb selectedMargin = shown.pixel(cell.left() + 1, cell.center().y());
  const QRgb plainMargin = shown.pixel(unselected.left() + 1, unselected.center().y());
  EXPECT_NE(selectedMargin, plainMargin);
  EXPECT_EQ(QColor(selectedMargin), table.view.palette().color(QPalette::Active, QPalette::Highlight));
}

TEST(Delegate, ToolTipsComeThroughHelpEvent) {
  Table table;
  const QRect bar = KyProgressItemDelegate::barRect(table.view.visualRect(table.model.index(0, 1)));
  // Three parts: the middle of the bar is the second, failed one.
  const QPoint middle(bar.center().x(), bar.bottom() - 2);
  QHelpEvent event(QEvent::ToolTip, middle, table.view.viewport()->mapToGlobal(middle));
  QApplication::sendEvent(table.view.viewport(), &event);
  EXPECT_EQ(QToolTip::text().toStdString(), "Part 2 of 3: failed, 310 of 1,000 (31 %)");
  QToolTip::hideText();

  // The name column keeps its ordinary tooltips (none here).
  const QRect name = table.view.visualRect(table.model.index(2, 0));
  EXPECT_EQ(table.delegate->toolTipAt(QStyleOptionViewItem(), table.model.index(2, 0), name.center(), 1.0)
                .toStdString(),
            "");
}

// Cells follow their lists: a change of a list shown in a cell repaints that cell, with no
// call to the model or the view.
TEST(DelegateCells, AChangedListRepaintsItsCellAlone) {
  Table table;
  EXPECT_EQ(table.delegate->checkCells(), 0) << "nothing changed yet";
  table.first.SetProcessed(table.first.Items(1), 1000);
  table.first.SetStatus(table.first.Items(1), rsSuccess);
  EXPECT_EQ(table.delegate->checkCells(), 1);
  Settle();
  const TSurface shown = table.BarPixels(0);
  EXPECT_EQ(Differing(shown, table.Expected(&table.first, QSize(shown.Width(), shown.Height()))), 0);
  EXPECT_EQ(table.delegate->checkCells(), 0) << "the repaint watched the cell afresh";
}

// The delegate's own timer does the looking: the cell shows the change within its interval.
TEST(DelegateCells, TheTimerBringsTheChangeToTheScreen) {
  Table table;
  table.third->SetProcessed(table.third->Items(1), 250);
  table.third->SetStatus(table.third->Items(1), rsErrors);
  const TSurface before = table.BarPixels(2);
  const TSurface expected = table.Expected(table.third.get(), QSize(before.Width(), before.Height()));
  bool shown = false;
  for (int round = 0; round < 100 && !shown; ++round) {
    QTest::qWait(10);
    shown = Differing(table.BarPixels(2), expected) == 0;
  }
  EXPECT_TRUE(shown);
}

// A hidden view is not looked at; shown again, it paints what the list holds now.
TEST(DelegateCells, AHiddenViewCostsNothingAndCatchesUpWhenShown) {
  Table table;
  table.view.hide();
  table.second.SetProcessed(table.second.Items(1), 500);
  EXPECT_EQ(table.delegate->checkCells(), 0);
  table.view.show();
  Settle();
  const TSurface shown = table.BarPixels(1);
  EXPECT_EQ(Differing(shown, table.Expected(&table.second, QSize(shown.Width(), shown.Height()))), 0);
}

// Rows that go, and lists that the model hands out anew, are never read from the cells kept.
TEST(DelegateCells, RowsThatGoAreForgotten) {
  Table table;
  table.model.removeRow(0);
  Settle();
  table.first.SetProcessed(table.first.Items(0), 0);  // no longer shown anywhere
  EXPECT_EQ(table.delegate->checkCells(), 0);
  table.second.SetProcessed(table.second.Items(1), 900);  // now in the first row
  EXPECT_EQ(table.delegate->checkCells(), 1);
}

}  // namespace
