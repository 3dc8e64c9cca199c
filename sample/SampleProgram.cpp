#include "sample/SampleProgram.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "sample/main.h"

TApplicationScope::~TApplicationScope() {
  // Run after Terminate shows nothing: it destroys the forms and the Qt application it made.
  Application->Terminate();
  Application->Run();
}

bool DisplayNamed(int argc, char** argv) {
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "-platform") == 0 || std::strncmp(argv[i], "-platform=", 10) == 0) return true;
  return false;
}

QWidget* FormWindow(const TCustomForm* form) {
  if (form == nullptr || QApplication::instance() == nullptr) return nullptr;
  const QString title = QString::fromStdString(form->Caption());
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowTitle() == title && w->width() == form->ClientWidth() &&
        w->height() == form->ClientHeight())
      return w;
  return nullptr;
}

QWidget* ButtonWidget(const TCustomForm* form, const std::string& buttonName) {
  auto* button = dynamic_cast<TButton*>(form->FindComponent(buttonName));
  QWidget* window = FormWindow(form);
  if (button == nullptr || window == nullptr) return nullptr;
  const QString caption = QString::fromStdString(button->Caption());
  for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
    if (b->text() == caption) return b;
  return nullptr;
}

TSurface GrabForm(const TCustomForm* form) {
  QWidget* window = FormWindow(form);
  if (window == nullptr) throw Exception("The form is not shown");
  const QImage image = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
  TSurface surface(image.width(), image.height());
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const TPixel*>(image.constScanLine(y));
    std::copy(row, row + image.width(), surface.Row(y));
  }
  return surface;
}

int RunSample(int argc, char** argv) {
  if (!DisplayNamed(argc, argv)) {
    std::fprintf(stderr,
                 "kyprogress-sample: there is no display to show the window on (DISPLAY and "
                 "WAYLAND_DISPLAY are unset).\n"
                 "  Pictures of the window without a display: kyprogress-pictures --help\n");
    return 1;
  }
  TApplicationScope scope;
  try {
    RegisterSampleManifest();
    // Qt takes its own switches (-platform, -display, ...) out of argv first.
    Application->Initialize(argc, argv);
    if (argc > 1) {
      std::fprintf(stderr,
                   "kyprogress-sample: takes no arguments, not '%s'.\n"
                   "  Pictures of the window after pressing its buttons: kyprogress-pictures --help\n",
                   argv[1]);
      return 2;
    }
    Application->CreateForm(Form1);
    Application->Run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kyprogress-sample: %s\n", e.what());
    return 1;
  }
  return 0;
}
