// Forms built from descriptions: structure, the frame, alignment and what the window shows.
#include <QFontDatabase>
#include <QFontInfo>
#include <QScreen>

#include "QtTestSupport.h"
#include "TestForms.h"

using namespace ky;

TEST(FormTest, DescriptionBuildsEveryControlWithItsSettings) {
  auto form = ShowForm(kEveryControl);
  EXPECT_EQ(form->creates, 1);
  EXPECT_EQ(form->Caption(), "Every control");
  EXPECT_EQ(WidgetOf(form.get())->windowTitle().toStdString(), "Every control");

  auto* list = Find<TListView>(*form, "lvList");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->Columns()->Count(), 2);
  EXPECT_EQ(list->Columns()->Items(1)->Caption(), "Progress");
  EXPECT_EQ(list->Columns()->Items(1)->Width(), 150);
  ASSERT_EQ(list->Items()->Count(), 3);
  EXPECT_EQ(list->Items()->Items(0)->SubItems(), (std::vector<std::string>{"cell", "hidden"}));
  EXPECT_EQ(list->Items()->Items(2)->Index(), 2);
  EXPECT_TRUE(list->GridLines() && list->ReadOnly() && list->RowSelect());
  EXPECT_EQ(list->ViewStyle(), vsReport);

  auto* title = Find<TLabel>(*form, "lblTitle");
  ASSERT_NE(title, nullptr);
  EXPECT_FALSE(title->ParentFont());
  EXPECT_EQ(title->Font()->Color(), clNavy);
  EXPECT_TRUE(title->Font()->Style().Contains(fsBold));
  // Buttons follow the form's font; the label keeps its own.
  auto* first = Find<TButton>(*form, "btnFirst");
  EXPECT_TRUE(first->ParentFont());
  form->Font()->SetHeight(-15);
  EXPECT_EQ(first->Font()->Height(), -15);
  EXPECT_EQ(title->Font()->Height(), -11);
}

// The frame is counted the same way everywhere: 16 pixels across, 39 down.
TEST(FormTest, OuterSizeCountsAFixedFrameAroundTheClientArea) {
  auto form = ShowForm(kEveryControl);
  EXPECT_EQ(form->Width(), 416);
  EXPECT_EQ(form->Height(), 339);
  EXPECT_EQ(form->ClientWidth(), 400);
  EXPECT_EQ(form->ClientHeight(), 300);
  EXPECT_EQ(WidgetOf(form.get())->size(), QSize(400, 300));

  form->SetWidth(616);
  form->SetHeight(139);
  Settle();
  EXPECT_EQ(form->ClientWidth(), 600);
  EXPECT_EQ(WidgetOf(form.get())->size(), QSize(600, 100));
  // Aligned panels follow the client area: the banner keeps its height, the main panel
  // takes the rest.
  EXPECT_EQ(Find<TPanel>(*form, "pnlTop")->BoundsRect(), Rect(0, 0, 600, 40));
  EXPECT_EQ(Find<TPanel>(*form, "pnlMain")->BoundsRect(), Rect(0, 40, 600, 100));
  EXPECT_EQ(WidgetOf(Find<TPanel>(*form, "pnlMain"))->geometry(), QRect(0, 40, 600, 60));

  form->SetWidth(3);  // smaller than the frame: no client area, no negative size
  EXPECT_EQ(form->ClientWidth(), 0);
  EXPECT_EQ(form->Width(), 16);
}

TEST(FormTest, ScreenCentredFormIsCentredWhenShown) {
  RegisterTestClasses();
  auto form = std::make_unique<TTestForm>(nullptr);
  form->SetWidth(216);
  form->SetHeight(139);
  form->SetPosition(poScreenCenter);
  form->Show();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(form->Left(), screen.x() + (screen.width() - 216) / 2);
  EXPECT_EQ(form->Top(), screen.y() + (screen.height() - 139) / 2);
}

