/*
 * Runs the sample in two ways: as a program with an event loop, or once on the offscreen platform
 * to take a picture. Both put a TApplicationScope on the stack first, then register the manifest,
 * initialize the application and create Form1, in that order. The picture path reaches the Qt
 * widgets through FormWindow and ButtonWidget, which work only while the form is shown.
 */
#include "sample/SampleProgram.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <cstdio>
#include <exception>

#include "sample/SampleWindow.h"
#include "sample/main.h"
#include "widgets/KyDisplay.h"

using namespace ky;

TApplicationScope::~TApplicationScope() {
  // Run after Terminate shows nothing: it destroys the forms and the Qt application it made.
  Application->Terminate();
  Application->Run();
}

QWidget* FormWindow(const TCustomForm* form) {
  if (form == nullptr || QApplication::instance() == nullptr) return nullptr;
  const QString title = QString::fromStdString(form->Caption());
  // Title and client size are the only link between form and window, so of two visible windows
  // alike in both the first one listed is returned.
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
  // Matched by text, so captions have to be unique within the window.
  for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
    if (b->text() == caption) return b;
  return nullptr;
}

TSurface GrabForm(const TCustomForm* form) {
  QWidget* window = FormWindow(form);
  if (window == nullptr) throw Exception("The form is not shown");
  // The 32-bit format lets each scan line be read as TPixel values below.
  const QImage image = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
  TSurface surface(image.width(), image.height());
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const TPixel*>(image.constScanLine(y));
    std::copy(row, row + image.width(), surface.Row(y));
  }
  return surface;
}

namespace {

// Lets Qt deliver what is pending (paints of invalidated areas included).
void Settle() {
  // Handling one event can post another, so a single pass may leave work behind; three is a fixed
  // number, not a wait for idle.
  for (int i = 0; i < 3; ++i) Application->ProcessMessages();
}

}  // namespace

TSurface PictureOfSampleWindow(const std::vector<std::string>& clicks, std::int32_t width) {
  // Qt picks its platform when the application object is constructed, so this must come before
  // Initialize.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  TApplicationScope scope;
  RegisterSampleManifest();
  Application->Initialize();
  Application->CreateForm(Form1);
  if (width > 0) Form1->SetWidth(width);
  Form1->Show();
  Settle();
  for (const std::string& name : clicks) {
    auto* button = qobject_cast<QAbstractButton*>(ButtonWidget(Form1, name));
    if (button == nullptr)
      throw Exception("The window has no button named '" + name + "' (btnInit, btnOne, btnTwo, btnThree)");
    button->click();
    Settle();
  }
  return GrabForm(Form1);
}

int RunSample(int argc, char** argv) {
  // Asked before Initialize, because Qt ends the process itself when it cannot open a display and
  // the catch below would never run.
  if (!KyDisplayNamed(argc, argv)) {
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
