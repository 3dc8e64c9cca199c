// KyProgressProxyModel: progress cells that assistive technology and tooltips can read.
#pragma once

#include <QIdentityProxyModel>
#include <QList>
#include <QPointer>

#include "kyProgressWidgetsExport.h"
#include "widgets/KyProgressItemDelegate.h"

namespace ky {

// Passes a model through unchanged, except that a cell whose data under listRole() holds a list
// (a `TkyResourceStateList*` or a `std::shared_ptr` to one, as KyProgressItemDelegate reads it)
// also answers from that list:
//   Qt::AccessibleTextRole         the total percent, "42 %": a screen reader's name of the cell
//   Qt::AccessibleDescriptionRole  the summary, "42 %; 5 parts: 2 done, 1 in process, ..."
//   Qt::ToolTipRole                the total, "Total: in process, 2,100 of 5,000 (42 %), ..."
// What the source model gives for these roles itself is kept: its text and tooltip as they are,
// its description followed by the summary (KyProgressDescription). Qt's item view accessibility
// reads a cell's name and description from these roles.
//
// A list changes without its model knowing, so the proxy learns of changes from outside:
// listChanged(index) emits dataChanged for the three roles. KyProgressItemDelegate calls it for
// every cell it repaints because the cell's list changed, when the view's model is this proxy or
// a chain of QAbstractProxyModels standing on it: cells on screen follow their lists at no cost
// beyond the delegate's own looks, and none while their view is hidden. A cell that is not on
// screen sends nothing, and answers what its list holds whenever it is asked.
//
// Given the delegate that paints the cells (setDelegate), a cell whose list the delegate keeps
// rates of also tells its time left ("41 %, about 2 minutes left; 8 parts: ...") and its
// tooltip the figures, as the delegate's looks sampled them.
class KY_WIDGETS_EXPORT KyProgressProxyModel : public QIdentityProxyModel {
  Q_OBJECT

public:
  explicit KyProgressProxyModel(QObject* parent = nullptr,
                                int listRole = KyProgressItemDelegate::DefaultRole);
  ~KyProgressProxyModel() override;

  int listRole() const { return listRole_; }
  // The roles the proxy answers from a cell's list.
  static QList<int> progressRoles();

  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  // The list of a cell (an index of this proxy) changed: dataChanged for progressRoles().
  void listChanged(const QModelIndex& index);

  // The delegate whose rates the texts read, or nullptr (the default: no figures). Not owned;
  // forgotten when it is destroyed.
  void setDelegate(const KyProgressItemDelegate* delegate) { delegate_ = delegate; }
  const KyProgressItemDelegate* delegate() const { return delegate_; }

private:
  int listRole_;
  QPointer<const KyProgressItemDelegate> delegate_;
};

}  // namespace ky
