/*
 * Checks that component text survives a round trip: text that reads is written out, read back and
 * written again, and the two written texts must be equal. A small family of classes is registered
 * for this, with properties that cover numbers, enums, sets, strings, events, a nested object and
 * a collection. Registration runs once per process, before the first read, and its child hooks tie
 * components to their panels. Input refused with EReadError ends the check quietly, while another
 * std::exception or a difference between the texts aborts the process.
 */
#include "fuzz/FormTextRoundTrip.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "toolkit/core/FormText.h"

using namespace ky;

namespace {

enum TFzAlign : std::uint8_t { faNone, faTop, faBottom, faClient };
enum TFzOption : std::uint8_t { foBold, foItalic, foUnderline, foStrike };
using TFzOptions = TSet<TFzOption, std::uint8_t>;
enum TFzScheme : std::uint8_t { fsPlain, fsWide, fsNarrow };

class TFzPanel;

// A control-like component that can sit in a panel.
class TFzControl : public TComponent {
public:
  using TComponent::TComponent;
  ~TFzControl() override;

  std::int32_t Left() const { return left_; }
  void SetLeft(std::int32_t v) { left_ = v; }
  bool Visible() const { return visible_; }
  void SetVisible(bool v) { visible_ = v; }
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& v) { caption_ = v; }
  std::int32_t Color() const { return color_; }
  void SetColor(std::int32_t v) { color_ = v; }
  TFzAlign Align() const { return align_; }
  void SetAlign(TFzAlign v) { align_ = v; }
  const TNotifyEvent& OnClick() const { return onClick_; }
  void SetOnClick(TNotifyEvent e) { onClick_ = std::move(e); }

  TFzPanel* Parent() const { return parent_; }
  void SetParent(TFzPanel* p);

private:
  std::int32_t left_ = 0;
  bool visible_ = true;
  std::string caption_;
  // The unsigned literal does not fit a signed 32-bit integer, so the cast makes it -16777201. The
  // registration repeats the same value as the default of Color, and the two must stay equal.
  std::int32_t color_ = static_cast<std::int32_t>(0xFF00000Fu);
  TFzAlign align_ = faNone;
  TNotifyEvent onClick_;
  TFzPanel* parent_ = nullptr;
};

class TFzPanel : public TFzControl {
public:
  using TFzControl::TFzControl;
  // Each child leaves while this is still a panel; SetParent takes it out of children_,
  // so the list shrinks on every step and is never walked while it changes.
  ~TFzPanel() override {
    while (!children_.empty()) children_.back()->SetParent(nullptr);
  }
  // Not owning: SetParent adds and removes the entries, in the order the controls arrived, and the
  // child hook hands them out in that order.
  std::vector<TFzControl*> children_;
};

// Leaves the parent's list, so that no panel keeps a pointer to a freed control. For a panel this
// runs after its own destructor has let the children go.
TFzControl::~TFzControl() { SetParent(nullptr); }

// Keeps parent_ and the panel's children_ in step: the old panel forgets the control before the
// new one lists it, so it is never listed twice. Null only detaches, and setting the same parent
// again moves the control to the end.
void TFzControl::SetParent(TFzPanel* p) {
  if (parent_) std::erase(parent_->children_, this);
  parent_ = p;
  if (p) p->children_.push_back(this);
}

class TFzFont : public TPersistent {
public:
  const std::string& Name() const { return name_; }
  void SetName(const std::string& v) { name_ = v; }
  std::int16_t Height() const { return height_; }
  void SetHeight(std::int16_t v) { height_ = v; }
  TFzOptions Style() const { return style_; }
  void SetStyle(TFzOptions v) { style_ = v; }

private:
  std::string name_ = "Tahoma";
  std::int16_t height_ = -11;
  TFzOptions style_;
};

class TFzColumn : public TPersistent {
public:
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& v) { caption_ = v; }
  std::int32_t Width() const { return width_; }
  void SetWidth(std::int32_t v) { width_ = v; }

private:
  std::string caption_;
  std::int32_t width_ = 50;
};

class TFzColumns {
public:
  int Count() const { return static_cast<int>(items_.size()); }
  // An index out of range throws std::out_of_range. The column stays owned by the collection, and
  // its address holds while others are added, until Clear.
  TFzColumn* Items(int i) const { return items_.at(static_cast<std::size_t>(i)).get(); }
  TFzColumn* Add() { return items_.emplace_back(std::make_unique<TFzColumn>()).get(); }
  void Clear() { items_.clear(); }

private:
  std::vector<std::unique_ptr<TFzColumn>> items_;
};

