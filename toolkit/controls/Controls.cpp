#include "toolkit/controls/Controls.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "toolkit/core/FormText.h"
#include "toolkit/core/Properties.h"
#include "toolkit/themes/Themes.h"

namespace ky {

namespace {

std::int32_t Saturate32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

bool IsAligned(TAlign a) { return a != alNone && a != alCustom; }

bool IsWindowed(const TControl* c) { return dynamic_cast<const TWinControl*>(c) != nullptr; }

// Handles are never reused, so a stale handle finds nothing instead of another window.
struct THandleTable {
  std::unordered_map<HWND, TWinControl*> windows;
  HWND next = 1;
};
THandleTable& Handles() {
  static THandleTable table;
  return table;
}

TWinControl::PeerFactory& Factory() {
  static TWinControl::PeerFactory factory;
  return factory;
}

std::unique_ptr<IWindowPeer> MakePeer(TWinControl* control) {
  if (const auto& f = Factory()) return f(control);
  return std::make_unique<TMemoryWindowPeer>(control);
}

// What a window's parent shows behind the window: the parent's colour over the window's
// client area. A window without a parent has nothing behind it.
bool PaintParentBackground(HWND window, HDC dc) {
  TWinControl* control = FindControl(window);
  if (control == nullptr || control->Parent() == nullptr || dc == nullptr || dc->Surface == nullptr)
    return false;
  TCanvas canvas(dc->Surface, dc->Origin, dc->Clip);
  canvas.OnChange() = dc->Changed;
  canvas.SetBrushColor(control->Parent()->Color());
  canvas.FillRect(control->ClientRect());
  return true;
}

// Windows know their parents' backgrounds, so the first window offers that to the
// visual-styles service; a painter someone installed before (a test's, say) stays.
void InstallThemeHooks() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  if (!ThemeServices().ParentPainter()) ThemeServices().SetParentBackgroundPainter(PaintParentBackground);
}

// A control nested in a windowed control's description becomes its child. The writer
// nests a window's children that the root owns; the root also holds what it owns outside
// any window (non-visual components, and controls without a parent, which would otherwise
// be lost).
void AddChildControl(TComponent& parent, TComponent& child) {
  auto* window = dynamic_cast<TWinControl*>(&parent);
  auto* control = dynamic_cast<TControl*>(&child);
  if (control == nullptr) {
    // A non-visual component belongs to the root (which owns everything a description
    // makes) and to no window.
    if (child.Owner() == &parent) return;
    throw EInvalidOperation(child.ClassName() + " is not a control");
  }
  if (window == nullptr) throw EInvalidOperation(parent.ClassName() + " cannot hold controls");
  control->SetParent(window);
}

std::vector<TComponent*> ChildControls(const TComponent& parent, const TComponent& root) {
  std::vector<TComponent*> children;
  if (&parent == &root) {
    for (int i = 0; i < root.ComponentCount(); ++i) {
      TComponent* c = root.Components(i);
      auto* control = dynamic_cast<TControl*>(c);
      if (control == nullptr || control->Parent() == nullptr) children.push_back(c);
    }
  }
  if (const auto* window = dynamic_cast<const TWinControl*>(&parent)) {
    for (int i = 0; i < window->ControlCount(); ++i) {
      TControl* c = window->Controls(i);
      if (c->Owner() == &root) children.push_back(c);
    }
  }
  return children;
}

// Left to HelpContext are published by every control. Align, Visible, Color, OnClick and
// TabOrder are declared here and published by the descendants that want them, at their
// own place (Republish).
[[maybe_unused]] const bool registered = [] {
  RegisterEnum<TAlign>({"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom"});
  RegisterEnum<THelpType>({"htKeyword", "htContext"});
  RegisterIdents("TCursor", {{"crDefault", crDefault},
                             {"crNone", crNone},
                             {"crArrow", crArrow},
                             {"crCross", crCross},
                             {"crIBeam", crIBeam},
                             {"crSizeNESW", crSizeNESW},
                             {"crSizeNS", crSizeNS},
                             {"crSizeNWSE", crSizeNWSE},
                             {"crSizeWE", crSizeWE},
                             {"crUpArrow", crUpArrow},
                             {"crHourGlass", crHourGlass},
                             {"crNo", crNo},
                             {"crAppStart", crAppStart},
                             {"crHelp", crHelp},
                             {"crHandPoint", crHandPoint},
                             {"crSizeAll", crSizeAll}});
  Register<TControl, TComponent>({
      Prop("Left", &TControl::Left, &TControl::SetLeft),
      Prop("Top", &TControl::Top, &TControl::SetTop),
      Prop("Width", &TControl::Width, &TControl::SetWidth),
      Prop("Height", &TControl::Height, &TControl::SetHeight),
      Prop("Cursor", &TControl::Cursor, &TControl::SetCursor).Default(crDefault).Idents("TCursor"),
      Prop("Hint", &TControl::Hint, &TControl::SetHint).Default(""),
      Prop("HelpType", &TControl::HelpType, &TControl::SetHelpType).Default(htContext),
      Prop("HelpKeyword", &TControl::HelpKeyword, &TControl::SetHelpKeyword).Default(""),
      Prop("HelpContext", &TControl::HelpContext, &TControl::SetHelpContext).Default(0),
      Prop("Align", &TControl::Align, &TControl::SetAlign).Default(alNone).Unpublished(),
      Prop("Visible", &TControl::Visible, &TControl::SetVisible).Default(true).Unpublished(),
      ColorProp("Color", &TControl::Color, &TControl::SetColor).Default(clBtnFace).Unpublished(),
      Prop("OnClick", &TControl::OnClick, &TControl::SetOnClick).Unpublished(),
  });
  Register<TGraphicControl, TControl>({});
  Register<TWinControl, TControl>({
      Prop("TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder).Default(-1).Unpublished(),
  });
  RegisterChildHooks<TWinControl>({AddChildControl, ChildControls});
  return true;
}();

}  // namespace

// --- TControl --------------------------------------------------------------------------

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {}

TControl::~TControl() { DetachFromParent(); }

void TControl::SetLeft(std::int32_t v) { SetBounds(v, top_, width_, height_); }
void TControl::SetTop(std::int32_t v) { SetBounds(left_, v, width_, height_); }
void TControl::SetWidth(std::int32_t v) { SetBounds(left_, top_, v, height_); }
void TControl::SetHeight(std::int32_t v) { SetBounds(left_, top_, width_, v); }
void TControl::SetClientWidth(std::int32_t v) { SetWidth(v); }
void TControl::SetClientHeight(std::int32_t v) { SetHeight(v); }

void TControl::SetBounds(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  const TRect old = BoundsRect();
  const bool resized = width != width_ || height != height_;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  if (resized) Resize();
  BoundsChanged(old);
  if (IsAligned(align_)) RealignParent();
}

// Right and Bottom saturate, so that a control far out at the edge of the coordinate range
// keeps a sound (if clipped) rectangle instead of a wrapped, inverted one.
TRect TControl::BoundsRect() const {
  return TRect{left_, top_, Saturate32(std::int64_t{left_} + width_),
               Saturate32(std::int64_t{top_} + height_)};
}

TRect TControl::ClientRect() const { return TRect{0, 0, width_, height_}; }

void TControl::SetVisible(bool v) {
  if (v == visible_) return;
  visible_ = v;
  VisibleChanged();
  if (IsAligned(align_)) RealignParent();
}

void TControl::SetParent(TWinControl* parent) {
  if (parent == parent_) return;
  for (const TWinControl* p = parent; p != nullptr; p = p->parent_)
    if (static_cast<const TControl*>(p) == this)
      throw EInvalidOperation("A control cannot have itself as its parent");
  if (parent_ != nullptr) DetachFromParent();
  if (parent != nullptr) {
    parent->InsertControl(this);
    if (!IsWindowed(this) && visible_) InvalidateInParent(BoundsRect());
    if (IsAligned(align_)) RealignParent();
  }
  ParentWindowChanged();
}

void TControl::SetAlign(TAlign v) {
  if (v == align_) return;
  align_ = v;
  RealignParent();
}

void TControl::SetColor(TColor v) {
  if (v == color_) return;
  color_ = v;
  Invalidate();
}

void TControl::Click() {
  if (onClick_) onClick_(this);
}

void TControl::Invalidate() {
  if (visible_) InvalidateInParent(BoundsRect());
}

void TControl::BoundsChanged(const TRect& oldBounds) {
  if (IsWindowed(this) || !visible_) return;
  InvalidateInParent(oldBounds);
  InvalidateInParent(BoundsRect());
}

void TControl::VisibleChanged() {
  if (!IsWindowed(this)) InvalidateInParent(BoundsRect());
}

void TControl::InvalidateInParent(const TRect& area) const {
  if (parent_ != nullptr) parent_->InvalidateClient(&area, true);
}

// Runs from destructors too, where the dynamic type is the class being destroyed: a
// windowless control's area is repainted without it, a window just goes.
void TControl::DetachFromParent() {
  if (parent_ == nullptr) return;
  TWinControl* parent = parent_;
  const TRect old = BoundsRect();
  parent->RemoveControl(this);
  if (!IsWindowed(this) && visible_) parent->InvalidateClient(&old, true);
  if (IsAligned(align_) && !parent->aligning_) parent->Realign();
}

void TControl::RealignParent() {
  if (parent_ != nullptr && !parent_->aligning_) parent_->Realign();
}

// --- TGraphicControl -------------------------------------------------------------------

TGraphicControl::TGraphicControl(TComponent* AOwner)
    : TControl(AOwner), canvas_(std::make_unique<TCanvas>()) {
  // Outside a paint request the new pixels are shown at once; inside one, the window shows
  // the whole region when PaintRegion returns.
  canvas_->OnChange() = [this](const TRect& changed) {
    TWinControl* p = Parent();
    if (p == nullptr || p->Peer() == nullptr || p->painting_ > 0 || changed.IsEmpty()) return;
    p->Peer()->Flush(changed);
  };
}

TGraphicControl::~TGraphicControl() { DetachFromParent(); }

TCanvas* TGraphicControl::Canvas() { return canvas_.get(); }

void TGraphicControl::BoundsChanged(const TRect& oldBounds) {
  TControl::BoundsChanged(oldBounds);
  UpdateCanvasDevice();
}

void TGraphicControl::ParentWindowChanged() { UpdateCanvasDevice(); }

void TGraphicControl::UpdateCanvasDevice(const TRect* paintRegion) {
  TWinControl* parent = Parent();
  if (parent == nullptr || !parent->HandleAllocated()) {
    canvas_->SetDevice(nullptr, TPoint{}, TRect{});
    return;
  }
  TSurface* store = parent->BackingStore();
  TRect clip = IntersectRect(BoundsRect(), parent->ClientRect());
  clip = IntersectRect(clip, TRect{0, 0, store->Width(), store->Height()});
  if (paintRegion != nullptr) clip = IntersectRect(clip, *paintRegion);
  canvas_->SetDevice(store, TPoint{Left(), Top()}, clip);
}

// --- TMemoryWindowPeer -----------------------------------------------------------------

void TMemoryWindowPeer::Invalidate(const TRect& rect, bool erase) {
  invalidations_.push_back({rect, erase});
  // A region inside one already pending is repainted with it, so a window that is asked
  // again and again between repaints keeps a short list.
  const bool covered = std::any_of(pending_.begin(), pending_.end(),
                                   [&](const TRect& p) { return IntersectRect(p, rect) == rect; });
  if (!covered) pending_.push_back(rect);
}

void TMemoryWindowPeer::Flush(const TRect& rect) { flushes_.push_back(rect); }

void TMemoryWindowPeer::ClearLog() {
  invalidations_.clear();
  flushes_.clear();
  updates_ = 0;
}

int TMemoryWindowPeer::ProcessPaints() {
  // Regions marked while painting wait for the next round, as in a real window system.
  std::vector<TRect> regions;
  regions.swap(pending_);
  for (const TRect& r : regions) control_->PaintRegion(r);
  return static_cast<int>(regions.size());
}

// --- TWinControl -----------------------------------------------------------------------

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) { InstallThemeHooks(); }

