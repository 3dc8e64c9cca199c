/*
 * Puts the sample's form on screen, clicks it with simulated mouse events and finds its controls
 * within the window's pixels. A form has to be shown first, because the click and cell helpers
 * look up the widgets behind it. Both click helpers end in Settle, so a picture taken afterwards
 * can show the result.
 */
#include "SampleTestSupport.h"

#include <gtest/gtest.h>
#include <QAbstractItemView>
#include <QTest>

#include "sample/SampleWindow.h"
#include "toolkit/core/FormText.h"

using namespace ky;

std::unique_ptr<TForm1> ShowSample(std::int32_t width) {
  std::unique_ptr<TForm1> form(NewForm<TForm1>(nullptr));
  if (width > 0) form->SetWidth(width);
  form->Show();
  QWidget* window = FormWindow(form.get());
  EXPECT_NE(window, nullptr);
  // The EXPECT above reports a null window but goes on, since the ASSERT macros need a void
  // function; hence this check.
  if (window != nullptr) {
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
  }
  Settle();
  return form;
}

void Settle() {
  // Handling one event can queue another, such as a repaint, so a single pass may not be enough.
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

void ClickButton(TForm1& form, const std::string& name) {
  QWidget* button = ButtonWidget(&form, name);
  ASSERT_NE(button, nullptr) << name;
  QTest::mouseClick(button, Qt::LeftButton);
  Settle();
}

void ClickAt(TForm1& form, QPoint point) {
  QWidget* window = FormWindow(&form);
  ASSERT_NE(window, nullptr);
  // childAt gives null where no child covers the point; the window itself then takes the click.
  // mouseClick wants the target's own coordinates, hence mapFrom.
  QWidget* target = window->childAt(point);
  if (target == nullptr) target = window;
  QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(window, point));
  Settle();
}

TPoint InForm(const TControl* control) {
  TPoint p;
  // The walk stops before the form, whose own position is not part of client coordinates. A
  // control at (10, 5) in a panel at (20, 30) gives (30, 35).
  for (const TControl* c = control; c != nullptr && dynamic_cast<const TCustomForm*>(c) == nullptr;
       c = c->Parent()) {
    p.X += c->Left();
    p.Y += c->Top();
  }
  return p;
}

TRect ProgressCellInForm(TForm1& form, std::int32_t row) {
  TRect r;
  EXPECT_TRUE(ListView_GetSubItemRect(form.ListView->Handle(), row, 1, LVIR_BOUNDS, &r));
  // Cell rectangles count from the top-left corner of the rows, below the column headers.
  QWidget* window = FormWindow(&form);
  auto* view = window != nullptr ? window->findChild<QAbstractItemView*>() : nullptr;
  EXPECT_NE(view, nullptr);
  if (view == nullptr) return r;
  const QPoint rows = view->viewport()->mapTo(window, QPoint(0, 0));
  OffsetRect(r, rows.x(), rows.y());
  return r;
}

TSurface Crop(const TSurface& surface, const TRect& r) {
  // A rectangle reaching past the surface yields a smaller result: 10 columns starting at -4
  // become 6.
  const TRect c = IntersectRect(r, Rect(0, 0, surface.Width(), surface.Height()));
  TSurface out(static_cast<std::int32_t>(c.Width()), static_cast<std::int32_t>(c.Height()));
  for (std::int32_t y = c.Top; y < c.Bottom; ++y)
    for (std::int32_t x = c.Left; x < c.Right; ++x) out.SetPixel(x - c.Left, y - c.Top, surface.Pixel(x, y));
  return out;
}
