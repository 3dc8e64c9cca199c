// KyProgressWidget: painting, live updates, text, size hints, tooltips and accessibility.
#include "widgets/KyProgressWidget.h"

#include <QAccessible>
#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionProgressBar>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "widgets/KyProgressAccessible.h"

namespace ky {

namespace {

const QString kDefaultFormat = QStringLiteral("%p%");

}  // namespace

KyProgressWidget::KyProgressWidget(QWidget* parent)
    : QWidget(parent), bar_(std::make_unique<TkyProgressBar>(nullptr)), format_(kDefaultFormat) {
  KyDeclareVisualStylesOnce();
  KyInstallProgressAccessibleFactory();
  // The bar has no parent control: it never paints by itself, it only reports a change of its
  // look. Changes of its own list come here directly, to be asked whether they move a pixel.
  bar_->SetOnChanged([this](TObject*) { Changed(); });
  bar_->GetStateList()->SetOnChanged([this](TObject*) { ListChanged(); });
  setAttribute(Qt::WA_OpaquePaintEvent);
  ApplySizePolicy();
  reducedMotion_ = qEnvironmentVariable("KY_REDUCED_MOTION") == QLatin1String("1");
  busyClock_.start();
}

KyProgressWidget::~KyProgressWidget() {
  ReleaseGivenList();
  bar_->SetOnChanged(nullptr);
}

TkyResourceStateList* KyProgressWidget::stateList() const {
  return given_ != nullptr ? given_ : bar_->GetStateList();
}

void KyProgressWidget::setStateList(TkyResourceStateList* list) {
  if (list == bar_->GetStateList()) list = nullptr;
  if (list == given_) return;
  // Rates of the old list go with it; those of the new one start at their first use.
  const bool hadRates = rates_ != nullptr;
  rates_.reset();
  ReleaseGivenList();
  if (list != nullptr) {
    given_ = list;
    givenHandler_ = list->OnChanged();
    list->SetOnChanged([this](TObject* sender) {
      if (givenHandler_) givenHandler_(sender);
      ListChanged();
    });
  }
  if (hadRates) rates();
  Changed();
  if (feed_ != nullptr && feed_->List() != stateList()) setFeed(nullptr);
}

void KyProgressWidget::ReleaseGivenList() {
  if (given_ == nullptr) return;
  given_->SetOnChanged(std::move(givenHandler_));
  givenHandler_ = nullptr;
  given_ = nullptr;
}

void KyProgressWidget::SetOption(TkyDrawPaintOption option, bool on) {
  TkyDrawPaintOptions options = bar_->Options();
  if (on)
    options.Include(option);
  else
    options.Exclude(option);
  bar_->SetOptions(options);
}

// Never paints here: the model's handler may run many times a frame, and Qt merges the
// update requests into one paint. The value and the status are O(1) reads of the list.
void KyProgressWidget::Changed() {
  RequestPaint();
  Notify();
}

void KyProgressWidget::ListChanged() {
  if (!paintRequested_ && ShowsChange()) RequestPaint();
  Notify();
}

void KyProgressWidget::RequestPaint() {
  paintRequested_ = true;
  update();
}

bool KyProgressWidget::ShowsChange() {
  TkyResourceStateList* list = stateList();
  if (painted_.Moved(*bar_, list)) return true;
  if (textVisible_ && text() != paintedText_) return true;
  // A paint announces a new percent or summary to assistive technology.
  return AccessibilityActive() &&
         (KyProgressPercent(list) != announcedPercent_ || KyProgressSummary(list) != announcedSummary_);
}

void KyProgressWidget::Notify() {
  if (bar_->Orientation() != policyOrientation_) ApplySizePolicy();
  UpdateBusyAnimation();
  Q_EMIT changed();
  const int now = value();
  if (now != value_) {
    value_ = now;
    Q_EMIT valueChanged(now);
  }
  const Status whole = status();
  if (whole != status_) {
    status_ = whole;
    Q_EMIT statusChanged(whole);
  }
}

int KyProgressWidget::value() const { return KyProgressPercent(stateList()); }

KyProgressWidget::Status KyProgressWidget::status() const {
  return static_cast<Status>(KnownStatus(stateList()->GetStatus()));
}

// --- Parts ------------------------------------------------------------------------------

int KyProgressWidget::partCount() const { return stateList()->Count(); }

bool KyProgressWidget::CheckPart(int index, const char* what) const {
  if (index >= 0 && index < partCount()) return true;
  qWarning("KyProgressWidget::%s: no part %d (the bar has %d)", what, index, partCount());
  return false;
}

void KyProgressWidget::setPartCount(int count, qint64 totalSize) {
  TkyResourceStateList* list = stateList();
  list->BeginUpdate();
  try {
    list->Clear();
    list->InitItems(std::max(count, 0), totalSize);
  } catch (const Exception& e) {
    qWarning("KyProgressWidget::setPartCount: %s", e.Message().c_str());
  }
  list->EndUpdate();
}

void KyProgressWidget::setPartProgress(int index, qint64 processed) {
  if (!CheckPart(index, "setPartProgress")) return;
  TkyResourceStateList* list = stateList();
  list->SetProcessed(list->Items(index), processed);
}

void KyProgressWidget::setPartStatus(int index, Status status) {
  if (!CheckPart(index, "setPartStatus")) return;
  TkyResourceStateList* list = stateList();
  list->SetStatus(list->Items(index), static_cast<TkyResourceStatus>(status));
}

void KyProgressWidget::reset() {
  TkyResourceStateList* list = stateList();
  list->BeginUpdate();
  for (int i = 0; i < list->Count(); ++i) {
    list->SetProcessed(list->Items(i), 0);
    list->SetStatus(list->Items(i), ky::rsUnknown);
  }
  list->SetStatus(nullptr, ky::rsUnknown);
  list->EndUpdate();
}

// --- Work of unknown size ---------------------------------------------------------------

bool KyProgressWidget::isBusy() const { return stateList()->Busy(); }

void KyProgressWidget::setBusy(bool busy) { stateList()->SetBusy(busy); }

void KyProgressWidget::setReducedMotion(bool on) {
  if (on == reducedMotion_) return;
  reducedMotion_ = on;
  UpdateBusyAnimation();
  // The stripe stands still, or starts moving, from the next paint on.
  if (isBusy() || stateList()->BusyCount() > 0) update();
}

bool KyProgressWidget::isAnimating() const { return busyTimer_ != nullptr && busyTimer_->isActive(); }

std::int32_t KyProgressWidget::busyPhase() const {
  if (reducedMotion_) return TkyProgressBar::kBusyPhases / 2;
  const qint64 at = busyClock_.elapsed() % kBusyCycle;
  return static_cast<std::int32_t>(at * TkyProgressBar::kBusyPhases / kBusyCycle);
}

void KyProgressWidget::UpdateBusyAnimation() {
  const TkyResourceStateList* list = stateList();
  const bool wanted = isVisible() && !reducedMotion_ && (list->Busy() || list->BusyCount() > 0);
  if (wanted == isAnimating()) return;
  if (!wanted) {
    busyTimer_->stop();
    return;
  }
  if (busyTimer_ == nullptr) {
    busyTimer_ = new QTimer(this);
    busyTimer_->setTimerType(Qt::PreciseTimer);
    connect(busyTimer_, &QTimer::timeout, this, &KyProgressWidget::BusyFrame);
  }
  busyTimer_->start(kBusyFrame);
}

void KyProgressWidget::BusyFrame() {
  // Hidden, or nothing busy any more, since the last look: a change would have said so, but a
  // window hidden with its parent tells no widget.
  if (!isVisible()) {
    UpdateBusyAnimation();
    return;
  }
  const double ratio = devicePixelRatioF();
  const std::vector<QRect> places =
      KyBusyRects(*bar_, stateList(), rect(), ratio, isMirrored(), TextBand(ratio));
  if (places.empty()) {
    UpdateBusyAnimation();
    return;
  }
  for (const QRect& place : places) update(place);
}

// --- Text -------------------------------------------------------------------------------

QString KyProgressWidget::text() const {
  // As a busy QProgressBar's: no share to show.
  if (isBusy()) return {};
  return textKeeper_.Text(format_, stateList(), locale(), rates_.get(), unit_);
}

TkyProgressRates* KyProgressWidget::rates() {
  if (rates_ == nullptr) {
    rates_ = std::make_unique<TkyProgressRates>(stateList());
    rates_->Sample();
    if (ratesTimer_ == nullptr) {
      ratesTimer_ = new QTimer(this);
      connect(ratesTimer_, &QTimer::timeout, this, [this] {
        if (!isVisible()) return;
        SampleRates();
        // The figures move with time even when the list does not.
        if (textVisible_ && (format_.contains(QLatin1String("%r")) || format_.contains(QLatin1String("%t"))))
          update();
      });
    }
    ratesTimer_->start(1000);
  }
  return rates_.get();
}

void KyProgressWidget::SampleRates() {
  if (rates_ != nullptr) rates_->Sample();
}

void KyProgressWidget::setAmountUnit(const KyAmountUnit& unit) {
  unit_ = unit;
  update();
}

void KyProgressWidget::setTextVisible(bool visible) {
  if (visible == textVisible_) return;
  textVisible_ = visible;
  updateGeometry();
  update();
}

void KyProgressWidget::setFormat(const QString& format) {
  if (format.contains(QLatin1String("%r")) || format.contains(QLatin1String("%t"))) rates();
  if (format == format_) return;
  format_ = format;
  if (textVisible_) update();
}

void KyProgressWidget::resetFormat() { setFormat(kDefaultFormat); }

// --- Direction --------------------------------------------------------------------------

Qt::Orientation KyProgressWidget::orientation() const {
  return bar_->Orientation() == doVertical ? Qt::Vertical : Qt::Horizontal;
}

void KyProgressWidget::setOrientation(Qt::Orientation orientation) {
  bar_->SetOrientation(orientation == Qt::Vertical ? doVertical : doHorisontal);
}

void KyProgressWidget::setInvertedAppearance(bool inverted) {
  if (inverted == inverted_) return;
  inverted_ = inverted;
  update();
}

void KyProgressWidget::setPaletteColors(bool on) {
  if (on == paletteColors_) return;
  paletteColors_ = on;
  update();
  Q_EMIT changed();
}

bool KyProgressWidget::isMirrored() const {
  if (bar_->Orientation() == doVertical) return inverted_;
  return (layoutDirection() == Qt::RightToLeft) != inverted_;
}

void KyProgressWidget::changeEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::LayoutDirectionChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::FontChange:
      fontHeight_ = -1;
      update();
      updateGeometry();
      break;
    case QEvent::LocaleChange:
      // The text's digits follow the locale; the system's may change under the same locale.
      textKeeper_.Forget();
      if (textVisible_) update();
      break;
    default: break;
  }
  QWidget::changeEvent(event);
}

