// Progress cells of an item view through KyProgressProxyModel: what Qt's table accessibility
// reads of a cell (name and description), its tooltip, and dataChanged for those roles when a
// shown cell's list changes.
#include <QAccessible>
#include <QApplication>
#include <QHelpEvent>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolTip>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/widgets/WidgetsTestSupport.h"
#include "widgets/KyProgressItemDelegate.h"
#include "widgets/KyProgressProxyModel.h"

using namespace ky;

namespace {

using namespace kytest;

// A name column and a progress column; the third row's progress cell brings its own
// accessible text, description and tooltip from the source model.
struct Cells {
  explicit Cells(bool sorted = false, KyProgressItemDelegate* cellDelegate = nullptr) {
    FillParts(first, 1000, {{1000, rsSuccess}, {310, rsFailed}, {420, rsProcess}});
    FillParts(second, 1000, {{700, rsErrors}, {0, rsUnknown}});
    FillParts(third, 1000, {{1000, rsSuccess}});
    const auto add = [this](const char* name, TkyResourceStateList* list) {
      auto* progress = new QStandardItem;
      progress->setData(QVariant::fromValue<KyProgressListPointer>(list),
                        KyProgressItemDelegate::DefaultRole);
      source.appendRow({new QStandardItem(name), progress});
      return progress;
    };
    add("first", &first);
    add("second", &second);
    QStandardItem* own = add("third", &third);
    own->setData(QStringLiteral("Finished"), Qt::AccessibleTextRole);
    own->setData(QStringLiteral("The nightly image"), Qt::AccessibleDescriptionRole);
    own->setData(QStringLiteral("Copied from the build host"), Qt::ToolTipRole);
    proxy.setSourceModel(&source);
    if (sorted) {
      sorter.setSourceModel(&proxy);
      sorter.sort(0, Qt::DescendingOrder);  // third, second, first
      view.setModel(&sorter);
    } else {
      view.setModel(&proxy);
    }
    delegate = cellDelegate != nullptr ? cellDelegate : new KyProgressItemDelegate(&view);
    delegate->setParent(&view);
    view.setItemDelegateForColumn(1, delegate);
    view.setColumnWidth(1, 300);
    view.resize(480, 200);
    view.show();
    Settle();
  }

  // The cell as assistive technology finds it: through the view's table interface.
  QAccessibleInterface* Cell(int row, int column) {
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&view);
    return table->tableInterface()->cellAt(row, column);
  }
  std::string Name(int row, int column) { return Cell(row, column)->text(QAccessible::Name).toStdString(); }
  std::string Description(int row, int column) {
    return Cell(row, column)->text(QAccessible::Description).toStdString();
  }
  std::string ToolTip(int row) { return proxy.index(row, 1).data(Qt::ToolTipRole).toString().toStdString(); }
  std::string Total(TkyResourceStateList& list, const char* head) {
    return std::string(head) + KyGroupedNumber(std::llround(list.Speed())).toStdString() + " per second";
  }

  TkyResourceStateList first, second, third;
  QStandardItemModel source;
  KyProgressProxyModel proxy;
  QSortFilterProxyModel sorter;
  QTableView view;
  KyProgressItemDelegate* delegate = nullptr;
};

TEST(AccessibleCells, AProgressCellAnswersWithItsPercentSummaryAndTotal) {
  Cells cells;
  struct Row {
    const char* name;
    const char* description;
    std::string tip;
  };
  const Row rows[] = {
      {"57 %", "57 %; 3 parts: 1 done, 1 in process, 1 failed",
       cells.Total(cells.first, "Total: in process, 1,730 of 3,000 (57 %), ")},
      {"35 %", "35 %; 2 parts: 1 with errors, 1 waiting",
       cells.Total(cells.second, "Total: with errors, 700 of 2,000 (35 %), ")},
      // The source model's own texts are kept; its description comes first.
      {"Finished", "The nightly image. 100 %; 1 part: 1 done", "Copied from the build host"},
  };
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(cells.Cell(row, 1)->role(), QAccessible::Cell);
    EXPECT_EQ(cells.Name(row, 1), rows[row].name);
    EXPECT_EQ(cells.Description(row, 1), rows[row].description);
    EXPECT_EQ(cells.ToolTip(row), rows[row].tip);
  }
  // Cells without a list are the source model's alone.
  EXPECT_EQ(cells.Name(1, 0), "second");
  EXPECT_EQ(cells.Description(1, 0), "");
  EXPECT_FALSE(cells.proxy.index(1, 0).data(Qt::ToolTipRole).isValid());
  // Every other role passes through.
  EXPECT_EQ(cells.proxy.index(0, 1).data(KyProgressItemDelegate::DefaultRole).value<KyProgressListPointer>(),
            &cells.first);
}

// A client that asks after a change reads the list as it is now, shown or not.
TEST(AccessibleCells, AnswersFollowTheListWithoutAnyRepaint) {
  Cells cells;
  cells.view.hide();
  cells.second.SetProcessed(cells.second.Items(1), 1000);
  cells.second.SetStatus(cells.second.Items(1), rsSuccess);
  EXPECT_EQ(cells.Name(1, 1), "85 %");
  EXPECT_EQ(cells.Description(1, 1), "85 %; 2 parts: 1 done, 1 with errors");
}