TWinControl::~TWinControl() {
  // Children outlive their parent as controls without one; each window child hears of it
  // while this window still exists.
  while (!controls_.empty()) {
    TControl* child = controls_.back();
    controls_.pop_back();
    child->parent_ = nullptr;
    child->ParentWindowChanged();
  }
  DetachFromParent();
  peer_.reset();
  if (handle_ != 0) Handles().windows.erase(handle_);
}

TControl* TWinControl::Controls(int index) const {
  if (index < 0 || index >= ControlCount())
    throw EListError(FormatMessage("List index out of bounds (%d)", {std::to_string(index)}));
  return controls_[static_cast<std::size_t>(index)];
}

HWND TWinControl::Handle() {
  if (peer_ != nullptr || creatingHandle_) return handle_;
  // A child window is made inside its parent's window.
  if (Parent() != nullptr) Parent()->Handle();
  THandleTable& table = Handles();
  if (handle_ == 0) {
    handle_ = table.next++;
    table.windows[handle_] = this;
  }
  creatingHandle_ = true;
  try {
    peer_ = MakePeer(this);
  } catch (...) {
    creatingHandle_ = false;
    table.windows.erase(handle_);
    handle_ = 0;
    throw;
  }
  creatingHandle_ = false;
  if (peer_ == nullptr) {
    table.windows.erase(handle_);
    handle_ = 0;
    throw EOutOfResources("Error creating window handle");
  }
  ResizeBackingStore();
  NotifyChildrenOfWindow();
  InvalidateClient(nullptr, true);
  return handle_;
}

