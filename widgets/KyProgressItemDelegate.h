// KyProgressItemDelegate: paints a progress cell in any QAbstractItemView.
#pragma once

#include <QAccessible>
#include <QElapsedTimer>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "component/kyProgressBar.h"
#include "component/kyProgressRepaint.h"
#include "kyProgressWidgetsExport.h"
#include "widgets/KyProgressPainter.h"

class QAbstractItemView;
class QTimer;

namespace ky {

// A list for a cell, as the model hands it out. The list stays the model's: the delegate only
// reads it while it paints or answers a tooltip.
using KyProgressListPointer = TkyResourceStateList*;
using KyProgressSharedList = std::shared_ptr<TkyResourceStateList>;

// The list a model's data holds (either form above), or nullptr.
KY_WIDGETS_EXPORT TkyResourceStateList* KyProgressListFrom(const QVariant& data);

// Paints the cells whose model data under role() holds a list, either a
// `TkyResourceStateList*` or a `std::shared_ptr<TkyResourceStateList>` (through
// QVariant::fromValue), with the look of its own bar (bar()); other cells are painted as
// QStyledItemDelegate paints them. The bar is painted at device pixels, a margin inside the
// cell, so that the view's selection shows around it while the bar keeps its own colours; a
// horizontal bar in a right-to-left cell (the option's direction) fills from the right.
// Tooltips over a bar name the part or the total under the pointer; elsewhere in the cell the
// model's own Qt::ToolTipRole shows, as QStyledItemDelegate shows it.
//
// Cells follow their lists: the delegate keeps, for each cell it painted in a view, the list
// it showed and that list's ChangeStamp, and looks at them every WatchInterval() milliseconds
// (33 by default) while the view is visible; a cell whose list changed so that a pixel of its
// bar moves (TkyPaintedState), or its accessible texts while assistive technology listens, or
// whose model now hands out another list, is repainted (QAbstractItemView::update); a change
// that shows nothing costs no paint. There is no call to the model
// or the view by the program. A look asks the model for the cell's list again (a data() call
// a cell), so a list the model has let go is never read; cells scrolled out of the viewport
// are forgotten until they are painted again. When the view's model is a KyProgressProxyModel,
// or a chain of QAbstractProxyModels standing on one, the proxy is also told of the repainted
// cell (KyProgressProxyModel::listChanged), so that the cell's accessible text, description and
// tooltip are reported as changed. While assistive technology listens, a shown cell whose list
// changed is also announced to it when its accessible name or description (the model's
// Qt::AccessibleTextRole or Qt::DisplayRole, and Qt::AccessibleDescriptionRole, which
// KyProgressProxyModel answers) differs from the one at its last paint: the platform's bridge
// passes on no model changes, only events of a cell.
//
// Time: for each list its shown cells hold, the delegate keeps a TkyProgressRates, made when a
// cell showing the list is painted, sampled at each look while the cell is on screen, and
// forgotten at the first look that finds no shown cell with that list (scrolled away, its view
// hidden, the model handing out another list): memory in proportion to the lists on screen.
// Tooltips carry the figures (rate, time left, "stalled for"), and a KyProgressProxyModel given
// the delegate (KyProgressProxyModel::setDelegate) adds the time left to a cell's description.
//
// Work of unknown size: the busy stripe of a shown cell moves at the looks, at most 30 frames a
// second, each repainting the cell's busy places only; under reducedMotion it stands still.
class KY_WIDGETS_EXPORT KyProgressItemDelegate : public QStyledItemDelegate {
  Q_OBJECT
  Q_PROPERTY(bool statusPatterns READ hasStatusPatterns WRITE setStatusPatterns)
  Q_PROPERTY(bool paletteColors READ hasPaletteColors WRITE setPaletteColors)
  Q_PROPERTY(bool reducedMotion READ reducedMotion WRITE setReducedMotion)

public:
  // The role the lists are read from, unless another is given.
  static constexpr int DefaultRole = Qt::UserRole + 1;

  explicit KyProgressItemDelegate(QObject* parent = nullptr, int role = DefaultRole);
  ~KyProgressItemDelegate() override;

  // The look of every cell's bar. Owned by the delegate; a change repaints nothing by itself
  // (the view repaints its cells as it needs to; call viewport()->update() after a change).
  TkyProgressBar* bar() const { return bar_.get(); }
  int role() const { return role_; }

