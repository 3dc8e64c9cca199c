/*
 * Connects the toolkit's windowed controls to Qt widgets. A factory picks a peer for a control: a
 * push button, a table view, or a plain widget that shows the control's backing store. State flows
 * from control to widget through Update, which sets parent, bounds, content and visibility in that
 * order; clicks, edits, column drags and window moves flow back from Qt events. Flags such as the
 * syncing one keep a change made in one direction from echoing back in the other. Once a peer is
 * detached, its widget may live on but must not reach the control. The rest converts colours,
 * rectangles, fonts and cursors, and sets the tab order.
 */
#include "sample/host/QtPeers.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <map>
#include <mutex>

#include "sample/host/ComCtrls.h"
#include "sample/host/Forms.h"
#include "sample/host/StdCtrls.h"

namespace ky {

// --- Conversions ---------------------------------------------------------------------------

QColor ToQColor(TColor color) {
  // Red sits in the lowest byte and blue in the third: 0x0080FF gives red 255, green 128, blue 0.
  const auto rgb = static_cast<std::uint32_t>(ColorToRGB(color));
  return QColor(static_cast<int>(rgb & 0xFFu), static_cast<int>((rgb >> 8) & 0xFFu),
                static_cast<int>((rgb >> 16) & 0xFFu));
}

namespace {

// Qt keeps coordinates and sizes in int and limits widget sizes; the toolkit's extreme
// rectangles are clamped into that range rather than wrapped.
int ClampSize(std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, 0, QWIDGETSIZE_MAX)); }

}  // namespace

// Only the size is clamped, so a rectangle with a negative extent becomes an empty one at the same
// corner.
QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, ClampSize(r.Width()), ClampSize(r.Height())); }

// Adds the width to the left edge instead of using QRect::right(), which is one less. Left 10 with
// width 5 gives Right 15, where right() would say 14.
TRect ToTRect(const QRect& r) {
  return TRect{r.left(), r.top(), WrapAdd(r.left(), r.width()), WrapAdd(r.top(), r.height())};
}

namespace {

// Families that stand in for a font that is not installed, closest first. Tahoma and the
// other narrow interface faces of Windows get a condensed face first: at 11 pixels DejaVu
// Sans Condensed keeps Tahoma's line height of 13 and comes within 4 % of its widths,
// where DejaVu Sans runs 15 % wider and wraps the sample's texts onto extra lines.
constexpr const char* kNarrowFaces[] = {"Tahoma", "MS Sans Serif", "Microsoft Sans Serif", "Segoe UI"};
constexpr const char* kNarrowFallbacks[] = {"DejaVu Sans Condensed", "Liberation Sans Narrow",
                                            "Nimbus Sans Narrow"};
// Also the second choice for the narrow faces, when none of the condensed fallbacks is installed.
constexpr const char* kSansFallbacks[] = {"DejaVu Sans", "Liberation Sans", "Noto Sans", "Nimbus Sans",
                                          "FreeSans"};

QString FirstInstalled(const char* const* begin, const char* const* end) {
  for (auto it = begin; it != end; ++it)
    if (QFontDatabase::hasFamily(QString::fromLatin1(*it))) return QString::fromLatin1(*it);
  return {};
}

// Gives the name itself when that family is installed, otherwise the first installed fallback, or
// an empty string when there is none. The answer is cached under the exact name asked for, the
// empty one too, so a font installed later is not noticed for a name already looked up. The lock
// covers both the lookup and the insertion.
QString InstalledFamily(const std::string& name) {
  static std::mutex mutex;
  static std::map<std::string, QString> cache;
  std::lock_guard lock(mutex);
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  const QString wanted = QString::fromStdString(name);
  QString family = wanted;
  if (!QFontDatabase::hasFamily(wanted)) {
    family.clear();
    const bool narrow = std::any_of(std::begin(kNarrowFaces), std::end(kNarrowFaces), [&](const char* face) {
      return wanted.compare(QLatin1String(face), Qt::CaseInsensitive) == 0;
    });
    if (narrow) family = FirstInstalled(std::begin(kNarrowFallbacks), std::end(kNarrowFallbacks));
    if (family.isEmpty()) family = FirstInstalled(std::begin(kSansFallbacks), std::end(kSansFallbacks));
  }
  cache.emplace(name, family);
  return family;
}

}  // namespace

