// Panels, images, bevels and timers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "sample/host/ControlFont.h"
#include "toolkit/controls/Controls.h"

class QTimer;

namespace ky {

// How a panel's bevel is cut.
enum TBevelCut : std::uint8_t { bvNone, bvLowered, bvRaised, bvSpace };
using TBevelWidth = std::int32_t;

// A window that holds other controls, with an optional bevel and a centred caption.
// The bevels narrow the area its aligned children share.
class TPanel : public TWinControl, public IFontControl {
public:
  explicit TPanel(TComponent* AOwner);
  ~TPanel() override;

  TBevelCut BevelInner() const { return bevelInner_; }
  void SetBevelInner(TBevelCut v);
  TBevelCut BevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(TBevelCut v);
  TBevelWidth BevelWidth() const { return bevelWidth_; }
  void SetBevelWidth(TBevelWidth v);  // at least 1
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& v);
  TFont* Font() const override { return font_.Font(); }
  bool ParentFont() const { return font_.ParentFont(); }
  void SetParentFont(bool v) { font_.SetParentFont(v); }

  void ParentFontChanged() override { font_.FollowParent(); }

protected:
  void PaintBackground(TCanvas& canvas, const TRect& rect) override;
  void AdjustClientRect(TRect& rect) const override;
  void ParentWindowChanged() override;

private:
  void BevelChanged();

  TBevelCut bevelInner_ = bvNone;
  TBevelCut bevelOuter_ = bvRaised;
  TBevelWidth bevelWidth_ = 1;
  std::string caption_;
  TControlFont font_;
};

// A picture: pixels taken from an image built into the program, named by Resource.
class TPicture : public TPersistent {
public:
  TPicture() = default;
  ~TPicture() override;

  // The name of a built-in image (Resources.h). Setting an unknown name raises
  // Exception and leaves the picture as it was; an empty name clears it.
  const std::string& Resource() const { return resource_; }
  void SetResource(const std::string& name);
  const TSurface& Graphic() const { return graphic_; }
  void SetGraphic(TSurface pixels);  // pixels of the program's own, without a name
  std::int32_t Width() const { return graphic_.Width(); }
  std::int32_t Height() const { return graphic_.Height(); }

  // From another picture: its name and pixels; nullptr clears the picture.
  void Assign(const TPersistent* Source) override;

  const TNotifyEvent& OnChange() const { return onChange_; }
  void SetOnChange(TNotifyEvent e) { onChange_ = std::move(e); }

private:
  void Changed();

  std::string resource_;
  TSurface graphic_;
  TNotifyEvent onChange_;
};

// Shows a picture at its top-left corner (Center: centred), or stretched over the whole
// control (Stretch).
class TImage : public TGraphicControl {
public:
  explicit TImage(TComponent* AOwner);

  TPicture* Picture() const { return picture_.get(); }
  void SetPicture(const TPicture* v) { picture_->Assign(v); }
  bool Stretch() const { return stretch_; }
  void SetStretch(bool v);
  bool Center() const { return center_; }
  void SetCenter(bool v);

  void Paint() override;

private:
  std::unique_ptr<TPicture> picture_;
  bool stretch_ = false;
  bool center_ = false;
};

// The shape of a bevel. The form text names bsFrameShape "bsFrame".
enum TBevelShape : std::uint8_t {
  bsBox,
  bsFrameShape,
  bsTopLine,
  bsBottomLine,
  bsLeftLine,
  bsRightLine,
  bsSpacer,
};
enum TBevelStyle : std::uint8_t { bsLowered, bsRaised };

// A 3D border of `width` pixels along the inside of rect: top and left in topColor,
// bottom and right in bottomColor; rect shrinks by the border.
void Frame3D(TCanvas& canvas, TRect& rect, TColor topColor, TColor bottomColor, std::int32_t width);

// A sunken or raised box, frame or line; by default a lowered box. It paints only its
// lines: what lies between them shows the parent.
class TBevel : public TGraphicControl {
public:
  explicit TBevel(TComponent* AOwner);

  TBevelShape Shape() const { return shape_; }
  void SetShape(TBevelShape v);
  TBevelStyle Style() const { return style_; }
  void SetStyle(TBevelStyle v);

  void Paint() override;

private:
  TBevelShape shape_ = bsBox;
  TBevelStyle style_ = bsLowered;
};

// Calls OnTimer every Interval milliseconds from the application's event loop, while it is
// Enabled, Interval is above 0 and OnTimer is set. Setting any of the three starts the count
// of the interval again. Ticks come only while the loop runs (Run or ProcessMessages); a
// tick the loop could not take in time is not made up for later. OnTimer may change or
// destroy the timer itself; an exception it raises is reported and the timer goes on.
class TTimer : public TComponent {
public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);
  std::uint32_t Interval() const { return interval_; }
  void SetInterval(std::uint32_t v);
  const TNotifyEvent& OnTimer() const { return onTimer_; }
  void SetOnTimer(TNotifyEvent e);

  // Whether the timer is counting now: enabled, with an interval and a handler, and an
  // application to tick in.
  bool Running() const;

private:
  void UpdateTimer();
  void Tick();

  bool enabled_ = true;
  std::uint32_t interval_ = 1000;
  TNotifyEvent onTimer_;
  std::unique_ptr<QTimer> timer_;
  // Shared with the tick in progress, which must not touch a timer its handler destroyed.
  std::shared_ptr<bool> destroyed_ = std::make_shared<bool>(false);
  bool ticking_ = false;
};

}  // namespace ky