void TWinControl::SetPeerFactory(PeerFactory factory) { Factory() = std::move(factory); }

void TWinControl::InvalidateClient(const TRect* rect, bool erase) {
  if (peer_ == nullptr) return;
  const TRect r = rect != nullptr ? IntersectRect(*rect, ClientRect()) : ClientRect();
  if (r.IsEmpty()) return;
  peer_->Invalidate(r, erase);
}

void TWinControl::Invalidate() { InvalidateClient(nullptr, true); }

void TWinControl::PaintRegion(const TRect& rect) {
  if (peer_ == nullptr) return;
  const TRect region = IntersectRect(rect, TRect{0, 0, backingStore_.Width(), backingStore_.Height()});
  if (region.IsEmpty()) return;

  struct TPaintDepth {
    int& depth;
    explicit TPaintDepth(int& d) : depth(d) { ++depth; }
    ~TPaintDepth() { --depth; }
  } paintDepth(painting_);

  TCanvas canvas(&backingStore_, TPoint{0, 0}, region);
  PaintBackground(canvas, region);

  // By index: a child's Paint may add or remove controls.
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    auto* child = dynamic_cast<TGraphicControl*>(controls_[i]);
    if (child == nullptr || !(child->Visible() || child->IsDesigning())) continue;
    if (IntersectRect(child->BoundsRect(), region).IsEmpty()) continue;
    struct TRestoreDevice {
      TWinControl* parent;
      TGraphicControl* child;
      ~TRestoreDevice() {
        if (std::find(parent->controls_.begin(), parent->controls_.end(), child) != parent->controls_.end())
          child->UpdateCanvasDevice();
      }
    } restore{this, child};
    child->UpdateCanvasDevice(&region);
    child->Paint();
  }
}