// --- Size -------------------------------------------------------------------------------

void KyProgressWidget::ApplySizePolicy() {
  policyOrientation_ = bar_->Orientation();
  if (policyOrientation_ != doVertical)
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  else
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  updateGeometry();
}

// As a QProgressBar of the same style and font works out its own, so that the two stand
// level in one layout.
QSize KyProgressWidget::sizeHint() const {
  ensurePolished();
  QStyleOptionProgressBar option;
  option.initFrom(this);
  option.minimum = 0;
  option.maximum = 100;
  option.progress = value();
  option.textVisible = textVisible_;
  option.text = text();
  const bool vertical = bar_->Orientation() == doVertical;
  if (!vertical) option.state |= QStyle::State_Horizontal;
  const QFontMetrics metrics = fontMetrics();
  const int chunk = style()->pixelMetric(QStyle::PM_ProgressBarChunkWidth, &option, this);
  // With text, the parts get a band of their own below the text's.
  const int parts = textVisible_ ? std::max(6, metrics.height() / 2) : 0;
  QSize size(std::max(9, chunk) * 7 + metrics.horizontalAdvance(QLatin1Char('0')) * 4,
             metrics.height() + 8 + parts);
  if (vertical) size.transpose();
  return style()->sizeFromContents(QStyle::CT_ProgressBar, &option, size, this);
}

