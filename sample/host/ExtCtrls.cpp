/*
 * Implements a panel, a picture holder, an image, a bevel and a timer for the sample's forms.
 * Setters of the visible controls store a new value and call Invalidate, and painting later reads
 * the stored fields. Solid edges are drawn as filled rectangles through FillArea and Frame3D,
 * while captions and stretched pictures go through a QPainter on the same canvas. The timer wraps
 * a QTimer that UpdateTimer stops and starts, and its handler may replace itself or destroy the
 * timer while it runs.
 */
#include "sample/host/ExtCtrls.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QTimer>

#include "sample/host/QtPeers.h"
#include "sample/host/Resources.h"
#include "toolkit/core/Properties.h"

namespace ky {

namespace {

// Enum names are matched by position, which is how the text name bsFrame comes to mean
// bsFrameShape. A panel's font is stored only when it is the panel's own: reading back a copied
// one would count as a change and switch ParentFont off.
[[maybe_unused]] const bool registered = [] {
  RegisterEnum<TBevelCut>({"bvNone", "bvLowered", "bvRaised", "bvSpace"});
  RegisterEnum<TBevelShape>(
      {"bsBox", "bsFrame", "bsTopLine", "bsBottomLine", "bsLeftLine", "bsRightLine", "bsSpacer"});
  RegisterEnum<TBevelStyle>({"bsLowered", "bsRaised"});
  Register<TPanel, TWinControl>({
      Republish("Align"),
      Prop("BevelInner", &TPanel::BevelInner, &TPanel::SetBevelInner).Default(bvNone),
      Prop("BevelOuter", &TPanel::BevelOuter, &TPanel::SetBevelOuter).Default(bvRaised),
      Prop("BevelWidth", &TPanel::BevelWidth, &TPanel::SetBevelWidth).Default(1),
      Prop("Caption", &TPanel::Caption, &TPanel::SetCaption).Default(""),
      Republish("Color"),
      Prop("Font", &TPanel::Font).Stored([](const TPanel& p) { return !p.ParentFont(); }),
      Prop("ParentFont", &TPanel::ParentFont, &TPanel::SetParentFont).Default(true),
      Republish("TabOrder"),
      Republish("Visible"),
      Republish("OnClick"),
  });
  Register<TPicture, TPersistent>({
      Prop("Resource", &TPicture::Resource, &TPicture::SetResource).Default(""),
  });
  Register<TImage, TGraphicControl>({
      Republish("Align"),
      Prop("Center", &TImage::Center, &TImage::SetCenter).Default(false),
      Prop("Picture", &TImage::Picture),
      Prop("Stretch", &TImage::Stretch, &TImage::SetStretch).Default(false),
      Republish("Visible"),
      Republish("OnClick"),
  });
  Register<TTimer, TComponent>({
      Prop("Enabled", &TTimer::Enabled, &TTimer::SetEnabled).Default(true),
      Prop("Interval", &TTimer::Interval, &TTimer::SetInterval).Default(1000),
      Prop("OnTimer", &TTimer::OnTimer, &TTimer::SetOnTimer),
  });
  Register<TBevel, TGraphicControl>({
      Republish("Align"),
      Prop("Shape", &TBevel::Shape, &TBevel::SetShape).Default(bsBox),
      Prop("Style", &TBevel::Style, &TBevel::SetStyle).Default(bsLowered),
      Republish("Visible"),
  });
  return true;
}();

void FillArea(TCanvas& canvas, TColor color, const TRect& r) {
  canvas.SetBrushColor(color);
  canvas.FillRect(r);
}

}  // namespace

// Draws up to width nested rings, each one pixel thick, and leaves rect as the area inside them,
// ready for the next frame. With width 2, a rect of 0, 0, 10, 6 ends as 2, 2, 8, 4. An area too
// small for all the rings ends the loop early.
void Frame3D(TCanvas& canvas, TRect& rect, TColor topColor, TColor bottomColor, std::int32_t width) {
  for (std::int32_t i = 0; i < width && !rect.IsEmpty(); ++i) {
    const TRect r = rect;
    // The corners top-right and bottom-left belong to the bottom colour.
    FillArea(canvas, topColor, TRect{r.Left, r.Top, WrapSub(r.Right, 1), WrapAdd(r.Top, 1)});
    FillArea(canvas, topColor, TRect{r.Left, r.Top, WrapAdd(r.Left, 1), WrapSub(r.Bottom, 1)});
    FillArea(canvas, bottomColor, TRect{WrapSub(r.Right, 1), r.Top, r.Right, r.Bottom});
    FillArea(canvas, bottomColor, TRect{r.Left, WrapSub(r.Bottom, 1), r.Right, r.Bottom});
    InflateRect(rect, -1, -1);
  }
}

// --- TPanel ------------------------------------------------------------------------------

namespace {

void BevelColors(TBevelCut cut, TColor face, TColor& top, TColor& bottom) {
  switch (cut) {
    case bvLowered:
      top = clBtnShadow;
      bottom = clBtnHighlight;
      break;
    case bvRaised:
      top = clBtnHighlight;
      bottom = clBtnShadow;
      break;
    // A cut such as bvSpace gets a ring in the face colour: it cannot be seen but still takes up
    // its width.
    default: top = bottom = face; break;
  }
}

}  // namespace

TPanel::TPanel(TComponent* AOwner)
    : TWinControl(AOwner), font_(this, [this] {
        // Runs also when the panel has just copied its own parent's font, so one change travels
        // down through nested controls.
        NotifyFontChanged(this);
        Invalidate();
      }) {
  SetBounds(0, 0, 185, 41);
}

TPanel::~TPanel() { DetachPeer(this); }

void TPanel::SetBevelInner(TBevelCut v) {
  if (v == bevelInner_) return;
  bevelInner_ = v;
  BevelChanged();
}

void TPanel::SetBevelOuter(TBevelCut v) {
  if (v == bevelOuter_) return;
  bevelOuter_ = v;
  BevelChanged();
}

void TPanel::SetBevelWidth(TBevelWidth v) {
  // A width of 0 becomes 1; a panel without a bevel needs bvNone instead.
  v = std::max<TBevelWidth>(v, 1);
  if (v == bevelWidth_) return;
  bevelWidth_ = v;
  BevelChanged();
}

void TPanel::SetCaption(const std::string& v) {
  if (v == caption_) return;
  caption_ = v;
  Invalidate();
}

void TPanel::BevelChanged() {
  // Bevels take space from the client area, so aligned children need a new layout as well as the
  // panel a repaint.
  Realign();
  Invalidate();
}

void TPanel::AdjustClientRect(TRect& rect) const {
  // Each bevel that is present takes bevelWidth_ on every side. With both present and a width of 2
  // the inset is 4, and a panel of 185 by 41 keeps 4, 4, 181, 37.
  const std::int32_t inset =
      (bevelOuter_ != bvNone ? bevelWidth_ : 0) + (bevelInner_ != bvNone ? bevelWidth_ : 0);
  InflateRect(rect, -inset, -inset);
  // On a panel smaller than its bevels the edges cross: 6 by 6 with an inset of 4 gives 4, 4, 2,
  // 2. It is collapsed to zero size so that children are not given a reversed area.
  if (rect.IsEmpty()) rect = TRect{rect.Left, rect.Top, rect.Left, rect.Top};
}

void TPanel::PaintBackground(TCanvas& canvas, const TRect& rect) {
  TWinControl::PaintBackground(canvas, rect);
  TRect r = ClientRect();
  TColor top = clBtnFace, bottom = clBtnFace;
  // The outer bevel has to come first: Frame3D shrinks r, so the inner one lands inside it and the
  // caption is centred in what remains.
  if (bevelOuter_ != bvNone) {
    BevelColors(bevelOuter_, Color(), top, bottom);
    Frame3D(canvas, r, top, bottom, bevelWidth_);
  }
  if (bevelInner_ != bvNone) {
    BevelColors(bevelInner_, Color(), top, bottom);
    Frame3D(canvas, r, top, bottom, bevelWidth_);
  }
  // Drawing text needs a QGuiApplication for its fonts; without one the background and bevels are
  // still painted.
  if (caption_.empty() || qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return;
  PaintOnCanvas(
      canvas,
      [&](QPainter& painter) {
        painter.setFont(ToQFont(*Font()));
        painter.setPen(ToQColor(Font()->Color()));
        painter.drawText(ToQRect(r), Qt::AlignCenter | Qt::TextSingleLine, QString::fromStdString(caption_));
      },
      &r);
}

void TPanel::ParentWindowChanged() {
  TWinControl::ParentWindowChanged();
  // Before the window is created, so that it starts with the parent's font.
  font_.FollowParent();
  if (Parent() != nullptr && Parent()->HandleAllocated()) CreateWindowTree(this);
}

// --- TPicture ----------------------------------------------------------------------------

TPicture::~TPicture() = default;

void TPicture::SetResource(const std::string& name) {
  if (name == resource_) return;
  // Loaded into a local first: if loading throws, the old name and picture both stay.
  TSurface pixels;
  if (!name.empty()) pixels = LoadImageResource(name);
  resource_ = name;
  graphic_ = std::move(pixels);
  Changed();
}

void TPicture::SetGraphic(TSurface pixels) {
  // These pixels come from no resource. With the name cleared, setting the former name again is
  // seen as a change and loads it.
  resource_.clear();
  graphic_ = std::move(pixels);
  Changed();
}

void TPicture::Assign(const TPersistent* Source) {
  if (Source == nullptr) {
    resource_.clear();
    graphic_ = TSurface();
    Changed();
    return;
  }
  const auto* other = dynamic_cast<const TPicture*>(Source);
  if (other == nullptr) {
    TPersistent::Assign(Source);
    return;
  }
  // Assigning a picture to itself changes nothing, so no change is reported.
  if (other == this) return;
  resource_ = other->resource_;
  graphic_ = other->graphic_;
  Changed();
}

void TPicture::Changed() {
  if (onChange_) onChange_(this);
}

// --- TImage ------------------------------------------------------------------------------

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner), picture_(std::make_unique<TPicture>()) {
  // Catches changes made directly on the TPicture too, which the image would not notice otherwise.
  picture_->SetOnChange([this](TObject*) { Invalidate(); });
  SetBounds(0, 0, 105, 105);
}

void TImage::SetStretch(bool v) {
  if (v == stretch_) return;
  stretch_ = v;
  Invalidate();
}

void TImage::SetCenter(bool v) {
  if (v == center_) return;
  center_ = v;
  Invalidate();
}

void TImage::Paint() {
  const TSurface& graphic = picture_->Graphic();
  if (graphic.Empty()) return;
  TCanvas* canvas = Canvas();
  if (!stretch_) {
    // Half the spare room, negative when the graphic is larger: 125 pixels in an image 105 wide
    // start at -10 and overhang equally on both sides. The difference is taken in 64 bits so that
    // it cannot overflow.
    const std::int32_t x =
        center_ ? static_cast<std::int32_t>((std::int64_t{Width()} - graphic.Width()) / 2) : 0;
    const std::int32_t y =
        center_ ? static_cast<std::int32_t>((std::int64_t{Height()} - graphic.Height()) / 2) : 0;
    canvas->DrawSurface(x, y, graphic);
    return;
  }
  // Stretching fills the whole client area without keeping the proportions, and center_ has no
  // effect.
  const TRect area = ClientRect();
  PaintOnCanvas(
      *canvas,
      [&](QPainter& painter) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(ToQRect(area), WrapSurface(graphic));
      },
      &area);
}

