// TkyProgressBar: a windowless control that paints the total progress of an operation and
// the progress of each of its parts, coloured or styled by status, classic or themed,
// horizontally or vertically; and its settings objects and draw schemes.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "component/kyProgressLayout.h"
#include "component/kyProgressSummary.h"
#include "kyProgressExport.h"
#include "model/kyResourceState.h"
#include "toolkit/controls/Controls.h"
#include "toolkit/graphics/Graphics.h"

namespace ky {

enum TkyDrawStyle : std::uint8_t { ds3D, dsFlat };
enum TkyBorderStyle : std::uint8_t { bsNone, bsFrame };
enum TkyDrawScheme : std::uint8_t {
  dsCustom,
  dsWindowsXP_1,
  dsWindowsXP_2,
  dsWindowsXP_3,
  dsWindowsTheme_1,
  dsWindowsThemeVert_1,
  dsWindowsTheme_2,
  dsWindowsThemeVert_2,
  dsWindowsThemeXP,
  dsWindowsThemeXPVert,
  // Classic, in six status colours that stay apart for the common colour-vision deficiencies.
  // Last, so that the values before it keep their numbers.
  dsColorSafe,
};
enum TkyProgressBarItemType : std::uint8_t { gitFrame, gitBackGround, gitProcessTotal, gitProcessItem };

class TkyProgressBar;
class TkyDrawColors;
class TkyThemedDrawStyles;

// Handled is false on entry; a handler that paints the element itself sets it to true.
// ARect is a copy: changing it does not move what the bar paints.
using TkyProgressBarCustomDraw =
    std::function<void(TObject* Sender, TkyProgressBarItemType AItemType, TCanvas* ACanvas, TRect ARect,
                       TColor AColor, bool& Handled)>;
// Lets a handler supply the list to paint instead of the bar's own.
using TkyProgressBarPaint = std::function<void(TObject* Sender, TkyResourceStateList*& AState)>;

// --- Settings --------------------------------------------------------------------------

// Six values, one per TkyResourceStatus, that report every change to their owner.
// TkyStatusColors and TkyThemedStatusStates share this shape but never assign to each other.
template <typename Self, typename Owner>
class TkyStatusValues : public TPersistent {
public:
  using Values = std::array<std::int32_t, 6>;

  explicit TkyStatusValues(Owner* AOwner) : owner_(AOwner) {}

  std::int32_t StatusUnknown() const { return values_[rsUnknown]; }
  std::int32_t StatusSuccess() const { return values_[rsSuccess]; }
  std::int32_t StatusFailed() const { return values_[rsFailed]; }
  std::int32_t StatusErrors() const { return values_[rsErrors]; }
  std::int32_t StatusProcess() const { return values_[rsProcess]; }
  std::int32_t StatusTerminated() const { return values_[rsTerminated]; }
  void SetStatusUnknown(std::int32_t v) { SetValue(rsUnknown, v); }
  void SetStatusSuccess(std::int32_t v) { SetValue(rsSuccess, v); }
  void SetStatusFailed(std::int32_t v) { SetValue(rsFailed, v); }
  void SetStatusErrors(std::int32_t v) { SetValue(rsErrors, v); }
  void SetStatusProcess(std::int32_t v) { SetValue(rsProcess, v); }
  void SetStatusTerminated(std::int32_t v) { SetValue(rsTerminated, v); }

  // The value for a status; one outside the six reads as rsUnknown's (KnownStatus).
  std::int32_t operator[](TkyResourceStatus status) const { return values_[KnownStatus(status)]; }
  const Values& AllValues() const { return values_; }

  // Takes six values in status order without comparing and without reporting.
  virtual void LoadValues(const Values& values) { values_ = values; }

  // From the same class: copies all six and reports once, even when nothing differs.
  void Assign(const TPersistent* Source) override {
    if (auto* source = dynamic_cast<const Self*>(Source)) {
      values_ = source->values_;
      owner_->Changed();
    } else {
      TPersistent::Assign(Source);
    }
  }

  Owner* GetOwner() const { return owner_; }

private:
  void SetValue(TkyResourceStatus status, std::int32_t v) {
    if (values_[status] == v) return;
    values_[status] = v;
    owner_->Changed();
  }

