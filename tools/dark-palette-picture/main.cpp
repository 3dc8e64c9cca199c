// A dark window in Fusion's style: a QProgressBar beside KyProgressWidget in the themed look,
// the classic look in the palette's colours, and the colour-safe scheme with patterns. Saved
// as a PNG, for the README. Runs offscreen (QT_QPA_PLATFORM=offscreen).
#include <QApplication>
#include <QFormLayout>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QStyleFactory>
#include <QWidget>

#include <cstdio>
#include <vector>

#include "widgets/KyProgressWidget.h"

namespace {

// The usual dark palette of a Fusion program.
QPalette DarkPalette() {
  // Each setColor call without a colour group sets the active, inactive and disabled groups alike,
  // so the picture does not depend on whether the window counts as active.
  QPalette p;
  p.setColor(QPalette::Window, QColor(53, 53, 53));
  p.setColor(QPalette::WindowText, Qt::white);
  p.setColor(QPalette::Base, QColor(35, 35, 35));
  p.setColor(QPalette::AlternateBase, QColor(53, 53, 53));
  p.setColor(QPalette::ToolTipBase, QColor(25, 25, 25));
  p.setColor(QPalette::ToolTipText, Qt::white);
  p.setColor(QPalette::Text, Qt::white);
  p.setColor(QPalette::Button, QColor(53, 53, 53));
  p.setColor(QPalette::ButtonText, Qt::white);
  p.setColor(QPalette::BrightText, Qt::red);
  p.setColor(QPalette::Light, QColor(80, 80, 80));
  p.setColor(QPalette::Midlight, QColor(66, 66, 66));
  p.setColor(QPalette::Mid, QColor(40, 40, 40));
  p.setColor(QPalette::Dark, QColor(25, 25, 25));
  p.setColor(QPalette::Shadow, QColor(10, 10, 10));
  p.setColor(QPalette::Link, QColor(42, 130, 218));
  p.setColor(QPalette::Highlight, QColor(42, 130, 218));
  p.setColor(QPalette::HighlightedText, Qt::black);
  return p;
}

// The same state for every bar, so that the rows differ only in look. The total of 5000 gives five
// parts of 1000: 420 is 42% of its part, and the sum 3430 is 68.6% of the whole.
void Fill(ky::KyProgressWidget& widget) {
  widget.setPartCount(5, 5000);
  const int processed[] = {1000, 1000, 420, 700, 310};
  const ky::KyProgressWidget::Status statuses[] = {
      ky::KyProgressWidget::rsSuccess, ky::KyProgressWidget::rsSuccess, ky::KyProgressWidget::rsProcess,
      ky::KyProgressWidget::rsErrors, ky::KyProgressWidget::rsFailed};
  // The bound 5 must match the part count and the length of both arrays.
  for (int i = 0; i < 5; ++i) {
    widget.setPartProgress(i, processed[i]);
    widget.setPartStatus(i, statuses[i]);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Built before the argument check because Qt takes its own options, such as -platform, out of
  // argc and argv.
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: dark-palette-picture OUT.png\n");
    return 2;
  }
  // Style and palette are set before the first widget exists, so all rows start out with them.
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setPalette(DarkPalette());

  QWidget window;
  // The layout hands each added widget to the window, which deletes them when it goes out of
  // scope, before app does.
  auto* form = new QFormLayout(&window);
  auto* qt = new QProgressBar;
  // In the default range of 0 to 100 this is close to the 68.6% that Fill gives the other bars.
  qt->setValue(68);
  form->addRow(QStringLiteral("QProgressBar (Fusion)"), qt);

  auto* themed = new ky::KyProgressWidget;
  Fill(*themed);
  form->addRow(QStringLiteral("Themed look"), themed);

  auto* textual = new ky::KyProgressWidget;
  Fill(*textual);
  textual->setTextVisible(true);
  form->addRow(QStringLiteral("Themed, with text"), textual);

  auto* classic = new ky::KyProgressWidget;
  Fill(*classic);
  classic->setDrawScheme(ky::KyProgressWidget::dsWindowsXP_3);
  classic->setPaletteColors(true);
  form->addRow(QStringLiteral("Classic, palette colours"), classic);

  auto* safe = new ky::KyProgressWidget;
  Fill(*safe);
  safe->setDrawScheme(ky::KyProgressWidget::dsColorSafe);
  safe->setPaletteColors(true);
  safe->setStatusPatterns(true);
  form->addRow(QStringLiteral("Colour-safe, patterns"), safe);

  // Asked for only after the last row is added, so the height covers them all.
  window.resize(560, window.sizeHint().height());
  window.show();
  // There is no exec loop, so pending show and layout events are handled here, before the grab.
  QApplication::processEvents();
  const QImage picture = window.grab().toImage();
  // The format is named, so the file is a PNG whatever its extension.
  if (!picture.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "dark-palette-picture: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