// Picks the family through InstalledFamily and turns the toolkit height into a pixel size: a
// negative height is the character size itself, a positive one the full cell, and 0 means 11
// pixels. With no installed family found, Qt's default family stays and the sans-serif hint guides
// the match.
QFont ToQFont(const TFont& font) {
  QFont f;
  const QString family = InstalledFamily(font.Name());
  if (!family.isEmpty()) f.setFamily(family);
  f.setStyleHint(QFont::SansSerif);
  const std::int32_t h = font.Height();
  if (h < 0) {
    // Negates in 64 bits because the smallest 32-bit value has no positive counterpart. A height
    // of -11 gives 11 pixels, and sizes stop at 4096.
    f.setPixelSize(static_cast<int>(std::min<std::int64_t>(-std::int64_t{h}, 4096)));
  } else if (h > 0) {
    // A positive height is the whole cell, ascent and descent; scale it to a character size.
    QFont probe = f;
    probe.setPixelSize(100);
    const int cell = std::max(1, QFontMetrics(probe).height());
    // Scales by the cell height measured at 100 pixels. If that is 117, a height of 13 gives 1300
    // / 117 = 11 pixels; the lower bound of 1 keeps the size valid for Qt.
    f.setPixelSize(std::max(1, static_cast<int>(std::min<std::int64_t>(h, 4096) * 100 / cell)));
  } else {
    f.setPixelSize(11);
  }
  const TFontStyles s = font.Style();
  f.setBold(s.Contains(fsBold));
  f.setItalic(s.Contains(fsItalic));
  f.setUnderline(s.Contains(fsUnderline));
  f.setStrikeOut(s.Contains(fsStrikeOut));
  return f;
}

Qt::CursorShape ToQtCursor(TCursor cursor) {
  switch (cursor) {
    case crNone: return Qt::BlankCursor;
    case crCross: return Qt::CrossCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeNS: return Qt::SizeVerCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeWE: return Qt::SizeHorCursor;
    case crUpArrow: return Qt::UpArrowCursor;
    case crHourGlass: return Qt::WaitCursor;
    case crNo: return Qt::ForbiddenCursor;
    case crAppStart: return Qt::BusyCursor;
    case crHelp: return Qt::WhatsThisCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    // crDefault ends up here too, as do values without a case of their own.
    default: return Qt::ArrowCursor;
  }
}

// The image shares the surface's pixels and copies nothing, so drawing on it changes the surface,
// and the surface's memory must outlive the image. Format_RGB32 ignores the top byte of each
// pixel.
QImage WrapSurface(TSurface& surface) {
  if (surface.Empty()) return QImage();
  return QImage(reinterpret_cast<uchar*>(surface.Bits()), surface.Width(), surface.Height(),
                static_cast<qsizetype>(surface.StrideBytes()), QImage::Format_RGB32);
}

// Built from const memory, so Qt copies the pixels before a write and the surface stays unchanged.
QImage WrapSurface(const TSurface& surface) {
  if (surface.Empty()) return QImage();
  return QImage(reinterpret_cast<const uchar*>(surface.Bits()), surface.Width(), surface.Height(),
                static_cast<qsizetype>(surface.StrideBytes()), QImage::Format_RGB32);
}

// Runs a Qt painting callback on the canvas's surface, then reports the area touched. The callback
// draws in the canvas's own coordinates; `changed`, in the same coordinates, narrows the report,
// and nullptr reports the full clip. Without a surface or with an empty clip the callback is not
// called at all.
void PaintOnCanvas(TCanvas& canvas, const std::function<void(QPainter&)>& paint, const TRect* changed) {
  HDC dc = canvas.Handle();
  if (dc->Surface == nullptr || dc->Surface->Empty() || dc->Clip.IsEmpty()) return;
  QImage image = WrapSurface(*dc->Surface);
  {
    QPainter painter(&image);
    // The clip is in surface coordinates, so it must be set before the translation moves the
    // painter's origin.
    painter.setClipRect(ToQRect(dc->Clip));
    painter.translate(dc->Origin.X, dc->Origin.Y);
    paint(painter);
  }
  TRect area = dc->Clip;
  if (changed != nullptr) {
    TRect moved = *changed;
    OffsetRect(moved, dc->Origin.X, dc->Origin.Y);
    // With the origin at 10,20, a change of 0,0 to 5,5 is reported as 10,20 to 15,25, cut to the
    // clip.
    area = IntersectRect(moved, dc->Clip);
  }
  if (dc->Changed && !area.IsEmpty()) dc->Changed(area);
}