  Owner* owner_;
  Values values_{};
};

class TkyStatusColors : public TkyStatusValues<TkyStatusColors, TkyDrawColors> {
public:
  using TkyStatusValues::TkyStatusValues;
};

class TkyThemedStatusStates : public TkyStatusValues<TkyThemedStatusStates, TkyThemedDrawStyles> {
public:
  using TkyStatusValues::TkyStatusValues;
};

// What the two settings objects share: the bar they belong to, and how a change made
// through a property reaches it.
class KY_EXPORT TkyBarSettings : public TPersistent {
public:
  explicit TkyBarSettings(TkyProgressBar* AOwner) : owner_(AOwner) {}

  // Switches the bar to the custom scheme, then repaints it and fires its OnChanged.
  virtual void Changed();
  // Puts a scheme's row in place without reporting.
  virtual void LoadScheme(TkyDrawScheme scheme) = 0;

  TkyProgressBar* GetOwner() const { return owner_; }

protected:
  // The setters of single values: an equal value does nothing, a new one reports.
  template <typename T>
  void SetReported(T& field, T value) {
    if (field == value) return;
    field = value;
    Changed();
  }

private:
  TkyProgressBar* owner_;
};

// Colours of the classic look.
class KY_EXPORT TkyDrawColors : public TkyBarSettings {
public:
  explicit TkyDrawColors(TkyProgressBar* AOwner);
  ~TkyDrawColors() override;

  TColor BackGround() const { return backGround_; }
  void SetBackGround(TColor v);
  TColor Frame() const { return frame_; }
  void SetFrame(TColor v);
  TkyStatusColors* ItemColors() const { return itemColors_.get(); }
  void SetItemColors(const TPersistent* v);  // copies into the owned object (its Assign)
  TkyStatusColors* TotalColors() const { return totalColors_.get(); }
  void SetTotalColors(const TPersistent* v);

  void Assign(const TPersistent* Source) override;
  void LoadScheme(TkyDrawScheme scheme) override;

private:
  TColor backGround_ = 0;
  TColor frame_ = 0;
  std::unique_ptr<TkyStatusColors> totalColors_;  // created first, freed last
  std::unique_ptr<TkyStatusColors> itemColors_;
};

// Visual-style part and state numbers of the themed look.
class KY_EXPORT TkyThemedDrawStyles : public TkyBarSettings {
public:
  explicit TkyThemedDrawStyles(TkyProgressBar* AOwner);
  ~TkyThemedDrawStyles() override;

  std::int32_t Bar() const { return bar_; }
  void SetBar(std::int32_t v);
  std::int32_t BarState() const { return barState_; }
  void SetBarState(std::int32_t v);
  std::int32_t Item() const { return item_; }
  void SetItem(std::int32_t v);
  TkyThemedStatusStates* ItemStates() const { return itemStates_.get(); }
  void SetItemStates(const TPersistent* v);
  std::int32_t Total() const { return total_; }
  void SetTotal(std::int32_t v);
  TkyThemedStatusStates* TotalStates() const { return totalStates_.get(); }
  void SetTotalStates(const TPersistent* v);
  std::int32_t MoveOverlay() const { return moveOverlay_; }
  void SetMoveOverlay(std::int32_t v);
  std::int32_t PulseOverlay() const { return pulseOverlay_; }
  void SetPulseOverlay(std::int32_t v);

