// KyProgressWidget: a QWidget that shows one list with one bar's look, for any Qt program.
#pragma once

#include <QWidget>

#include <cstdint>
#include <memory>

#include "component/kyProgressBar.h"
#include "kyProgressWidgetsExport.h"
#include "model/kyProgressFeed.h"
#include "widgets/KyProgressPainter.h"

class QTimer;

namespace ky {

// Shows a TkyResourceStateList, its own or one it is given, painted by a TkyProgressBar
// whose settings it exposes. Changes of the list or of the look repaint it through
// update(), so that a storm of changes costs one paint a frame; a batch of the list
// (BeginUpdate/EndUpdate) costs one notification. At a device pixel ratio above 1 the bar is
// painted at device pixels, frame and shading scaled with the ratio.
class KY_WIDGETS_EXPORT KyProgressWidget : public QWidget {
  Q_OBJECT
  Q_PROPERTY(TkyDrawScheme DrawScheme READ DrawScheme WRITE SetDrawScheme NOTIFY changed)
  Q_PROPERTY(TkyDrawOrientation Orientation READ Orientation WRITE SetOrientation NOTIFY changed)
  Q_PROPERTY(TkyDrawStyle Style READ Style WRITE SetStyle NOTIFY changed)
  Q_PROPERTY(TkyBorderStyle BorderStyle READ BorderStyle WRITE SetBorderStyle NOTIFY changed)
  Q_PROPERTY(int ProgressSplit READ ProgressSplit WRITE SetProgressSplit NOTIFY changed)
  Q_PROPERTY(bool UseWindowsThemes READ UseWindowsThemes WRITE SetUseWindowsThemes NOTIFY changed)
  Q_PROPERTY(bool DrawTotal READ DrawTotal WRITE SetDrawTotal NOTIFY changed)
  Q_PROPERTY(bool DrawItems READ DrawItems WRITE SetDrawItems NOTIFY changed)

public:
  explicit KyProgressWidget(QWidget* parent = nullptr);
  ~KyProgressWidget() override;

  // The bar that paints: its settings are the widget's look. Owned by the widget.
  TkyProgressBar* Bar() const { return bar_.get(); }

  // The list shown: the one given to SetStateList, otherwise the widget's own.
  TkyResourceStateList* GetStateList() const;
  // Shows another list, not owned; nullptr goes back to the widget's own. The widget takes
  // the list's change callback for as long as it shows the list, calling the handler that
  // was there before on every change, and gives it back when it lets the list go (another
  // SetStateList, or its destruction). A given list must outlive its time in the widget.
  void SetStateList(TkyResourceStateList* list);

  TkyDrawScheme DrawScheme() const { return bar_->DrawScheme(); }
  void SetDrawScheme(TkyDrawScheme v) { bar_->SetDrawScheme(v); }
  TkyDrawOrientation Orientation() const { return bar_->Orientation(); }
  void SetOrientation(TkyDrawOrientation v) { bar_->SetOrientation(v); }
  TkyDrawPaintOptions Options() const { return bar_->Options(); }
  void SetOptions(TkyDrawPaintOptions v) { bar_->SetOptions(v); }
  TkyDrawStyle Style() const { return bar_->Style(); }
  void SetStyle(TkyDrawStyle v) { bar_->SetStyle(v); }
  TkyBorderStyle BorderStyle() const { return bar_->BorderStyle(); }
  void SetBorderStyle(TkyBorderStyle v) { bar_->SetBorderStyle(v); }
  int ProgressSplit() const { return bar_->ProgressSplit(); }
  void SetProgressSplit(int v) { bar_->SetProgressSplit(v); }  // ignored outside 0..100
  bool UseWindowsThemes() const { return bar_->UseWindowsThemes(); }
  void SetUseWindowsThemes(bool v) { bar_->SetUseWindowsThemes(v); }
  TkyDrawColors* Colors() const { return bar_->Colors(); }
  void SetColors(const TPersistent* v) { bar_->SetColors(v); }
  TkyThemedDrawStyles* ThemedStyles() const { return bar_->ThemedStyles(); }
  void SetThemedStyles(const TPersistent* v) { bar_->SetThemedStyles(v); }
  // The two options as properties of their own.
  bool DrawTotal() const { return Options().Contains(dpDrawTotal); }
  void SetDrawTotal(bool v);
  bool DrawItems() const { return Options().Contains(dpDrawItems); }
  void SetDrawItems(bool v);

  // Progress from worker threads: the widget drains the feed every interval milliseconds on
  // its own thread, each drain one batch of the list and so at most one repaint. The feed
  // must serve the list shown and outlive its time here. nullptr stops the draining; so do
  // a feed of another list (refused with a warning) and showing another list.
  void setFeed(TkyProgressFeed* feed, int interval = 33);
  TkyProgressFeed* feed() const { return feed_; }

  // What the tooltip says at a point in widget coordinates: the part, the total, or "".
  QString ToolTipAt(QPoint pos);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

Q_SIGNALS:
  // The list or the look changed; a repaint is on its way.
  void changed();

protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

  // Whether assistive technology listens, so that a paint works out the percent to announce
  // only then. QAccessible::isActive() by default.
  virtual bool AccessibilityActive() const;
  // Announces a new total percent (a QAccessibleValueChangeEvent). A paint calls it at most
  // once, and only when the percent differs from the one announced last.
  virtual void AnnounceValue(int percent);

private:
  void Changed();
  void ReleaseGivenList();
  void ApplySizePolicy();

  std::unique_ptr<TkyProgressBar> bar_;
  TkyResourceStateList* given_ = nullptr;
  TkyProgressFeed* feed_ = nullptr;
  QTimer* feedTimer_ = nullptr;
  TNotifyEvent givenHandler_;  // the given list's handler before the widget took it
  KyProgressPainter painter_;
  TkyDrawOrientation policyOrientation_ = doHorisontal;
  int announcedPercent_ = -1;  // the value last announced to accessibility
};

}  // namespace ky
