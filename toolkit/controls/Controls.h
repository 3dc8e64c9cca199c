// Controls of the toolkit: TControl, windowless TGraphicControl and windowed TWinControl.
//
// A windowed control has a backing store of its client size. A graphic control has no
// window: its canvas paints into its parent's backing store, moved to and clipped by the
// control's bounds, and the window is told to show the changed pixels at once. So painting
// outside a paint request works the same in a real window and in a test without a display.
// The window system is reached through IWindowPeer; the Qt side implements it, and a plain
// in-memory peer serves everywhere else.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kyProgressExport.h"
#include "toolkit/core/Classes.h"
#include "toolkit/graphics/Graphics.h"

namespace ky {

enum TAlign : std::uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
enum THelpType : std::uint8_t { htKeyword, htContext };

using TCursor = std::int16_t;
constexpr TCursor crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4, crSizeNESW = -6,
                  crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9, crUpArrow = -10, crHourGlass = -11,
                  crNo = -18, crAppStart = -19, crHelp = -20, crHandPoint = -21, crSizeAll = -22;

class TWinControl;

// A request the toolkit refuses because of the state of the objects involved, such as a
// control that would become its own parent.
class KY_EXPORT EInvalidOperation : public Exception {
public:
  using Exception::Exception;
};

class KY_EXPORT TControl : public TComponent {
public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;  // leaves its parent first

  std::int32_t Left() const { return left_; }
  std::int32_t Top() const { return top_; }
  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  void SetLeft(std::int32_t v);
  void SetTop(std::int32_t v);
  void SetWidth(std::int32_t v);
  void SetHeight(std::int32_t v);
  // Moves and sizes the control; a negative width or height is taken as 0. The parent
  // realigns its children and repaints the old and new areas.
  virtual void SetBounds(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height);
  TRect BoundsRect() const;  // in the parent's client coordinates
  TRect ClientRect() const;  // (0, 0, Width, Height)
  std::int32_t ClientWidth() const { return ClientRect().Right; }
  std::int32_t ClientHeight() const { return ClientRect().Bottom; }
  void SetClientWidth(std::int32_t v);
  void SetClientHeight(std::int32_t v);

  bool Visible() const { return visible_; }
  virtual void SetVisible(bool v);
  TWinControl* Parent() const { return parent_; }
  // Joins the new parent on top of its children (nullptr: no parent). A control cannot be
  // its own parent or the parent of an ancestor: EInvalidOperation, nothing changes.
  virtual void SetParent(TWinControl* parent);
  TAlign Align() const { return align_; }
  void SetAlign(TAlign v);

  TColor Color() const { return color_; }
  virtual void SetColor(TColor v);
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor v) { cursor_ = v; }
  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& v) { hint_ = v; }
  THelpType HelpType() const { return helpType_; }
  void SetHelpType(THelpType v) { helpType_ = v; }
  const std::string& HelpKeyword() const { return helpKeyword_; }
  void SetHelpKeyword(const std::string& v) { helpKeyword_ = v; }
  std::int32_t HelpContext() const { return helpContext_; }
  void SetHelpContext(std::int32_t v) { helpContext_ = v; }

  const TNotifyEvent& OnClick() const { return onClick_; }
  void SetOnClick(TNotifyEvent e) { onClick_ = std::move(e); }
  virtual void Click();  // fires OnClick when assigned

  // Asks the window that shows this control to repaint its area later: the parent's window
  // for a windowless control, its own for a windowed one.
  virtual void Invalidate();

protected:
  // Called after the size changed (before the parent realigns).
  virtual void Resize() {}
  // Called after the bounds changed, with the old bounds (the parent's client coordinates).
  virtual void BoundsChanged(const TRect& oldBounds);
  // Called after Visible changed.
  virtual void VisibleChanged();
  // Called after the parent changed, the parent's window was made, or the parent's client
  // area changed size.
  virtual void ParentWindowChanged() {}
  // Asks the parent to repaint an area of its client (windowless controls only).
  void InvalidateInParent(const TRect& area) const;
  // Leaves the parent; safe in destructors (it makes no virtual call on this control).
  void DetachFromParent();