  void Assign(const TPersistent* Source) override;
  void LoadScheme(TkyDrawScheme scheme) override;

private:
  std::int32_t bar_ = 0;
  std::unique_ptr<TkyThemedStatusStates> totalStates_;  // created first, freed last
  std::unique_ptr<TkyThemedStatusStates> itemStates_;
  std::int32_t barState_ = 0;
  std::int32_t pulseOverlay_ = 0;
  std::int32_t moveOverlay_ = 0;
  std::int32_t total_ = 0;
  std::int32_t item_ = 0;
};

// One row of the scheme table.
struct TkyDrawSchemeValues {
  TkyDrawStyle Style;
  TkyBorderStyle BorderStyle;
  std::int32_t ProgressSplit;
  bool UseWindowsThemes;  // not applied for dsCustom
  TColor BackGround;
  TColor Frame;
  TkyStatusColors::Values ItemColors;
  TkyStatusColors::Values TotalColors;
  std::int32_t Item;
  TkyThemedStatusStates::Values ItemStates;
  std::int32_t Total;
  TkyThemedStatusStates::Values TotalStates;
  std::int32_t Bar;
  std::int32_t BarState;
  std::int32_t MoveOverlay;
  std::int32_t PulseOverlay;
};
KY_EXPORT const TkyDrawSchemeValues& DrawSchemeValues(TkyDrawScheme scheme);

// --- The control -----------------------------------------------------------------------

// What varies from one paint of a bar to the next, as a painter for another toolkit knows it
// at the time of the paint: passed with the paint, never stored on the bar or reported. The
// defaults paint the bar's stored look as it is. Fields may be added; a new one defaults to
// the plain paint.
struct TkyPaintInputs {
  // How thick the frame and the bands of the 3D shading are painted, in percent of their
  // one-pixel and two-pixel thickness: a painter at a device pixel ratio of 2 passes 200, so
  // that they keep their proportions. A value outside 1..1000 paints as 100.
  std::int32_t LineScale = 100;
  // What a see-through themed trough shows when the bar has no parent control to paint
  // behind it, as when it paints for a widget of another toolkit. clNone adds nothing.
  TColor Backdrop = clNone;
  // Whether the fills run from the far end of the bar: right to left, or top to bottom.
  // Every fill's place mirrors exactly along its band (MirrorAlong); the shading keeps its
  // light where it is.
  bool Mirrored = false;
  // Whether the bar paints on a dark window: the themed look paints the dark twin of its
  // trough and frame (DarkTroughPart), and a themed bar without a frame shows the Backdrop
  // (when one is set) instead of its light background. Fills keep their colours; the classic
  // look is unchanged.
  bool Dark = false;
  // The least thickness of the total band across the bar, in pixels, when both bands show:
  // a painter that writes text in the total band passes the text's height. The band takes
  // what it needs from the item band, leaving that at least a third of the inside. 0 or less
  // leaves ProgressSplit alone.
  std::int32_t MinTotalBand = 0;
  // Colours in place of Colors()->BackGround() and Colors()->Frame(), as for a widget that
  // follows its palette; clNone keeps the stored one.
  TColor BackGround = clNone;
  TColor Frame = clNone;
  // Where the moving stripe of work of unknown size lies in its place: 0 puts it just before
  // the place's start, kBusyPhases just past its end, moving along the bar as the fills grow.
  // A value outside 0..kBusyPhases paints as 0. A painter that animates passes the moment's.
  static constexpr std::int32_t kBusyPhases = 65536;
  std::int32_t BusyPhase = 0;

  // The line scale this paint uses: LineScale, or 100 outside 1..1000.
  std::int32_t EffectiveLineScale() const { return LineScale >= 1 && LineScale <= 1000 ? LineScale : 100; }
  // A line of `pixels` at the line scale, rounded half up, at least one pixel.
  std::int32_t ScaledLine(std::int32_t pixels) const {
    const std::int64_t scaled = (std::int64_t{pixels} * EffectiveLineScale() + 50) / 100;
    return scaled < 1 ? 1 : static_cast<std::int32_t>(scaled);
  }
  // The phase this paint uses: BusyPhase, or 0 outside 0..kBusyPhases.
  std::int32_t EffectiveBusyPhase() const {
    return BusyPhase >= 0 && BusyPhase <= kBusyPhases ? BusyPhase : 0;
  }
  friend bool operator==(const TkyPaintInputs&, const TkyPaintInputs&) = default;
};

class KY_EXPORT TkyProgressBar : public TGraphicControl {
public:
  explicit TkyProgressBar(TComponent* AOwner);
  ~TkyProgressBar() override;

  // Published properties, in the order they are stored.
  TkyDrawPaintOptions Options() const { return options_; }
  void SetOptions(TkyDrawPaintOptions v);
  TkyDrawOrientation Orientation() const { return orientation_; }
  void SetOrientation(TkyDrawOrientation v);
  bool UseWindowsThemes() const { return useWindowsThemes_; }
  void SetUseWindowsThemes(bool v);
  TkyDrawScheme DrawScheme() const { return drawScheme_; }
  void SetDrawScheme(TkyDrawScheme v);
  TkyDrawStyle Style() const { return style_; }
  void SetStyle(TkyDrawStyle v);
  TkyBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TkyBorderStyle v);
  std::int32_t ProgressSplit() const { return progressSplit_; }
  void SetProgressSplit(std::int32_t v);  // ignored outside 0..100
  TkyDrawColors* Colors() const { return colors_.get(); }
  void SetColors(const TPersistent* v);  // copied into the owned object
  TkyThemedDrawStyles* ThemedStyles() const { return themedStyles_.get(); }
  void SetThemedStyles(const TPersistent* v);

