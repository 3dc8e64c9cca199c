// KyProgressWidget: a QWidget that shows one list with one bar's look, for any Qt program.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>

#include "component/kyProgressBar.h"
#include "component/kyProgressRepaint.h"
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
//
// It speaks Qt where a QProgressBar has the same thing: value() is the total percent (0 to
// 100) with valueChanged(int), text() the format filled in, shown on the bar when
// textVisible; orientation and invertedAppearance as in QProgressBar, a right-to-left layout
// direction mirroring a horizontal bar. A bar of parts can be driven without the model's
// names: setPartCount(count, size), setPartProgress(index, amount), setPartStatus(index,
// status). The enumerations are registered with Qt, so that properties read and write by
// name (setProperty("drawScheme", "dsWindowsXP_3")).
//
// Assistive technology sees a progress bar whose value is the total percent and whose
// description is the summary ("42 %; 5 parts: 2 done, 1 in process, ..."), with the time left
// once the rates know it ("41 %, about 2 minutes left; 8 parts: ..."); a busy bar is busy
// ("busy; 8 parts: ...", a range of 0 to 0, the busy state), never 0 %. A description the
// program sets (setAccessibleDescription) is kept, and the summary follows it as a sentence of
// its own ("Nightly image. 42 %; 5 parts: ..."); the summary alone is also the accessible Value
// text. A paint announces a changed percent (value changed) and a changed summary (description
// changed), each at most once; the summary it compares leaves the time left out, so that the
// passing seconds announce nothing.
class KY_WIDGETS_EXPORT KyProgressWidget : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int value READ value NOTIFY valueChanged)
  Q_PROPERTY(Status status READ status NOTIFY statusChanged)
  Q_PROPERTY(QString text READ text)
  Q_PROPERTY(bool textVisible READ isTextVisible WRITE setTextVisible)
  Q_PROPERTY(QString format READ format WRITE setFormat RESET resetFormat)
  Q_PROPERTY(Qt::Orientation orientation READ orientation WRITE setOrientation NOTIFY changed)
  Q_PROPERTY(bool invertedAppearance READ invertedAppearance WRITE setInvertedAppearance)
  Q_PROPERTY(DrawScheme drawScheme READ drawScheme WRITE setDrawScheme NOTIFY changed)
  Q_PROPERTY(DrawStyle drawStyle READ drawStyle WRITE setDrawStyle NOTIFY changed)
  Q_PROPERTY(BorderStyle borderStyle READ borderStyle WRITE setBorderStyle NOTIFY changed)
  Q_PROPERTY(int progressSplit READ progressSplit WRITE setProgressSplit NOTIFY changed)
  Q_PROPERTY(bool themed READ isThemed WRITE setThemed NOTIFY changed)
  Q_PROPERTY(bool totalVisible READ isTotalVisible WRITE setTotalVisible NOTIFY changed)
  Q_PROPERTY(bool partsVisible READ arePartsVisible WRITE setPartsVisible NOTIFY changed)
  Q_PROPERTY(bool denseSummary READ isDenseSummary WRITE setDenseSummary NOTIFY changed)
  Q_PROPERTY(bool statusPatterns READ hasStatusPatterns WRITE setStatusPatterns NOTIFY changed)
  Q_PROPERTY(bool paletteColors READ hasPaletteColors WRITE setPaletteColors NOTIFY changed)
  Q_PROPERTY(int partCount READ partCount NOTIFY changed)
  Q_PROPERTY(bool busy READ isBusy WRITE setBusy NOTIFY changed)
  Q_PROPERTY(bool reducedMotion READ reducedMotion WRITE setReducedMotion)

public:
  // The bar's looks, styles and borders, and the statuses, by the names the stored
  // descriptions use. Qt reads and writes properties by these names, so they are the
  // namespace's own on purpose; clang's -Wshadow, which would flag each, is quiet here.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wshadow"
