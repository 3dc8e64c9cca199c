/*
 * Exercises reading and writing components as form text, together with the property registry
 * behind it. A set of small control classes is registered once, before main, with properties,
 * events, methods, child hooks and descriptions; the tests then read texts into such components,
 * write them back, and compare values, text or error positions. Ownership and parenthood are
 * separate: the owner destroys components and finds them by name, while the parent link gives the
 * nesting in the text. SetLeft and Loaded append to one shared log, which a test must clear before
 * it relies on the content.
 */
#include "toolkit/core/FormText.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace ky;

namespace {

// The values run from 0 without gaps, in the same order as the names later given to RegisterEnum.
enum TTstKind : std::uint8_t { tkNone, tkOne, tkTwo };
enum TTstFlag : std::uint8_t { tfA, tfB, tfC };
using TTstFlags = TSet<TTstFlag, std::uint8_t>;

// Built on first use and shared by the whole test program, so entries from earlier tests stay
// until a test clears them.
std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

class TTstPanel;

// A control that has a parent besides its owner. The parent link owns nothing: a dying control
// takes itself out of its parent's list, and a dying panel detaches its children, so either side
// can go first.
class TTstCtl : public TComponent {
public:
  using TComponent::TComponent;
  ~TTstCtl() override;

  std::int32_t Left() const { return left_; }
  // Logs the name and loading state as they are at the moment of the call, for example "F.Left
  // loading". That shows whether the name was set and loading had begun before the property was
  // assigned.
  void SetLeft(std::int32_t v) {
    left_ = v;
    Log().push_back(Name() + ".Left" + (IsLoading() ? " loading" : ""));
  }
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& v) { caption_ = v; }
  std::int32_t Color() const { return color_; }
  void SetColor(std::int32_t v) { color_ = v; }
  TTstKind Kind() const { return kind_; }
  void SetKind(TTstKind v) { kind_ = v; }
  bool Visible() const { return visible_; }
  void SetVisible(bool v) { visible_ = v; }
  const TNotifyEvent& OnClick() const { return onClick_; }
  void SetOnClick(TNotifyEvent e) { onClick_ = std::move(e); }
  void Loaded() override { Log().push_back(Name() + ".Loaded"); }

  TTstPanel* Parent() const { return parent_; }
  void SetParent(TTstPanel* p);

private:
  std::int32_t left_ = 0;
  std::string caption_;
  // Must equal the value passed to Default when Color is registered; otherwise an untouched
  // control would write a Color line. The cast is needed because 0xFF00000F does not fit a
  // positive 32-bit signed number.
  std::int32_t color_ = static_cast<std::int32_t>(0xFF00000Fu);
  TTstKind kind_ = tkNone;
  bool visible_ = true;
  TNotifyEvent onClick_;
  TTstPanel* parent_ = nullptr;
};

class TTstPanel : public TTstCtl {
public:
  using TTstCtl::TTstCtl;
  // SetParent(nullptr) erases the child from this very list, so the loop shrinks it until it is
  // empty. Without this, a child that outlives the panel would keep a dangling parent pointer and
  // use it in its own destructor. The base destructor then detaches the panel from its own parent.
  ~TTstPanel() override {
    while (!children.empty()) children.back()->SetParent(nullptr);
  }
  // Non-owning, in the order in which SetParent was called. The child hook hands the list out in
  // this order.
  std::vector<TTstCtl*> children;
};

// Defined only here, together with SetParent, because both need TTstPanel to be complete.
TTstCtl::~TTstCtl() { SetParent(nullptr); }
void TTstCtl::SetParent(TTstPanel* p) {
  // Leaving the old parent first means that setting the same parent again moves the control to the
  // end of the list instead of listing it twice. A null p only detaches.
  if (parent_) std::erase(parent_->children, this);
  parent_ = p;
  if (p) p->children.push_back(this);
}

// Persistent but no component: it can be reached by a path such as Sub.Value, yet it cannot be
// created from a description, neither as a root nor as a child.
class TTstSub : public TPersistent {
public:
  std::int32_t Value() const { return value_; }
  void SetValue(std::int32_t v) { value_ = v; }

private:
  std::int32_t value_ = 0;
};

class TTstItem : public TPersistent {
public:
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& v) { caption_ = v; }

private:
  std::string caption_;
};

// Each item lives in its own allocation, so pointers from Items and Add stay valid while the
// vector grows, until Clear. An index out of range throws from at(); a negative one does too, as
// the cast turns it into a huge number.
struct TTstItems {
  int Count() const { return static_cast<int>(items.size()); }
  TTstItem* Items(int i) const { return items.at(static_cast<std::size_t>(i)).get(); }
  TTstItem* Add() { return items.emplace_back(std::make_unique<TTstItem>()).get(); }
  void Clear() { items.clear(); }
  std::vector<std::unique_ptr<TTstItem>> items;
};

// Its Split is stored only when it differs from the value its Scheme gives.
class TTstBox : public TTstCtl {
public:
  using TTstCtl::TTstCtl;
  static std::int32_t SchemeSplit(TTstKind k) { return k == tkOne ? 80 : 25; }

