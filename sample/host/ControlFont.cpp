/*
 * Keeps a control's font equal to its parent's until the font itself is changed. Both kinds of
 * change arrive at the same OnChange handler, where copying_ tells a copy made by FollowParent
 * from a change that ends the following.
 */
#include "sample/host/ControlFont.h"

namespace ky {

TControlFont::TControlFont(TControl* control, std::function<void()> changed)
    : control_(control), font_(std::make_unique<TFont>()), changed_(std::move(changed)) {
  font_->SetOnChange([this](TObject*) {
    if (!copying_) parentFont_ = false;
    if (changed_) changed_();
  });
}

void TControlFont::SetParentFont(bool value) {
  if (value == parentFont_) return;
  parentFont_ = value;
  FollowParent();
}

void TControlFont::FollowParent() {
  if (!parentFont_) return;
  const TFont* parent = ParentFontOf(control_);
  if (parent == nullptr) return;
  // Cleared by a destructor so that it is reset even if Assign throws; left set, later changes of
  // the control's own font would pass for copies and parentFont_ would stay true.
  copying_ = true;
  struct TReset {
    bool& flag;
    ~TReset() { flag = false; }
  } reset{copying_};
  font_->Assign(parent);
}

TFont* ParentFontOf(const TControl* control) {
  for (TWinControl* p = control->Parent(); p != nullptr; p = p->Parent())
    if (auto* holder = dynamic_cast<IFontControl*>(p)) return holder->Font();
  return nullptr;
}

void NotifyFontChanged(TWinControl* control) {
  // By index: a child's handler may change the layout.
  for (int i = 0; i < control->ControlCount(); ++i) {
    TControl* child = control->Controls(i);
    if (auto* holder = dynamic_cast<IFontControl*>(child)) {
      holder->ParentFontChanged();
    } else if (auto* window = dynamic_cast<TWinControl*>(child)) {
      NotifyFontChanged(window);  // a plain window passes its parent's font on
    }
  }
}

}  // namespace ky