// Everything a property can be, including a scheme whose row decides what Split stores.
class TFzThing : public TFzControl {
public:
  using TFzControl::TFzControl;

  static std::int32_t SchemeSplit(TFzScheme s) { return s == fsWide ? 80 : s == fsNarrow ? 10 : 25; }

  TFzScheme Scheme() const { return scheme_; }
  // Choosing a scheme overwrites Split, so the order of assignments matters: fsWide and then Split
  // 30 leaves 30, while Split 30 and then fsWide leaves 80. Scheme is therefore registered ahead
  // of Split.
  void SetScheme(TFzScheme v) {
    scheme_ = v;
    split_ = SchemeSplit(v);
  }
  std::int32_t Split() const { return split_; }
  void SetSplit(std::int32_t v) { split_ = v; }
  TFzOptions Options() const { return options_; }
  void SetOptions(TFzOptions v) { options_ = v; }
  std::int64_t Size() const { return size_; }
  void SetSize(std::int64_t v) { size_ = v; }
  std::uint8_t Small() const { return small_; }
  void SetSmall(std::uint8_t v) { small_ = v; }
  TFzFont* Font() const { return font_.get(); }
  // The argument is ignored and font_ is never replaced; changes go through the object that Font
  // returns.
  void SetFont(const TPersistent*) {}
  TFzColumns* Columns() const { return columns_.get(); }
  const std::vector<std::string>& Lines() const { return lines_; }
  void SetLines(const std::vector<std::string>& v) { lines_ = v; }
  using TCountEvent = std::function<void(TObject*, int&)>;
  const TCountEvent& OnCount() const { return onCount_; }
  void SetOnCount(TCountEvent e) { onCount_ = std::move(e); }

private:
  TFzScheme scheme_ = fsPlain;
  std::int32_t split_ = 25;
  // Bold is set from the start, matching the registered default, so an empty set is a departure
  // from it.
  TFzOptions options_{foBold};
  std::int64_t size_ = 0;
  std::uint8_t small_ = 0;
  std::unique_ptr<TFzFont> font_ = std::make_unique<TFzFont>();
  std::unique_ptr<TFzColumns> columns_ = std::make_unique<TFzColumns>();
  std::vector<std::string> lines_;
  TCountEvent onCount_;
};

// Adds no state, only two methods registered by name as event handlers. Count takes the parameters
// of TCountEvent.
class TFzForm : public TFzPanel {
public:
  using TFzPanel::TFzPanel;
  void Click(TObject*) {}
  void Count(TObject*, int& n) { ++n; }
};

