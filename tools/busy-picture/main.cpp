// A window of three bars, saved as a PNG for the README: parts of a download with one part
// stalled and, under it, the tooltip that says so (its figures from a scripted clock); a busy
// bar whose size is not known yet; and a bar with one busy part. The stripes stand still in the
// middle of their places (reduced motion), so that the picture is the same at every run. Runs
// offscreen (QT_QPA_PLATFORM=offscreen).
#include <QApplication>
#include <QFormLayout>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QPalette>
#include <QStyleFactory>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdint>
#include <cstdio>

#include "model/kyProgressRates.h"
#include "widgets/KyProgressWidget.h"

namespace {

constexpr std::int64_t kPart = 1'000'000'000;  // 1 GB a part

ky::KyProgressWidget* Bar(ky::KyProgressWidget::DrawScheme scheme) {
  auto* widget = new ky::KyProgressWidget;
  widget->setDrawScheme(scheme);
  widget->setReducedMotion(true);
  widget->setAmountUnit({ky::KyAmountUnit::Bytes, {}});
  return widget;
}

// A tooltip as the platform draws one: the palette's tooltip colours in a thin frame.
QLabel* ToolTipLike(const QString& text) {
  auto* label = new QLabel(text);
  label->setFrameShape(QFrame::Box);
  label->setMargin(3);
  label->setAutoFillBackground(true);
  QPalette palette = label->palette();
  palette.setColor(QPalette::Window, palette.color(QPalette::ToolTipBase));
  palette.setColor(QPalette::WindowText, palette.color(QPalette::ToolTipText));
  label->setPalette(palette);
  label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  return label;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: busy-picture OUT.png\n");
    return 2;
  }
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  const QLocale english(QLocale::English, QLocale::UnitedStates);

  QWidget window;
  auto* form = new QFormLayout(&window);

  // Five parts of 1 GB: two done, one moving, one stalled since 23 s, one waiting.
  ky::KyProgressWidget* download = Bar(ky::KyProgressWidget::dsWindowsTheme_1);
  ky::TkyResourceStateList* list = download->stateList();
  download->setPartCount(5, 5 * kPart);
  for (int i : {0, 1}) {
    list->SetProcessed(list->Items(i), kPart);
    list->SetStatus(list->Items(i), ky::rsSuccess);
  }
  list->SetStatus(list->Items(2), ky::rsProcess);
  list->SetStatus(list->Items(3), ky::rsProcess);
  double now = 0;
  ky::TkyProgressRates rates(list, [&now] { return now; });
  rates.SetStallAfter(10);
  rates.Sample();
  list->SetProcessed(list->Items(3), 420'000'000);
  for (int second = 1; second <= 24; ++second) {
    now = second;
    list->SetProcessed(list->Items(2), std::int64_t{25'000'000} * second);
    rates.Sample();
  }
  ky::KyProgressHit stalled;
  stalled.kind = ky::KyProgressHit::Part;
  stalled.index = 3;
  stalled.sharing = 1;
  const QString tip = ky::KyProgressToolTip(list, stalled, &rates, {ky::KyAmountUnit::Bytes, {}}, english);
  auto* withTip = new QWidget;
  auto* column = new QVBoxLayout(withTip);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(download);
  column->addWidget(ToolTipLike(tip), 0, Qt::AlignRight);
  form->addRow(QStringLiteral("A stalled part"), withTip);

  // The size of the whole is not known yet.
  ky::KyProgressWidget* busy = Bar(ky::KyProgressWidget::dsWindowsTheme_1);
  busy->setBusy(true);
  form->addRow(QStringLiteral("Busy, size unknown"), busy);

  // Four parts, the third busy: it runs, but cannot say how far it got.
  ky::KyProgressWidget* part = Bar(ky::KyProgressWidget::dsWindowsXP_3);
  part->setPartCount(4, 4 * kPart);
  ky::TkyResourceStateList* parts = part->stateList();
  parts->SetProcessed(parts->Items(0), kPart);
  parts->SetStatus(parts->Items(0), ky::rsSuccess);
  parts->SetProcessed(parts->Items(1), 600'000'000);
  parts->SetStatus(parts->Items(1), ky::rsProcess);
  parts->SetStatus(parts->Items(2), ky::rsProcess);
  parts->SetBusy(parts->Items(2), true);
  form->addRow(QStringLiteral("A busy part (classic)"), part);

  window.resize(620, window.sizeHint().height());
  window.show();
  QApplication::processEvents();
  const QImage picture = window.grab().toImage();
  if (!picture.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "busy-picture: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
