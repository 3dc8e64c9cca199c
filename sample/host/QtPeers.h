// The Qt side of the toolkit's windows: one QWidget per window, painting helpers that let
// QPainter draw on the toolkit's raster surfaces, and the conversions between the two.
// Only the host's own sources include this header.
#pragma once

#include <QFont>
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <functional>

#include "toolkit/controls/Controls.h"
#include "toolkit/graphics/Font.h"

class QPainter;

namespace ky {

// --- Conversions -------------------------------------------------------------------------

QColor ToQColor(TColor color);
QRect ToQRect(const TRect& r);
TRect ToTRect(const QRect& r);
// The installed font that stands for a font description: the family itself when installed,
// otherwise a close sans-serif one. A negative Height is the character height in pixels.
QFont ToQFont(const TFont& font);
Qt::CursorShape ToQtCursor(TCursor cursor);

// A QImage over a surface's pixels, without a copy; valid while the surface keeps its size.
QImage WrapSurface(TSurface& surface);
QImage WrapSurface(const TSurface& surface);

// Lets QPainter draw on a canvas's device: the painter is translated to the device origin
// and clipped to the device's clip rectangle. Afterwards the changed area (the clip, or
// `changed` in device coordinates when given) is reported as the canvas reports its own
// painting, so that what is drawn outside a paint request appears at once.
void PaintOnCanvas(TCanvas& canvas, const std::function<void(QPainter&)>& paint,
                   const TRect* changed = nullptr);

// --- Peers -------------------------------------------------------------------------------

// A window of the toolkit shown by a QWidget. The peer owns its widget; Qt may delete a
// child widget with its parent first, which the peer notices.
class TQtPeer : public IWindowPeer {
public:
  TQtPeer(TWinControl* control, QWidget* widget);
  ~TQtPeer() override;

  TWinControl* Control() const { return control_; }
  QWidget* Widget() const { return widget_; }

  // Geometry, visibility, parent and stacking follow the control.
  void Update() override;
  // Content that depends on the control's own properties (caption, font, columns).
  virtual void SyncContent() {}

  // The control is being destroyed: from now on the widget no longer calls it.
  virtual void Detach();
  bool Detached() const { return detached_; }
  // True while the widget is being brought in step with the control.
  bool Syncing() const { return syncing_; }

private:
  void SyncParent();
  void Restack();

  TWinControl* control_;
  QPointer<QWidget> widget_;
  QPointer<QWidget> parentWidget_;
  bool topLevel_;  // made without a parent: a window of its own while it has none
  bool detached_ = false;
  bool syncing_ = false;
};

// A window whose client area is the control's backing store: forms, panels and every
// plain windowed control.
class TSurfacePeer : public TQtPeer {
public:
  explicit TSurfacePeer(TWinControl* control);

  void Invalidate(const TRect& rect, bool erase) override;
  void Flush(const TRect& rect) override;

  // Repaints the regions marked since the last paint into the backing store.
  void PaintPending();

private:
  QRegion pending_;
};

// The peer of a control, or nullptr when its window is not shown through Qt.
TQtPeer* QtPeerOf(const TWinControl* control);
QWidget* WidgetOf(const TWinControl* control);

// Installs the Qt peer factory for every window made from now on.
void InstallQtPeers();

// Makes the window of a control and of every windowed control inside it, and orders the
// keyboard focus of the whole window by TabOrder.
void CreateWindowTree(TWinControl* control);
// Gives the keyboard focus to the first control in TabOrder, unless a control of the
// window has it already.
void FocusFirstTabStop(TWinControl* form);
// Called from the destructors of the toolkit's windowed controls, before their members go.
void DetachPeer(TWinControl* control);

// Reports the exception being handled; for code that Qt calls, which must not throw.
void ReportException();
template <typename F>
void Guarded(F&& f) {
  try {
    f();
  } catch (...) {
    ReportException();
  }
}

class TCustomListView;
// The list view's rows or columns changed.
void ReloadListView(TCustomListView* view);
// How far the rows are scrolled; false without a Qt window.
bool ListViewScrollOffset(const TCustomListView* view, TPoint& offset);
// The line height of a font; fallback without a Qt application.
std::int32_t FontLineHeight(const TFont& font, std::int32_t fallback);

}  // namespace ky
