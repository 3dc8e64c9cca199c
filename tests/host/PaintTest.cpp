// Painting outside a paint request reaches the window at once.
#include <QTest>

#include "QtTestSupport.h"
#include "TestForms.h"

using namespace ky;

namespace {

// Paints itself white and counts its paints.
class TCountingControl : public TGraphicControl {
public:
  explicit TCountingControl(TComponent* owner) : TGraphicControl(owner) {}
  void Paint() override {
    ++paints;
    Canvas()->SetBrushColor(clWhite);
    Canvas()->FillRect(ClientRect());
  }
  int paints = 0;
};

}  // namespace

TEST(PaintTest, ImmediatePaintAppearsInTheGrabWithoutARepaint) {
  auto form = ShowForm(kEveryControl);
  auto* panel = Find<TPanel>(*form, "pnlMain");
  auto* control = new TCountingControl(form.get());
  control->SetBounds(250, 200, 60, 20);
  control->SetParent(panel);
  Settle();
  QImage image = Grab(*form);
  const QPoint p = InForm(control, QPoint(30, 10));
  ASSERT_EQ(Rgb(image, p.x(), p.y()), Rgb(clWhite));
  const int paints = control->paints;

  control->Canvas()->SetBrushColor(clRed);
  control->Canvas()->FillRect(Rect(0, 0, 40, 20));
  image = Grab(*form);
  EXPECT_EQ(Rgb(image, p.x(), p.y()), Rgb(clRed));
  EXPECT_EQ(Rgb(image, InForm(control, QPoint(50, 10)).x(), p.y()), Rgb(clWhite));
  // Clipped to the control: the panel around it keeps its colour.
  EXPECT_EQ(Rgb(image, InForm(control, QPoint(-2, 10)).x(), p.y()), Rgb(clBtnFace));
  Settle();
  EXPECT_EQ(control->paints, paints);

  // A repaint request does paint it again.
  control->Invalidate();
  QTRY_VERIFY(control->paints > paints);
  image = Grab(*form);
  EXPECT_EQ(Rgb(image, p.x(), p.y()), Rgb(clWhite));
}

TEST(PaintTest, ChangedColourIsRepaintedLater) {
  auto form = ShowForm(kEveryControl);
  auto* panel = Find<TPanel>(*form, "pnlTop");
  panel->SetColor(clGreen);
  Settle();
  EXPECT_EQ(Rgb(Grab(*form), 200, 20), Rgb(clGreen));
}
