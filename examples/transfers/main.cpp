// kyprogress-transfers: a table of transfers, each row with a progress cell painted by
// KyProgressItemDelegate, and below it a KyProgressWidget that follows the selected row.
// A timer plays the part of the network: every tick moves the parts of each transfer on.
//
//   kyprogress-transfers [--quit-after MS] [--screenshot FILE]
#include <QAbstractTableModel>
#include <QApplication>
#include <QCommandLineParser>
#include <QHeaderView>
#include <QMainWindow>
#include <QRandomGenerator>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>
#include <vector>

#include "widgets/KyDisplay.h"
#include "widgets/KyProgressItemDelegate.h"
#include "widgets/KyProgressProxyModel.h"
#include "widgets/KyProgressWidget.h"
#include "widgets/KyTaskbarProgress.h"

using namespace ky;

namespace {

struct Transfer {
  QString name;
  std::unique_ptr<TkyResourceStateList> parts = std::make_unique<TkyResourceStateList>();
};

class TransferModel : public QAbstractTableModel {
public:
  enum Column { Name, Progress, Percent, ColumnCount };

  TransferModel() {
    const struct {
      const char* name;
      int parts;
      std::int64_t size;
    } transfers[] = {{"debian-12.iso", 8, 658'505'728},
                     {"photos-2026.tar", 5, 41'943'040},
                     {"backup/home", 64, 5'368'709'120},
                     {"build-logs.zip", 3, 1'048'576}};
    for (const auto& t : transfers) {
      Transfer transfer;
      transfer.name = QString::fromLatin1(t.name);
      transfer.parts->InitItems(t.parts, t.size);
      transfers_.push_back(std::move(transfer));
    }
  }

  TkyResourceStateList* ListAt(int row) const {
    return row >= 0 && row < rowCount() ? transfers_[static_cast<std::size_t>(row)].parts.get() : nullptr;
  }

  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(transfers_.size());
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : ColumnCount;
  }

  QVariant data(const QModelIndex& index, int role) const override {
    TkyResourceStateList* list = ListAt(index.row());
    if (list == nullptr) return {};
    if (index.column() == Progress && role == KyProgressItemDelegate::DefaultRole)
      return QVariant::fromValue<KyProgressListPointer>(list);
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
      case Name: return transfers_[static_cast<std::size_t>(index.row())].name;
      case Percent: return QStringLiteral("%1 %").arg(KyProgressPercent(list));
      default: return {};
    }
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
      case Name: return QStringLiteral("File");
      case Progress: return QStringLiteral("Progress");
      case Percent: return QStringLiteral("Done");
      default: return {};
    }
  }

  // One tick of the network: each part in process receives a random share of its size;
  // now and then a part fails or reports errors. One batch per transfer, so that its
  // widget hears of the tick once.
  void Tick() {
    QRandomGenerator& random = *QRandomGenerator::global();
    for (Transfer& transfer : transfers_) {
      TkyResourceStateList* list = transfer.parts.get();
      list->BeginUpdate();
      for (int i = 0; i < list->Count(); ++i) {
        TkyResourceStateItem* part = list->Items(i);
        const TkyResourceStatus status = part->Status();
        if (status == rsSuccess || status == rsFailed) continue;
        if (status == rsUnknown) list->SetStatus(part, rsProcess);
        const std::int64_t step = part->Size() / 40 + 1;
        const std::int64_t next = std::min(
            part->Size(), part->Processed() + static_cast<std::int64_t>(random.bounded(qint64{2 * step})));
        list->SetProcessed(part, next);
        const quint32 dice = random.bounded(1000u);
        if (next == part->Size())
          list->SetStatus(part, rsSuccess);
        else if (dice < 2)
          list->SetStatus(part, rsFailed);
        else if (dice < 6)
          list->SetStatus(part, rsErrors);
      }
      list->UpdateStatistics();
      list->EndUpdate();
    }
    Q_EMIT dataChanged(index(0, Progress), index(rowCount() - 1, Percent));
  }

private:
  std::vector<Transfer> transfers_;
};

}  // namespace

int main(int argc, char** argv) {
  if (!KyDisplayNamed(argc, argv)) {
    std::fprintf(stderr,
                 "kyprogress-transfers: there is no display to show the window on (DISPLAY and "
                 "WAYLAND_DISPLAY are unset).\n");
    return 1;
  }
  QApplication app(argc, argv);
  QGuiApplication::setDesktopFileName(QStringLiteral("org.kyprogress.Transfers"));
  QCommandLineParser options;
  options.addHelpOption();
  const QCommandLineOption quitAfter("quit-after", "Quits after MS milliseconds.", "MS");
  const QCommandLineOption screenshot("screenshot", "Saves the window to FILE before quitting.", "FILE");
  options.addOption(quitAfter);
  options.addOption(screenshot);
  options.process(app);

  TransferModel model;
  // The progress cells read out by screen readers: percent, summary and tooltip.
  KyProgressProxyModel cells;
  cells.setSourceModel(&model);
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Transfers"));
  auto* central = new QWidget;
  auto* layout = new QVBoxLayout(central);
  auto* table = new QTableView;
  table->setModel(&cells);
  auto* delegate = new KyProgressItemDelegate(table);
  table->setItemDelegateForColumn(TransferModel::Progress, delegate);
  // The cells' descriptions and tooltips tell the time left, from the delegate's rates.
  cells.setDelegate(delegate);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->horizontalHeader()->setSectionResizeMode(TransferModel::Progress, QHeaderView::Stretch);
  table->verticalHeader()->hide();
  layout->addWidget(table);

  // The selected transfer on the desktop's taskbar entry as well.
  KyTaskbarProgress taskbar;

  // The detail bar: the selected transfer's list, a taller look with the total on top.
  auto* detail = new KyProgressWidget;
  detail->setProgressSplit(35);
  detail->setMinimumHeight(32);
  layout->addWidget(detail);
  QObject::connect(table->selectionModel(), &QItemSelectionModel::currentRowChanged, detail,
                   [&model, detail, &taskbar](const QModelIndex& current) {
                     detail->setStateList(model.ListAt(current.row()));
                     taskbar.setStateList(model.ListAt(current.row()));
                   });
  table->selectRow(0);

  QTimer network;
  QObject::connect(&network, &QTimer::timeout, &model, [&model] { model.Tick(); });
  network.start(100);

  window.setCentralWidget(central);
  window.resize(640, 300);
  window.show();

  if (options.isSet(quitAfter)) {
    QTimer::singleShot(options.value(quitAfter).toInt(), &window, [&] {
      if (options.isSet(screenshot)) window.grab().save(options.value(screenshot));
      app.quit();
    });
  }
  const int result = app.exec();
  // The detail bar lets its list go before the model frees it.
  detail->setStateList(nullptr);
  taskbar.setStateList(nullptr);
  return result;
}