TEST(FormTest, GrabShowsPanelColoursBevelsAndPictures) {
  auto form = ShowForm(kEveryControl);
  const QImage image = Grab(*form);
  ASSERT_EQ(image.size(), QSize(400, 300));

  // The banner panel's own colour, right of the picture.
  EXPECT_EQ(Rgb(image, 200, 20), Rgb(TColor{0x00336699}));
  // The main panel's lowered bevel: shadow on top and left, highlight on bottom and right.
  EXPECT_EQ(Rgb(image, 100, 40), Rgb(clBtnShadow));
  EXPECT_EQ(Rgb(image, 0, 150), Rgb(clBtnShadow));
  EXPECT_EQ(Rgb(image, 100, 299), Rgb(clBtnHighlight));
  EXPECT_EQ(Rgb(image, 399, 150), Rgb(clBtnHighlight));
  EXPECT_EQ(Rgb(image, 300, 60), Rgb(clBtnFace));
  // The bevel: a lowered box of 300 x 3 at (8, 70) in the form.
  EXPECT_EQ(Rgb(image, 100, 70), Rgb(clBtnShadow));
  EXPECT_EQ(Rgb(image, 100, 72), Rgb(clBtnHighlight));
  // The 4 x 2 picture stretched over 40 x 40: its red corner on top, black below.
  EXPECT_EQ(Rgb(image, 2, 2), 0xFF0000u);
  EXPECT_EQ(Rgb(image, 2, 37), 0x000000u);
  EXPECT_EQ(Rgb(image, 37, 2), 0xFFFFFFu);
}

TEST(FormTest, AutoSizedLabelTakesItsTextSizeAndDrawsInItsFontColour) {
  auto form = ShowForm(kEveryControl);
  auto* title = Find<TLabel>(*form, "lblTitle");
  const QFontMetrics metrics(ToQFont(*title->Font()));
  EXPECT_EQ(title->Width(), metrics.horizontalAdvance("Progress of every part"));
  EXPECT_EQ(title->Height(), metrics.height());

  const QImage image = Grab(*form);
  const QPoint origin = InForm(title, QPoint(0, 0));
  int navy = 0;
  for (int y = 0; y < title->Height(); ++y)
    for (int x = 0; x < title->Width(); ++x)
      if (Rgb(image, origin.x() + x, origin.y() + y) == Rgb(clNavy)) ++navy;
  EXPECT_GT(navy, 10);
  // Nothing of the label above its bounds.
  for (int x = 8; x < 300; ++x) ASSERT_EQ(Rgb(image, x, origin.y() - 1), Rgb(clBtnFace)) << x;
}

TEST(FormTest, WordWrappedLabelKeepsItsWidthAndGrowsDown) {
  RegisterTestClasses();
  TTestForm form(nullptr);
  auto* label = new TLabel(&form);
  label->SetParent(&form);
  label->SetWordWrap(true);
  label->SetWidth(60);
  label->SetCaption("several words that cannot share one short line");
  const QFontMetrics metrics(ToQFont(*label->Font()));
  EXPECT_EQ(label->Width(), 60);
  EXPECT_GE(label->Height(), 3 * metrics.height());
}

TEST(FormTest, MissingFontFallsBackToAnInstalledFamily) {
  TFont font;
  font.SetName("Tahoma");
  font.SetHeight(-11);
  const QFont qt = ToQFont(font);
  EXPECT_TRUE(QFontDatabase::hasFamily(QFontInfo(qt).family()));
  EXPECT_EQ(qt.pixelSize(), 11);
  font.SetName("No Such Family At All");
  EXPECT_TRUE(QFontDatabase::hasFamily(QFontInfo(ToQFont(font)).family()));
}