void TWinControl::PaintBackground(TCanvas& canvas, const TRect& rect) {
  canvas.SetBrushColor(Color());
  canvas.FillRect(rect);
}

// Like VCL: top and bottom first, over the full width, in child order; then left and right
// over the height that remains; then the client controls get what is left. Space runs out
// gracefully: later controls get a width or height of 0.
void TWinControl::Realign() {
  if (aligning_) return;
  aligning_ = true;
  struct TReset {
    bool& flag;
    ~TReset() { flag = false; }
  } reset{aligning_};

  TRect area = ClientRect();
  AdjustClientRect(area);
  std::int64_t left = area.Left, top = area.Top, right = area.Right, bottom = area.Bottom;
  auto width = [&] { return Saturate32(std::max<std::int64_t>(right - left, 0)); };
  auto height = [&] { return Saturate32(std::max<std::int64_t>(bottom - top, 0)); };

  for (TAlign align : {alTop, alBottom, alLeft, alRight, alClient}) {
    for (std::size_t i = 0; i < controls_.size(); ++i) {
      TControl* c = controls_[i];
      if (c->align_ != align || !(c->visible_ || c->IsDesigning())) continue;
      switch (align) {
        case alTop:
          c->SetBounds(Saturate32(left), Saturate32(top), width(), c->height_);
          top += c->height_;
          break;
        case alBottom:
          c->SetBounds(Saturate32(left), Saturate32(bottom - c->height_), width(), c->height_);
          bottom -= c->height_;
          break;
        case alLeft:
          c->SetBounds(Saturate32(left), Saturate32(top), c->width_, height());
          left += c->width_;
          break;
        case alRight:
          c->SetBounds(Saturate32(right - c->width_), Saturate32(top), c->width_, height());
          right -= c->width_;
          break;
        default: c->SetBounds(Saturate32(left), Saturate32(top), width(), height()); break;
      }
    }
  }
}