// --- TBevel ------------------------------------------------------------------------------

TBevel::TBevel(TComponent* AOwner) : TGraphicControl(AOwner) { SetBounds(0, 0, 50, 50); }

void TBevel::SetShape(TBevelShape v) {
  if (v == shape_) return;
  shape_ = v;
  Invalidate();
}

void TBevel::SetStyle(TBevelStyle v) {
  if (v == style_) return;
  style_ = v;
  Invalidate();
}

void TBevel::Paint() {
  TCanvas& canvas = *Canvas();
  // Lowered puts the shadow at the top and left and the highlight at the bottom and right; raised
  // swaps the two for the shapes below.
  TColor c1 = clBtnShadow, c2 = clBtnHighlight;
  if (style_ == bsRaised) std::swap(c1, c2);
  const std::int32_t w = Width(), h = Height();
  switch (shape_) {
    case bsBox: {
      TRect r = ClientRect();
      Frame3D(canvas, r, c1, c2, 1);
      break;
    }
    case bsFrameShape: {
      // An etched frame: one frame in each colour, the second one pixel down and right.
      TRect outer{1, 1, WrapAdd(w, 1), WrapAdd(h, 1)};
      Frame3D(canvas, outer, c2, c2, 1);
      TRect inner = ClientRect();
      Frame3D(canvas, inner, c1, c1, 1);
      break;
    }
    case bsTopLine:
      FillArea(canvas, c1, TRect{0, 0, w, 1});
      FillArea(canvas, c2, TRect{0, 1, w, 2});
      break;
    case bsBottomLine:
      // Two adjacent lines that end flush with the lower edge: a height of 50 puts them in rows 48
      // and 49.
      FillArea(canvas, c1, TRect{0, WrapSub(h, 2), w, WrapSub(h, 1)});
      FillArea(canvas, c2, TRect{0, WrapSub(h, 1), w, h});
      break;
    case bsLeftLine:
      FillArea(canvas, c1, TRect{0, 0, 1, h});
      FillArea(canvas, c2, TRect{1, 0, 2, h});
      break;
    case bsRightLine:
      FillArea(canvas, c1, TRect{WrapSub(w, 2), 0, WrapSub(w, 1), h});
      FillArea(canvas, c2, TRect{WrapSub(w, 1), 0, w, h});
      break;
    case bsSpacer: break;
  }
}

