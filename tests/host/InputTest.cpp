// Mouse and keyboard: buttons, focus order, clicks and cursors of windowless controls.
#include <QPushButton>
#include <QTest>

#include "QtTestSupport.h"
#include "TestForms.h"

using namespace ky;

namespace {

// Gives null when the control's widget is not a QPushButton.
QPushButton* ButtonWidget(TTestForm& form, const std::string& name) {
  return dynamic_cast<QPushButton*>(WidgetOf(Find<TButton>(form, name)));
}

// Images have no widget of their own, so mouse events meant for them are sent to the panel they
// sit in.
QWidget* PanelWidget(TTestForm& form, const std::string& name) { return WidgetOf(Find<TPanel>(form, name)); }

}  // namespace

TEST(InputTest, MouseClickOnButtonFiresItsOnClick) {
  auto form = ShowForm(kEveryControl);
  QPushButton* button = ButtonWidget(*form, "btnFirst");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), "First");
  QTest::mouseClick(button, Qt::LeftButton);
  // Comparing the whole list also catches a handler that fires twice.
  EXPECT_EQ(form->clicks, std::vector<std::string>{"btnFirst"});
}

struct TKeyCase {
  const char* name;
  Qt::Key key;
};
// GoogleTest finds this by argument lookup and prints the row's name instead of its raw bytes.
void PrintTo(const TKeyCase& row, std::ostream* os) { *os << row.name; }

class ButtonKeyTest : public ::testing::TestWithParam<TKeyCase> {};

TEST_P(ButtonKeyTest, KeyPressesTheFocusedButton) {
  auto form = ShowForm(kEveryControl);
  QPushButton* button = ButtonWidget(*form, "btnSecond");
  // The key is meant for the button holding the focus, so focus is set explicitly and the test
  // does not lean on the initial tab order.
  button->setFocus();
  QTest::keyClick(button, GetParam().key);
  EXPECT_EQ(form->clicks, std::vector<std::string>{"btnSecond"});
}

INSTANTIATE_TEST_SUITE_P(Keys, ButtonKeyTest,
                         ::testing::Values(TKeyCase{"Space", Qt::Key_Space},
                                           TKeyCase{"Return", Qt::Key_Return},
                                           TKeyCase{"KeypadEnter", Qt::Key_Enter}),
                         [](const ::testing::TestParamInfo<TKeyCase>& p) {
                           // The name becomes the end of the test's name, so it may hold only
                           // letters, digits and underscores and must be unique.
                           return std::string(p.param.name);
                         });

// btnSecond has TabOrder 0 and btnFirst 1 although btnFirst comes first in the text; the
// list view follows with 2 and Tab wraps around the window.
TEST(InputTest, TabMovesFocusInTabOrder) {
  auto form = ShowForm(kEveryControl);
  QWidget* second = ButtonWidget(*form, "btnSecond");
  QWidget* first = ButtonWidget(*form, "btnFirst");
  QWidget* list = WidgetOf(Find<TListView>(*form, "lvList"));
  // Showing the form focused the first control in TabOrder.
  ASSERT_EQ(QApplication::focusWidget(), second);
  // Focus starts on btnSecond, so the third Tab has to wrap back to it.
  const std::vector<QWidget*> expected = {first, list, second};
  for (QWidget* next : expected) {
    // The key goes to whichever widget has the focus now, so each step builds on the one before.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next);
  }
  EXPECT_TRUE(form->clicks.empty());
}

TEST(InputTest, ClickOnImageFiresItsOnClick) {
  auto form = ShowForm(kEveryControl);
  QWidget* banner = PanelWidget(*form, "pnlTop");
  // The picture covers the panel's left 40 x 40 pixels, so (20, 20) hits it and (200, 20) does
  // not.
  QTest::mouseClick(banner, Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_EQ(form->clicks, std::vector<std::string>{"imPicture"});
  // Beside the picture the banner panel itself is clicked, which has no handler.
  QTest::mouseClick(banner, Qt::LeftButton, {}, QPoint(200, 20));
  // The count staying at 1 shows that the panel's click was not passed on to the picture.
  EXPECT_EQ(form->clicks.size(), 1u);
}

TEST(InputTest, PressOnImageAndReleaseElsewhereIsNoClick) {
  auto form = ShowForm(kEveryControl);
  QWidget* banner = PanelWidget(*form, "pnlTop");
  QTest::mousePress(banner, Qt::LeftButton, {}, QPoint(20, 20));
  // Both events reach the same panel widget, so the toolkit itself has to notice that the press
  // and the release fell on different controls.
  QTest::mouseRelease(banner, Qt::LeftButton, {}, QPoint(200, 20));
  // A complete right click on the picture must not count either; the single check below covers
  // both gestures.
  QTest::mouseClick(banner, Qt::RightButton, {}, QPoint(20, 20));
  EXPECT_TRUE(form->clicks.empty());
}

TEST(InputTest, CursorFollowsTheControlUnderTheMouse) {
  auto form = ShowForm(kEveryControl);
  QWidget* banner = PanelWidget(*form, "pnlTop");
  // One panel widget serves both places, so its cursor has to change as the mouse crosses the
  // picture's edge.
  QTest::mouseMove(banner, QPoint(20, 20));
  Settle();
  EXPECT_EQ(banner->cursor().shape(), Qt::PointingHandCursor);
  QTest::mouseMove(banner, QPoint(200, 20));
  // Pending events are handled first, so that the cursor read next reflects the move.
  Settle();
  EXPECT_EQ(banner->cursor().shape(), Qt::ArrowCursor);
}
