// KyProgressProxyModel: a cell's list read out as text.
#include "widgets/KyProgressProxyModel.h"

#include "widgets/KyProgressPainter.h"

namespace ky {

// Lets a cell's progress list answer three text roles, while other roles pass straight through
// from the source model. data() weighs the source's own text against the list's, and listChanged()
// announces the roles that progressRoles() names. The role test in data() must stay in step with
// that list, or views would miss changes.
KyProgressProxyModel::KyProgressProxyModel(QObject* parent, int listRole)
    : QIdentityProxyModel(parent), listRole_(listRole) {}

KyProgressProxyModel::~KyProgressProxyModel() = default;

QList<int> KyProgressProxyModel::progressRoles() {
  return {Qt::AccessibleTextRole, Qt::AccessibleDescriptionRole, Qt::ToolTipRole};
}

QVariant KyProgressProxyModel::data(const QModelIndex& index, int role) const {
  QVariant own = QIdentityProxyModel::data(index, role);
  if (role != Qt::AccessibleTextRole && role != Qt::AccessibleDescriptionRole && role != Qt::ToolTipRole)
    return own;
  // The qualified base call goes to the source, so a listRole_ equal to a text role cannot
  // re-enter this override.
  TkyResourceStateList* list = KyProgressListFrom(QIdentityProxyModel::data(index, listRole_));
  if (list == nullptr) return own;
  // A destroyed delegate reads as null here, which leaves the texts without rates.
  const TkyProgressRates* rates = delegate_ != nullptr ? delegate_->ratesOf(list) : nullptr;
  switch (role) {
    case Qt::AccessibleTextRole:
      if (!own.toString().isEmpty()) return own;
      return QStringLiteral("%1 %").arg(KyProgressPercent(list));
    case Qt::AccessibleDescriptionRole:
      return KyProgressDescription(own.toString(), KyProgressSummary(list, rates));
    default: {
      if (!own.toString().isEmpty()) return own;
      KyProgressHit total;
      total.kind = KyProgressHit::Total;
      return KyProgressToolTip(list, total, rates);
    }
  }
}

void KyProgressProxyModel::listChanged(const QModelIndex& index) {
  if (!index.isValid() || index.model() != this) return;
  Q_EMIT dataChanged(index, index, progressRoles());
}

}  // namespace ky
