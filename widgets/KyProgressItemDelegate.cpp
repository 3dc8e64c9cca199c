// KyProgressItemDelegate: a progress cell in any item view.
#include "widgets/KyProgressItemDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

#include <algorithm>

#include "toolkit/controls/Controls.h"

namespace ky {

namespace {

constexpr int kMargin = 2;  // logical pixels of selection left visible around the bar

}  // namespace

KyProgressItemDelegate::KyProgressItemDelegate(QObject* parent, int role)
    : QStyledItemDelegate(parent), bar_(std::make_unique<TkyProgressBar>(nullptr)), role_(role) {
  KyDeclareVisualStylesOnce();
}

KyProgressItemDelegate::~KyProgressItemDelegate() = default;

TkyResourceStateList* KyProgressItemDelegate::ListOf(const QModelIndex& index) const {
  const QVariant data = index.data(role_);
  if (data.metaType() == QMetaType::fromType<KyProgressListPointer>())
    return data.value<KyProgressListPointer>();
  if (data.metaType() == QMetaType::fromType<KyProgressSharedList>())
    return data.value<KyProgressSharedList>().get();
  return nullptr;
}

QRect KyProgressItemDelegate::BarRect(const QRect& cell) {
  return cell.adjusted(kMargin, kMargin, -kMargin, -kMargin);
}

void KyProgressItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
  TkyResourceStateList* list = ListOf(index);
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
  painter_.Paint(*painter, BarRect(option.rect), *bar_, list, backdrop);
}

QSize KyProgressItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QSize size = QStyledItemDelegate::sizeHint(option, index);
  if (ListOf(index) != nullptr) {
    // Room for a bar as thick as a new bar, and its margin.
    const int thickness = GetSystemMetrics(SM_CYVSCROLL) + 2 * kMargin;
    size.setHeight(std::max(size.height(), thickness));
    size.setWidth(std::max(size.width(), 4 * thickness));
  }
  return size;
}

QString KyProgressItemDelegate::ToolTipAt(const QStyleOptionViewItem& option, const QModelIndex& index,
                                          QPoint pos, double ratio) const {
  TkyResourceStateList* list = ListOf(index);
  if (list == nullptr) return {};
  const QRect bar = BarRect(option.rect);
  const QRect pixels = KyDeviceRect(bar, ratio);
  // The device pixel under the point, counted from the bar's first device pixel.
  const QPoint at(static_cast<int>(pos.x() * ratio) - pixels.x(),
                  static_cast<int>(pos.y() * ratio) - pixels.y());
  return KyProgressToolTip(list, KyProgressHitTest(*bar_, list, pixels.size(), at, ratio));
}

bool KyProgressItemDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                       const QStyleOptionViewItem& option, const QModelIndex& index) {
  if (event == nullptr || view == nullptr || event->type() != QEvent::ToolTip || ListOf(index) == nullptr)
    return QStyledItemDelegate::helpEvent(event, view, option, index);
  const QString text = ToolTipAt(option, index, event->pos(), view->viewport()->devicePixelRatioF());
  if (text.isEmpty()) {
    QToolTip::hideText();
  } else {
    QToolTip::showText(event->globalPos(), text, view->viewport(), QRect(event->pos(), QSize(1, 1)));
  }
  return true;
}

}  // namespace ky
