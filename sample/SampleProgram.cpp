#include "sample/SampleProgram.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <charconv>
#include <cstdio>
#include <exception>

#include "sample/main.h"

namespace {

std::int32_t ParseWidth(const std::string& text) {
  std::int32_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || value < 1 || value > 10000)
    throw Exception("--width needs a number of pixels from 1 to 10000, not '" + text + "'");
  return value;
}

// Destroys the forms and the Qt application without running the message loop.
void Shutdown() {
  Application->Terminate();
  Application->Run();
}

// Lets Qt deliver what is pending (paints of invalidated areas included).
void Settle() {
  for (int i = 0; i < 3; ++i) Application->ProcessMessages();
}

int Screenshot(const TSampleOptions& options) {
  Form1->Show();
  Settle();
  for (const std::string& name : options.Clicks) {
    auto* button = qobject_cast<QAbstractButton*>(ButtonWidget(Form1, name));
    if (button == nullptr) throw Exception("The window has no button named '" + name + "'");
    button->click();
    Settle();
  }
  SavePng(GrabForm(Form1), options.Screenshot);
  std::printf("Saved the window to %s\n", options.Screenshot.c_str());
  return 0;
}

}  // namespace

TSampleOptions ParseSampleOptions(const std::vector<std::string>& args) {
  TSampleOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw Exception(arg + " needs a value");
      return args[++i];
    };
    if (arg == "--screenshot") options.Screenshot = value();
    else if (arg == "--click") options.Clicks.push_back(value());
    else if (arg == "--width") options.Width = ParseWidth(value());
    else if (arg == "--help" || arg == "-h") options.Help = true;
    else throw Exception("Unknown switch '" + arg + "' (try --help)");
  }
  return options;
}

std::string SampleUsage() {
  return "usage: kyprogress-sample [--screenshot FILE [--click BUTTON]... [--width PIXELS]]\n"
         "  without switches: shows the sample window until it is closed\n"
         "  --screenshot FILE  builds the window, presses the buttons given with --click\n"
         "                     (btnInit, btnOne, btnTwo, btnThree), saves it as PNG and exits\n"
         "  --width PIXELS     the window's width (default 639)\n";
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
  try {
    // Qt takes its own switches (-platform, -display, ...) out of argv first.
    RegisterSampleManifest();
    Application->Initialize(argc, argv);
    TSampleOptions options;
    try {
      options = ParseSampleOptions(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    } catch (const Exception& e) {
      std::fprintf(stderr, "kyprogress-sample: %s\n%s", e.what(), SampleUsage().c_str());
      Shutdown();
      return 2;
    }
    if (options.Help) {
      std::printf("%s", SampleUsage().c_str());
      Shutdown();
      return 0;
    }
    Application->CreateForm(Form1);
    if (options.Width > 0) Form1->SetWidth(options.Width);
    if (!options.Screenshot.empty()) {
      const int code = Screenshot(options);
      Shutdown();
      return code;
    }
    Application->Run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kyprogress-sample: %s\n", e.what());
    return 1;
  }
  return 0;
}
