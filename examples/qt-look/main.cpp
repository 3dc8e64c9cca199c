// A window that shows KyProgressWidget beside Qt's QProgressBar in one form layout, moving on
// with a timer, its total on the taskbar entry as well: to compare the two under any style,
// palette, direction and scale factor.
//
//   kyprogress-qt-look [--dark] [--rtl] [--text] [--themed] [--screenshot FILE]
//
// --dark puts a dark palette on the Fusion style; --rtl lays the window out right to left;
// --text shows the text on both bars. --screenshot saves the window after a few ticks and
// quits.
#include <QApplication>
#include <QCommandLineParser>
#include <QFormLayout>
#include <QPalette>
#include <QProgressBar>
#include <QStyleFactory>
#include <QTimer>

#include <algorithm>
#include <cstdio>

#include "widgets/KyDisplay.h"
#include "widgets/KyProgressWidget.h"
#include "widgets/KyTaskbarProgress.h"

namespace {

QPalette DarkPalette() {
  QPalette p;
  p.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
  p.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
  p.setColor(QPalette::Base, QColor(0x2A, 0x2A, 0x2A));
  p.setColor(QPalette::AlternateBase, QColor(0x42, 0x42, 0x42));
  p.setColor(QPalette::Text, QColor(0xEE, 0xEE, 0xEE));
  p.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
  p.setColor(QPalette::ButtonText, QColor(0xEE, 0xEE, 0xEE));
  p.setColor(QPalette::Highlight, QColor(0x2A, 0x82, 0xDA));
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::Light, QColor(0x50, 0x50, 0x50));
  p.setColor(QPalette::Mid, QColor(0x28, 0x28, 0x28));
  p.setColor(QPalette::Dark, QColor(0x1E, 0x1E, 0x1E));
  p.setColor(QPalette::Shadow, QColor(0x10, 0x10, 0x10));
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  if (!ky::KyDisplayNamed(argc, argv)) {
    std::fprintf(stderr, "kyprogress-qt-look: there is no display to show the window on.\n");
    return 1;
  }
  QApplication app(argc, argv);
  QGuiApplication::setDesktopFileName(QStringLiteral("org.kyprogress.QtLook"));
  QCommandLineParser options;
  options.addHelpOption();
  const QCommandLineOption dark("dark", "Fusion with a dark palette.");
  const QCommandLineOption rtl("rtl", "Right-to-left layout.");
  const QCommandLineOption text("text", "Text on the bars.");
  const QCommandLineOption themed("themed", "The themed look (the classic one otherwise).");
  const QCommandLineOption margin("margin", "The window's margins, in logical pixels.", "PX");
  const QCommandLineOption screenshot("screenshot", "Saves the window to FILE and quits.", "FILE");
  options.addOptions({dark, rtl, text, themed, margin, screenshot});
  options.process(app);

  app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  if (options.isSet(dark)) app.setPalette(DarkPalette());
  if (options.isSet(rtl)) app.setLayoutDirection(Qt::RightToLeft);

  QWidget window;
  window.setWindowTitle(QStringLiteral("kyProgress beside QProgressBar"));
  auto* form = new QFormLayout(&window);
  if (options.isSet(margin)) {
    const int px = options.value(margin).toInt();
    form->setContentsMargins(px, px, px, px);
  }
  auto* qt = new QProgressBar;
  qt->setTextVisible(options.isSet(text));
  form->addRow(QStringLiteral("QProgressBar"), qt);
  auto* ours = new ky::KyProgressWidget;
  ours->setThemed(options.isSet(themed));
  if (!options.isSet(themed)) ours->setDrawScheme(ky::KyProgressWidget::dsWindowsXP_3);
  ours->setTextVisible(options.isSet(text));
  form->addRow(QStringLiteral("KyProgressWidget"), ours);

  // The total on the program's taskbar entry too.
  ky::KyTaskbarProgress taskbar;
  taskbar.setStateList(ours->stateList());

  // Eight ranges fetched side by side, one of which fails half way.
  constexpr int kParts = 8;
  ours->setPartCount(kParts, kParts * 1000);
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    ++ticks;
    for (int i = 0; i < kParts; ++i) {
      const std::int64_t done = std::min<std::int64_t>(1000, ticks * (40 + 15 * i));
      const bool failed = i == 5 && done >= 500;
      ours->setPartStatus(
          i, failed ? ky::KyProgressWidget::rsFailed
                    : (done == 1000 ? ky::KyProgressWidget::rsSuccess : ky::KyProgressWidget::rsProcess));
      if (!failed) ours->setPartProgress(i, done);
    }
    qt->setValue(ours->value());
  });
  timer.start(40);

  if (options.isSet(screenshot)) {
    QTimer::singleShot(600, &window, [&, file = options.value(screenshot)] {
      const bool saved = window.grab().save(file);
      std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(file));
      app.exit(saved ? 0 : 1);
    });
  }
  window.resize(420, 80);
  window.show();
  return app.exec();
}