// --- Reporting -----------------------------------------------------------------------------

void ReportException() {
  // Qt cannot carry an exception through its event loop; the program reports it and goes
  // on, as a desktop program shows an error and keeps running.
  try {
    // Rethrows the exception being handled in order to learn its type, so this function must be
    // called from inside a catch block; elsewhere the throw would end the program.
    throw;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Exception: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "Exception: unknown error\n");
  }
}

// --- TQtPeer -------------------------------------------------------------------------------

namespace {

// Null for a control without a parent, and also while the parent has no Qt widget yet.
QWidget* ParentWidgetOf(const TWinControl* control) {
  return control->Parent() != nullptr ? WidgetOf(control->Parent()) : nullptr;
}

}  // namespace

// Whether the control counts as a top-level window is settled here, by its having no parent at
// this moment, and later changes of parent leave it alone. Update is left to the derived
// constructors, because SyncContent would not reach their overrides from here.
TQtPeer::TQtPeer(TWinControl* control, QWidget* widget)
    : control_(control), widget_(widget), topLevel_(control->Parent() == nullptr) {
  if (QWidget* parent = ParentWidgetOf(control)) widget->setParent(parent);
  parentWidget_ = widget->parentWidget();
  // The peer deletes the widget itself, so closing the window must not.
  widget->setAttribute(Qt::WA_DeleteOnClose, false);
}

TQtPeer::~TQtPeer() { delete widget_.data(); }

// Makes later Update calls return at once. The widget stays, and its event handlers check this
// flag before they touch the control.
void TQtPeer::Detach() { detached_ = true; }

void TQtPeer::Update() {
  QWidget* w = widget_;
  if (w == nullptr || detached_) return;
  // Moving and resizing the widget below sends events back; this flag tells the handlers that the
  // change came from the control. The guard object clears it on an early exit or exception as
  // well.
  syncing_ = true;
  struct TReset {
    bool& flag;
    ~TReset() { flag = false; }
  } reset{syncing_};
  SyncParent();
  const TWinControl* c = control_;
  const bool window = w->parentWidget() == nullptr;
  // A control made inside another window has no window of its own while it has no parent.
  const bool shown = c->Visible() && (c->Parent() != nullptr ? parentWidget_ != nullptr : topLevel_);
  // For a window, move places the outer frame, which is what Left and Top mean, while resize sets
  // the content size. setGeometry would place the content there instead and shift the window by
  // its frame.
  if (window) {
    w->move(c->Left(), c->Top());
    w->resize(ClampSize(c->Width()), ClampSize(c->Height()));
  } else {
    w->setGeometry(c->Left(), c->Top(), ClampSize(c->Width()), ClampSize(c->Height()));
  }
  SyncContent();
  // isHidden tells the widget's own state whatever its ancestors do, so a child of a window not
  // yet shown is not taken for hidden. The call is made only when the two states differ.
  if (w->isHidden() == shown) w->setVisible(shown);
}

// Brings the widget under the widget of the control's present parent. Changing the parent makes a
// Qt widget invisible, which is why Update settles visibility after this step.
void TQtPeer::SyncParent() {
  QWidget* w = widget_;
  QWidget* target = ParentWidgetOf(control_);
  // Both the real parent and the recorded one must match: the record can be out of date although
  // Qt already has the right parent, and Update relies on it.
  if (w->parentWidget() == target && parentWidget_ == target) return;
  if (target == nullptr) {
    // A control first made inside another window becomes a plain widget here, not a window, and
    // Update keeps it hidden until it has a parent again.
    if (w->parentWidget() != nullptr) w->setParent(nullptr, topLevel_ ? Qt::Window : Qt::Widget);
  } else {
    w->setParent(target, Qt::Widget);
  }
  parentWidget_ = target;
  Restack();
}