// --- TTimer ------------------------------------------------------------------------------

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {}

TTimer::~TTimer() {
  *destroyed_ = true;
  if (timer_) {
    timer_->stop();
    // The connected lambda holds this, so a QTimer that lives on until deleteLater takes effect
    // must not be able to call it.
    QObject::disconnect(timer_.get(), nullptr, nullptr, nullptr);
    // Inside its own timeout signal the QTimer goes once the signal has returned.
    if (ticking_) timer_.release()->deleteLater();
  }
}

void TTimer::SetEnabled(bool v) {
  if (v == enabled_) return;
  enabled_ = v;
  UpdateTimer();
}

void TTimer::SetInterval(std::uint32_t v) {
  if (v == interval_) return;
  interval_ = v;
  UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent e) {
  // Handlers cannot be compared, so each assignment counts as a change and starts the interval
  // afresh.
  onTimer_ = std::move(e);
  UpdateTimer();
}

bool TTimer::Running() const { return timer_ && timer_->isActive(); }

void TTimer::UpdateTimer() {
  // Stopped first in every case, so a timer that no longer qualifies stays off and one that does
  // waits a full interval from now.
  if (timer_) timer_->stop();
  // Without a Qt application the settings are merely kept; a later call made once there is one
  // starts the timer.
  if (!enabled_ || interval_ == 0 || !onTimer_ || QCoreApplication::instance() == nullptr) return;
  if (!timer_) {
    timer_ = std::make_unique<QTimer>();
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { Tick(); });
  }
  // QTimer counts in int milliseconds; longer intervals wait as long as it can.
  timer_->start(static_cast<int>(std::min<std::uint32_t>(interval_, 0x7FFFFFFF)));
}

void TTimer::Tick() {
  // A shared copy of the flag, which outlives this object if the handler destroys it.
  const std::shared_ptr<bool> destroyed = destroyed_;
  // Tells the destructor that the QTimer is in the middle of its signal and must not be deleted on
  // the spot.
  ticking_ = true;
  // A copy: the handler may replace itself.
  const TNotifyEvent handler = onTimer_;
  Guarded([&] {
    if (handler) handler(this);
  });
  // The handler may have destroyed this object, so no member may be touched before the flag has
  // been checked.
  if (!*destroyed) ticking_ = false;
}

}  // namespace ky
