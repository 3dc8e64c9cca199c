// The application object: forms built from inherited descriptions, OnCreate, the main form.
#include <QTimer>

#include "QtTestSupport.h"
#include "toolkit/core/Properties.h"
#include "toolkit/themes/Themes.h"

using namespace ky;

namespace {

// Adds nothing to TForm; it gives the base description a class of its own, from which the derived
// one inherits.
class TBaseTestForm : public TForm {
public:
  explicit TBaseTestForm(TComponent* AOwner) : TForm(AOwner) {}
};

class TDerivedTestForm : public TBaseTestForm {
public:
  explicit TDerivedTestForm(TComponent* AOwner) : TBaseTestForm(AOwner) {}
  // Reached by name through "OnCreate = FormCreate" in the description. It records what holds at
  // that moment, because the test can look only after CreateForm has returned.
  void FormCreate(TObject* Sender) {
    // The variable already holds the form, and the description has been read.
    createdWithReference = Sender == reference && reference != nullptr;
    // The panel comes from the base description, so finding it here needs both descriptions to
    // have been read.
    mainHeight = Find<TPanel>(*this, "pnlMain")->Height();
    ++creates;
  }
  // Static so that the handler can compare Sender with the very variable passed to CreateForm. It
  // outlives each test, which therefore has to reset it.
  static inline TDerivedTestForm* reference = nullptr;
  bool createdWithReference = false;
  std::int32_t mainHeight = 0;
  int creates = 0;
};

void RegisterForms() {
  // The static initializer runs once per process, so each test may call this without registering
  // the classes twice.
  static const bool once = [] {
    Register<TBaseTestForm, TForm>({});
    Register<TDerivedTestForm, TBaseTestForm>({Method("FormCreate", &TDerivedTestForm::FormCreate)});
    RegisterFormText<TBaseTestForm>(R"(object BaseForm: TBaseTestForm
  Width = 639
  Height = 480
  Caption = 'base'
  object pnlLogo: TPanel
    Height = 78
    Align = alTop
    BevelOuter = bvNone
    TabOrder = 0
  end
  object pnlMain: TPanel
    Align = alClient
    BevelOuter = bvNone
    TabOrder = 1
  end
end
)");
    // The inherited text overrides only what it names: Width stays 639 from the base, Height
    // becomes 596, and the button is added inside the existing pnlMain.
    RegisterFormText<TDerivedTestForm>(R"(inherited Form1: TDerivedTestForm
  Height = 596
  Caption = 'derived'
  Position = poScreenCenter
  OnCreate = FormCreate
  inherited pnlMain: TPanel
    object btnGo: TButton
      Caption = 'Go'
    end
  end
end
)");
    return true;
  }();
  (void)once;
}

}  // namespace

TEST(ApplicationTest, CreateFormBuildsInheritedDescriptionThenFiresOnCreate) {
  RegisterForms();
  TApplication app;
  app.Initialize();
  app.CreateForm(TDerivedTestForm::reference);
  TDerivedTestForm* form = TDerivedTestForm::reference;
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(app.MainForm(), form);
  EXPECT_EQ(form->creates, 1);
  EXPECT_TRUE(form->createdWithReference);
  EXPECT_EQ(form->Caption(), "derived");
  EXPECT_EQ(form->Name(), "Form1");
  // 596 outer: 557 of client, 78 for the banner and the rest for the main panel.
  EXPECT_EQ(form->mainHeight, 557 - 78);
  auto* go = Find<TButton>(*form, "btnGo");
  ASSERT_NE(go, nullptr);
  EXPECT_EQ(go->Parent(), Find<TPanel>(*form, "pnlMain"));
  EXPECT_FALSE(form->Visible());  // shown by Run
  TDerivedTestForm::reference = nullptr;
}

TEST(ApplicationTest, RunShowsTheMainFormAndEndsWhenItCloses) {
  RegisterForms();
  TApplication app;
  app.Initialize();
  app.CreateForm(TDerivedTestForm::reference);
  TDerivedTestForm* form = TDerivedTestForm::reference;
  bool shownWhileRunning = false;
  // Queued now, but run only once Run processes events. Capturing locals by reference works
  // because Run returns only after this has closed the form.
  QTimer::singleShot(0, [&] {
    shownWhileRunning = form->Visible() && WidgetOf(form)->isVisible();
    WidgetOf(form)->close();  // as the window manager's close button does
  });
  app.Run();
  EXPECT_TRUE(shownWhileRunning);
  EXPECT_TRUE(app.Terminated());
  EXPECT_EQ(app.MainForm(), nullptr);
  EXPECT_EQ(app.ComponentCount(), 0);  // Run destroyed the forms
  TDerivedTestForm::reference = nullptr;
}

TEST(ApplicationTest, FailedDescriptionLeavesNoForm) {
  class TBrokenForm : public TForm {
  public:
    explicit TBrokenForm(TComponent* AOwner) : TForm(AOwner) {}
  };
  Register<TBrokenForm, TForm>({});
  RegisterFormText<TBrokenForm>("object F: TBrokenForm\n  Colour = clRed\nend\n");
  TApplication app;
  app.Initialize();
  // A non-null start value is needed to see that a failed CreateForm clears the variable; with
  // null the check below would prove nothing. The pointer is only compared.
  TBrokenForm* form = reinterpret_cast<TBrokenForm*>(1);
  EXPECT_THROW(app.CreateForm(form), EReadError);
  EXPECT_EQ(form, nullptr);
  EXPECT_EQ(app.MainForm(), nullptr);
  EXPECT_EQ(app.ComponentCount(), 0);
}

TEST(ApplicationTest, InitializeHandsTheManifestToTheVisualStyles) {
  TApplication app;
  // The manifest has to be registered before Initialize, which turns it into the theme setting.
  RegisterManifest(R"(<assembly><dependency><dependentAssembly><assemblyIdentity type="win32"
      name="Microsoft.Windows.Common-Controls" version="6.0.0.0"/></dependentAssembly>
      </dependency></assembly>)");
  app.Initialize();
  EXPECT_TRUE(ThemeServices().ThemesEnabled());
  // With an empty manifest a second Initialize must switch themes off again instead of keeping the
  // first result.
  RegisterManifest("");
  app.Initialize();
  EXPECT_FALSE(ThemeServices().ThemesEnabled());
}