  const TNotifyEvent& OnChanged() const { return onChanged_; }
  void SetOnChanged(TNotifyEvent e) { onChanged_ = std::move(e); }
  const TkyProgressBarCustomDraw& OnCustomDraw() const { return onCustomDraw_; }
  void SetOnCustomDraw(TkyProgressBarCustomDraw e) { onCustomDraw_ = std::move(e); }
  const TkyProgressBarPaint& OnPaint() const { return onPaint_; }
  void SetOnPaint(TkyProgressBarPaint e) { onPaint_ = std::move(e); }

  // The bar's own list, created on first use with its change callback hooked.
  virtual TkyResourceStateList* GetStateList();
  // Paints a list (or none) with this bar's look into any rectangle of any canvas, through
  // one off-screen bitmap copied to the target in one step.
  void DrawProgress(TkyResourceStateList* AState, TCanvas* ACanvas, const TRect& ARect);
  // The same, with what varies from one paint to the next given for this paint alone; the
  // bar's settings stay as they are. Plain inputs paint exactly as the form above.
  void DrawProgress(TkyResourceStateList* AState, TCanvas* ACanvas, const TRect& ARect,
                    const TkyPaintInputs& AInputs);

  // Paints at once (as far as the bar can be painted now), then fires OnChanged.
  virtual void Changed();
  // Sets DrawScheme to dsCustom and does nothing else.
  void SwitchToCustomScheme();
  // Puts the row of the current scheme in place, then Changed.
  void ApplyDrawScheme();

  // Painting steps, in the bar's current look, on any canvas.
  void DrawBackground(TCanvas* ACanvas, const TRect& ARect);
  void DrawFrame(TCanvas* ACanvas, const TRect& ARect);
  void DrawClassicFill(TCanvas* ACanvas, const TRect& ARect, TColor AColor);
  void DrawThemedFill(TCanvas* ACanvas, const TRect& ARect, std::int32_t APart, std::int32_t AState,
                      std::int32_t AMoveOverlay, std::int32_t APulseOverlay);
  TColor ShiftColor(TColor AColor, std::int32_t ADelta) const;
  // A busy place: the process fill of the total (total) or of the items over the whole place,
  // and the stripe over it at the paint's BusyPhase, classic or themed.
  void DrawBusyPlace(TCanvas* ACanvas, const TRect& ABand, const TRect& APlace, bool total);

  // The inputs of the paint in progress (DrawProgress's last argument), the plain ones
  // outside a paint: what the painting steps read besides the bar's settings.
  const TkyPaintInputs& PaintInputs() const { return paint_; }
  // A line of `pixels` at the line scale of the paint in progress.
  std::int32_t ScaledLine(std::int32_t pixels) const { return paint_.ScaledLine(pixels); }
  // A fill of the band as this bar places it in a paint: as it is, or mirrored along the
  // band (MirrorAlong) when the paint is mirrored.
  TRect PlaceFill(const TRect& band, const TRect& fill) const { return PlaceFill(band, fill, paint_); }
  TRect PlaceFill(const TRect& band, const TRect& fill, const TkyPaintInputs& inputs) const {
    return inputs.Mirrored ? MirrorAlong(band, Orientation(), fill) : fill;
  }
  // The bands inside `inner` as this bar paints them: LayoutBands with ProgressSplit, the
  // total band widened to the paint's MinTotalBand.
  TkyProgressBands Bands(const TRect& inner) const { return Bands(inner, paint_); }
  TkyProgressBands Bands(const TRect& inner, const TkyPaintInputs& inputs) const;
  // Whether a paint with these inputs sets every pixel of its target, whatever lay there, to
  // an opaque colour: the classic look, the themed one without a frame, and a framed themed
  // one whose see-through trough shows the backdrop; never while a handler or a derived
  // class can watch the steps. Such a paint goes straight into the target's pixels where
  // the whole target shows on its device.
  bool PaintsEveryPixel(const TkyPaintInputs& inputs) const;
  // The background and frame colours of the paint in progress: the paint's own, or the
  // stored ones.
  TColor PaintBackGround() const;
  TColor PaintFrame() const;

