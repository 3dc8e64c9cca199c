// KyProgressItemDelegate: a progress cell in any item view.
#include "widgets/KyProgressItemDelegate.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QTimer>
#include <QToolTip>

#include <algorithm>

#include "toolkit/controls/Controls.h"
#include "widgets/KyProgressProxyModel.h"
#include "widgets/KyProgressWidget.h"

namespace ky {

namespace {

constexpr int kMargin = 2;  // logical pixels of selection left visible around the bar
// How often the rates of lists that did not change are sampled, in milliseconds.
constexpr qint64 kIdleSampleMs = 250;

// Tells the KyProgressProxyModel under a view's cell, if there is one, that the cell's list
// changed: the view's model itself, or the first one down a chain of proxies.
void TellProxy(const QModelIndex& index) {
  QModelIndex at = index;
  const QAbstractItemModel* model = at.model();
  while (model != nullptr && at.isValid()) {
    if (auto* progress = qobject_cast<KyProgressProxyModel*>(const_cast<QAbstractItemModel*>(model))) {
      progress->listChanged(at);
      return;
    }
    const auto* proxy = qobject_cast<const QAbstractProxyModel*>(model);
    if (proxy == nullptr) return;
    at = proxy->mapToSource(at);
    model = proxy->sourceModel();
  }
}

}  // namespace

KyProgressItemDelegate::KyProgressItemDelegate(QObject* parent, int role)
    : QStyledItemDelegate(parent), bar_(std::make_unique<TkyProgressBar>(nullptr)), role_(role) {
  KyDeclareVisualStylesOnce();
  reducedMotion_ = qEnvironmentVariable("KY_REDUCED_MOTION") == QLatin1String("1");
  busyClock_.start();
  watchTimer_ = new QTimer(this);
  connect(watchTimer_, &QTimer::timeout, this, [this] { checkCells(); });
}

KyProgressItemDelegate::~KyProgressItemDelegate() = default;

TkyResourceStateList* KyProgressListFrom(const QVariant& data) {
  if (data.metaType() == QMetaType::fromType<KyProgressListPointer>())
    return data.value<KyProgressListPointer>();
  if (data.metaType() == QMetaType::fromType<KyProgressSharedList>())
    return data.value<KyProgressSharedList>().get();
  return nullptr;
}

TkyResourceStateList* KyProgressItemDelegate::listOf(const QModelIndex& index) const {
  return KyProgressListFrom(index.data(role_));
}

bool KyProgressItemDelegate::Mirrored(const QStyleOptionViewItem& option) const {
  return option.direction == Qt::RightToLeft && bar_->Orientation() != doVertical;
}

std::int32_t KyProgressItemDelegate::BusyPhase() const {
  if (reducedMotion_) return TkyProgressBar::kBusyPhases / 2;
  const qint64 at = busyClock_.elapsed() % KyProgressWidget::kBusyCycle;
  return static_cast<std::int32_t>(at * TkyProgressBar::kBusyPhases / KyProgressWidget::kBusyCycle);
}

const TkyProgressRates* KyProgressItemDelegate::ratesOf(const TkyResourceStateList* list) const {
  for (const TKeptRates& kept : rates_)
    if (kept.list == list) return kept.rates.get();
  return nullptr;
}

bool KyProgressItemDelegate::hasStatusPatterns() const { return bar_->Options().Contains(dpStatusPatterns); }

void KyProgressItemDelegate::setStatusPatterns(bool on) {
  TkyDrawPaintOptions options = bar_->Options();
  if (on)
    options.Include(dpStatusPatterns);
  else
    options.Exclude(dpStatusPatterns);
  bar_->SetOptions(options);
}

QRect KyProgressItemDelegate::barRect(const QRect& cell) {
  return cell.adjusted(kMargin, kMargin, -kMargin, -kMargin);
}

void KyProgressItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
  TkyResourceStateList* list = listOf(index);
  if (list == nullptr) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  // The cell's panel (selection, hover, alternate rows) as the style paints it, then the bar.
  QStyleOptionViewItem panel = option;
  initStyleOption(&panel, index);
  panel.text.clear();
  panel.icon = QIcon();
  const QWidget* widget = option.widget;
  QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
  style->drawPrimitive(QStyle::PE_PanelItemViewItem, &panel, painter, widget);
  const QColor backdrop = option.palette.color(QPalette::Base);
  const QRect bar = barRect(option.rect);
  const KyPaletteLook look = KyPaletteLookOf(option.palette, paletteColors_);
  const std::int32_t phase = BusyPhase();
  painter_.Paint(*painter, bar, *bar_, list, backdrop, Mirrored(option), look, 0, phase);
  const QPaintDevice* device = painter->device();
  const double ratio = device != nullptr ? device->devicePixelRatioF() : 1.0;
  Watch(option, index, list, KyDeviceRect(bar, ratio).size(),
        KyPaintInputsOf(ratio, backdrop, Mirrored(option), look, 0, phase));
}