  TTstKind Scheme() const { return scheme_; }
  // Replaces whatever Split held, so Split has to be set after Scheme. Scheme = tkOne gives 80,
  // and a following Split = 50 then stays; in the opposite order the 50 would be lost. Scheme is
  // registered ahead of Split for the same reason, since the text is written in registration
  // order.
  void SetScheme(TTstKind v) {
    scheme_ = v;
    split_ = SchemeSplit(v);
  }
  std::int32_t Split() const { return split_; }
  void SetSplit(std::int32_t v) { split_ = v; }
  TTstFlags Flags() const { return flags_; }
  void SetFlags(TTstFlags v) { flags_ = v; }
  std::int64_t Big() const { return big_; }
  void SetBig(std::int64_t v) { big_ = v; }
  TTstSub* Sub() const { return sub_.get(); }
  // Leaves the owned object in place. Text changes it through the getter, one property at a time,
  // as in Sub.Value = 7.
  void SetSub(const TPersistent*) {}
  TTstItems* Items() const { return items_.get(); }
  using TCountEvent = std::function<void(TObject*, int&)>;
  // Takes an int by reference and so differs from TNotifyEvent. With two signatures in play, a
  // method that exists but does not fit an event can be told from one that is unknown.
  const TCountEvent& OnCount() const { return onCount_; }
  void SetOnCount(TCountEvent e) { onCount_ = std::move(e); }

private:
  TTstKind scheme_ = tkNone;
  // Equals SchemeSplit(tkNone), so a new box counts as unchanged and writes no Split.
  std::int32_t split_ = 25;
  TTstFlags flags_{tfA};
  std::int64_t big_ = 0;
  std::unique_ptr<TTstSub> sub_ = std::make_unique<TTstSub>();
  std::unique_ptr<TTstItems> items_ = std::make_unique<TTstItems>();
  TCountEvent onCount_;
};

// The root class of most texts here. Event names in a text are looked up among the methods
// registered for the root, so Clicked fits OnClick and Counted fits OnCount.
class TTstForm : public TTstPanel {
public:
  using TTstPanel::TTstPanel;
  void Clicked(TObject* sender) { clickedBy = sender; }
  void Counted(TObject*, int& n) { n += 10; }
  TObject* clickedBy = nullptr;
};

// Adds a method of its own, so that a derived description can bind both to Other and to the
// Clicked it inherits.
class TTstChildForm : public TTstForm {
public:
  using TTstForm::TTstForm;
  void Other(TObject*) {}
};

// Forms whose ancestors' descriptions hold an error on their third line: one registered
// with a file name, one without.
class TTstBadBase : public TTstForm {
public:
  using TTstForm::TTstForm;
};
class TTstBadChild : public TTstBadBase {
public:
  using TTstBadBase::TTstBadBase;
};
class TTstUnnamedBase : public TTstForm {
public:
  using TTstForm::TTstForm;
};
class TTstUnnamedChild : public TTstUnnamedBase {
public:
  using TTstUnnamedBase::TTstUnnamedBase;
};

// The initializer of this constant runs before main, so the registrations are in place when the
// first test starts. The value itself carries no meaning.
const bool registered = [] {
  RegisterEnum<TTstKind>({"tkNone", "tkOne", "tkTwo"});
  RegisterEnum<TTstFlag>({"tfA", "tfB", "tfC"});
  // The order of the list is the order in which properties are written. Left has no Default and is
  // therefore written even when it is 0. Visible is known here but not published, so a TTstCtl
  // text that sets it fails with an unknown property.
  Register<TTstCtl, TComponent>({
      Prop("Left", &TTstCtl::Left, &TTstCtl::SetLeft),
      Prop("Caption", &TTstCtl::Caption, &TTstCtl::SetCaption).Default(""),
      ColorProp("Color", &TTstCtl::Color, &TTstCtl::SetColor).Default(static_cast<std::int32_t>(0xFF00000Fu)),
      Prop("Kind", &TTstCtl::Kind, &TTstCtl::SetKind).Default(tkNone),
      Prop("Visible", &TTstCtl::Visible, &TTstCtl::SetVisible).Default(true).Unpublished(),
      Prop("OnClick", &TTstCtl::OnClick, &TTstCtl::SetOnClick),
  });
  // Publishes the inherited Visible for panels and what derives from them. It goes to the end of
  // the property list, after OnClick.
  Register<TTstPanel, TTstCtl>({Republish("Visible")});
  Register<TTstSub>({Prop("Value", &TTstSub::Value, &TTstSub::SetValue).Default(0)});
  Register<TTstItem>({Prop("Caption", &TTstItem::Caption, &TTstItem::SetCaption)});
  // Derives from TTstCtl, not from TTstPanel, so a box has no published Visible. Sub, Items and
  // OnCount add an object reached by path, a collection and an event with its own signature.
  Register<TTstBox, TTstCtl>({
      Prop("Scheme", &TTstBox::Scheme, &TTstBox::SetScheme).Default(tkNone),
      Prop("Split", &TTstBox::Split, &TTstBox::SetSplit).Stored([](const TTstBox& b) {
        return b.Split() != TTstBox::SchemeSplit(b.Scheme());
      }),
      Prop("Flags", &TTstBox::Flags, &TTstBox::SetFlags).Default(TTstFlags{tfA}),
      Prop("Big", &TTstBox::Big, &TTstBox::SetBig).Default(0),
      Prop("Sub", &TTstBox::Sub, &TTstBox::SetSub),
      Collection("Items", &TTstBox::Items),
      Prop("OnCount", &TTstBox::OnCount, &TTstBox::SetOnCount),
  });
  // Methods registered for a class also serve its descendants: a TTstChildForm still finds Clicked
  // by name.
  Register<TTstForm, TTstPanel>(
      {Method("Clicked", &TTstForm::Clicked), Method("Counted", &TTstForm::Counted)});
  Register<TTstChildForm, TTstForm>({Method("Other", &TTstChildForm::Other)});
  Register<TTstBadBase, TTstForm>({});
  Register<TTstBadChild, TTstBadBase>({});
  Register<TTstUnnamedBase, TTstForm>({});
  Register<TTstUnnamedChild, TTstUnnamedBase>({});
  const std::string broken =
      "object Base: TTstForm\n"
      "  object pnlMain: TTstPanel\n"
      "    Colour = 1\n"
      "  end\n"
      "end\n";
  // The second argument becomes the source named in errors. Without it the source reads "the
  // description of" followed by the class name.
  RegisterFormText<TTstBadBase>(broken, "bad-base.form");
  RegisterFormText<TTstUnnamedBase>(broken);
  RegisterChildHooks<TTstPanel>({
      [](TComponent& parent, TComponent& child) {
        // A component that is no TTstCtl has no parent link and could not be listed by the second
        // hook, so it is refused. The hooks are registered for TTstPanel but also serve the forms
        // derived from it.
        auto* control = dynamic_cast<TTstCtl*>(&child);
        if (!control) throw Exception(child.ClassName() + " is not a control");
        control->SetParent(&dynamic_cast<TTstPanel&>(parent));
      },
      [](const TComponent& parent, const TComponent&) {
        // Copied into a new vector because pointers to TTstCtl have to be converted to pointers to
        // TComponent. The order of the children is kept.
        const auto& kids = dynamic_cast<const TTstPanel&>(parent).children;
        return std::vector<TComponent*>(kids.begin(), kids.end());
      },
  });
  // Used as the starting point of texts that begin with "inherited". A text that begins with
  // "object" does not pull it in: kForm has its own pnlMain and yields exactly three components,
  // with no btnOk.
  RegisterFormText<TTstForm>(
      "object Base: TTstForm\n"
      "  Caption = 'base'\n"
      "  Left = 1\n"
      "  object pnlMain: TTstPanel\n"
      "    Left = 2\n"
      "    object btnOk: TTstCtl\n"
      "      OnClick = Clicked\n"
      "    end\n"
      "  end\n"
      "end\n");
  return true;
}();