QSize KyProgressWidget::minimumSizeHint() const {
  const QSize hint = sizeHint();
  return bar_->Orientation() != doVertical ? QSize(hint.height(), hint.height())
                                           : QSize(hint.width(), hint.width());
}

// --- Painting ---------------------------------------------------------------------------

std::int32_t KyProgressWidget::TextBand(double ratio) const {
  if (!textVisible_) return 0;
  if (fontHeight_ < 0) fontHeight_ = fontMetrics().height();
  return static_cast<std::int32_t>(std::ceil(fontHeight_ * ratio));
}

void KyProgressWidget::paintEvent(QPaintEvent*) {
  TkyResourceStateList* list = stateList();
  const bool mirrored = isMirrored();
  // Read once: a widget asks its screen for it.
  const double ratio = devicePixelRatioF();
  const std::int32_t band = TextBand(ratio);
  rates()->Sample();
  const KyPaletteLook look = KyPaletteLookOf(palette(), paletteColors_);
  const QColor window = palette().color(QPalette::Window);
  const std::int32_t phase = busyPhase();
  if (textVisible_) {
    QString shown = text();
    if (!shown.isSharedWith(paintedText_)) paintedText_ = std::move(shown);
  }
  const bool drawsText = textVisible_ && !paintedText_.isEmpty();
  if (!PaintWithoutPainter(ratio, list, window, mirrored, look, band, phase, drawsText)) {
    QPainter painter(this);
    painter_.Paint(painter, rect(), *bar_, list, window, mirrored, look, band, phase);
    if (drawsText)
      painter_.PaintText(painter, rect(), *bar_, list, paintedText_, palette(), mirrored, band, ratio);
  }
  paintRequested_ = false;
  const QSize pixels = KyDeviceRect(rect(), ratio).size();
  painted_.Painted(*bar_, list, pixels.width(), pixels.height(),
                   KyPaintInputsOf(ratio, window, mirrored, look, band, phase));
  if (AccessibilityActive()) {
    const int percent = KyProgressPercent(list);
    if (percent != announcedPercent_) {
      announcedPercent_ = percent;
      AnnounceValue(percent);
    }
    QString summary = KyProgressSummary(list);
    if (summary != announcedSummary_) {
      announcedSummary_ = std::move(summary);
      AnnounceDescription(announcedSummary_);
    }
  }
}