// A shown cell whose list changed is reported for the three roles, once per look of the
// delegate, and only that cell; nothing is reported while nothing changes or the view is hidden.
TEST(AccessibleCells, AChangedListReportsItsCellsRoles) {
  for (const bool sorted : {false, true}) {
    SCOPED_TRACE(sorted ? "under a sorting proxy" : "the view's own model");
    Cells cells(sorted);
    QSignalSpy spy(&cells.proxy, &QAbstractItemModel::dataChanged);
    EXPECT_EQ(cells.delegate->checkCells(), 0);
    EXPECT_EQ(spy.count(), 0);

    cells.first.SetStatus(cells.first.Items(1), rsTerminated);
    cells.first.SetStatus(cells.first.Items(2), rsSuccess);
    EXPECT_EQ(cells.delegate->checkCells(), 1);
    ASSERT_EQ(spy.count(), 1);
    const QModelIndex cell = cells.proxy.index(0, 1);
    EXPECT_EQ(spy[0][0].value<QModelIndex>(), cell);
    EXPECT_EQ(spy[0][1].value<QModelIndex>(), cell);
    EXPECT_EQ(spy[0][2].value<QList<int>>(), KyProgressProxyModel::progressRoles());
    EXPECT_EQ(cells.Description(sorted ? 2 : 0, 1), "57 %; 3 parts: 2 done, 1 terminated");

    // Until the cell is painted again it is not looked at; painted, it is watched afresh.
    EXPECT_EQ(cells.delegate->checkCells(), 0);
    Settle();
    EXPECT_EQ(cells.delegate->checkCells(), 0);
    EXPECT_EQ(spy.count(), 1);

    cells.view.hide();
    cells.second.SetProcessed(cells.second.Items(1), 10);
    EXPECT_EQ(cells.delegate->checkCells(), 0);
    EXPECT_EQ(spy.count(), 1) << "a hidden view reports nothing";
  }
}

// Off the bar, in the cell's margin, the cell's tooltip is the model's.
TEST(AccessibleCells, TheMarginShowsTheCellsTooltip) {
  Cells cells;
  const QRect cell = cells.view.visualRect(cells.proxy.index(1, 1));
  const QPoint margin(cell.left() + 1, cell.center().y());
  QHelpEvent event(QEvent::ToolTip, margin, cells.view.viewport()->mapToGlobal(margin));
  QApplication::sendEvent(cells.view.viewport(), &event);
  EXPECT_EQ(QToolTip::text().toStdString(), cells.ToolTip(1));
  QToolTip::hideText();
}

// The offscreen platform has no accessibility bridge, so QAccessible is never active there:
// a delegate that listens as assistive technology would records what it announces.
class ListenedDelegate : public KyProgressItemDelegate {
public:
  struct Told {
    int row, column;
    QAccessible::Event change;
    bool operator==(const Told&) const = default;
  };
  std::vector<Told> told;

protected:
  bool AccessibilityActive() const override { return true; }
  void AnnounceCell(QAbstractItemView* view, const QModelIndex& index, QAccessible::Event change) override {
    told.push_back({index.row(), index.column(), change});
    KyProgressItemDelegate::AnnounceCell(view, index, change);
  }
};
void PrintTo(const ListenedDelegate::Told& t, std::ostream* os) {
  *os << "(" << t.row << ", " << t.column << ", " << static_cast<int>(t.change) << ")";
}

// The bridge passes on events of cells only: a cell whose texts moved is announced once per
// look, with the text that moved, and a change that leaves its texts as they were is silent.
TEST(AccessibleCells, AChangedCellIsAnnouncedForTheTextsThatMoved) {
  auto* listened = new ListenedDelegate;
  Cells cells(true, listened);  // under a sorting proxy: rows of the view, not of the source
  using Told = ListenedDelegate::Told;
  using Tolds = std::vector<Told>;

  // The percent and the summary move, many times before one look.
  for (int amount = 0; amount <= 1000; amount += 100)
    cells.second.SetProcessed(cells.second.Items(1), amount);
  EXPECT_EQ(cells.delegate->checkCells(), 1);
  EXPECT_EQ(listened->told,
            (Tolds{{1, 1, QAccessible::NameChanged}, {1, 1, QAccessible::DescriptionChanged}}));
  Settle();  // the repaint keeps the texts it shows

  // Only the summary moves.
  listened->told.clear();
  cells.second.SetStatus(cells.second.Items(1), rsSuccess);
  EXPECT_EQ(cells.delegate->checkCells(), 1);
  EXPECT_EQ(listened->told, (Tolds{{1, 1, QAccessible::DescriptionChanged}}));
  Settle();

  // The list moves, but neither a pixel nor a text does: no repaint, nothing to announce.
  listened->told.clear();
  cells.second.SetProcessed(cells.second.Items(1), 1001);
  EXPECT_EQ(cells.delegate->checkCells(), 0);
  EXPECT_EQ(listened->told, Tolds{});
  Settle();

  // A hidden view announces nothing.
  cells.view.hide();
  cells.second.SetStatus(cells.second.Items(0), rsFailed);
  EXPECT_EQ(cells.delegate->checkCells(), 0);
  EXPECT_EQ(listened->told, Tolds{});
}

}  // namespace