// Windowed children stack in the order of their parent's Controls, the first at the bottom.
void TQtPeer::Restack() {
  // Raising the siblings in order leaves the last on top: for A, B, C the final raise puts C above
  // B above A. Siblings whose widget sits elsewhere or does not exist yet are passed over.
  const TWinControl* parent = control_->Parent();
  if (parent == nullptr) return;
  for (int i = 0; i < parent->ControlCount(); ++i)
    if (auto* sibling = dynamic_cast<TWinControl*>(parent->Controls(i)))
      if (QWidget* w = WidgetOf(sibling); w != nullptr && w->parentWidget() == parentWidget_) w->raise();
}

// Null for a null control, for one without a peer, and for one whose peer is not a Qt one, such as
// the in-memory window.
TQtPeer* QtPeerOf(const TWinControl* control) {
  return control != nullptr ? dynamic_cast<TQtPeer*>(control->Peer()) : nullptr;
}

QWidget* WidgetOf(const TWinControl* control) {
  TQtPeer* peer = QtPeerOf(control);
  return peer != nullptr ? peer->Widget() : nullptr;
}

void DetachPeer(TWinControl* control) {
  if (TQtPeer* peer = QtPeerOf(control)) peer->Detach();
}

// --- Surface windows -----------------------------------------------------------------------

namespace {

// Shows the backing store of its control, and hands mouse clicks and cursors to the
// windowless control under the mouse.
class TSurfaceWidget : public QWidget {
public:
  explicit TSurfaceWidget(TSurfacePeer* peer) : peer_(peer) {
    // Without tracking, Qt sends move events only while a button is held, and the cursor would not
    // follow the controls under the mouse.
    setMouseTracking(true);
    // Qt no longer clears the background, so paintEvent has to cover the whole exposed region
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
  }

protected:
  TWinControl* Control() const { return peer_->Detached() ? nullptr : peer_->Control(); }

  void paintEvent(QPaintEvent* event) override {
    TWinControl* control = Control();
    if (control == nullptr) return;
    // Invalidated parts must be painted into the backing store before it is copied to the screen
    // below.
    Guarded([&] { peer_->PaintPending(); });
    QPainter painter(this);
    TSurface* store = control->BackingStore();
    const QRect storeRect(0, 0, store->Width(), store->Height());
    const QImage image = WrapSurface(*store);
    for (const QRect& r : event->region()) {
      const QRect inside = r.intersected(storeRect);
      if (!inside.isEmpty()) painter.drawImage(inside.topLeft(), image, inside);
    }
    // The store can be smaller than the widget; what lies outside it gets the control's colour, as
    // nothing else would paint there.
    const QRegion beyond = event->region().subtracted(QRegion(storeRect));
    for (const QRect& r : beyond) painter.fillRect(r, ToQColor(control->Color()));
  }

  void mousePressEvent(QMouseEvent* event) override {
    TWinControl* control = Control();
    if (control == nullptr || event->button() != Qt::LeftButton) return;
    pressed_ = Target(control, event->position().toPoint());
    pressActive_ = true;
    event->accept();
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    TWinControl* control = Control();
    if (control == nullptr || event->button() != Qt::LeftButton || !pressActive_) return;
    pressActive_ = false;
    event->accept();
    // A click belongs to the control that was pressed, when the mouse is released over it.
    TControl* released = Target(control, event->position().toPoint());
    if (released == pressed_) Guarded([&] { released->Click(); });
  }

  void mouseMoveEvent(QMouseEvent* event) override {
    TWinControl* control = Control();
    if (control == nullptr) return;
    const TCursor cursor = Target(control, event->position().toPoint())->Cursor();
    // Unsetting lets the parent widget's cursor apply, which setting an arrow would not.
    if (cursor == crDefault) {
      unsetCursor();
    } else {
      setCursor(ToQtCursor(cursor));
    }
  }

  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    FollowWindowManager();
  }

  void moveEvent(QMoveEvent* event) override {
    QWidget::moveEvent(event);
    FollowWindowManager();
  }

  void closeEvent(QCloseEvent* event) override {
    // The control decides; Update hides the window when it becomes invisible.
    event->ignore();
    TWinControl* control = Control();
    if (control == nullptr) return;
    Guarded([&] {
      // A form goes through Close so that the application hears of it and can end its loop for the
      // main form; another control is just hidden.
      if (auto* form = dynamic_cast<TCustomForm*>(control)) {
        form->Close();
      } else {
        control->SetVisible(false);
      }
    });
  }

private:
  // Falls back to the windowed control itself, so callers can use the result without a null check.
  static TControl* Target(TWinControl* control, const QPoint& pos) {
    TControl* hit = control->ControlAtPos(TPoint{pos.x(), pos.y()});
    return hit != nullptr ? hit : control;
  }