bool KyProgressWidget::PaintWithoutPainter(double ratio, TkyResourceStateList* list, const QColor& window,
                                           bool mirrored, const KyPaletteLook& look, std::int32_t band,
                                           std::int32_t phase, bool drawsText) {
  // A graphics effect paints the widget through its own source (even a disabled one takes the
  // painter), and a shared painter (render(), which makes one on its target; a
  // QGraphicsProxyWidget) holds transforms and clips of its own: both take a QPainter, as do a
  // grab() (into a pixmap) and a paint event sent to the widget outside Qt's paint (no
  // redirection).
#if QT_CONFIG(graphicseffect)
  if (graphicsEffect() != nullptr) return false;
#endif
  if (sharedPainter() != nullptr) return false;
  QPoint offset;
  QPaintDevice* device = redirected(&offset);
  if (device == nullptr || device->devType() != QInternal::Image) return false;
  if (!drawsText)
    return painter_.PaintRedirected(*static_cast<QImage*>(device), offset, rect(), ratio, *bar_, list, window,
                                    mirrored, look, band, phase);
  // The font a painter begun here would have.
  const QFont painterFont(font(), this);
  const KyTextToPaint text{paintedText_, palette(), painterFont};
  return painter_.PaintRedirected(*static_cast<QImage*>(device), offset, rect(), ratio, *bar_, list, window,
                                  mirrored, look, band, phase, &text);
}

bool KyProgressWidget::AccessibilityActive() const { return QAccessible::isActive(); }

void KyProgressWidget::AnnounceValue(int percent) {
  QAccessibleValueChangeEvent event(this, percent);
  QAccessible::updateAccessibility(&event);
}

void KyProgressWidget::AnnounceDescription(const QString&) {
  QAccessibleEvent event(this, QAccessible::DescriptionChanged);
  QAccessible::updateAccessibility(&event);
}

QString KyProgressWidget::toolTipAt(QPoint pos) {
  const double ratio = devicePixelRatioF();
  const QRect pixels = KyDeviceRect(rect(), ratio);
  const QPoint at(static_cast<int>(pos.x() * ratio), static_cast<int>(pos.y() * ratio));
  TkyResourceStateList* list = stateList();
  TkyProgressRates* figures = rates();
  figures->Sample();
  return KyProgressToolTip(
      list, KyProgressHitTest(*bar_, list, pixels.size(), at, ratio, isMirrored(), TextBand(ratio)), figures,
      unit_, locale());
}

bool KyProgressWidget::event(QEvent* event) {
  if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
    const bool handled = QWidget::event(event);
    UpdateBusyAnimation();
    return handled;
  }
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QString tip = toolTipAt(help->pos());
    if (tip.isEmpty()) {
      QToolTip::hideText();
      event->ignore();
    } else {
      // Leaving the pixel asks again, so moving along the bar names each part in turn.
      QToolTip::showText(help->globalPos(), tip, this, QRect(help->pos(), QSize(1, 1)));
    }
    return true;
  }
  return QWidget::event(event);
}

void KyProgressWidget::setFeed(TkyProgressFeed* feed, int interval) {
  if (feed != nullptr && feed->List() != stateList()) {
    qWarning("KyProgressWidget::setFeed: the feed serves another list than the one shown");
    feed = nullptr;
  }
  feed_ = feed;
  if (feed_ == nullptr) {
    if (feedTimer_ != nullptr) feedTimer_->stop();
    return;
  }
  if (feedTimer_ == nullptr) {
    feedTimer_ = new QTimer(this);
    connect(feedTimer_, &QTimer::timeout, this, [this] {
      if (feed_ != nullptr) feed_->Drain();
    });
  }
  // An interval of 0 would drain whenever the loop is idle, a busy wait.
  feedTimer_->start(std::max(interval, 1));
}

}  // namespace ky