void RegisterFuzzClasses() {
  // The names stand in the order of the enumerators, which count from 0; a new enumerator needs
  // its name at the same place.
  RegisterEnum<TFzAlign>({"faNone", "faTop", "faBottom", "faClient"});
  RegisterEnum<TFzOption>({"foBold", "foItalic", "foUnderline", "foStrike"});
  RegisterEnum<TFzScheme>({"fsPlain", "fsWide", "fsNarrow"});
  Register<TFzControl, TComponent>({
      Prop("Left", &TFzControl::Left, &TFzControl::SetLeft),
      Prop("Visible", &TFzControl::Visible, &TFzControl::SetVisible).Default(true),
      Prop("Caption", &TFzControl::Caption, &TFzControl::SetCaption).Default(""),
      ColorProp("Color", &TFzControl::Color, &TFzControl::SetColor)
          .Default(static_cast<std::int32_t>(0xFF00000Fu)),
      Prop("Align", &TFzControl::Align, &TFzControl::SetAlign).Default(faNone),
      Prop("OnClick", &TFzControl::OnClick, &TFzControl::SetOnClick),
  });
  Register<TFzPanel, TFzControl>({});
  Register<TFzFont>({
      Prop("Name", &TFzFont::Name, &TFzFont::SetName),
      Prop("Height", &TFzFont::Height, &TFzFont::SetHeight),
      Prop("Style", &TFzFont::Style, &TFzFont::SetStyle).Default(TFzOptions{}),
  });
  Register<TFzColumn>({
      Prop("Caption", &TFzColumn::Caption, &TFzColumn::SetCaption),
      Prop("Width", &TFzColumn::Width, &TFzColumn::SetWidth).Default(50),
  });
  Register<TFzThing, TFzControl>({
      Prop("Scheme", &TFzThing::Scheme, &TFzThing::SetScheme).Default(fsPlain),
      Prop("Split", &TFzThing::Split, &TFzThing::SetSplit).Stored([](const TFzThing& t) {
        // Split counts as stored only when it departs from its scheme's value: with fsNarrow, 10
        // is left out and 12 is stored.
        return t.Split() != TFzThing::SchemeSplit(t.Scheme());
      }),
      Prop("Options", &TFzThing::Options, &TFzThing::SetOptions).Default(TFzOptions{foBold}),
      Prop("Size", &TFzThing::Size, &TFzThing::SetSize).Default(0),
      Prop("Small", &TFzThing::Small, &TFzThing::SetSmall).Default(0),
      Prop("Font", &TFzThing::Font, &TFzThing::SetFont),
      Collection("Columns", &TFzThing::Columns),
      Prop("Lines", &TFzThing::Lines, &TFzThing::SetLines),
      Prop("OnCount", &TFzThing::OnCount, &TFzThing::SetOnCount),
  });
  Register<TFzForm, TFzPanel>({
      Method("Click", &TFzForm::Click),
      Method("Count", &TFzForm::Count),
  });
  RegisterChildHooks<TFzPanel>({
      [](TComponent& parent, TComponent& child) {
        // A component that is no TFzControl has no parent to set, so it is refused with an
        // exception that names its class.
        auto* control = dynamic_cast<TFzControl*>(&child);
        if (!control) throw Exception(child.ClassName() + " is not a control");
        control->SetParent(&dynamic_cast<TFzPanel&>(parent));
      },
      [](const TComponent& parent, const TComponent&) {
        const auto& kids = dynamic_cast<const TFzPanel&>(parent).children_;
        // A copy of the list, with each pointer converted to TComponent; the components stay where
        // they are.
        return std::vector<TComponent*>(kids.begin(), kids.end());
      },
  });
  // An ancestor description, so that `inherited Name: TFzForm` has something to build on.
  RegisterFormText<TFzPanel>(
      "object Base: TFzPanel\n"
      "  Caption = 'base'\n"
      "  object Inner: TFzPanel\n"
      "    object Leaf: TFzThing\n"
      "      Scheme = fsWide\n"
      "    end\n"
      "  end\n"
      "end\n");
}

// The caller owns the component that was read; null is passed as the second argument.
std::unique_ptr<TComponent> Read(const std::string& text) {
  return std::unique_ptr<TComponent>(ReadComponentFromText(text, nullptr));
}

// Prints both texts and aborts, so that the failure ends the process. Being noreturn, it lets
// callers go on without a return value. Printing stops at the first zero byte of a text.
[[noreturn]] void Die(const char* what, const std::string& a, const std::string& b) {
  std::fprintf(stderr, "form text round trip failed: %s\n--- first ---\n%s\n--- second ---\n%s\n", what,
               a.c_str(), b.c_str());
  std::abort();
}

}  // namespace

// Returns false when the reader refuses the input and true when both written texts agree; a failed
// check does not return.
bool FormTextRoundTrip(const std::uint8_t* data, std::size_t size) {
  static std::once_flag once;
  std::call_once(once, RegisterFuzzClasses);
  // Built from pointer and length, so zero bytes inside the input are kept.
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::unique_ptr<TComponent> first;
  try {
    first = Read(text);
  } catch (const EReadError&) {
    return false;
  } catch (const std::exception& e) {
    // The exception's message takes the place of the first text, and the input is the second.
    Die("reading raised something other than EReadError", e.what(), text);
  }
  std::string written, rewritten;
  try {
    written = WriteComponentText(first.get());
    // The component read back is a temporary that lives until the end of this statement, long
    // enough to be written.
    rewritten = WriteComponentText(Read(written).get());
  } catch (const std::exception& e) {
    // The input has been accepted by now, so an exception here is a failure and not a refusal. The
    // second text is empty if the first writing threw.
    Die(e.what(), text, written);
  }
  // The input itself is not compared, since it may be laid out differently or spell out defaults;
  // only the writer's own two results must match.
  if (written != rewritten) Die("the texts differ", written, rewritten);
  return true;
}
