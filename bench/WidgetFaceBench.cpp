// The widget's Qt face: its whole paint (QWidget::render, as a paint event runs it) with the
// text on the bar and without, and the delegate's look at the cells it painted, once a tick,
// in a table of 10,000 rows of which about 20 show.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QStandardItemModel>
#include <QTableView>

#include <deque>
#include <string>

#include "bench/BenchScenes.h"
#include "widgets/KyProgressItemDelegate.h"
#include "widgets/KyProgressWidget.h"

using namespace ky;

namespace {

void WidgetText(benchmark::State& state, kybench::TLook look, bool text) {
  KyProgressWidget widget;
  const kybench::TTarget& t = kybench::TargetNamed("518x25");
  if (look == kybench::lkThemed) {
    widget.setThemed(true);
    widget.setDrawScheme(KyProgressWidget::dsWindowsThemeXP);
  } else {
    widget.setThemed(false);
    widget.setDrawScheme(KyProgressWidget::dsWindowsXP_1);
  }
  kybench::FillList(*widget.stateList(), 5);
  widget.setTextVisible(text);
  widget.resize(t.Width, t.Height);
  QImage device(t.Width, t.Height, QImage::Format_RGB32);
  widget.render(&device);
  for (auto _ : state) {
    widget.render(&device);
    benchmark::DoNotOptimize(device.constBits());
  }
}

// A table whose progress column holds a list a row, shown so that about 20 rows are painted
// and watched. Each iteration is one tick of the delegate's watch: with `changed` lists
// moved on before it (among the visible rows), or none.
void DelegateCheck(benchmark::State& state, int rows, int changed) {
  std::deque<TkyResourceStateList> lists(static_cast<std::size_t>(rows));
  QStandardItemModel model(rows, 2);
  for (int row = 0; row < rows; ++row) {
    TkyResourceStateList& list = lists[static_cast<std::size_t>(row)];
    list.InitItems(4, 4000);
    model.setData(model.index(row, 0), QString::number(row));
    model.setData(model.index(row, 1), QVariant::fromValue<KyProgressListPointer>(&list),
                  KyProgressItemDelegate::DefaultRole);
  }
  QTableView view;
  view.setModel(&model);
  auto* delegate = new KyProgressItemDelegate(&view);
  view.setItemDelegateForColumn(1, delegate);
  delegate->setWatchInterval(1000000);  // the benchmark is the only tick
  view.resize(400, 20 * view.verticalHeader()->defaultSectionSize() + view.horizontalHeader()->height() + 4);
  view.show();
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  if (delegate->checkCells() != 0) {
    state.SkipWithError("a cell changed with no change to its list");
    return;
  }
  std::int64_t amount = 0;
  std::int64_t repainted = 0;
  for (auto _ : state) {
    ++amount;
    for (int i = 0; i < changed; ++i) {
      TkyResourceStateList& list = lists[static_cast<std::size_t>(i)];
      list.SetProcessed(list.Items(0), amount % 1000);
    }
    repainted += delegate->checkCells();
  }
  if (changed > 0 && repainted == 0) state.SkipWithError("no cell was repainted");
  state.counters["watched_rows"] = benchmark::Counter(view.rowAt(view.viewport()->height() - 1) + 1);
}

[[maybe_unused]] const bool registered = [] {
  for (const kybench::TLook look : {kybench::lk3D, kybench::lkThemed})
    for (const bool text : {false, true}) {
      const std::string name = std::string("widget_text/") + kybench::LookName(look) +
                               "/518x25/parts:5/text:" + (text ? "on" : "off");
      benchmark::RegisterBenchmark(name.c_str(), WidgetText, look, text);
    }
  for (const int changed : {0, 1})
    benchmark::RegisterBenchmark(("delegate_check/rows:10000/changed:" + std::to_string(changed)).c_str(),
                                 DelegateCheck, 10000, changed);
  return true;
}();

}  // namespace