  // A top-level window moved or sized by the window manager tells its control.
  void FollowWindowManager() {
    TWinControl* control = Control();
    if (control == nullptr || peer_->Syncing() || parentWidget() != nullptr) return;
    // pos() includes the window frame and geometry() gives the content size, the same mix of outer
    // position and client size that the control keeps. Equal values end the exchange, so SetBounds
    // is not called for a change the control already has.
    const QRect g = geometry();
    const QPoint p = pos();
    if (p.x() == control->Left() && p.y() == control->Top() && g.width() == control->Width() &&
        g.height() == control->Height())
      return;
    Guarded([&] { control->SetBounds(p.x(), p.y(), g.width(), g.height()); });
  }

  TSurfacePeer* peer_;
  TControl* pressed_ = nullptr;  // compared only, never used after a release elsewhere
  bool pressActive_ = false;
};

}  // namespace

// The widget gets the peer's address before the peer is fully built, which works because its
// constructor only stores the pointer.
TSurfacePeer::TSurfacePeer(TWinControl* control) : TQtPeer(control, new TSurfaceWidget(this)) { Update(); }

// Nothing is painted here: the rectangle joins the pending region, and Qt's next paint event has
// the control draw it. Several calls before that event are merged.
void TSurfacePeer::Invalidate(const TRect& rect, bool) {
  const QRect r = ToQRect(rect);
  pending_ += r;
  if (QWidget* w = Widget()) w->update(r);
}

// For pixels already in the backing store: the widget copies them again, but the control does not
// repaint.
void TSurfacePeer::Flush(const TRect& rect) {
  if (QWidget* w = Widget()) w->update(ToQRect(rect));
}

void TSurfacePeer::PaintPending() {
  if (Detached()) return;
  const QRegion region = pending_;
  // Emptied before painting, so an invalidation raised by the control's own painting is kept for
  // the next round instead of being wiped afterwards.
  pending_ = QRegion();
  for (const QRect& r : region) Control()->PaintRegion(ToTRect(r));
}

// --- Buttons -------------------------------------------------------------------------------

namespace {

// The push button draws itself, so there is no backing store to show: invalidating just asks Qt
// for a repaint, and Update carries the caption and font over.
class TButtonPeer : public TQtPeer {
public:
  explicit TButtonPeer(TButton* button) : TQtPeer(button, new QPushButton()), button_(button) {
    auto* w = static_cast<QPushButton*>(Widget());
    // Enter presses a focused button as Space does.
    w->setAutoDefault(true);
    w->setFocusPolicy(Qt::StrongFocus);
    QObject::connect(w, &QPushButton::clicked, w, [this] {
      if (!Detached()) Guarded([&] { button_->Click(); });
    });
    Update();
  }

  void Invalidate(const TRect& rect, bool) override { Widget()->update(ToQRect(rect)); }
  void Flush(const TRect& rect) override { Widget()->update(ToQRect(rect)); }

  void SyncContent() override {
    auto* w = static_cast<QPushButton*>(Widget());
    w->setText(QString::fromStdString(button_->Caption()));
    w->setFont(ToQFont(*button_->Font()));
  }

private:
  TButton* button_;
};

}  // namespace

// --- List views ----------------------------------------------------------------------------

namespace {

// Gives Qt a live view of the list: rows and columns are read from the control on request and not
// copied, so a change in the control needs a Reload. With the view gone it reports an empty table.
class TListModel : public QAbstractTableModel {
public:
  explicit TListModel(TCustomListView* view, QObject* parent) : QAbstractTableModel(parent), view_(view) {}

  void Detach() {
    // The pointer is dropped inside a reset, so the table forgets its old rows before it can ask
    // for them again.
    beginResetModel();
    view_ = nullptr;
    endResetModel();
  }
  void Reload() {
    beginResetModel();
    endResetModel();
  }

