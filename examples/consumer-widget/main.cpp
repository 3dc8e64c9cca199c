// A window with a KyProgressWidget whose list moves on with a timer; with --screenshot FILE
// it saves the window after a few ticks and quits (offscreen, for instance).
#include <QApplication>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

#include "kyProgressVersion.h"
#include "widgets/KyDisplay.h"
#include "widgets/KyProgressWidget.h"

int main(int argc, char** argv) {
  // This has to come before QApplication, which ends the program itself when it cannot reach a
  // display.
  if (!ky::KyDisplayNamed(argc, argv)) {
    std::fprintf(stderr, "consumer-widget: there is no display to show the window on.\n");
    return 1;
  }
  QApplication app(argc, argv);
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  // Made without a parent: addWidget hands it to the window, which deletes it.
  auto* progress = new ky::KyProgressWidget;
  progress->setAccessibleName(QStringLiteral("Download"));
  layout->addWidget(progress);

  ky::TkyResourceStateList* list = progress->stateList();
  list->InitItems(4, 4000);
  QTimer timer;
  int ticks = 0;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    ++ticks;
    for (int i = 0; i < list->Count(); ++i) {
      list->SetStatus(list->Items(i), ky::rsProcess);
      // Part i gains 100 x (i + 1) a tick, capped at its size of 1000: the last part is full after
      // 3 ticks (1200 cut to 1000), the first after 10.
      list->SetProcessed(list->Items(i), std::min<std::int64_t>(1000, ticks * 100 * (i + 1)));
    }
  });
  timer.start(20);

  const QStringList args = app.arguments();
  const int shot = static_cast<int>(args.indexOf(QStringLiteral("--screenshot")));
  // A --screenshot with no file after it is ignored, and the window stays open.
  if (shot >= 0 && shot + 1 < args.size()) {
    QTimer::singleShot(300, &window, [&, file = args[shot + 1]] {
      const bool saved = window.grab().save(file);
      std::printf("kyProgress %s: %d %% after %d ticks, %s %s\n", ky::VersionString,
                  ky::KyProgressPercent(list), ticks, saved ? "wrote" : "could not write", qPrintable(file));
      // The status is 0 only when the picture was saved and the timer had ticked at least once.
      app.exit(saved && ticks > 0 ? 0 : 1);
    });
  }
  window.resize(400, 60);
  window.show();
  return app.exec();
}