private:
  friend class TWinControl;
  void RealignParent();

  std::int32_t left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool visible_ = true;
  TWinControl* parent_ = nullptr;
  TAlign align_ = alNone;
  TColor color_ = clBtnFace;
  TCursor cursor_ = crDefault;
  std::string hint_;
  THelpType helpType_ = htContext;
  std::string helpKeyword_;
  std::int32_t helpContext_ = 0;
  TNotifyEvent onClick_;
};

// A control without a window of its own.
class KY_EXPORT TGraphicControl : public TControl {
public:
  explicit TGraphicControl(TComponent* AOwner);
  ~TGraphicControl() override;

  // A canvas on the parent's backing store, origin at the control's top-left and clipped to
  // its bounds. Usable inside and outside a paint request while the parent's window exists;
  // what it paints outside a paint request reaches the screen at once. Without a parent
  // window it paints nothing.
  TCanvas* Canvas();

  // Paints the control; the parent window calls it when the control's area needs painting.
  virtual void Paint() {}

protected:
  void BoundsChanged(const TRect& oldBounds) override;
  void ParentWindowChanged() override;

private:
  friend class TWinControl;
  // Points the canvas at the parent's backing store, clipped to the bounds, the parent's
  // client area and, while the parent repaints, the region being repainted.
  void UpdateCanvasDevice(const TRect* paintRegion = nullptr);

  std::unique_ptr<TCanvas> canvas_;
};

// The window system side of a windowed control.
class KY_EXPORT IWindowPeer {
public:
  virtual ~IWindowPeer() = default;
  // A region of the client area (client coordinates) needs repainting later (through
  // TWinControl::PaintRegion); erase: its background first.
  virtual void Invalidate(const TRect& rect, bool erase) = 0;
  // The backing store's pixels in rect changed outside a paint request: show them now.
  virtual void Flush(const TRect& rect) = 0;
  // The control's bounds, visibility or parent changed. When a parent is destroyed, each
  // windowed child is told (its Parent() now nullptr) before the parent's peer goes.
  virtual void Update() = 0;
};

// The window system of tests and of programs without a display: records what it is asked
// and repaints pending regions when told to, as a real window system would later.
class KY_EXPORT TMemoryWindowPeer : public IWindowPeer {
public:
  struct TInvalidation {
    TRect Rect;
    bool Erase = false;
    friend bool operator==(const TInvalidation&, const TInvalidation&) = default;
  };

  explicit TMemoryWindowPeer(TWinControl* control) : control_(control) {}

  void Invalidate(const TRect& rect, bool erase) override;
  void Flush(const TRect& rect) override;
  void Update() override { ++updates_; }

  // Every call since the last ClearLog, in order.
  const std::vector<TInvalidation>& Invalidations() const { return invalidations_; }
  const std::vector<TRect>& Flushes() const { return flushes_; }
  int UpdateCount() const { return updates_; }
  void ClearLog();

  // Regions marked for repainting and not yet repainted (one inside another pending region
  // is left out).
  const std::vector<TRect>& Pending() const { return pending_; }
  // Plays the window system: repaints every pending region through PaintRegion, in the
  // order they were marked, and forgets them. Returns how many regions were repainted.
  int ProcessPaints();

private:
  TWinControl* control_;
  std::vector<TInvalidation> invalidations_;
  std::vector<TRect> flushes_;
  std::vector<TRect> pending_;
  int updates_ = 0;
};

class KY_EXPORT TWinControl : public TControl {
public:
  explicit TWinControl(TComponent* AOwner);
  // The children stay alive without a parent (their owner destroys them); each child window
  // hears of it (IWindowPeer::Update) before this window's peer goes.
  ~TWinControl() override;