  int rowCount(const QModelIndex& parent) const override {
    // A valid parent means Qt is asking for the children of a cell, and a table has none.
    return view_ == nullptr || parent.isValid() ? 0 : view_->Items()->Count();
  }
  int columnCount(const QModelIndex& parent) const override {
    return view_ == nullptr || parent.isValid() ? 0 : view_->Columns()->Count();
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (view_ == nullptr || !index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    if (index.row() >= view_->Items()->Count()) return {};
    const TListItem* item = view_->Items()->Items(index.row());
    if (index.column() == 0) return QString::fromStdString(item->Caption());
    // Column 0 is the caption, so column 2 reads SubItems()[1]. An item with fewer sub-items than
    // columns shows blank cells.
    const auto sub = static_cast<std::size_t>(index.column() - 1);
    if (sub < item->SubItems().size()) return QString::fromStdString(item->SubItems()[sub]);
    return {};
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (view_ == nullptr || orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= view_->Columns()->Count())
      return {};
    return QString::fromStdString(view_->Columns()->Items(section)->Caption());
  }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (view_ != nullptr && !view_->ReadOnly() && index.column() == 0) f |= Qt::ItemIsEditable;
    return f;
  }

  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (view_ == nullptr || role != Qt::EditRole || index.column() != 0 ||
        index.row() >= view_->Items()->Count())
      return false;
    // While this is set the peer skips Reload, so a reload caused by SetCaption cannot reset the
    // model in the middle of the edit.
    editing_ = true;
    struct TReset {
      bool& flag;
      ~TReset() { flag = false; }
    } reset{editing_};
    Guarded([&] { view_->Items()->Items(index.row())->SetCaption(value.toString().toStdString()); });
    Q_EMIT dataChanged(index, index);
    return true;
  }

  bool Editing() const { return editing_; }

private:
  TCustomListView* view_;
  bool editing_ = false;
};

// Draws each cell as the view would, or lets OnCustomDrawSubItem paint it on the list
// view's canvas and shows those pixels.
class TCellDelegate : public QStyledItemDelegate {
public:
  TCellDelegate(TCustomListView* view, QObject* parent) : QStyledItemDelegate(parent), view_(view) {}
  void Detach() { view_ = nullptr; }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (view_ == nullptr || !view_->OnCustomDrawSubItem() || index.row() >= view_->Items()->Count()) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    TCustomDrawState state;
    if (option.state & QStyle::State_Selected) state.Include(cdsSelected);
    if (option.state & QStyle::State_HasFocus) state.Include(cdsFocused);
    if (option.state & QStyle::State_MouseOver) state.Include(cdsHot);
    if (!(option.state & QStyle::State_Enabled)) state.Include(cdsDisabled);

    // The handler draws at the cell's place in the view's backing store, not in a separate image.
    // The clip keeps it inside both cell and store: a cell from 180 to 260 in a store 200 wide may
    // be drawn from 180 to 200.
    TSurface* store = view_->BackingStore();
    const TRect cell = ToTRect(option.rect);
    const TRect clip = IntersectRect(cell, TRect{0, 0, store->Width(), store->Height()});
    // The cell starts with the colour the view would give it, for a handler that paints
    // only part of it.
    const QColor back =
        option.palette.color((option.state & QStyle::State_Selected) ? QPalette::Highlight : QPalette::Base);
    if (!clip.IsEmpty()) store->FillClipped(clip, back.rgb() | 0xFF000000u);

    TCanvas* canvas = view_->Canvas();
    canvas->SetDevice(store, TPoint{0, 0}, clip);
    // The handler sets this to false to say that it has painted the cell. If it stays true, Qt
    // draws the cell as usual and the pixels in the store are not shown.
    bool defaultDraw = true;
    Guarded([&] {
      view_->DoCustomDrawSubItem(view_->Items()->Items(index.row()), index.column(), state, defaultDraw);
    });
    // Takes the canvas off the store again, so that drawing outside the handler does not land in
    // the last cell.
    canvas->SetDevice(nullptr, TPoint{}, TRect{});
    if (defaultDraw || clip.IsEmpty()) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    const QImage image = WrapSurface(*store);
    const QRect r = ToQRect(clip);
    painter->drawImage(r.topLeft(), image, r);
  }

private:
  TCustomListView* view_;
};

