/*
 * Takes the Qt tests from text to pixels: ShowForm reads a description into a new TTestForm and
 * shows it, Grab renders its window into an image, and InForm gives the window coordinates at
 * which Rgb then reads that image. The handlers and the picture a description names have to be
 * registered before it is read, so ShowForm sees to that first.
 */
#include "QtTestSupport.h"

#include <QTest>

#include "sample/host/Resources.h"
#include "toolkit/core/Properties.h"

using namespace ky;

void RegisterTestClasses() {
  // The initializer of a local static runs once per process, so further calls register nothing
  // again.
  static const bool once = [] {
    Register<TTestForm, TForm>({
        Method("ButtonClick", &TTestForm::ButtonClick),
        Method("ImageClick", &TTestForm::ImageClick),
        Method("FormCreate", &TTestForm::FormCreate),
        Method("ListCustomDrawSubItem", &TTestForm::ListCustomDrawSubItem),
    });
    TSurface stripes(4, 2);
    const TPixel top[] = {RGBPixel(255, 0, 0), RGBPixel(0, 255, 0), RGBPixel(0, 0, 255),
                          RGBPixel(255, 255, 255)};
    for (int x = 0; x < 4; ++x) {
      stripes.SetPixel(x, 0, top[x]);
      stripes.SetPixel(x, 1, RGBPixel(0, 0, 0));
    }
    RegisterImageResource("test-stripes", std::move(stripes));
    return true;
  }();
  (void)once;
}

std::unique_ptr<TTestForm> ShowForm(const std::string& text) {
  RegisterTestClasses();
  auto form = std::make_unique<TTestForm>(nullptr);
  ReadComponentText(form.get(), text);
  form->DoCreate();
  form->Show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(WidgetOf(form.get())));
  Settle();
  return form;
}

void Settle() {
  // Handling one event may queue others, so a single pass could leave a follow-up paint waiting.
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

QImage Grab(TCustomForm& form) {
  QImage image = WidgetOf(&form)->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // KY_GRAB_DIR=dir keeps every grab as dir/<test name>-<n>.png for a look by eye.
  if (const QByteArray dir = qgetenv("KY_GRAB_DIR"); !dir.isEmpty()) {
    // Static, so the number runs on over all tests and no two grabs of a run share a file name.
    static int n = 0;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    QString name = info != nullptr ? QString::fromLatin1(info->test_suite_name()) + "." +
                                         QString::fromLatin1(info->name())
                                   : QStringLiteral("grab");
    // Names of parameterized tests contain slashes, which would be taken for directories here.
    image.save(QString::fromLocal8Bit(dir) + "/" + name.replace('/', '_') + "-" + QString::number(++n) +
               ".png");
  }
  return image;
}

QPoint InForm(const TControl* control, QPoint p) {
  // Stops before the form, whose own Left and Top do not count inside its window. In btnFirst at
  // (8, 40) on pnlMain at (0, 40), the point (1, 1) becomes (9, 81).
  for (const TControl* c = control; c != nullptr && dynamic_cast<const TCustomForm*>(c) == nullptr;
       c = c->Parent())
    p += QPoint(c->Left(), c->Top());
  return p;
}

// The mask drops the alpha byte, which QImage reports as 0xFF for this format, so that both
// overloads give comparable values.
std::uint32_t Rgb(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFFu; }

std::uint32_t Rgb(TColor color) { return ColorToPixel(color) & 0xFFFFFFu; }
