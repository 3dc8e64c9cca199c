/*
 * Implements a label that paints itself on its parent's canvas and a button that is shown by a Qt
 * widget. At program start both classes register their properties for form texts. A change of the
 * label's caption or font ends in Changed, which refits the bounds and then repaints; the button's
 * Changed instead asks its peer to bring the widget up to date. Both let their font follow the
 * parent when the parent window changes.
 */
#include "sample/host/StdCtrls.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>

#include "sample/host/QtPeers.h"
#include "toolkit/core/Properties.h"

namespace ky {

namespace {

// Font metrics and text drawing need a QGuiApplication; this is false before one exists and under
// a plain QCoreApplication.
bool HaveFonts() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

// The initializer runs the registration; the value itself is not used. Font is stored only when
// ParentFont is false, so an inherited font is not written out as the control's own.
[[maybe_unused]] const bool registered = [] {
  Register<TLabel, TGraphicControl>({
      Republish("Align"),
      Prop("AutoSize", &TLabel::AutoSize, &TLabel::SetAutoSize).Default(true),
      Prop("Caption", &TLabel::Caption, &TLabel::SetCaption).Default(""),
      Republish("Color"),
      Prop("Font", &TLabel::Font).Stored([](const TLabel& l) { return !l.ParentFont(); }),
      Prop("ParentColor", &TLabel::ParentColor, &TLabel::SetParentColor).Default(true),
      Prop("ParentFont", &TLabel::ParentFont, &TLabel::SetParentFont).Default(true),
      Prop("Transparent", &TLabel::Transparent, &TLabel::SetTransparent).Default(false),
      Republish("Visible"),
      Prop("WordWrap", &TLabel::WordWrap, &TLabel::SetWordWrap).Default(false),
      Republish("OnClick"),
  });
  Register<TButton, TWinControl>({
      Republish("Align"),
      Prop("Caption", &TButton::Caption, &TButton::SetCaption).Default(""),
      Prop("Font", &TButton::Font).Stored([](const TButton& b) { return !b.ParentFont(); }),
      Prop("ParentFont", &TButton::ParentFont, &TButton::SetParentFont).Default(true),
      Republish("TabOrder"),
      Republish("Visible"),
      Republish("OnClick"),
  });
  return true;
}();

}  // namespace

// --- TLabel ------------------------------------------------------------------------------

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner), font_(this, [this] { Changed(); }) {
  SetBounds(0, 0, 65, 13);
}

void TLabel::SetCaption(const std::string& v) {
  if (v == caption_) return;
  caption_ = v;
  Changed();
}

void TLabel::SetAutoSize(bool v) {
  if (v == autoSize_) return;
  autoSize_ = v;
  Changed();
}

void TLabel::SetWordWrap(bool v) {
  if (v == wordWrap_) return;
  wordWrap_ = v;
  Changed();
}

// Transparency does not affect the text's size, so a repaint is enough and the bounds stay.
void TLabel::SetTransparent(bool v) {
  if (v == transparent_) return;
  transparent_ = v;
  Invalidate();
}

void TLabel::SetParentColor(bool v) {
  if (v == parentColor_) return;
  parentColor_ = v;
  Invalidate();
}

// A colour set explicitly ends the following of the parent; otherwise Paint would go on using the
// parent's colour.
void TLabel::SetColor(TColor v) {
  parentColor_ = false;
  TGraphicControl::SetColor(v);
}

void TLabel::Changed() {
  AdjustBounds();
  Invalidate();
}

void TLabel::Loaded() {
  TGraphicControl::Loaded();
  AdjustBounds();
}

void TLabel::ParentWindowChanged() {
  TGraphicControl::ParentWindowChanged();
  font_.FollowParent();
}

// The size of the text in the label's font: one line, or (WordWrap) the lines it takes at
// the label's width. Waits for the end of loading, when caption, font and width are known.
void TLabel::AdjustBounds() {
  // Skipping is harmless while loading, since Loaded calls this again.
  if (!autoSize_ || IsLoading() || !HaveFonts()) return;
  const QFontMetrics metrics(ToQFont(*Font()));
  const QString text = QString::fromStdString(caption_);
  std::int32_t width = Width();
  std::int32_t height = metrics.height();
  if (wordWrap_) {
    // The width is kept and only the height follows the text; 1 << 20 leaves room for any
    // practical number of lines. A label of width 0 is measured at width 1, and an empty caption
    // still gets the height of one line.
    const QRect r = metrics.boundingRect(QRect(0, 0, std::max(Width(), 1), 1 << 20),
                                         Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    height = std::max(r.height(), metrics.height());
  } else {
    width = metrics.horizontalAdvance(text);
  }
  SetBounds(Left(), Top(), width, height);
}

void TLabel::Paint() {
  TCanvas* canvas = Canvas();
  if (!transparent_) {
    // The parent's colour is read at each paint and not copied into the label.
    canvas->SetBrushColor(parentColor_ && Parent() != nullptr ? Parent()->Color() : Color());
    canvas->FillRect(ClientRect());
  }
  // Comes after the fill, so an opaque label without text still covers its area.
  if (caption_.empty() || !HaveFonts()) return;
  const TRect area = ClientRect();
  PaintOnCanvas(
      *canvas,
      [&](QPainter& painter) {
        painter.setFont(ToQFont(*Font()));
        painter.setPen(ToQColor(Font()->Color()));
        const int flags = Qt::AlignLeft | Qt::AlignTop | (wordWrap_ ? Qt::TextWordWrap : Qt::TextSingleLine);
        painter.drawText(ToQRect(area), flags, QString::fromStdString(caption_));
      },
      &area);
}

// --- TButton -----------------------------------------------------------------------------

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner), font_(this, [this] { Changed(); }) {
  SetBounds(0, 0, 75, 25);
}

// Detaches here, while caption_ and font_ still exist, because the widget may call the button
// until then.
TButton::~TButton() { DetachPeer(this); }

void TButton::SetCaption(const std::string& v) {
  if (v == caption_) return;
  caption_ = v;
  Changed();
}

// Before the window is made there is no peer, and the new values just stay in the members.
void TButton::Changed() {
  if (TQtPeer* peer = QtPeerOf(this)) peer->SyncContent();
}

void TButton::ParentWindowChanged() {
  TWinControl::ParentWindowChanged();
  font_.FollowParent();
  // A button put into a parent that already has its window gets its own at once. Otherwise it
  // waits until the parent's window tree is made. The font is settled first, so the new window
  // starts from it.
  if (Parent() != nullptr && Parent()->HandleAllocated()) CreateWindowTree(this);
}

}  // namespace ky