  // A busy list (TkyResourceStateList::Busy) shows the process fill over the whole total band
  // (the item band when no total shows, under the parts) and a stripe over it, at the paint's
  // BusyPhase; a busy part its whole place.
  static constexpr std::int32_t kBusyPhases = TkyPaintInputs::kBusyPhases;
  // The places a paint of AState into ARect with these inputs shows busy, in ARect's
  // coordinates: the busy list's band, then each busy part's place. More than maxPlaces of them
  // give one rectangle, the bounds of all. Empty when nothing is busy. Lets a painter repaint
  // only what moves.
  std::vector<TRect> BusyPlaces(const TkyResourceStateList* AState, const TRect& ARect,
                                const TkyPaintInputs& inputs = {}, std::size_t maxPlaces = 32) const;

protected:
  virtual TkyResourceStateList* CreateStateList();
  virtual void DoChanged();
  virtual void DoPaint(TkyResourceStateList*& AState);
  virtual void DoCustomDraw(TkyProgressBarItemType AItemType, TCanvas* ACanvas, const TRect& ARect,
                            TColor AColor, bool& Handled);
  virtual void AdjustDrawScheme(TkyDrawOrientation ANewOrientation);
  // The scheme of a new bar and of UseWindowsThemes switched on. Called in the constructor,
  // where C++ calls this class's own version.
  virtual TkyDrawScheme GetDefaultDrawScheme();

  void Paint() override;
  // Frame, background, total and items on `canvas` over r = (0, 0, W, H).
  void PaintSteps(TkyResourceStateList* AState, TCanvas* canvas, TRect r);
  void DrawTotal(TkyResourceStateList* AState, TCanvas* ACanvas, const TRect& ABand);
  void DrawItems(TkyResourceStateList* AState, TCanvas* ACanvas, const TRect& ABand);
  void DrawItem(TkyResourceStateList* AState, TkyResourceStateItem* AItem, TCanvas* ACanvas,
                const TRect& ABand);

private:
  // Whether anything outside this class can observe the steps of a paint after DoPaint: an
  // OnCustomDraw handler, or a derived class, whose DoCustomDraw (the one virtual a paint
  // calls on its way through the frame, background, total and items) may watch, replace or
  // stop any step. Only when nothing can may a paint leave out steps that paint nothing (the
  // walk's empty items, the clearing of a bitmap the classic look covers). Every derived
  // class counts as observing, whether it overrides DoCustomDraw or not: C++ cannot ask
  // which virtuals a class overrides, and so a virtual added later is covered too.
  bool PaintStepsObservable() const;
  // Whether the themed trough of a paint with these inputs lets what lies behind it show.
  bool TroughSeeThrough(const TkyPaintInputs& inputs) const;
  void StateListChanged(TObject* Sender);

  TkyDrawScheme drawScheme_ = dsCustom;
  TkyDrawPaintOptions options_{dpDrawTotal, dpDrawItems};
  TkyDrawOrientation orientation_ = doHorisontal;
  std::unique_ptr<TkyDrawColors> colors_;
  std::unique_ptr<TkyThemedDrawStyles> themedStyles_;
  std::int32_t progressSplit_ = 0;
  TkyDrawStyle style_ = ds3D;
  TkyBorderStyle borderStyle_ = bsNone;
  std::unique_ptr<TkyResourceStateList> stateList_;
  TNotifyEvent onChanged_;
  TkyProgressBarCustomDraw onCustomDraw_;
  TkyProgressBarPaint onPaint_;
  bool useWindowsThemes_ = false;
  // The dense summary of the last list painted with dpDenseSummary, kept between paints:
  // an unchanged list is painted again from its runs, a list with a few changed parts costs
  // those parts.
  TkyDenseSummary denseSummary_;
  // Set by DrawProgress for the length of one paint, and put back after it.
  TkyPaintInputs paint_;
  // Set by DrawProgress when the bitmap it paints on holds no pixels yet and DrawFrame, the
  // first step, paints the see-through trough as over a cleared one; DrawFrame takes it.
  bool troughOverCleared_ = false;
};

// value + delta when that lies in 0..255, otherwise value unchanged (no clamping).
KY_EXPORT std::int32_t ShiftChannel(std::int32_t value, std::int32_t delta);

// Enters the bar, its settings classes and their enumerations in the property registry.
// Runs by itself at start-up wherever the bar is linked; running it again is harmless.
KY_EXPORT void RegisterProgressBarClasses();

}  // namespace ky