class TListViewPeer : public TQtPeer {
public:
  explicit TListViewPeer(TCustomListView* view) : TQtPeer(view, new QTableView()), view_(view) {
    auto* table = Table();
    // The table is the Qt parent of both the model and the delegate and deletes them with itself.
    model_ = new TListModel(view, table);
    delegate_ = new TCellDelegate(view, table);
    table->setModel(model_);
    table->setItemDelegate(delegate_);
    table->verticalHeader()->hide();
    // Qt's own minimum could otherwise make rows taller than the control's RowHeight.
    table->verticalHeader()->setMinimumSectionSize(1);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->horizontalHeader()->setStretchLastSection(false);
    table->horizontalHeader()->setHighlightSections(false);
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    table->horizontalHeader()->setMinimumSectionSize(0);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setWordWrap(false);
    table->setCornerButtonEnabled(false);
    // Tab leaves the list view for the next control, as in the form's TabOrder.
    table->setTabKeyNavigation(false);
    table->setFocusPolicy(Qt::StrongFocus);
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    QObject::connect(table->horizontalHeader(), &QHeaderView::sectionResized, table,
                     [this](int section, int, int size) {
                       // Resizes made by SyncContent or Update come from the control and must not
                       // be written back to it; what remains is taken as the user dragging a
                       // header.
                       if (Detached() || Syncing() || section >= view_->Columns()->Count()) return;
                       // Stops Reload from resetting the model and the header while the drag is
                       // still going on.
                       userResize_ = true;
                       Guarded([&] { view_->Columns()->Items(section)->SetWidth(size); });
                       userResize_ = false;
                     });
    Reload();
    Update();
  }

  // The table is deleted afterwards, in the base destructor, so the model and delegate are still
  // alive here. Cutting them off keeps the table from reading the view while it is torn down.
  ~TListViewPeer() override {
    model_->Detach();
    delegate_->Detach();
  }

  // The cells are drawn on the viewport, a child of the table, so updating the table itself would
  // not repaint them.
  void Invalidate(const TRect& rect, bool) override { Table()->viewport()->update(ToQRect(rect)); }
  void Flush(const TRect& rect) override { Table()->viewport()->update(ToQRect(rect)); }

  void Reload() {
    if (Detached() || userResize_ || model_->Editing()) return;
    model_->Reload();
    SyncContent();
  }

  void SyncContent() override {
    if (Detached()) return;
    auto* table = Table();
    // The former value is put back at the end, so a nested call does not clear the flag for the
    // outer one.
    const bool was = syncingColumns_;
    syncingColumns_ = true;
    for (int i = 0; i < view_->Columns()->Count() && i < model_->columnCount({}); ++i)
      if (table->horizontalHeader()->sectionSize(i) != view_->Columns()->Items(i)->Width())
        table->horizontalHeader()->resizeSection(i, view_->Columns()->Items(i)->Width());
    syncingColumns_ = was;
    table->setShowGrid(view_->GridLines());
    table->setSelectionBehavior(view_->RowSelect() ? QAbstractItemView::SelectRows
                                                   : QAbstractItemView::SelectItems);
    table->setEditTriggers(view_->ReadOnly()
                               ? QAbstractItemView::NoEditTriggers
                               : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    table->setFont(ToQFont(*view_->Font()));
    table->verticalHeader()->setDefaultSectionSize(view_->RowHeight());
    QPalette palette = table->palette();
    // The delegate starts unselected custom-drawn cells with this same Base colour, so they match
    // the cells Qt draws.
    palette.setColor(QPalette::Base, ToQColor(view_->Color()));
    table->setPalette(palette);
  }

  void Detach() override {
    // The flag is set first, so the header's resize handler and Reload already do nothing while
    // the model empties itself.
    TQtPeer::Detach();
    model_->Detach();
    delegate_->Detach();
  }

  QPoint ScrollOffset() const {
    auto* table = Table();
    // In pixels, since both scroll modes are set to ScrollPerPixel; by default a table view may
    // scroll by whole items.
    return QPoint(table->horizontalHeader()->offset(), table->verticalHeader()->offset());
  }
  bool Syncing() const { return TQtPeer::Syncing() || syncingColumns_; }

private:
  QTableView* Table() const { return static_cast<QTableView*>(Widget()); }

  TCustomListView* view_;
  TListModel* model_;
  TCellDelegate* delegate_;
  bool userResize_ = false;
  bool syncingColumns_ = false;
};

}  // namespace

void ReloadListView(TCustomListView* view) {
  if (auto* peer = dynamic_cast<TListViewPeer*>(view->Peer())) peer->Reload();
}