void KyProgressItemDelegate::Watch(const QStyleOptionViewItem& option, const QModelIndex& index,
                                   const TkyResourceStateList* list, QSize pixels,
                                   const TkyPaintInputs& inputs) const {
  // Cells painted outside a view (a grab through render(), a print) have nothing to follow.
  auto* view = qobject_cast<QAbstractItemView*>(const_cast<QWidget*>(option.widget));
  if (view == nullptr) return;
  if (ratesOf(list) == nullptr) {
    // The list is the model's and alive while it paints: its rates start here.
    auto* own = const_cast<TkyResourceStateList*>(list);
    rates_.push_back({own, std::make_unique<TkyProgressRates>(own), true, list->ChangeStamp()});
    rates_.back().rates->Sample();
  }
  const std::uint64_t stamp = list->ChangeStamp();
  std::pair<QString, QString> texts;
  if (AccessibilityActive()) texts = AccessibleTexts(index);
  TWatchedCell* watched = nullptr;
  for (TWatchedCell& cell : watched_) {
    if (cell.view == view && cell.index == index) {
      watched = &cell;
      break;
    }
  }
  if (watched == nullptr) {
    watched_.push_back(
        {view, QPersistentModelIndex(index), list, stamp, {}, {}, std::make_unique<TkyPaintedState>()});
    watched = &watched_.back();
    if (!watchTimer_->isActive()) watchTimer_->start(watchInterval_);
  }
  watched->list = list;
  watched->stamp = stamp;
  watched->name = std::move(texts.first);
  watched->description = std::move(texts.second);
  watched->painted->Painted(*bar_, list, pixels.width(), pixels.height(), inputs);
}

void KyProgressItemDelegate::setWatchInterval(int milliseconds) {
  watchInterval_ = std::max(milliseconds, 1);
  if (watchTimer_->isActive()) watchTimer_->start(watchInterval_);
}

int KyProgressItemDelegate::checkCells() {
  int repainted = 0;
  // Told after the walk: a receiver of dataChanged may paint at once, and a paint adds to
  // watched_.
  std::vector<TWatchedCell> changed;
  bool anyShown = false;
  std::size_t kept = 0;
  for (TKeptRates& rates : rates_) rates.seen = false;
  // The stripe moves at most once a frame, however short the interval of the looks.
  const bool frameDue =
      !reducedMotion_ && (!lastFrame_.isValid() || lastFrame_.elapsed() >= KyProgressWidget::kBusyFrame);
  bool moved = false;
  // A list that changed is sampled at every look, so that its figures follow it; one that did
  // not only lets time pass, which a sample a quarter of a second covers as well as many do
  // (each interval weighs by the time it spans).
  const bool idleSampleDue = !lastSample_.isValid() || lastSample_.elapsed() >= kIdleSampleMs;
  if (idleSampleDue) lastSample_.restart();
  for (std::size_t i = 0; i < watched_.size(); ++i) {
    TWatchedCell& cell = watched_[i];
    QAbstractItemView* view = cell.view;
    // Gone with its view or its row: nothing to repaint, ever.
    if (view == nullptr || !cell.index.isValid()) continue;
    if (view->isVisible()) {
      anyShown = true;
      const QRect rect = view->visualRect(cell.index);
      // Scrolled away: painted, and so watched, again when it comes back.
      if (!rect.intersects(view->viewport()->rect())) continue;
      const TkyResourceStateList* list = listOf(cell.index);
      // Only a list the model hands out now is read: its rates (kept once a list) are sampled
      // once a look. Looked for where the cell found them last, which holds between looks
      // unless rates went.
      std::size_t& at = cell.ratesAt;
      if (at >= rates_.size() || rates_[at].list != list) {
        at = 0;
        while (at < rates_.size() && rates_[at].list != list) ++at;
      }
      if (at < rates_.size() && !rates_[at].seen) {
        TKeptRates& rates = rates_[at];
        rates.seen = true;
        if (idleSampleDue || list->ChangeStamp() != rates.stamp) {
          rates.stamp = list->ChangeStamp();
          rates.rates->Sample();
        }
      }
      if (list == cell.list && list != nullptr && list->ChangeStamp() != cell.stamp && !Shows(cell, list))
        cell.stamp = list->ChangeStamp();  // nothing of it shows: looked at again at the next change
      if (list != cell.list || (list != nullptr && list->ChangeStamp() != cell.stamp)) {
        // The paint that follows watches the cell afresh; until then it is not looked at again.
        view->viewport()->update(rect);
        changed.push_back(std::move(cell));
        ++repainted;
        continue;
      }
      if (frameDue && list != nullptr && (list->Busy() || list->BusyCount() > 0)) {
        QStyleOptionViewItem option;
        option.direction = view->layoutDirection();
        const double ratio = view->viewport()->devicePixelRatioF();
        for (const QRect& place : KyBusyRects(*bar_, list, barRect(rect), ratio, Mirrored(option)))
          view->viewport()->update(place);
        moved = true;
      }
    }
    if (kept != i) watched_[kept] = std::move(cell);
    ++kept;
  }
  watched_.erase(watched_.begin() + static_cast<std::ptrdiff_t>(kept), watched_.end());
  if (moved) lastFrame_.restart();
  // Rates of lists no shown cell holds go: they are never read again, even if freed.
  std::erase_if(rates_, [](const TKeptRates& rates) { return !rates.seen; });
  // Views that are all hidden need no looks: shown again, they paint their cells, and the
  // first paint starts the timer.
  if (watched_.empty() || !anyShown) watchTimer_->stop();
  const bool listened = !changed.empty() && AccessibilityActive();
  for (const TWatchedCell& cell : changed) {
    TellProxy(cell.index);
    // The view or the row may have gone with a receiver of dataChanged.
    if (!listened || cell.view == nullptr || !cell.index.isValid()) continue;
    const auto [name, description] = AccessibleTexts(cell.index);
    if (name != cell.name) AnnounceCell(cell.view, cell.index, QAccessible::NameChanged);
    if (description != cell.description) AnnounceCell(cell.view, cell.index, QAccessible::DescriptionChanged);
  }
  return repainted;
}

