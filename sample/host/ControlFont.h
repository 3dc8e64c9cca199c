// The font of a control: its own, or (ParentFont) a copy of the font of the nearest
// enclosing control that has one, kept in step with it.
#pragma once

#include <functional>
#include <memory>

#include "toolkit/controls/Controls.h"
#include "toolkit/graphics/Font.h"

namespace ky {

// A control with a font. Controls find their parent's font through this interface.
class IFontControl {
public:
  virtual ~IFontControl() = default;
  virtual TFont* Font() const = 0;
  // The enclosing control's font changed, or the control moved to another parent.
  virtual void ParentFontChanged() = 0;
};

// The state behind a control's Font and ParentFont properties. Changing any value of the
// font makes it the control's own (ParentFont false), as a form text that sets Font.Name
// expects; ParentFont true copies the parent's font again.
class TControlFont {
public:
  // changed runs after every change of the font's values.
  TControlFont(TControl* control, std::function<void()> changed);

  TFont* Font() const { return font_.get(); }
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool value);
  // Copies the parent's font when ParentFont is set.
  void FollowParent();

private:
  TControl* control_;
  std::unique_ptr<TFont> font_;
  bool parentFont_ = true;
  bool copying_ = false;
  std::function<void()> changed_;
};

// The font of the nearest enclosing control that has one, or nullptr.
TFont* ParentFontOf(const TControl* control);
// Tells the windowed and windowless children of a control that its font changed.
void NotifyFontChanged(TWinControl* control);

}  // namespace ky