  int ControlCount() const { return static_cast<int>(controls_.size()); }
  TControl* Controls(int index) const;  // children, in z-order (first added at the bottom)

  std::int32_t TabOrder() const { return tabOrder_; }
  void SetTabOrder(std::int32_t v) { tabOrder_ = v; }

  // The window: made on demand (through the peer factory, after the parent's window) with
  // its backing store of the client size (within the limits of TSurface). Handles are
  // unique and never reused.
  bool HandleAllocated() const { return peer_ != nullptr; }
  HWND Handle();
  IWindowPeer* Peer() const { return peer_.get(); }
  TSurface* BackingStore() { return &backingStore_; }

  // Repaints a region (client coordinates) of the backing store now: the background in
  // Color, then every visible graphic child that intersects it, in z-order. What the
  // children paint meanwhile is not flushed: the caller shows the region afterwards.
  // Without a window there is nothing to paint on and it does nothing.
  virtual void PaintRegion(const TRect& rect);
  // Lays the children out again by their Align (alTop, alBottom, alLeft, alRight, alClient).
  void Realign();
  // The topmost visible windowless child under a point of the client area, or nullptr
  // (where a window system delivers a click).
  TControl* ControlAtPos(const TPoint& pos) const;

  // Who makes windows: the Qt side installs its factory; the default makes in-memory peers.
  using PeerFactory = std::function<std::unique_ptr<IWindowPeer>(TWinControl*)>;
  // An empty factory restores the default.
  static void SetPeerFactory(PeerFactory factory);

  // Marks a region of the client area (nullptr: all of it) for repainting later, through
  // the peer; nothing without a window.
  void InvalidateClient(const TRect* rect, bool erase);

  void Invalidate() override;

protected:
  virtual void PaintBackground(TCanvas& canvas, const TRect& rect);
  // The area the aligned children share, in client coordinates; a descendant with borders
  // or bevels narrows it.
  virtual void AdjustClientRect(TRect& rect) const { (void)rect; }
  void BoundsChanged(const TRect& oldBounds) override;
  void VisibleChanged() override;
  void ParentWindowChanged() override;

private:
  friend class TControl;
  friend class TGraphicControl;
  void InsertControl(TControl* c);
  void RemoveControl(TControl* c);
  void ResizeBackingStore();
  void NotifyChildrenOfWindow();

  std::vector<TControl*> controls_;
  std::int32_t tabOrder_ = -1;
  std::unique_ptr<IWindowPeer> peer_;
  HWND handle_ = 0;
  bool creatingHandle_ = false;
  bool aligning_ = false;
  int painting_ = 0;  // nesting depth of PaintRegion
  TSurface backingStore_;
};

// The control that owns a window handle, or nullptr.
KY_EXPORT TWinControl* FindControl(HWND window);

// Marks a region of a window (client coordinates; nullptr: all of it) for repainting later.
// False for a handle that names no window.
KY_EXPORT bool InvalidateRect(HWND window, const TRect* rect, bool erase);

enum : int {
  SM_CXSCREEN = 0,
  SM_CYSCREEN = 1,
  SM_CXVSCROLL = 2,
  SM_CYHSCROLL = 3,
  SM_CYCAPTION = 4,
  SM_CXBORDER = 5,
  SM_CYBORDER = 6,
  SM_CXDLGFRAME = 7,
  SM_CYDLGFRAME = 8,
  SM_CYVSCROLL = 20,
  SM_CXHSCROLL = 21,
  SM_CXFRAME = 32,
  SM_CYFRAME = 33,
  SM_CXEDGE = 45,
  SM_CYEDGE = 46,
  SM_CYMENU = 15,
  SM_CXSMICON = 49,
  SM_CYSMICON = 50,
};
// System metrics; SM_CYVSCROLL (the vertical scroll bar arrow height) is 17. An unknown
// index gives 0.
KY_EXPORT int GetSystemMetrics(int index);

}  // namespace ky