// The root has no owner, so the returned pointer is what keeps it alive; destroying the root
// destroys the components it owns.
std::unique_ptr<TComponent> Read(const std::string& text) {
  return std::unique_ptr<TComponent>(ReadComponentFromText(text, nullptr));
}

// A missing component and one of another class both end in the exception, as the cast gives null
// for either. It throws because the fatal gtest assertions need a function that returns void, and
// this one returns a reference.
template <typename T>
T& Find(const TComponent& root, const std::string& name) {
  auto* c = dynamic_cast<T*>(root.FindComponent(name));
  if (!c) throw std::runtime_error("no " + name);
  return *c;
}

// Holds one value of each kind the reader knows. A doubled quote stands for one quote, #10 is a
// line feed by its code, and the two escaped bytes are a UTF-8 letter. Not every line comes back
// as it is: Color = 0x000000FF is written as clRed.
const std::string kForm =
    "object Form1: TTstForm\n"
    "  Left = 286\n"
    "  Caption = 'It''s a form'\n"
    "  OnClick = Clicked\n"
    "  object pnlMain: TTstPanel\n"
    "    Left = 0\n"
    "    Color = clWhite\n"
    "    Visible = False\n"
    "    object Box1: TTstBox\n"
    "      Left = -5\n"
    "      Caption = 'caf\xC3\xA9'#10'x'\n"
    "      Color = 0x000000FF\n"
    "      Scheme = tkOne\n"
    "      Split = 50\n"
    "      Flags = [tfB, tfC]\n"
    "      Big = -9223372036854775808\n"
    "      Sub.Value = 7\n"
    "      Items = <\n"
    "        item\n"
    "          Caption = 'first'\n"
    "        end\n"
    "        item\n"
    "          Caption = 'second'\n"
    "        end>\n"
    "      OnCount = Counted\n"
    "    end\n"
    "  end\n"
    "  object Label1: TTstCtl\n"
    "    Left = 16\n"
    "    Kind = tkTwo\n"
    "  end\n"
    "end\n";

}  // namespace

TEST(FormText, ReadsAFormWithItsChildrenThroughTheSetters) {
  auto form = Read(kForm);
  auto& f = dynamic_cast<TTstForm&>(*form);
  EXPECT_EQ(f.Name(), "Form1");
  EXPECT_EQ(f.Caption(), "It's a form");
  // The form owns the panel, the box and the label alike, although the box is nested in the panel.
  // Nesting shows up only in Parent.
  ASSERT_EQ(f.ComponentCount(), 3);
  auto& panel = Find<TTstPanel>(f, "pnlMain");
  auto& box = Find<TTstBox>(f, "Box1");
  auto& label = Find<TTstCtl>(f, "Label1");
  EXPECT_EQ(panel.Parent(), &f);
  EXPECT_EQ(box.Parent(), &panel);
  EXPECT_EQ(label.Parent(), &f);
  EXPECT_FALSE(panel.Visible());
  EXPECT_EQ(panel.Color(), 0xFFFFFF);
  EXPECT_EQ(box.Caption(), "caf\xC3\xA9\nx");
  EXPECT_EQ(box.Color(), 0xFF);
  EXPECT_EQ(box.Scheme(), tkOne);
  // Scheme = tkOne has set 80 just before; the 50 from the text survives because Split comes
  // later.
  EXPECT_EQ(box.Split(), 50);
  EXPECT_EQ(box.Flags(), (TTstFlags{tfB, tfC}));
  // The digits alone, 9223372036854775808, are one more than a signed 64-bit number can hold, so
  // the sign has to be taken into account together with them.
  EXPECT_EQ(box.Big(), INT64_MIN);
  EXPECT_EQ(box.Sub()->Value(), 7);
  ASSERT_EQ(box.Items()->Count(), 2);
  EXPECT_EQ(box.Items()->Items(1)->Caption(), "second");
  EXPECT_EQ(label.Kind(), tkTwo);
}