#endif
  enum DrawScheme : std::uint8_t {
    dsCustom = ky::dsCustom,
    dsWindowsXP_1 = ky::dsWindowsXP_1,
    dsWindowsXP_2 = ky::dsWindowsXP_2,
    dsWindowsXP_3 = ky::dsWindowsXP_3,
    dsWindowsTheme_1 = ky::dsWindowsTheme_1,
    dsWindowsThemeVert_1 = ky::dsWindowsThemeVert_1,
    dsWindowsTheme_2 = ky::dsWindowsTheme_2,
    dsWindowsThemeVert_2 = ky::dsWindowsThemeVert_2,
    dsWindowsThemeXP = ky::dsWindowsThemeXP,
    dsWindowsThemeXPVert = ky::dsWindowsThemeXPVert,
    dsColorSafe = ky::dsColorSafe,
  };
  Q_ENUM(DrawScheme)
  enum DrawStyle : std::uint8_t { ds3D = ky::ds3D, dsFlat = ky::dsFlat };
  Q_ENUM(DrawStyle)
  enum BorderStyle : std::uint8_t { bsNone = ky::bsNone, bsFrame = ky::bsFrame };
  Q_ENUM(BorderStyle)
  enum Status : std::uint8_t {
    rsUnknown = ky::rsUnknown,
    rsSuccess = ky::rsSuccess,
    rsFailed = ky::rsFailed,
    rsErrors = ky::rsErrors,
    rsProcess = ky::rsProcess,
    rsTerminated = ky::rsTerminated,
  };
  Q_ENUM(Status)
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

  explicit KyProgressWidget(QWidget* parent = nullptr);
  ~KyProgressWidget() override;

  // The bar that paints: its settings are the widget's look. Owned by the widget.
  TkyProgressBar* bar() const { return bar_.get(); }

  // The list shown: the one given to setStateList, otherwise the widget's own.
  TkyResourceStateList* stateList() const;
  // Shows another list, not owned; nullptr goes back to the widget's own. The widget takes
  // the list's change callback for as long as it shows the list, calling the handler that
  // was there before on every change, and gives it back when it lets the list go (another
  // setStateList, or its destruction). A given list must outlive its time in the widget.
  void setStateList(TkyResourceStateList* list);

  // Progress from worker threads: the widget drains the feed every interval milliseconds on
  // its own thread, each drain one batch of the list and so at most one repaint. The feed
  // must serve the list shown and outlive its time here. nullptr stops the draining; so do
  // a feed of another list (refused with a warning) and showing another list.
  void setFeed(TkyProgressFeed* feed, int interval = 33);
  TkyProgressFeed* feed() const { return feed_; }

  // The total percent of the list shown, 0 to 100, rounded down.
  int value() const;
  // The status of the whole (TkyResourceStateList::GetStatus).
  Status status() const;

  // --- Parts without the model's names. Each acts on the list shown; an index outside its
  // parts is refused with a warning and changes nothing.
  int partCount() const;
  // Replaces the parts with `count` equal parts of a whole of `totalSize` (the remainder
  // going to the last), all at 0 and waiting. A count of 0 or less leaves no parts.
  void setPartCount(int count, qint64 totalSize);
  void setPartProgress(int index, qint64 processed);
  void setPartStatus(int index, Status status);
  // Every part back to 0 and waiting, as at setPartCount.
  void reset();

  // --- Work of unknown size. A busy list (its size not known yet: what a QProgressBar shows
  // with minimum and maximum both 0) shows a stripe moving along its band, and a busy part one
  // moving along its place (TkyResourceStateList::SetBusy). The stripe moves at most 30 frames
  // a second, only while the widget is visible and something is busy, and repaints only the
  // busy places; under reducedMotion it stands still in the middle. Assistive technology hears
  // "busy" (a range of 0 to 0, the busy state), and text() is empty, as QProgressBar's is.
  bool isBusy() const;
  void setBusy(bool busy);  // the list shown's Busy
  // Off by default, unless the environment has KY_REDUCED_MOTION=1.
  bool reducedMotion() const { return reducedMotion_; }
  void setReducedMotion(bool on);
  // Whether the stripe moves now.
  bool isAnimating() const;
  // The stripe's phase at this moment (TkyPaintInputs::BusyPhase), as the next paint takes it.
  std::int32_t busyPhase() const;
  // How long the stripe takes to cross its place, in milliseconds.
  static constexpr int kBusyCycle = 1600;
  // The least time between two frames of the stripe: 30 frames a second at most.
  static constexpr int kBusyFrame = 34;

  // --- Text on the bar, as in QProgressBar: off by default.
  // The format filled in: %p the percent, %v the amount processed, %m the whole's size, %n the
  // number of parts, %d the parts done, %f the parts failed, %% a percent sign.
  QString text() const;
  bool isTextVisible() const { return textVisible_; }
  void setTextVisible(bool visible);
  QString format() const { return format_; }
  void setFormat(const QString& format);
  void resetFormat();  // "%p%"

  // --- Time: the rate and the time left, for the text (%r, %t) and the tooltips ("Part 3 of
  // 8: in process, 420 MB of 1.0 GB (41 %), 12.3 MB/s, 47 s left", "stalled for 23 s"). The
  // widget keeps a TkyProgressRates of the list shown, made at the first use (a paint, a
  // format with %r or %t, a tooltip, a call here), and samples it at every paint and tooltip
  // and once a second while the widget is visible; showing another list starts it afresh.
  TkyProgressRates* rates();
  // What the amounts count: bare numbers (the default), bytes or named items.
  KyAmountUnit amountUnit() const { return unit_; }
  void setAmountUnit(const KyAmountUnit& unit);

  // --- The look.
  Qt::Orientation orientation() const;
  void setOrientation(Qt::Orientation orientation);
  // Fills from the far end: right to left (left to right under a right-to-left layout
  // direction), or top to bottom.
  bool invertedAppearance() const { return inverted_; }
  void setInvertedAppearance(bool inverted);
  DrawScheme drawScheme() const { return static_cast<DrawScheme>(bar_->DrawScheme()); }
  void setDrawScheme(DrawScheme scheme) { bar_->SetDrawScheme(static_cast<TkyDrawScheme>(scheme)); }
  DrawStyle drawStyle() const { return static_cast<DrawStyle>(bar_->Style()); }
  void setDrawStyle(DrawStyle style) { bar_->SetStyle(static_cast<TkyDrawStyle>(style)); }
  BorderStyle borderStyle() const { return static_cast<BorderStyle>(bar_->BorderStyle()); }
  void setBorderStyle(BorderStyle style) { bar_->SetBorderStyle(static_cast<TkyBorderStyle>(style)); }
  int progressSplit() const { return bar_->ProgressSplit(); }
  void setProgressSplit(int percent) { bar_->SetProgressSplit(percent); }  // ignored outside 0..100
  bool isThemed() const { return bar_->UseWindowsThemes(); }
  void setThemed(bool themed) { bar_->SetUseWindowsThemes(themed); }
  bool isTotalVisible() const { return bar_->Options().Contains(dpDrawTotal); }
  void setTotalVisible(bool visible) { SetOption(dpDrawTotal, visible); }
  bool arePartsVisible() const { return bar_->Options().Contains(dpDrawItems); }
  void setPartsVisible(bool visible) { SetOption(dpDrawItems, visible); }
  bool isDenseSummary() const { return bar_->Options().Contains(dpDenseSummary); }
  void setDenseSummary(bool on) { SetOption(dpDenseSummary, on); }
  // Failed parts cross-hatched, parts with errors hatched one way (dpStatusPatterns).
  bool hasStatusPatterns() const { return bar_->Options().Contains(dpStatusPatterns); }
  void setStatusPatterns(bool on) { SetOption(dpStatusPatterns, on); }
  // The classic look takes its trough and frame from the palette (QPalette::Base, Dark) at
  // every paint, over the scheme's colours, which stay as they are. Off by default. A dark
  // palette (KyIsDarkPalette) gives the themed look its dark trough either way.
  bool hasPaletteColors() const { return paletteColors_; }
  void setPaletteColors(bool on);

  // Whether the bar fills from the right: a horizontal bar under a right-to-left layout
  // direction, unless inverted; or a vertical bar that is inverted (top to bottom).
  bool isMirrored() const;

  // What the tooltip says at a point in widget coordinates: the part, the total, or "".
  QString toolTipAt(QPoint pos);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

