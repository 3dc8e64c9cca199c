// The widget's Qt face: its whole paint (QWidget::render, as a paint event runs it) with the
// text on the bar and without, and the delegate's look at the cells it painted, once a tick,
// in a table of 10,000 rows of which about 20 show.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QTableView>

#include <deque>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchScenes.h"
#include "model/kyProgressFeed.h"
#include "widgets/KyProgressItemDelegate.h"
#include "widgets/KyProgressPainter.h"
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

// Counts the painters begun on the widget.
class TPainterCountingWidget : public KyProgressWidget {
public:
  mutable int painters = 0;

protected:
  void initPainter(QPainter* painter) const override {
    ++painters;
    KyProgressWidget::initPainter(painter);
  }
};

// The same widget on screen: a repaint of the whole widget, its paint event redirected to the
// window's backing store, which it paints with the text and without, without a painter.
void WidgetTextOnScreen(benchmark::State& state, kybench::TLook look, bool text) {
  TPainterCountingWidget widget;
  const kybench::TTarget& t = kybench::TargetNamed("518x25");
  widget.setThemed(look == kybench::lkThemed);
  widget.setDrawScheme(look == kybench::lkThemed ? KyProgressWidget::dsWindowsThemeXP
                                                 : KyProgressWidget::dsWindowsXP_1);
  kybench::FillList(*widget.stateList(), 5);
  widget.setTextVisible(text);
  widget.resize(t.Width, t.Height);
  widget.show();
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  widget.painters = 0;
  widget.repaint();
  if (widget.painters != 0) {
    state.SkipWithError("the paint on screen took a painter");
    return;
  }
  for (auto _ : state) widget.repaint();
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
      // A whole part done or not: a change that moves pixels (one that moves none costs no
      // repaint).
      list.SetProcessed(list.Items(0), (amount % 2) * 1000);
    }
    repainted += delegate->checkCells();
  }
  if (changed > 0 && repainted == 0) state.SkipWithError("no cell was repainted");
  state.counters["watched_rows"] = benchmark::Counter(view.rowAt(view.viewport()->height() - 1) + 1);
}

// Counts the paints a widget receives.
class TPaintCounter : public QObject {
public:
  explicit TPaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  std::int64_t paints = 0;

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// A shown widget of a million parts fed `changes` random small amounts through the feed, each
// drained and given to the event loop at once, as a feed's timer does. Reported: the paints it
// took, and how many of the changes moved a pixel (a picture after every change, worked out
// once before the timed runs on the same changes).
void WidgetFeed(benchmark::State& state, int parts, int changes) {
  KyProgressWidget widget;
  TkyResourceStateList* list = widget.stateList();
  list->InitItems(parts, parts);
  widget.resize(518, 25);
  widget.show();
  TkyProgressFeed feed(list);
  const auto settle = [] {
    for (int i = 0; i < 2; ++i) QApplication::processEvents();
  };
  settle();
  const auto reset = [&] {
    list->BeginUpdate();
    for (int i = 0; i < parts; ++i)
      if (list->Items(i)->Processed() != 0) list->SetProcessed(list->Items(i), 0);
    list->EndUpdate();
    settle();
  };
  const auto feedAll = [&](const std::function<void()>& after) {
    std::mt19937 random(5);
    for (int i = 0; i < changes; ++i) {
      feed.Add(static_cast<int>(random() % static_cast<unsigned>(parts)), 1 + random() % 100);
      feed.Drain();
      settle();
      after();
    }
  };
  // The plain rule: a picture after every change.
  KyProgressPainter reference;
  const double ratio = widget.devicePixelRatioF();
  const QSize size = KyDeviceRect(widget.rect(), ratio).size();
  const auto picture = [&] {
    const TSurface& s =
        reference.Render(size, ratio, *widget.bar(), list, widget.palette().color(QPalette::Window), false,
                         KyPaletteLookOf(widget.palette(), false));
    return std::vector<TPixel>(s.Bits(), s.Bits() + std::size_t(s.Width()) * std::size_t(s.Height()));
  };
  std::vector<TPixel> shown = picture();
  std::int64_t moved = 0;
  TPaintCounter counter(&widget);
  feedAll([&] {
    std::vector<TPixel> now = picture();
    if (now != shown) {
      ++moved;
      shown = std::move(now);
    }
  });
  if (counter.paints < moved) {
    state.SkipWithError("a change that moved a pixel was not painted");
    return;
  }
  std::int64_t paints = 0;
  for (auto _ : state) {
    state.PauseTiming();
    reset();
    counter.paints = 0;
    state.ResumeTiming();
    feedAll([] {});
    paints = counter.paints;
  }
  state.counters["paints"] = benchmark::Counter(static_cast<double>(paints));
  state.counters["pixel_changes"] = benchmark::Counter(static_cast<double>(moved));
}

[[maybe_unused]] const bool registered = [] {
  for (const kybench::TLook look : {kybench::lk3D, kybench::lkThemed})
    for (const bool text : {false, true}) {
      const std::string name = std::string("widget_text/") + kybench::LookName(look) +
                               "/518x25/parts:5/text:" + (text ? "on" : "off");
      benchmark::RegisterBenchmark(name.c_str(), WidgetText, look, text);
      const std::string screen = std::string("widget_text_screen/") + kybench::LookName(look) +
                                 "/518x25/parts:5/text:" + (text ? "on" : "off");
      benchmark::RegisterBenchmark(screen.c_str(), WidgetTextOnScreen, look, text);
    }
  for (const int changed : {0, 1})
    benchmark::RegisterBenchmark(("delegate_check/rows:10000/changed:" + std::to_string(changed)).c_str(),
                                 DelegateCheck, 10000, changed);
  benchmark::RegisterBenchmark("widget_feed/parts:1000000/changes:10000", WidgetFeed, 1000000, 10000)
      ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
