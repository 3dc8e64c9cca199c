// Time and work of unknown size in progress cells: the rates the delegate keeps per shown list
// (and forgets with the cells), the figures in tooltips and descriptions, and busy cells'
// stripe moving through the delegate's looks.
#include <QApplication>
#include <QPaintEvent>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/widgets/WidgetsTestSupport.h"
#include "widgets/KyProgressItemDelegate.h"
#include "widgets/KyProgressProxyModel.h"

using namespace ky;
using namespace kytest;

namespace {

// Keeps the rectangle of every paint of a viewport.
class PaintLog : public QObject {
public:
  std::vector<QRect> rects;

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) rects.push_back(static_cast<QPaintEvent*>(event)->rect());
    return false;
  }
};

// Two rows of progress through a KyProgressProxyModel that reads the delegate's rates; the
// second row's list is shared, so that the test can let it go.
struct Table {
  Table() {
    FillParts(first, 1000, {{100, rsProcess}, {0, rsUnknown}});
    FillParts(*second, 1000, {{500, rsProcess}});
    model.setColumnCount(1);
    for (const QVariant& list :
         {QVariant::fromValue<KyProgressListPointer>(&first), QVariant::fromValue(second)}) {
      auto* cell = new QStandardItem;
      cell->setData(list, KyProgressItemDelegate::DefaultRole);
      model.appendRow(cell);
    }
    proxy.setSourceModel(&model);
    view.setModel(&proxy);
    delegate = new KyProgressItemDelegate(&view);
    delegate->setWatchInterval(1000000);  // the test looks by itself
    delegate->setReducedMotion(false);
    proxy.setDelegate(delegate);
    view.setItemDelegate(delegate);
    view.setColumnWidth(0, 300);
    view.resize(400, 200);
    view.show();
    Settle();
  }
  QRect BarOf(int row) const { return KyProgressItemDelegate::barRect(view.visualRect(proxy.index(row, 0))); }

  TkyResourceStateList first;
  std::shared_ptr<TkyResourceStateList> second = std::make_shared<TkyResourceStateList>();
  QStandardItemModel model;
  KyProgressProxyModel proxy;
  QTableView view;
  KyProgressItemDelegate* delegate = nullptr;
};

TEST(DelegateRates, KeptPerShownListAndForgottenWithTheCells) {
  Table table;
  EXPECT_EQ(table.delegate->keptRates(), 2u);
  EXPECT_NE(table.delegate->ratesOf(&table.first), nullptr);

  // The row goes and its list with it: its rates go at the next look, and the freed list is
  // never read (a sanitizer build would say so).
  table.model.removeRow(1);
  table.second.reset();
  Settle();
  table.delegate->checkCells();
  EXPECT_EQ(table.delegate->keptRates(), 1u);

  // A hidden view keeps none.
  table.view.hide();
  table.delegate->checkCells();
  EXPECT_EQ(table.delegate->keptRates(), 0u);
  EXPECT_EQ(table.delegate->ratesOf(&table.first), nullptr);
}

// After a second of steady progress the cell's tooltip and description carry the figures.
TEST(DelegateRates, TooltipsAndDescriptionsCarryTheFigures) {
  Table table;
  for (int step = 1; step <= 12; ++step) {
    QTest::qWait(100);
    table.first.SetProcessed(table.first.Items(0), 100 + 20 * step);
    table.delegate->checkCells();
    Settle();  // the repaint watches the cell afresh
  }
  const TkyProgressRates* rates = table.delegate->ratesOf(&table.first);
  ASSERT_NE(rates, nullptr);
  ASSERT_GE(rates->Elapsed(), 1.0);
  const QRect bar = table.BarOf(0);
  QStyleOptionViewItem option;
  option.rect = table.view.visualRect(table.proxy.index(0, 0));
  option.widget = &table.view;
  const std::string tip =
      table.delegate
          ->toolTipAt(option, table.proxy.index(0, 0), QPoint(bar.left() + 3, bar.bottom() - 2), 1.0)
          .toStdString();
  EXPECT_NE(tip.find("Part 1 of 2: in process, "), std::string::npos) << tip;
  EXPECT_NE(tip.find(" per second, "), std::string::npos) << tip;
  EXPECT_NE(tip.find(" left"), std::string::npos) << tip;
  const std::string description =
      table.proxy.data(table.proxy.index(0, 0), Qt::AccessibleDescriptionRole).toString().toStdString();
  EXPECT_NE(description.find(" left; 2 parts"), std::string::npos) << description;
}

TEST(DelegateBusy, ABusyCellsStripeMovesInItsPlaceOnlyUnlessMotionIsReduced) {
  for (bool reduced : {false, true}) {
    SCOPED_TRACE(reduced ? "reduced motion" : "moving");
    Table table;
    table.delegate->setReducedMotion(reduced);
    table.first.SetBusy(table.first.Items(1), true);
    table.delegate->checkCells();
    Settle();
    PaintLog log;
    table.view.viewport()->installEventFilter(&log);
    for (int frame = 0; frame < 4; ++frame) {
      QTest::qWait(40);
      EXPECT_EQ(table.delegate->checkCells(), 0) << "a moving stripe is no change of the list";
      Settle();
    }
    if (reduced) {
      EXPECT_TRUE(log.rects.empty());
      continue;
    }
    ASSERT_FALSE(log.rects.empty());
    // The second part's half of the first row's bar, with a logical pixel to spare all round
    // for the rounding out to logical pixels at any device pixel ratio.
    const QRect bar = table.BarOf(0);
    const QRect place = QRect(QPoint(bar.center().x(), bar.top()), bar.bottomRight()).adjusted(-1, -1, 1, 1);
    for (const QRect& rect : log.rects)
      EXPECT_TRUE(place.contains(rect))
          << rect.x() << ", " << rect.y() << ", " << rect.width() << " x " << rect.height();
  }
}

}  // namespace