  // As KyProgressWidget's: failed and with-errors parts hatched (the bar's dpStatusPatterns),
  // and the classic look's trough and frame from each cell's palette (option.palette). A cell
  // of a dark palette gets the themed look's dark trough either way. Like a change of bar(),
  // these repaint nothing by themselves.
  bool hasStatusPatterns() const;
  void setStatusPatterns(bool on);
  bool hasPaletteColors() const { return paletteColors_; }
  void setPaletteColors(bool on) { paletteColors_ = on; }

  // As KyProgressWidget's: off by default, unless the environment has KY_REDUCED_MOTION=1.
  bool reducedMotion() const { return reducedMotion_; }
  void setReducedMotion(bool on) { reducedMotion_ = on; }

  // The rates kept of a list that shown cells hold (see above), or nullptr.
  const TkyProgressRates* ratesOf(const TkyResourceStateList* list) const;
  // How many lists the delegate keeps rates of.
  std::size_t keptRates() const { return rates_.size(); }

  // The list of a cell, or nullptr for a cell without one.
  TkyResourceStateList* listOf(const QModelIndex& index) const;
  // Where the bar lies in a cell: the cell less its margin.
  static QRect barRect(const QRect& cell);
  // The tooltip at a point in the view's viewport coordinates over the cell, or "".
  QString toolTipAt(const QStyleOptionViewItem& option, const QModelIndex& index, QPoint pos,
                    double ratio) const;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;

  // How often the painted cells' lists are looked at, in milliseconds (at least 1).
  int watchInterval() const { return watchInterval_; }
  void setWatchInterval(int milliseconds);
  // Looks at the painted cells' lists now and repaints the cells whose list changed in a way
  // that shows; returns how many it repainted. The delegate's own timer calls it.
  int checkCells();

protected:
  // Whether assistive technology listens, so that cells keep their accessible texts only then.
  // QAccessible::isActive() by default.
  virtual bool AccessibilityActive() const;
  // Announces that a cell's accessible name or description changed (a QAccessibleEvent of
  // `change` for the cell of the view's table interface), so that a client that keeps them
  // reads them again. checkCells calls it at most once per change and cell, for a cell whose
  // list changed and whose text differs from the one it showed at its last paint; only for
  // cells of a table or list (not a tree) while assistive technology listens.
  virtual void AnnounceCell(QAbstractItemView* view, const QModelIndex& index, QAccessible::Event change);

private:
  // A cell as it was painted: where, which list, and the list's stamp then.
  struct TWatchedCell {
    QPointer<QAbstractItemView> view;
    QPersistentModelIndex index;
    const TkyResourceStateList* list;
    std::uint64_t stamp;
    // The cell's accessible texts then, when assistive technology listened.
    QString name;
    QString description;
    // What the paint showed of the list.
    std::unique_ptr<TkyPaintedState> painted;
    // Where the rates of the list were found at the last look, in rates_.
    std::size_t ratesAt = 0;
  };
  // A cell's accessible name and description, as Qt's item view accessibility reads them.
  static std::pair<QString, QString> AccessibleTexts(const QModelIndex& index);
  void Watch(const QStyleOptionViewItem& option, const QModelIndex& index, const TkyResourceStateList* list,
             QSize pixels, const TkyPaintInputs& inputs) const;
  // Whether a change of the cell's list since its paint shows: moves a pixel of its bar, or
  // changes its accessible texts while assistive technology listens.
  bool Shows(TWatchedCell& cell, const TkyResourceStateList* list) const;
  // Whether a cell's bar fills from the right.
  bool Mirrored(const QStyleOptionViewItem& option) const;
  // The stripe's phase for a paint now.
  std::int32_t BusyPhase() const;
  // The rates of a list, made at the first paint of a cell that shows it.
  struct TKeptRates {
    TkyResourceStateList* list;
    std::unique_ptr<TkyProgressRates> rates;
    bool seen;                // shown at the current look
    std::uint64_t stamp = 0;  // the list's ChangeStamp at the last sample
  };

  std::unique_ptr<TkyProgressBar> bar_;
  int role_;
  mutable KyProgressPainter painter_;
  mutable std::vector<TWatchedCell> watched_;
  QTimer* watchTimer_ = nullptr;
  int watchInterval_ = 33;
  bool paletteColors_ = false;
  bool reducedMotion_ = false;
  mutable std::vector<TKeptRates> rates_;
  QElapsedTimer busyClock_;   // the stripe's time
  QElapsedTimer lastFrame_;   // when the stripe last moved
  QElapsedTimer lastSample_;  // when the rates of unchanged lists were last sampled
};

}  // namespace ky

Q_DECLARE_METATYPE(ky::KyProgressListPointer)
Q_DECLARE_METATYPE(ky::KyProgressSharedList)