// Compares the first written text with the second, not with the input, because writing normalises:
// defaults are dropped and colours get their names. From the first output on, nothing may change
// any more.
TEST(FormText, WrittenTextReadsBackToTheSameText) {
  struct Row {
    const char* name;
    std::string text;
  };
  // The long string is 300 letters followed by the characters 0 and 127 and one quote, since ''''
  // is a quoted doubled quote. Left takes the lowest 32-bit number, and 0x80000000 shows that a
  // hexadecimal colour may use the top bit although the property is signed.
  const std::vector<Row> rows = {
      {"form with children", kForm},
      {"defaults only", "object B: TTstBox\n  Left = 0\nend\n"},
      {"long and odd strings",
       "object B: TTstBox\n  Left = 0\n  Caption = '" + std::string(300, 'q') + "'#0#127''''\nend\n"},
      {"extreme numbers",
       "object B: TTstBox\n  Left = -2147483648\n  Color = 0x80000000\n"
       "  Big = 9223372036854775807\nend\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The component returned by Read is a temporary that lives until the end of the full
    // statement, so it still exists while its text is written.
    const std::string first = WriteComponentText(Read(row.text).get());
    const std::string second = WriteComponentText(Read(first).get());
    EXPECT_EQ(first, second);
  }
}

TEST(FormText, WritesValuesByTheirKindInPublicationOrder) {
  auto form = Read(kForm);
  const std::string text = WriteComponentText(form.get());
  // Follows the registration order, inherited properties first. Kind and Sub-properties at their
  // defaults would be missing: the box leaves Kind at tkNone, so no Kind line stands between Color
  // and Scheme.
  EXPECT_THAT(text, testing::HasSubstr("    object Box1: TTstBox\n"
                                       "      Left = -5\n"
                                       "      Caption = 'caf\xC3\xA9'#10'x'\n"
                                       "      Color = clRed\n"
                                       "      Scheme = tkOne\n"
                                       "      Split = 50\n"
                                       "      Flags = [tfB, tfC]\n"
                                       "      Big = -9223372036854775808\n"
                                       "      Sub.Value = 7\n"
                                       "      Items = <\n"
                                       "        item\n"
                                       "          Caption = 'first'\n"
                                       "        end\n"
                                       "        item\n"
                                       "          Caption = 'second'\n"
                                       "        end>\n"
                                       "      OnCount = Counted\n"
                                       "    end\n"));
  // Visible is published again by the panel, so it is written there, but not for the label.
  EXPECT_THAT(text, testing::HasSubstr("    Color = clWhite\n    Visible = False\n"));
  // Color is missing too, because the label still has its default.
  EXPECT_THAT(text, testing::HasSubstr("  object Label1: TTstCtl\n    Left = 16\n    Kind = tkTwo\n  end\n"));
}

TEST(FormText, DefaultsAndStoredRulesDecideWhatIsWritten) {
  TTstBox box(nullptr);
  box.SetName("B");
  struct Row {
    const char* name;
    std::function<void(TTstBox&)> change;
    std::vector<std::string> written;  // besides Left, which has no default
  };
  // Scheme tkOne brings 80, so Split at 80 is not written with it, while the same 80 under tkNone
  // differs from 25 and is. The default of Flags is the set with tfA, which is why the empty set
  // must be written. A handler assigned in code has no method name, so its event is left out
  // rather than failing the write.
  const std::vector<Row> rows = {
      {"all at their defaults", [](TTstBox&) {}, {}},
      {"a scheme brings its own split", [](TTstBox& b) { b.SetScheme(tkOne); }, {"Scheme = tkOne"}},
      {"a split that differs from the scheme's", [](TTstBox& b) { b.SetSplit(80); }, {"Split = 80"}},
      {"a split equal to the scheme's in force",
       [](TTstBox& b) {
         b.SetScheme(tkOne);
         b.SetSplit(80);
       },
       {"Scheme = tkOne"}},
      {"an empty set differs from its default", [](TTstBox& b) { b.SetFlags({}); }, {"Flags = []"}},
      {"an unnamed colour is written in hex",
       [](TTstBox& b) { b.SetColor(0x123456); },
       {"Color = 0x00123456"}},
      {"a system colour by its name",
       [](TTstBox& b) { b.SetColor(static_cast<std::int32_t>(0xFF000005u)); },
       {"Color = clWindow"}},
      {"a handler set in code has no name to write", [](TTstBox& b) { b.SetOnClick([](TObject*) {}); }, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TTstBox b(nullptr);
    b.SetName("B");
    row.change(b);
    // Left is expected in each row because it has no default to be compared with.
    std::string expected = "object B: TTstBox\n  Left = 0\n";
    for (const auto& line : row.written) expected += "  " + line + "\n";
    EXPECT_EQ(WriteComponentText(&b), expected + "end\n");
  }
}

TEST(FormText, EventsBindToTheFormsMethodsByName) {
  auto form = Read(kForm);
  auto& f = dynamic_cast<TTstForm&>(*form);
  auto& box = Find<TTstBox>(f, "Box1");
  // A bound event is a non-empty std::function, so this also guards the call below, which would
  // throw on an empty one.
  ASSERT_TRUE(f.OnClick());
  f.OnClick()(&box);
  EXPECT_EQ(f.clickedBy, &box);
  // The number goes in by reference: Counted adds 10 to the 1, giving 11, which proves that the
  // call reaches the form's own method.
  int n = 1;
  box.OnCount()(&box, n);
  EXPECT_EQ(n, 11);
  // The method name is kept beside the function, since a std::function cannot tell which method it
  // calls. Without it the event could not be written back.
  ASSERT_NE(box.EventBinding("OnCount"), nullptr);
  EXPECT_EQ(*box.EventBinding("OnCount"), "Counted");
}

// Lines and columns count from 1, and the position is that of the offending token, not of the
// line's start. When the text simply ends, the error stands at column 1 of the line after the last
// line feed: "missing end" has three lines and reports 4, 1.
TEST(FormText, EveryErrorNamesItsLineAndColumn) {
  struct Row {
    const char* name;
    std::string text;
    int line, column;
    std::string problem;
    // Needed for the header check: when the root is built from the text, its class is taken from
    // the header and no mismatch can arise.
    bool intoForm = false;  // read into an existing TTstForm instead of building the root
  };
  const std::string head = "object F: TTstForm\n";
  // A property line inside a TTstBox, on line 3.
  auto box = [&](const std::string& line) {
    return head + "  object B: TTstBox\n" + line + "\n  end\nend\n";
  };
  const std::string items = head + "  object B: TTstBox\n    Items = <\n";
  std::string tooMany = items;
  for (int i = 0; i <= 10000; ++i) tooMany += "      item\n      end\n";
  // Limits are tested just past their edge: a name of 256 characters against 255, a value one
  // beyond the 32-bit or 64-bit range, column 4097 for a line limit of 4096. A text above 1048576
  // bytes is reported at 1, 1, whatever it contains. Out-of-range messages repeat the number as it
  // was typed, so hexadecimal stays hexadecimal. Names are matched without regard to case, so 'a'
  // collides with 'A', and the error points at the second one.
  const std::vector<Row> rows = {
      {"no object keyword", "thing F: TTstForm\nend\n", 1, 1,
       "expected 'object' or 'inherited', found 'thing'"},
      {"no component name", "object : TTstForm\nend\n", 1, 8, "expected a component name, found ':'"},
      {"no colon", "object F TTstForm\nend\n", 1, 10, "expected ':', found 'TTstForm'"},
      {"no class name", "object F: 1\nend\n", 1, 11, "expected a class name, found '1'"},
      {"unknown root class", "object F: TNoSuch\nend\n", 1, 11, "unknown class 'TNoSuch'"},
      {"root that is no component", "object F: TTstSub\nend\n", 1, 11,
       "class TTstSub cannot be created from a description"},
      {"child that is no component", head + "  object S: TTstSub\n  end\nend\n", 2, 13,
       "class TTstSub cannot be created in a form"},
      {"header of another class", "object F: TTstBox\nend\n", 1, 11,
       "the description is of class 'TTstBox', not of TTstForm or an ancestor of it", true},
      {"words after the header", "object F: TTstForm x\nend\n", 1, 20,
       "unexpected 'x' at the end of the line"},
      {"words after an end", head + "  object A: TTstCtl\n  end x\nend\n", 3, 7,
       "unexpected 'x' at the end of the line"},
      {"number in the body", head + "  1\nend\n", 2, 3, "expected a property, 'object' or 'end', found '1'"},
      {"no '=' after the name", head + "  Left 1\nend\n", 2, 8, "expected '=', found '1'"},
      {"number in a path", box("    Sub.1 = 2"), 3, 9, "expected a property name, found '1'"},
      {"control character", head + "  Left = 1\n  \x01\nend\n", 3, 3, "unexpected character 0x01"},
      {"name too long", head + "  " + std::string(256, 'a') + " = 1\nend\n", 2, 3,
       "a name longer than 255 characters"},
      {"text too long", head + std::string(1u << 20, '\n') + "end\n", 1, 1,
       "the text is longer than 1048576 bytes"},
      {"character code above 255", head + "  Caption = 'a'#256\nend\n", 2, 16,
       "bad character code in a string (#0 to #255)"},
      {"character code of four digits", head + "  Caption = #0065\nend\n", 2, 13,
       "bad character code in a string (#0 to #255)"},
      {"character code without digits", head + "  Caption = #\nend\n", 2, 13,
       "bad character code in a string (#0 to #255)"},
      {"negative hexadecimal", head + "  Left = -0x10\nend\n", 2, 10, "bad number '-0x10'"},
      {"hexadecimal without digits", head + "  Left = 0x\nend\n", 2, 10, "bad number '0x'"},
      {"decimal below 32 bits", head + "  Left = -2147483649\nend\n", 2, 10,
       "number -2147483649 is out of range for Left"},
      {"below 64 bits", box("    Big = -9223372036854775809"), 3, 11,
       "number -9223372036854775809 is out of range for Big"},
      {"beyond an unsigned 64-bit number", box("    Big = 18446744073709551616"), 3, 11,
       "number 18446744073709551616 is out of range for Big"},
      {"number for an enumeration", head + "  Kind = 1\nend\n", 2, 10,
       "expected a value of TTstKind for Kind, found '1'"},
      {"set without brackets", box("    Flags = tfA"), 3, 13, "expected '[' for the set Flags, found 'tfA'"},
      {"set without a comma", box("    Flags = [tfA tfB]"), 3, 18, "expected ',' or ']', found 'tfB'"},
      {"number for a string", head + "  Caption = 12\nend\n", 2, 13,
       "expected a string for Caption, found '12'"},
      {"number after '+'", head + "  Caption = 'a' + 1\nend\n", 2, 19,
       "expected a string after '+', found '1'"},
      {"collection without '<'", box("    Items = 1"), 3, 13,
       "expected '<' for the collection Items, found '1'"},
      {"collection without 'item'", items + "      thing\n", 4, 7, "expected 'item' or '>', found 'thing'"},
      {"item without end", items + "      item\n", 5, 1, "missing 'end' of an item of Items"},
      {"number in an item", items + "      item\n        1\n", 5, 9,
       "expected a property or 'end', found '1'"},
      {"more objects than the limit", tooMany, 20002, 7, "more than 10000 objects"},
      {"number for an event", head + "  OnClick = 1\nend\n", 2, 13,
       "expected a method name for OnClick, found '1'"},
      {"inherited component of another class",
       "inherited F: TTstChildForm\n  inherited pnlMain: TTstBox\n  end\nend\n", 2, 22,
       "inherited component 'pnlMain' is a TTstPanel, not a TTstBox"},
      {"unknown class", head + "  object X: TNoSuch\n  end\nend\n", 2, 13, "unknown class 'TNoSuch'"},
      {"unknown property", head + "  object P: TTstPanel\n    Colour = 1\n  end\nend\n", 3, 5,
       "unknown property 'Colour' of TTstPanel"},
      {"unpublished property", head + "  object L: TTstCtl\n    Visible = False\n  end\nend\n", 3, 5,
       "unknown property 'Visible' of TTstCtl"},
      {"path through a non-object", head + "  Left.X = 1\nend\n", 2, 3,
       "'Left' of TTstForm is not an object"},
      {"object set as a value", head + "  object B: TTstBox\n    Sub = 1\n  end\nend\n", 3, 11,
       "'Sub' is an object: set its properties by path (Sub.Name = value)"},
      {"string for a number", head + "  Left = 'x'\nend\n", 2, 10,
       "expected a number for Left, found a string"},
      {"number for a Boolean", head + "  Visible = 1\nend\n", 2, 13,
       "expected True or False for Visible, found '1'"},
      {"unknown enumeration value", head + "  Kind = tkThree\nend\n", 2, 10,
       "expected a value of TTstKind for Kind, found 'tkThree'"},
      {"unknown set member", head + "  object B: TTstBox\n    Flags = [tfA, tfZ]\n  end\nend\n", 3, 19,
       "expected a value of TTstFlag for Flags, found 'tfZ'"},
      {"unknown colour", head + "  Color = clPlaid\nend\n", 2, 11, "unknown colour 'clPlaid' for Color"},
      {"decimal above 32 bits", head + "  Left = 2147483648\nend\n", 2, 10,
       "number 2147483648 is out of range for Left"},
      {"hex above 32 bits", head + "  Color = 0x100000000\nend\n", 2, 11,
       "number 0x100000000 is out of range for Color"},
      {"above 64 bits", head + "  object B: TTstBox\n    Big = 9223372036854775808\n  end\nend\n", 3, 11,
       "number 9223372036854775808 is out of range for Big"},
      {"bad number", head + "  Left = 12ab\nend\n", 2, 10, "bad number '12ab'"},
      {"unterminated string", head + "  Caption = 'open\nend\n", 2, 13, "unterminated string"},
      {"missing end", head + "  object P: TTstPanel\n    Left = 1\n", 4, 1, "missing 'end' of object 'P'"},
      {"unterminated collection", head + "  object B: TTstBox\n    Items = <\n", 4, 1,
       "missing '>' of the collection Items"},
      {"trailing garbage after the value", head + "  Left = 1 2\nend\n", 2, 12,
       "unexpected '2' at the end of the line"},
      {"trailing garbage after the last end", head + "end\nmore\n", 3, 1,
       "unexpected 'more' after the last 'end'"},
      {"unexpected character", head + "  Left = 1\n  ?\nend\n", 3, 3, "unexpected character '?'"},
      {"unknown method", head + "  OnClick = Nowhere\nend\n", 2, 13, "unknown method 'Nowhere' of TTstForm"},
      {"method of the wrong signature", head + "  OnClick = Counted\nend\n", 2, 13,
       "method 'Counted' does not fit the event OnClick"},
      {"duplicate name", head + "  object A: TTstCtl\n  end\n  object a: TTstCtl\n  end\nend\n", 4, 10,
       "a component named 'a' already exists"},
      {"child in a component that holds none",
       head + "  object L: TTstCtl\n    object M: TTstCtl\n    end\n  end\nend\n", 3, 5,
       "TTstCtl cannot hold other objects"},
      {"missing inherited component", head + "  inherited Nope: TTstCtl\n  end\nend\n", 2, 13,
       "no inherited component named 'Nope'"},
      {"line too long", head + "  Caption = '" + std::string(5000, 'x') + "'\nend\n", 2, 4097,
       "the line is longer than 4096 characters"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    try {
      if (row.intoForm) {
        // A new form for each such row, so nothing from an earlier row can influence it.
        TTstForm form(nullptr);
        ReadComponentText(&form, row.text);
      } else {
        Read(row.text);
      }
      // Records the failure without leaving the test, so the remaining rows still run; FAIL()
      // would return at once.
      ADD_FAILURE() << "no error";
    } catch (const EReadError& e) {
      // A text passed in directly has no name, so the message below starts with "line" and has no
      // source in front.
      EXPECT_EQ(e.Source(), "");
      EXPECT_EQ(e.Problem(), row.problem);
      EXPECT_EQ(e.Line(), row.line);
      EXPECT_EQ(e.Column(), row.column);
      EXPECT_EQ(e.Message(), "line " + std::to_string(row.line) + ", column " + std::to_string(row.column) +
                                 ": " + row.problem);
    }
  }
}

TEST(FormText, NestingBeyondTheLimitIsAnErrorNotACrash) {
  // The panels are never closed, so the depth error has to come while the text is still going
  // down, before any missing 'end' is noticed.
  std::string text = "object F: TTstForm\n";
  for (int i = 0; i < 40; ++i) text += "object P" + std::to_string(i) + ": TTstPanel\n";
  try {
    Read(text);
    ADD_FAILURE() << "no error";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Problem(), "objects nested deeper than 32");
    EXPECT_EQ(e.Line(), 33);  // the root is the first level
  }
}

TEST(FormText, AFailedReadLeavesNoComponentBehind) {
  TTstForm form(nullptr);
  // Declared after the form and therefore destroyed before it. It leaves its owner in time; in the
  // other order the form would try to delete an object on the stack.
  TTstPanel keep(&form);
  keep.SetName("keep");
  keep.SetParent(&form);
  // By the time 'oops' fails as a number, A and B are complete, C is half read and keep has been
  // changed. That covers new components at the root, nested ones, and one added to a component
  // that existed before.
  const std::string text =
      "object F: TTstForm\n"
      "  object A: TTstPanel\n"
      "    object B: TTstCtl\n"
      "    end\n"
      "  end\n"
      "  inherited keep: TTstPanel\n"
      "    Left = 9\n"
      "    object C: TTstCtl\n"
      "      Left = oops\n"
      "    end\n"
      "  end\n"
      "end\n";
  EXPECT_THROW(ReadComponentText(&form, text), EReadError);
  // All three new components are gone, both as owned components and as children. Only keep, which
  // the text merely refers to, may remain.
  ASSERT_EQ(form.ComponentCount(), 1);
  EXPECT_EQ(form.Components(0), &keep);
  EXPECT_EQ(form.children, std::vector<TTstCtl*>{&keep});
  EXPECT_TRUE(keep.children.empty());
  // Values the setters took stay, and nothing is left loading.
  EXPECT_EQ(keep.Left(), 9);
  EXPECT_FALSE(form.IsLoading());
  EXPECT_FALSE(keep.IsLoading());
}

TEST(FormText, EveryComponentIsLoadingWhileReadAndHearsLoadedAfterAll) {
  // The log still holds entries from earlier tests, and the check below compares its entire
  // content.
  Log().clear();
  auto form = Read(
      "object F: TTstForm\n"
      "  Left = 1\n"
      "  object A: TTstCtl\n"
      "    Left = 2\n"
      "  end\n"
      "end\n");
  // The names in the entries show that a component is named before its properties are set. Loaded
  // comes only after the last component has been read, for the root first, so a Loaded handler can
  // count on the whole form being there.
  EXPECT_THAT(Log(), testing::ElementsAre("F.Left loading", "A.Left loading", "F.Loaded", "A.Loaded"));
  EXPECT_FALSE(form->IsLoading());
}

TEST(FormText, InheritedDescriptionBuildsOnTheAncestors) {
  TTstChildForm form(nullptr);
  // Reads as changes to the text of TTstForm: "inherited" refers to a component that the
  // ancestor's text creates, "object" adds a new one. An inherited component is named at the same
  // nesting level where the ancestor put it.
  RegisterFormText<TTstChildForm>(
      "inherited Child: TTstChildForm\n"
      "  Caption = 'child'\n"
      "  inherited pnlMain: TTstPanel\n"
      "    Left = 20\n"
      "    inherited btnOk: TTstCtl\n"
      "      Caption = 'OK'\n"
      "    end\n"
      "    object btnMore: TTstCtl\n"
      "      OnClick = Other\n"
      "    end\n"
      "  end\n"
      "end\n");
  // Applies the ancestor's description first and then the class's own. Values named in both end up
  // with the later one: the form's name goes from Base to Child, Caption from 'base' to 'child',
  // and the panel's Left from 2 to 20.
  ASSERT_TRUE(InitInheritedComponent(&form));
  EXPECT_EQ(form.Name(), "Child");
  EXPECT_EQ(form.Caption(), "child");
  EXPECT_EQ(form.Left(), 1);  // from the ancestor, untouched
  auto& panel = Find<TTstPanel>(form, "pnlMain");
  EXPECT_EQ(panel.Left(), 20);
  auto& ok = Find<TTstCtl>(form, "btnOk");
  EXPECT_EQ(ok.Caption(), "OK");
  ASSERT_TRUE(ok.OnClick());  // bound by the ancestor's text to the form's method
  ok.OnClick()(&ok);
  // The ancestor's text names only "Clicked"; the binding goes to the instance being built, not to
  // some form of the base class.
  EXPECT_EQ(form.clickedBy, &ok);
  auto& more = Find<TTstCtl>(form, "btnMore");
  EXPECT_EQ(more.Parent(), &panel);
  // The new button follows the inherited one, because btnOk was attached while the ancestor's text
  // was read.
  EXPECT_EQ(panel.children, (std::vector<TTstCtl*>{&ok, &more}));
}

// An error in a registered description is reported at that text's own line and column,
// under its name; an error in the text being read keeps no name.
TEST(FormText, AnErrorInAnAncestorsDescriptionNamesThatText) {
  // The rows differ in how the read is started, so each carries a function instead of a text.
  struct Row {
    const char* name;
    std::function<void()> read;
    std::string source;
    int line, column;
    std::string message;
  };
  const std::string problem = "line 3, column 5: unknown property 'Colour' of TTstPanel";
  // TTstBadChild and TTstUnnamedChild have no description of their own, so "inherited" goes to
  // that of their base. In the last row the ancestor's text reads without error, and the bad value
  // belongs to the unnamed text, whose message therefore has no source.
  const std::vector<Row> rows = {
      {"inherited, named", [] { Read("inherited C: TTstBadChild\nend\n"); }, "bad-base.form", 3, 5,
       "bad-base.form, " + problem},
      {"inherited, unnamed", [] { Read("inherited C: TTstUnnamedChild\nend\n"); },
       "the description of TTstUnnamedBase", 3, 5, "the description of TTstUnnamedBase, " + problem},
      {"the form's own description",
       [] {
         TTstBadBase form(nullptr);
         InitInheritedComponent(&form);
       },
       "bad-base.form", 3, 5, "bad-base.form, " + problem},
      {"the text read, after a sound ancestor", [] { Read("inherited C: TTstChildForm\n  Left = x\nend\n"); },
       "", 2, 10, "line 2, column 10: expected a number for Left, found 'x'"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    try {
      row.read();
      ADD_FAILURE() << "no error";
    } catch (const EReadError& e) {
      EXPECT_EQ(e.Source(), row.source);
      EXPECT_EQ(e.Line(), row.line);
      EXPECT_EQ(e.Column(), row.column);
      EXPECT_EQ(e.Message(), row.message);
    }
  }
}

TEST(FormText, InheritedWithoutAnAncestorDescriptionIsAnError) {
  // Neither TTstPanel nor its bases have a registered text. TTstForm has one, but it is a
  // descendant, and descriptions are taken only from ancestors.
  TTstPanel panel(nullptr);
  try {
    ReadComponentText(&panel, "inherited P: TTstPanel\nend\n");
    ADD_FAILURE() << "no error";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), "line 1, column 1: no ancestor of TTstPanel has a description to inherit");
  }
}

TEST(PropertyRegistry, CreatesRegisteredComponentsByName) {
  TTstForm owner(nullptr);
  // The lookup ignores case, and ClassName still gives the class's real spelling. The form owns
  // the new component, so the test does not delete it.
  TComponent* c = CreateComponent("ttstbox", &owner);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->ClassName(), "TTstBox");
  EXPECT_EQ(c->Owner(), &owner);
  // An unknown name and a class that is no component both give null instead of an exception, so a
  // caller has to check the result.
  EXPECT_EQ(CreateComponent("TNoSuch", &owner), nullptr);
  EXPECT_EQ(CreateComponent("TTstSub", &owner), nullptr);  // not a component
}

