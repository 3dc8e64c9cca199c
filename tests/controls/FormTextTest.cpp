// Controls read from and written to form text: nesting makes children, published
// properties (cursor names, alignment, fonts) survive a round trip.
#include <memory>

#include "tests/controls/ControlsTestSupport.h"
#include "toolkit/core/FormText.h"
#include "toolkit/graphics/Font.h"

using namespace ky;

namespace {

// Turns form text into a tree of components and writes it back, using three small classes
// registered for the purpose. Registration has to come before any reading, because the text names
// the classes. Read produces the tree, Find fetches its members by name, and the tests compare
// parents, bounds and properties. The last suite feeds in nestings that must be refused with the
// line number of the mistake.
class TTestPanel : public TWinControl {
public:
  explicit TTestPanel(TComponent* owner) : TWinControl(owner) {}
  TFont* Font() const { return font_.get(); }

private:
  // Made with the panel and owned by it. Text such as Font.Height sets values on this existing
  // object, so the accessor can return a plain pointer.
  std::unique_ptr<TFont> font_ = std::make_unique<TFont>();
};

class TTestImage : public TGraphicControl {
public:
  explicit TTestImage(TComponent* owner) : TGraphicControl(owner) {}
};

// Neither a window nor a control: the root can own it, but it has no place among the child
// controls.
class TTestTimer : public TComponent {
public:
  explicit TTestTimer(TComponent* owner) : TComponent(owner) {}
};

// Initialized before main runs the tests, so the classes are known by the time the text is read.
// Republish names a property that the base class already has, while Prop ties a new one to an
// accessor.
const bool registered = [] {
  Register<TTestPanel, TWinControl>({Republish("Align"), Republish("Color"), Prop("Font", &TTestPanel::Font),
                                     Republish("TabOrder"), Republish("Visible"), Republish("OnClick")});
  Register<TTestImage, TGraphicControl>({Republish("Align"), Republish("Visible"), Republish("OnClick")});
  Register<TTestTimer, TComponent>({});
  return true;
}();

// Some stored bounds disagree with the alignment, such as Banner's width of 10 and Logo's left of
// 5. The bounds after reading therefore show whether the children were aligned.
const char* const kForm = R"(object Root: TTestPanel
  Left = 0
  Top = 0
  Width = 200
  Height = 100
  Color = clWindow
  Font.Charset = DEFAULT_CHARSET
  Font.Color = 0x00800000
  Font.Height = -13
  Font.Name = 'Tahoma'
  Font.Style = [fsBold, fsItalic]
  object Timer: TTestTimer
  end
  object Banner: TTestPanel
    Left = 0
    Top = 0
    Width = 10
    Height = 30
    Align = alTop
    TabOrder = 0
    object Logo: TTestImage
      Left = 5
      Top = 0
      Width = 40
      Height = 30
      Cursor = crHandPoint
      Hint = 'logo'
      HelpType = htKeyword
      HelpKeyword = 'banner'
      Align = alRight
    end
  end
  object Main: TTestPanel
    Left = 0
    Top = 0
    Width = 10
    Height = 10
    Align = alClient
    TabOrder = 1
    Visible = False
  end
end
)";

// No owner is passed, so the returned pointer is responsible for deleting the whole tree.
std::unique_ptr<TComponent> Read(const std::string& text) {
  return std::unique_ptr<TComponent>(ReadComponentFromText(text, nullptr));
}

// Nested objects are looked up on the root as well, because it owns them whatever their parent is.
// A missing name or a different class throws, so the returned reference is valid.
template <typename T>
T& Find(TComponent& root, const std::string& name) {
  auto* c = dynamic_cast<T*>(root.FindComponent(name));
  if (!c) throw std::logic_error("no " + name);
  return *c;
}

