// KyProgressItemDelegate: paints a progress cell in any QAbstractItemView.
#pragma once

#include <QStyledItemDelegate>

#include <memory>

#include "component/kyProgressBar.h"
#include "kyProgressWidgetsExport.h"
#include "widgets/KyProgressPainter.h"

namespace ky {

// A list for a cell, as the model hands it out. The list stays the model's: the delegate only
// reads it while it paints or answers a tooltip.
using KyProgressListPointer = TkyResourceStateList*;
using KyProgressSharedList = std::shared_ptr<TkyResourceStateList>;

// Paints the cells whose model data under Role() holds a list, either a
// `TkyResourceStateList*` or a `std::shared_ptr<TkyResourceStateList>` (through
// QVariant::fromValue), with the look of its own bar (Bar()); other cells are painted as
// QStyledItemDelegate paints them. The bar is painted at device pixels, a margin inside the
// cell, so that the view's selection shows around it while the bar keeps its own colours.
// Tooltips over a bar name the part or the total under the pointer.
class KY_WIDGETS_EXPORT KyProgressItemDelegate : public QStyledItemDelegate {
  Q_OBJECT

public:
  // The role the lists are read from, unless another is given.
  static constexpr int DefaultRole = Qt::UserRole + 1;

  explicit KyProgressItemDelegate(QObject* parent = nullptr, int role = DefaultRole);
  ~KyProgressItemDelegate() override;

  // The look of every cell's bar. Owned by the delegate; a change repaints nothing by itself
  // (the view repaints its cells as it needs to; call viewport()->update() after a change).
  TkyProgressBar* Bar() const { return bar_.get(); }
  int Role() const { return role_; }

  // The list of a cell, or nullptr for a cell without one.
  TkyResourceStateList* ListOf(const QModelIndex& index) const;
  // Where the bar lies in a cell: the cell less its margin.
  static QRect BarRect(const QRect& cell);
  // The tooltip at a point in the view's viewport coordinates over the cell, or "".
  QString ToolTipAt(const QStyleOptionViewItem& option, const QModelIndex& index, QPoint pos,
                    double ratio) const;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;

private:
  std::unique_ptr<TkyProgressBar> bar_;
  int role_;
  mutable KyProgressPainter painter_;
};

}  // namespace ky

Q_DECLARE_METATYPE(ky::KyProgressListPointer)
Q_DECLARE_METATYPE(ky::KyProgressSharedList)
