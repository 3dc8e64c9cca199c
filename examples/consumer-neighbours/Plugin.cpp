// A plugin that shows progress with the widgets, loaded with dlopen by neighbours-loader.
#include "Neighbours.h"

#include <QApplication>
#include <QImage>

#include <memory>

#include "widgets/KyProgressWidget.h"

// Paints a widget with a list three quarters done into a PNG at path; returns the percent it
// shows, or -1 when the picture could not be written. Makes the application object when the
// program has none.
extern "C" __attribute__((visibility("default"))) int neighbours_plugin_paint(const char* path) {
  static int argc = 1;
  static char name[] = "neighbours-plugin";
  static char* argv[] = {name, nullptr};
  std::unique_ptr<QApplication> app;
  if (QCoreApplication::instance() == nullptr) app = std::make_unique<QApplication>(argc, argv);

  ky::KyProgressWidget widget;
  ky::TkyResourceStateList* list = widget.stateList();
  list->InitItems(4, 4000);
  for (int part = 0; part < 3; ++part) {
    list->SetProcessed(list->Items(part), 1000);
    list->SetStatus(list->Items(part), ky::rsSuccess);
  }
  widget.resize(300, 20);
  QImage picture(widget.size(), QImage::Format_RGB32);
  widget.render(&picture);
  return picture.save(QString::fromLocal8Bit(path)) ? ky::KyProgressPercent(list) : -1;
}