// Tahoma's narrow stand-in comes with the project's dependencies (fonts-dejavu-extra); with
// plain DejaVu Sans the sample's captions run 15 % wider than their room.
TEST(FormTest, TahomaShowsInACondensedFace) {
  TFont font;
  font.SetName("Tahoma");
  font.SetHeight(-11);
  EXPECT_EQ(ToQFont(font).family().toStdString(), "DejaVu Sans Condensed");
  EXPECT_TRUE(QFontDatabase::hasFamily(QStringLiteral("DejaVu Sans Condensed")));
}

// What the registry writes for a built form reads back into the same form.
TEST(FormTest, WrittenFormReadsBackTheSame) {
  auto form = ShowForm(kEveryControl);
  const std::string written = WriteComponentText(form.get());
  auto again = std::make_unique<TTestForm>(nullptr);
  ReadComponentText(again.get(), written);
  EXPECT_EQ(WriteComponentText(again.get()), written);
  EXPECT_NE(written.find("Picture.Resource = 'test-stripes'"), std::string::npos) << written;
  EXPECT_NE(written.find("OnCustomDrawSubItem = ListCustomDrawSubItem"), std::string::npos);
  EXPECT_EQ(written.find("ClientWidth"), std::string::npos);
}

TEST(FormTest, UnknownPictureIsAReadErrorAtItsLine) {
  RegisterTestClasses();
  TTestForm form(nullptr);
  const std::string text =
      "object F: TTestForm\n  object im: TImage\n    Picture.Resource = 'nope'\n  end\nend\n";
  try {
    ReadComponentText(&form, text);
    FAIL() << "no error";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Line(), 3);
    EXPECT_NE(e.Message().find("nope"), std::string::npos) << e.Message();
  }
  EXPECT_EQ(form.FindComponent("im"), nullptr);
}

// A description that fails part-way tears down what it built, windowed and windowless
// controls with their Qt widgets, each control before the parent it sits in; under the
// sanitizers no control reaches a parent that is already gone. The form is read as built
// (no windows yet), as shown (every control gets its widget at once), and from the text.
TEST(FormTest, FailedDescriptionTearsDownWhatItBuilt) {
  RegisterTestClasses();
  const std::string text = kEveryControl;
  // The bad line goes right after the line that opens the named component, or before the
  // form's own last line.
  const auto broken = [&](const std::string& after) {
    const std::size_t at = after.empty() ? text.rfind("end") : text.find('\n', text.find(after)) + 1;
    return text.substr(0, at) + "  Colour = 1\n" + text.substr(at);
  };
  const char* const places[] = {"object imPicture", "object btnFirst", "object lvList", ""};
  for (const char* place : places) {
    for (const char* how : {"built", "shown", "from the text"}) {
      SCOPED_TRACE(std::string(*place ? place : "after every control") + ", " + how);
      const std::string description = broken(place);
      if (std::string(how) == "from the text") {
        EXPECT_THROW(delete ReadComponentFromText(description, nullptr), EReadError);
        continue;
      }
      auto form = std::make_unique<TTestForm>(nullptr);
      if (std::string(how) == "shown") {
        form->SetBounds(0, 0, 416, 339);
        form->Show();
        Settle();
      }
      EXPECT_THROW(ReadComponentText(form.get(), description), EReadError);
      EXPECT_EQ(form->ComponentCount(), 0);
      EXPECT_EQ(form->ControlCount(), 0);
      if (std::string(how) == "shown") {
        Settle();
        EXPECT_TRUE(WidgetOf(form.get())->findChildren<QWidget*>().isEmpty());
        EXPECT_EQ(Rgb(Grab(*form), 200, 200), Rgb(form->Color()));
      }
    }
  }
}

TEST(FormTest, DestroyingShownControlsLeavesTheWindowSound) {
  auto form = ShowForm(kEveryControl);
  delete Find<TPanel>(*form, "pnlMain");  // with its windowed and windowless children
  Settle();
  const QImage image = Grab(*form);
  EXPECT_EQ(Rgb(image, 200, 200), Rgb(clBtnFace));
  delete Find<TListView>(*form, "lvList");
  Settle();
}
