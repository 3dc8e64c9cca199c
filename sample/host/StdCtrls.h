// Standard controls: the label (windowless, drawn on its parent's backing store) and the
// push button (a real Qt button).
#pragma once

#include <cstdint>
#include <string>

#include "sample/host/ControlFont.h"
#include "toolkit/controls/Controls.h"

namespace ky {

// Text on its parent. With AutoSize it takes the size of its text (with WordWrap it keeps
// its width and takes the height of the wrapped text); sizes are adjusted once reading a
// form text has finished. Not Transparent: the text sits on the label's colour, which is
// the parent's while ParentColor is set.
class TLabel : public TGraphicControl, public IFontControl {
public:
  explicit TLabel(TComponent* AOwner);

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& v);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool v);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool v);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool v);
  bool ParentColor() const { return parentColor_; }
  void SetParentColor(bool v);
  void SetColor(TColor v) override;
  TFont* Font() const override { return font_.Font(); }
  bool ParentFont() const { return font_.ParentFont(); }
  void SetParentFont(bool v) { font_.SetParentFont(v); }

  void Paint() override;
  void Loaded() override;
  void ParentFontChanged() override { font_.FollowParent(); }

protected:
  void ParentWindowChanged() override;

private:
  void AdjustBounds();
  void Changed();

  std::string caption_;
  bool autoSize_ = true;
  bool wordWrap_ = false;
  bool transparent_ = false;
  bool parentColor_ = true;
  TControlFont font_;
};

// A push button. It takes the keyboard focus in its parent's TabOrder; Space and Enter
// press it, and a press fires OnClick through Click().
class TButton : public TWinControl, public IFontControl {
public:
  explicit TButton(TComponent* AOwner);
  ~TButton() override;

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& v);
  TFont* Font() const override { return font_.Font(); }
  bool ParentFont() const { return font_.ParentFont(); }
  void SetParentFont(bool v) { font_.SetParentFont(v); }

  void ParentFontChanged() override { font_.FollowParent(); }

protected:
  void ParentWindowChanged() override;

private:
  void Changed();

  std::string caption_;
  TControlFont font_;
};

}  // namespace ky
