// Includes every installed header (the others come in through these) beside names of its
// own that the toolkit also has (Neighbours.h), and uses the model, its feed, the bar and the
// widgets: a feed filled from another thread, a bar painted into a TBitmap and written out
// as form text, the widget and the delegate painted into QImages. Prints what it painted; ends with status
// 1 when a picture is not what the list says.
//   QT_QPA_PLATFORM=offscreen consumer-neighbours
#include "Neighbours.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>

#include <cstdio>
#include <thread>

#include "component/kyProgressBar.h"
#include "kyProgressVersion.h"
#include "model/kyProgressFeed.h"
#include "model/kyResourceState.h"
#include "toolkit/core/FormText.h"
#include "toolkit/core/HighResCounter.h"
#include "toolkit/graphics/Font.h"
#include "toolkit/themes/Themes.h"
#include "widgets/KyDisplay.h"
#include "widgets/KyProgressItemDelegate.h"
#include "widgets/KyProgressWidget.h"

static_assert(__cplusplus >= 202002L, "the package's targets bring C++20");

namespace {

int failures = 0;

void Check(bool ok, const char* what) {
  std::printf("%s: %s\n", ok ? "ok  " : "FAIL", what);
  if (!ok) ++failures;
}

}  // namespace

int main(int argc, char** argv) {
  // The program's own names are still its own (ky's alClient is 5, rsFailed 2, bsNone 0).
  const Exception exception{};
  const TRect rect{};
  HDC dc = nullptr;
  (void)exception;
  (void)rect;
  (void)dc;
  Check(alClient + rsFailed + bsNone == 3, "the program's own enumerators are its own");

  // Four parts of 1000, filled from a worker thread through a feed.
  ky::TkyResourceStateList list;
  list.InitItems(4, 4000);
  ky::TkyProgressFeed feed(&list);
  std::thread worker([&feed] {
    for (int part = 0; part < 4; ++part) feed.Add(part, 250 * (part + 1));
    feed.SetStatus(3, ky::rsSuccess);
    feed.SetStatus(1, ky::rsFailed);
  });
  worker.join();
  Check(feed.Drain() == 4, "the feed brings four changed parts");
  Check(list.Items(3)->Processed() == 1000 && list.Items(3)->Status() == ky::rsSuccess,
        "the last part is done");
  Check(list.Items(1)->Status() == ky::rsFailed, "the second part failed");

  // The bar's flat look into a bitmap of the toolkit: the failed part in its colour.
  ky::TkyProgressBar bar(nullptr);
  bar.SetUseWindowsThemes(false);
  bar.SetStyle(ky::dsFlat);
  bar.Colors()->ItemColors()->SetStatusFailed(ky::clRed);
  ky::TBitmap picture;
  picture.SetSize(400, 20);
  bar.DrawProgress(&list, picture.Canvas(), ky::Rect(0, 0, 400, 20));
  int red = 0;
  for (std::int32_t x = 0; x < picture.Width(); ++x)
    if (ky::PixelToColor(picture.Surface()->Pixel(x, 15)) == ky::clRed) ++red;
  Check(red > 20 && red < 100, "the bitmap shows the failed part in its colour");
  Check(ky::WriteComponentText(&bar).find(": TkyProgressBar") != std::string::npos,
        "the bar's form text names its class");

  QApplication app(argc, argv);
  // The widget into a QImage.
  ky::KyProgressWidget widget;
  widget.setStateList(&list);
  widget.resize(400, 24);
  QImage shown(widget.size(), QImage::Format_RGB32);
  shown.fill(Qt::white);
  widget.render(&shown);
  Check(ky::KyProgressPercent(&list) / 10 == 6 && shown.pixel(200, 12) != qRgb(255, 255, 255),
        "the widget paints the list");

  // The delegate into a QImage, for a cell whose model hands out the list.
  QStandardItemModel model(1, 1);
  model.setData(model.index(0, 0), QVariant::fromValue<ky::KyProgressListPointer>(&list),
                ky::KyProgressItemDelegate::DefaultRole);
  ky::KyProgressItemDelegate delegate;
  Check(delegate.listOf(model.index(0, 0)) == &list, "the delegate finds the cell's list");
  QImage cell(200, 20, QImage::Format_RGB32);
  cell.fill(Qt::white);
  {
    QPainter painter(&cell);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 200, 20);
    delegate.paint(&painter, option, model.index(0, 0));
  }
  Check(cell.pixel(100, 10) != qRgb(255, 255, 255), "the delegate paints the cell");
  return failures == 0 ? 0 : 1;
}