TEST(PropertyRegistry, DerivedClassesListTheirBasePropertiesFirst) {
  // Collects the names in registry order, which is also the order in which the writer puts
  // properties into the text.
  auto names = [](const TClassInfo* cls) {
    std::vector<std::string> out;
    for (const TPropInfo* p : PropertyRegistry::Properties(cls)) out.push_back(p->Name);
    return out;
  };
  // Tag comes from TComponent, the registered base. Visible is missing, as it is unpublished at
  // this level.
  EXPECT_THAT(names(PropertyRegistry::FindClass("TTstCtl")),
              testing::ElementsAre("Tag", "Left", "Caption", "Color", "Kind", "OnClick"));
  // Visible appears behind all inherited properties, not at the place where TTstCtl declared it.
  EXPECT_THAT(names(PropertyRegistry::FindClass("TTstPanel")),
              testing::ElementsAre("Tag", "Left", "Caption", "Color", "Kind", "OnClick", "Visible"));
  // The box has no Visible, because republishing it in TTstPanel does not affect TTstCtl or its
  // other descendants.
  EXPECT_THAT(names(PropertyRegistry::FindClass("TTstBox")),
              testing::ElementsAre("Tag", "Left", "Caption", "Color", "Kind", "OnClick", "Scheme", "Split",
                                   "Flags", "Big", "Sub", "Items", "OnCount"));
}