bool KyProgressItemDelegate::Shows(TWatchedCell& cell, const TkyResourceStateList* list) const {
  if (cell.painted->Moved(*bar_, list)) return true;
  // Assistive technology hears of the change through the repaint that tells the proxy.
  return AccessibilityActive() && AccessibleTexts(cell.index) != std::pair(cell.name, cell.description);
}

std::pair<QString, QString> KyProgressItemDelegate::AccessibleTexts(const QModelIndex& index) {
  QString name = index.data(Qt::AccessibleTextRole).toString();
  if (name.isEmpty()) name = index.data(Qt::DisplayRole).toString();
  return {std::move(name), index.data(Qt::AccessibleDescriptionRole).toString()};
}

bool KyProgressItemDelegate::AccessibilityActive() const { return QAccessible::isActive(); }

void KyProgressItemDelegate::AnnounceCell(QAbstractItemView* view, const QModelIndex& index,
                                          QAccessible::Event change) {
  // A table's and a list's cells are found by row and column under the root; a tree's by
  // their place among the expanded rows, which only the tree knows.
  QAccessibleInterface* table = QAccessible::queryAccessibleInterface(view);
  if (table == nullptr || table->role() == QAccessible::Tree || table->tableInterface() == nullptr ||
      index.model() != view->model() || index.parent() != view->rootIndex())
    return;
  QAccessibleInterface* cell = table->tableInterface()->cellAt(index.row(), index.column());
  if (cell == nullptr) return;
  QAccessibleEvent event(cell, change);
  QAccessible::updateAccessibility(&event);
}

QSize KyProgressItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QSize size = QStyledItemDelegate::sizeHint(option, index);
  if (listOf(index) != nullptr) {
    // Room for a bar as thick as a new bar, and its margin.
    const int thickness = GetSystemMetrics(SM_CYVSCROLL) + 2 * kMargin;
    size.setHeight(std::max(size.height(), thickness));
    size.setWidth(std::max(size.width(), 4 * thickness));
  }
  return size;
}

QString KyProgressItemDelegate::toolTipAt(const QStyleOptionViewItem& option, const QModelIndex& index,
                                          QPoint pos, double ratio) const {
  TkyResourceStateList* list = listOf(index);
  if (list == nullptr) return {};
  const QRect bar = barRect(option.rect);
  const QRect pixels = KyDeviceRect(bar, ratio);
  // The device pixel under the point, counted from the bar's first device pixel.
  const QPoint at(static_cast<int>(pos.x() * ratio) - pixels.x(),
                  static_cast<int>(pos.y() * ratio) - pixels.y());
  // The figures of the list as the looks sampled them; none for a list not yet looked at.
  const TkyProgressRates* rates = ratesOf(list);
  return KyProgressToolTip(list, KyProgressHitTest(*bar_, list, pixels.size(), at, ratio, Mirrored(option)),
                           rates, {}, option.widget != nullptr ? option.widget->locale() : QLocale());
}

bool KyProgressItemDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                       const QStyleOptionViewItem& option, const QModelIndex& index) {
  if (event == nullptr || view == nullptr || event->type() != QEvent::ToolTip || listOf(index) == nullptr)
    return QStyledItemDelegate::helpEvent(event, view, option, index);
  const QString text = toolTipAt(option, index, event->pos(), view->viewport()->devicePixelRatioF());
  if (text.isEmpty()) {
    // Off the bar (its margin or frame): the cell's own tooltip, if the model gives one.
    if (QStyledItemDelegate::helpEvent(event, view, option, index)) return true;
    QToolTip::hideText();
  } else {
    QToolTip::showText(event->globalPos(), text, view->viewport(), QRect(event->pos(), QSize(1, 1)));
  }
  return true;
}

}  // namespace ky