// Returns false and leaves offset untouched when the view has no Qt table behind it.
bool ListViewScrollOffset(const TCustomListView* view, TPoint& offset) {
  auto* peer = dynamic_cast<TListViewPeer*>(view->Peer());
  if (peer == nullptr || peer->Widget() == nullptr) return false;
  const QPoint p = peer->ScrollOffset();
  offset = TPoint{p.x(), p.y()};
  return true;
}

std::int32_t FontLineHeight(const TFont& font, std::int32_t fallback) {
  // Font metrics need a running Qt GUI application; without one the caller's fallback is returned.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return fallback;
  return QFontMetrics(ToQFont(font)).height();
}

// --- Windows for every control ---------------------------------------------------------------

void InstallQtPeers() {
  TWinControl::SetPeerFactory([](TWinControl* control) -> std::unique_ptr<IWindowPeer> {
    // Widgets need a QApplication; without one a window lives in memory only.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
      return std::make_unique<TMemoryWindowPeer>(control);
    // The special kinds are tested first, and whatever is neither a button nor a list view gets a
    // surface it paints itself. The choice is made when a window is created, not when the factory
    // is installed.
    if (auto* button = dynamic_cast<TButton*>(control)) return std::make_unique<TButtonPeer>(button);
    if (auto* view = dynamic_cast<TCustomListView*>(control)) return std::make_unique<TListViewPeer>(view);
    return std::make_unique<TSurfacePeer>(control);
  });
}

namespace {

void CollectTabStops(TWinControl* control, std::vector<QWidget*>& out) {
  std::vector<TWinControl*> children;
  for (int i = 0; i < control->ControlCount(); ++i)
    if (auto* w = dynamic_cast<TWinControl*>(control->Controls(i))) children.push_back(w);
  // TabOrder -1 (never set) goes after the numbered ones, in the order of the children.
  std::stable_sort(children.begin(), children.end(), [](TWinControl* a, TWinControl* b) {
    const auto key = [](TWinControl* c) {
      // An unset order counts as 2 to the power of 40, beyond any 32-bit TabOrder. Orders 2, -1, 0
      // therefore sort as 0, 2, -1.
      return c->TabOrder() < 0 ? std::int64_t{1} << 40 : std::int64_t{c->TabOrder()};
    };
    return key(a) < key(b);
  });
  for (TWinControl* child : children) {
    QWidget* w = WidgetOf(child);
    // A surface widget takes no focus and is left out, but the walk still goes into its children,
    // which follow directly after their parent's place.
    if (w != nullptr && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) out.push_back(w);
    CollectTabStops(child, out);
  }
}

void MakeWindows(TWinControl* control) {
  // Called for its effect of making the window. The parent comes before its children, so a child's
  // new peer finds a parent widget to sit in.
  control->Handle();
  for (int i = 0; i < control->ControlCount(); ++i)
    if (auto* child = dynamic_cast<TWinControl*>(control->Controls(i))) {
      MakeWindows(child);
      // A window made before its parent's now sits inside it.
      if (child->Peer() != nullptr) child->Peer()->Update();
    }
}

}  // namespace

void CreateWindowTree(TWinControl* control) {
  if (control == nullptr) return;
  MakeWindows(control);
  TWinControl* root = control;
  while (root->Parent() != nullptr) root = root->Parent();
  std::vector<QWidget*> stops;
  // Collected from the root even when only a part of the tree was made, so that the new widgets
  // take their place in the order of the whole form.
  CollectTabStops(root, stops);
  // Links neighbours from first to last: stops A, B, C give A to B, then B to C. Qt needs the
  // pairs in this order to build one chain.
  for (std::size_t i = 1; i < stops.size(); ++i) QWidget::setTabOrder(stops[i - 1], stops[i]);
}

void FocusFirstTabStop(TWinControl* form) {
  QWidget* window = WidgetOf(form);
  // A window that already has a focus widget keeps it, so showing a form again does not move the
  // focus back to the first stop.
  if (window == nullptr || window->focusWidget() != nullptr) return;
  std::vector<QWidget*> stops;
  CollectTabStops(form, stops);
  // isVisibleTo asks whether the widget would show once the window does, so a stop on a hidden
  // panel is skipped.
  for (QWidget* w : stops)
    if (w->isEnabled() && w->isVisibleTo(window)) {
      w->setFocus(Qt::TabFocusReason);
      return;
    }
}

}  // namespace ky