Q_SIGNALS:
  // The list or the look changed; a repaint is on its way.
  void changed();
  // The whole percent changed.
  void valueChanged(int value);
  // The status of the whole changed.
  void statusChanged(ky::KyProgressWidget::Status status);

protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;

  // Whether assistive technology listens, so that a paint works out the percent to announce
  // only then. QAccessible::isActive() by default.
  virtual bool AccessibilityActive() const;
  // Announces a new total percent (a QAccessibleValueChangeEvent). A paint calls it at most
  // once, and only when the percent differs from the one announced last.
  virtual void AnnounceValue(int percent);
  // Announces a new summary (a QAccessibleEvent DescriptionChanged), so that a client that keeps
  // the description reads it again. A paint calls it at most once, and only when the summary
  // differs from the one announced last.
  virtual void AnnounceDescription(const QString& summary);

private:
  // A change of the look: repaints. A change of the list: repaints when it shows (moves a
  // pixel of the bar, changes the text, or gives assistive technology something new). Both
  // then report it.
  void Changed();
  void ListChanged();
  void RequestPaint();
  bool ShowsChange();
  void Notify();
  void ReleaseGivenList();
  void ApplySizePolicy();
  void SetOption(TkyDrawPaintOption option, bool on);
  bool CheckPart(int index, const char* what) const;
  // Samples the rates, if the widget keeps them.
  void SampleRates();
  // Starts or stops the stripe's timer as visibility, the list and reducedMotion say.
  void UpdateBusyAnimation();
  // One frame of the stripe: update() of the busy places only.
  void BusyFrame();
  // The total band's least thickness at device pixels of `ratio`: the text's height when it
  // shows.
  std::int32_t TextBand(double ratio) const;
  // Paints the bar, and the text last formed (paintedText_) when `drawsText`, straight into the
  // image Qt redirects this paint to, without a QPainter (KyProgressPainter::PaintRedirected),
  // where that is known to give the painter's picture.
  bool PaintWithoutPainter(double ratio, TkyResourceStateList* list, const QColor& window, bool mirrored,
                           const KyPaletteLook& look, std::int32_t band, std::int32_t phase, bool drawsText);

  std::unique_ptr<TkyProgressBar> bar_;
  std::unique_ptr<TkyProgressRates> rates_;  // after bar_: goes before the bar's own list
  QTimer* ratesTimer_ = nullptr;
  KyAmountUnit unit_;
  TkyResourceStateList* given_ = nullptr;
  TkyProgressFeed* feed_ = nullptr;
  QTimer* feedTimer_ = nullptr;
  TNotifyEvent givenHandler_;  // the given list's handler before the widget took it
  KyProgressPainter painter_;
  TkyPaintedState painted_;                  // what the last paint showed of the list
  mutable KyProgressTextKeeper textKeeper_;  // text(), made again when what it reads changed
  QString paintedText_;                      // the text the last paint drew, when text shows
  bool paintRequested_ = false;              // update() called since the last paint
  TkyDrawOrientation policyOrientation_ = doHorisontal;
  int announcedPercent_ = -1;  // the value last announced to accessibility
  QString announcedSummary_;   // the summary last announced to accessibility
  int value_ = 0;              // the value last reported by valueChanged
  Status status_ = rsUnknown;  // the status last reported by statusChanged
  QString format_;
  bool textVisible_ = false;
  mutable int fontHeight_ = -1;  // the font's line height, read at the first paint after a change
  bool inverted_ = false;
  bool paletteColors_ = false;
  bool reducedMotion_ = false;
  QTimer* busyTimer_ = nullptr;
  QElapsedTimer busyClock_;  // the stripe's time, from the widget's making
};

}  // namespace ky
