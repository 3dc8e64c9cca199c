// KyProgressWidget: painting, live updates, size hints, tooltips and accessibility.
#include "widgets/KyProgressWidget.h"

#include <QAccessible>
#include <QHelpEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <utility>

#include "toolkit/controls/Controls.h"
#include "widgets/KyProgressAccessible.h"

namespace ky {

KyProgressWidget::KyProgressWidget(QWidget* parent)
    : QWidget(parent), bar_(std::make_unique<TkyProgressBar>(nullptr)) {
  KyDeclareVisualStylesOnce();
  KyInstallProgressAccessibleFactory();
  // The bar has no parent control: it never paints by itself, it only reports.
  bar_->SetOnChanged([this](TObject*) { Changed(); });
  setAttribute(Qt::WA_OpaquePaintEvent);
  ApplySizePolicy();
}

KyProgressWidget::~KyProgressWidget() {
  ReleaseGivenList();
  bar_->SetOnChanged(nullptr);
}

TkyResourceStateList* KyProgressWidget::GetStateList() const {
  return given_ != nullptr ? given_ : bar_->GetStateList();
}

void KyProgressWidget::SetStateList(TkyResourceStateList* list) {
  if (list == bar_->GetStateList()) list = nullptr;
  if (list == given_) return;
  ReleaseGivenList();
  if (list != nullptr) {
    given_ = list;
    givenHandler_ = list->OnChanged();
    list->SetOnChanged([this](TObject* sender) {
      if (givenHandler_) givenHandler_(sender);
      Changed();
    });
  }
  Changed();
  if (feed_ != nullptr && feed_->List() != GetStateList()) setFeed(nullptr);
}

void KyProgressWidget::ReleaseGivenList() {
  if (given_ == nullptr) return;
  given_->SetOnChanged(std::move(givenHandler_));
  givenHandler_ = nullptr;
  given_ = nullptr;
}

void KyProgressWidget::SetDrawTotal(bool v) {
  TkyDrawPaintOptions options = Options();
  if (v)
    options.Include(dpDrawTotal);
  else
    options.Exclude(dpDrawTotal);
  SetOptions(options);
}

void KyProgressWidget::SetDrawItems(bool v) {
  TkyDrawPaintOptions options = Options();
  if (v)
    options.Include(dpDrawItems);
  else
    options.Exclude(dpDrawItems);
  SetOptions(options);
}

// Never paints here: the model's handler may run many times a frame, and Qt merges the
// update requests into one paint.
void KyProgressWidget::Changed() {
  if (Orientation() != policyOrientation_) ApplySizePolicy();
  update();
  Q_EMIT changed();
}

void KyProgressWidget::ApplySizePolicy() {
  policyOrientation_ = Orientation();
  if (policyOrientation_ != doVertical)
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  else
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  updateGeometry();
}

QSize KyProgressWidget::sizeHint() const {
  // A new bar's own size: 150 pixels long, a scroll bar's width thick.
  const int thickness = GetSystemMetrics(SM_CYVSCROLL);
  return Orientation() != doVertical ? QSize(150, thickness) : QSize(thickness, 150);
}

QSize KyProgressWidget::minimumSizeHint() const {
  const int thickness = GetSystemMetrics(SM_CYVSCROLL);
  return Orientation() != doVertical ? QSize(2 * thickness, thickness) : QSize(thickness, 2 * thickness);
}

void KyProgressWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter_.Paint(painter, rect(), *bar_, GetStateList(), palette().color(QPalette::Window));
  if (AccessibilityActive()) {
    const int percent = KyProgressPercent(GetStateList());
    if (percent != announcedPercent_) {
      announcedPercent_ = percent;
      AnnounceValue(percent);
    }
  }
}

bool KyProgressWidget::AccessibilityActive() const { return QAccessible::isActive(); }

void KyProgressWidget::AnnounceValue(int percent) {
  QAccessibleValueChangeEvent event(this, percent);
  QAccessible::updateAccessibility(&event);
}

QString KyProgressWidget::ToolTipAt(QPoint pos) {
  const double ratio = devicePixelRatioF();
  const QRect pixels = KyDeviceRect(rect(), ratio);
  const QPoint at(static_cast<int>(pos.x() * ratio), static_cast<int>(pos.y() * ratio));
  TkyResourceStateList* list = GetStateList();
  return KyProgressToolTip(list, KyProgressHitTest(*bar_, list, pixels.size(), at, ratio));
}

bool KyProgressWidget::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QString text = ToolTipAt(help->pos());
    if (text.isEmpty()) {
      QToolTip::hideText();
      event->ignore();
    } else {
      // Leaving the pixel asks again, so moving along the bar names each part in turn.
      QToolTip::showText(help->globalPos(), text, this, QRect(help->pos(), QSize(1, 1)));
    }
    return true;
  }
  return QWidget::event(event);
}

void KyProgressWidget::setFeed(TkyProgressFeed* feed, int interval) {
  if (feed != nullptr && feed->List() != GetStateList()) {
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
