// The window the AT-SPI client test reads: a KyProgressWidget and a QTableView whose progress
// column is painted by KyProgressItemDelegate over a KyProgressProxyModel. The client drives it
// through standard input, one command a line:
//   fail   the widget's next part fails
//   cell   the table's first list gets its waiting part done
//   busy   the widget's list becomes busy (its size not known)
//   quit   ends the program (so does the end of the input)
// It prints "ready" once the window is shown, and ends by itself after a minute, whatever
// happens, so that a stuck client never leaves it behind.
#include <QApplication>
#include <QHeaderView>
#include <QSocketNotifier>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "widgets/KyProgressItemDelegate.h"
#include "widgets/KyProgressProxyModel.h"
#include "widgets/KyProgressWidget.h"

using namespace ky;

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("kyprogress-atspi-window"));
  QApplication::setApplicationDisplayName(QStringLiteral("kyprogress-atspi-window"));

  QWidget window;
  window.setWindowTitle(QStringLiteral("kyProgress AT-SPI"));
  auto* layout = new QVBoxLayout(&window);

  // Ten parts of 100, all in process, 8 % done.
  auto* progress = new KyProgressWidget(&window);
  progress->setAccessibleName(QStringLiteral("Download"));
  progress->setPartCount(10, 1000);
  for (int i = 0; i < 10; ++i) {
    progress->setPartStatus(i, KyProgressWidget::rsProcess);
    progress->setPartProgress(i, i < 8 ? 10 : 0);
  }
  layout->addWidget(progress);

  TkyResourceStateList transfer;
  transfer.InitItems(5, 5000);
  const TkyResourceStatus statuses[] = {rsSuccess, rsSuccess, rsProcess, rsErrors, rsFailed};
  const std::int64_t amounts[] = {1000, 1000, 100, 0, 0};
  for (int i = 0; i < 5; ++i) {
    transfer.SetProcessed(transfer.Items(i), amounts[i]);
    transfer.SetStatus(transfer.Items(i), statuses[i]);
  }
  QStandardItemModel source(0, 2);
  source.setHorizontalHeaderLabels({QStringLiteral("File"), QStringLiteral("Progress")});
  auto* cell = new QStandardItem;
  cell->setData(QVariant::fromValue<KyProgressListPointer>(&transfer), KyProgressItemDelegate::DefaultRole);
  source.appendRow({new QStandardItem(QStringLiteral("disk.img")), cell});
  KyProgressProxyModel proxy;
  proxy.setSourceModel(&source);
  auto* table = new QTableView(&window);
  table->setModel(&proxy);
  table->setItemDelegateForColumn(1, new KyProgressItemDelegate(table));
  table->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(table);

  int nextFailure = 0;
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  std::string pending;
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char buffer[256];
    const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
    if (got <= 0) {
      QApplication::quit();
      return;
    }
    pending.append(buffer, static_cast<std::size_t>(got));
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
      const std::string command = pending.substr(0, end);
      pending.erase(0, end + 1);
      if (command == "fail" && nextFailure < 10) {
        progress->setPartStatus(nextFailure++, KyProgressWidget::rsFailed);
      } else if (command == "cell") {
        transfer.SetProcessed(transfer.Items(3), 1000);
        transfer.SetStatus(transfer.Items(3), rsSuccess);
      } else if (command == "busy") {
        progress->setBusy(true);
      } else if (command == "quit") {
        QApplication::quit();
      }
    }
  });

  QTimer::singleShot(60000, [] {
    std::fputs("kyprogress-atspi-window: no quit after a minute, ending\n", stderr);
    QApplication::exit(2);
  });

  window.resize(520, 240);
  window.show();
  QTimer::singleShot(0, [] {
    std::puts("ready");
    std::fflush(stdout);
  });
  return QApplication::exec();
}