TControl* TWinControl::ControlAtPos(const TPoint& pos) const {
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
    TControl* c = *it;
    if (IsWindowed(c) || !c->Visible()) continue;
    const TRect b = c->BoundsRect();
    if (pos.X >= b.Left && pos.X < b.Right && pos.Y >= b.Top && pos.Y < b.Bottom) return c;
  }
  return nullptr;
}

void TWinControl::BoundsChanged(const TRect& oldBounds) {
  TControl::BoundsChanged(oldBounds);
  if (oldBounds.Width() != Width() || oldBounds.Height() != Height()) {
    if (peer_ != nullptr) {
      ResizeBackingStore();
      NotifyChildrenOfWindow();
      InvalidateClient(nullptr, true);
    }
    Realign();
  }
  if (peer_ != nullptr) peer_->Update();
}

void TWinControl::VisibleChanged() {
  if (peer_ != nullptr) peer_->Update();
}

void TWinControl::ParentWindowChanged() {
  if (peer_ != nullptr) peer_->Update();
}

void TWinControl::InsertControl(TControl* c) {
  controls_.push_back(c);
  c->parent_ = this;
}

void TWinControl::RemoveControl(TControl* c) {
  std::erase(controls_, c);
  c->parent_ = nullptr;
}

// The store covers the client area as far as a surface can; a window larger than that
// shows only the part the store covers. Its pixels are repainted after every resize.
void TWinControl::ResizeBackingStore() {
  std::int32_t w = std::min(Width(), TSurface::MaxSurfaceSide);
  std::int32_t h = std::min(Height(), TSurface::MaxSurfaceSide);
  if (w > 0 && std::int64_t{w} * h > TSurface::MaxSurfacePixels)
    h = static_cast<std::int32_t>(TSurface::MaxSurfacePixels / w);
  if (w == backingStore_.Width() && h == backingStore_.Height()) return;
  backingStore_.Resize(w, h);
}

void TWinControl::NotifyChildrenOfWindow() {
  for (std::size_t i = 0; i < controls_.size(); ++i)
    if (!IsWindowed(controls_[i])) controls_[i]->ParentWindowChanged();
}

// --- Functions -------------------------------------------------------------------------

TWinControl* FindControl(HWND window) {
  if (window == 0) return nullptr;
  const auto& windows = Handles().windows;
  const auto it = windows.find(window);
  return it != windows.end() ? it->second : nullptr;
}

bool InvalidateRect(HWND window, const TRect* rect, bool erase) {
  TWinControl* control = FindControl(window);
  if (control == nullptr || !control->HandleAllocated()) return false;
  control->InvalidateClient(rect, erase);
  return true;
}

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN: return 1280;
    case SM_CYSCREEN: return 1024;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL: return 17;
    case SM_CYCAPTION: return 19;
    case SM_CYMENU: return 19;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    default: return 0;
  }
}

}  // namespace ky