TEST(FormText, NestedObjectsBecomeChildrenWithTheirProperties) {
  ASSERT_TRUE(registered);
  auto root = Read(kForm);
  auto& form = dynamic_cast<TTestPanel&>(*root);
  auto& banner = Find<TTestPanel>(form, "Banner");
  auto& logo = Find<TTestImage>(form, "Logo");
  auto& main = Find<TTestPanel>(form, "Main");

  EXPECT_EQ(banner.Parent(), &form);
  EXPECT_EQ(logo.Parent(), &banner);
  EXPECT_EQ(main.Parent(), &form);
  EXPECT_EQ(Find<TTestTimer>(form, "Timer").Owner(), &form);
  // Banner and Main. The timer is not a control, and Logo counts for Banner.
  EXPECT_EQ(form.ControlCount(), 2);

  // alTop widens the stored 10 to the form's 200 and keeps the height of 30.
  EXPECT_EQ(banner.BoundsRect(), Rect(0, 0, 200, 30));
  // alRight keeps the width of 40, so the left edge is 200 - 40 = 160.
  EXPECT_EQ(logo.BoundsRect(), Rect(160, 0, 200, 30));
  EXPECT_EQ(logo.Cursor(), crHandPoint);
  EXPECT_EQ(logo.HelpType(), htKeyword);
  EXPECT_EQ(logo.HelpKeyword(), "banner");
  EXPECT_FALSE(main.Visible());
  EXPECT_EQ(main.TabOrder(), 1);
  EXPECT_EQ(form.Color(), clWindow);
  EXPECT_EQ(form.Font()->Height(), -13);
  // The text gives this as 0x00800000. A TColor holds blue in the highest of its three colour
  // bytes, which makes it navy.
  EXPECT_EQ(form.Font()->Color(), clNavy);
  EXPECT_EQ(form.Font()->Style(), (TFontStyles{fsBold, fsItalic}));
}

TEST(FormText, WritesWhatItReadsAndReadsItBackUnchanged) {
  auto root = Read(kForm);
  const std::string written = WriteComponentText(root.get());
  EXPECT_NE(written.find("Cursor = crHandPoint"), std::string::npos) << written;
  EXPECT_NE(written.find("Font.Charset = DEFAULT_CHARSET"), std::string::npos) << written;
  EXPECT_EQ(written.find("HelpContext"), std::string::npos) << "defaults are not written";

  auto again = Read(written);
  // Compares the second text with the first and not with kForm, whose layout and values need not
  // be reproduced exactly.
  EXPECT_EQ(WriteComponentText(again.get()), written);
  EXPECT_EQ(Find<TTestImage>(*again, "Logo").Parent(), &Find<TTestPanel>(*again, "Banner"));
  EXPECT_EQ(Find<TTestImage>(*again, "Logo").BoundsRect(), Rect(160, 0, 200, 30));
}

struct TBadNesting {
  std::string Name;
  std::string Text;
};
void PrintTo(const TBadNesting& row, std::ostream* os) { *os << row.Name; }

class FormTextRefuses : public testing::TestWithParam<TBadNesting> {};

TEST_P(FormTextRefuses, NestingThatMakesNoControlTree) {
  try {
    Read(GetParam().Text);
    FAIL() << "read without an error";
  } catch (const EReadError& e) {
    // In both texts the object that does not fit begins on the third line, counted from 1. An
    // exception of another type is not caught here and fails the test.
    EXPECT_EQ(e.Line(), 3) << e.Message();
  }
}

// The timer is refused inside a nested window, although kForm has one directly under the root. In
// the second text, a windowless control cannot be a parent.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormTextRefuses,
    testing::Values(TBadNesting{"ComponentInsideAWindow",
                                "object R: TTestPanel\n  object P: TTestPanel\n    object T: TTestTimer\n"
                                "    end\n  end\nend\n"},
                    TBadNesting{"ControlInsideAWindowlessControl",
                                "object R: TTestPanel\n  object I: TTestImage\n    object J: TTestImage\n"
                                "    end\n  end\nend\n"}),
    [](const auto& row) { return row.param.Name; });

}  // namespace
