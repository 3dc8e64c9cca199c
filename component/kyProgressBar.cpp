// TkyProgressBar: construction, properties, the change flow and the events.
#include "component/kyProgressBar.h"

namespace ky {

namespace {
// Here, beside the constructor, so that the registration is linked wherever the bar is.
[[maybe_unused]] const bool registered = (RegisterProgressBarClasses(), true);
}  // namespace

TkyProgressBar::TkyProgressBar(TComponent* AOwner)
    : TGraphicControl(AOwner),
      colors_(std::make_unique<TkyDrawColors>(this)),
      themedStyles_(std::make_unique<TkyThemedDrawStyles>(this)) {
  SetWidth(150);
  SetHeight(GetSystemMetrics(SM_CYVSCROLL));
  // The first scheme is put in place directly, without asking whether visual styles are
  // available. In a constructor C++ calls this class's own GetDefaultDrawScheme, not a
  // descendant's override: a descendant that wants another first scheme sets it itself.
  useWindowsThemes_ = true;
  drawScheme_ = GetDefaultDrawScheme();
  // Ends in Changed, which paints nothing yet: the bar has no parent.
  ApplyDrawScheme();
}

TkyProgressBar::~TkyProgressBar() {
  // The list must not report to a bar that is half gone.
  if (stateList_) stateList_->SetOnChanged(nullptr);
  stateList_.reset();
  themedStyles_.reset();
  colors_.reset();
}

void TkyProgressBar::SetOptions(TkyDrawPaintOptions v) {
  if (v == options_) return;
  options_ = v;
  Changed();
}

// A themed scheme moves to its twin first (one paint, two reports), then the bar paints and
// reports once more for the orientation itself.
void TkyProgressBar::SetOrientation(TkyDrawOrientation v) {
  if (v == orientation_) return;
  orientation_ = v;
  AdjustDrawScheme(v);
  Changed();
}

void TkyProgressBar::SetStyle(TkyDrawStyle v) {
  if (v == style_) return;
  style_ = v;
  SwitchToCustomScheme();
  Changed();
}

void TkyProgressBar::SetBorderStyle(TkyBorderStyle v) {
  if (v == borderStyle_) return;
  borderStyle_ = v;
  SwitchToCustomScheme();
  Changed();
}

// A percentage of the cross direction; anything outside 0..100 is ignored without notice.
void TkyProgressBar::SetProgressSplit(std::int32_t v) {
  if (v == progressSplit_ || v < 0 || v > 100) return;
  progressSplit_ = v;
  SwitchToCustomScheme();
  Changed();
}

void TkyProgressBar::SetColors(const TPersistent* v) { colors_->Assign(v); }

void TkyProgressBar::SetThemedStyles(const TPersistent* v) { themedStyles_->Assign(v); }

TkyResourceStateList* TkyProgressBar::GetStateList() {
  if (!stateList_) stateList_.reset(CreateStateList());
  return stateList_.get();
}

TkyResourceStateList* TkyProgressBar::CreateStateList() {
  auto list = std::make_unique<TkyResourceStateList>();
  list->SetOnChanged([this](TObject* Sender) { StateListChanged(Sender); });
  return list.release();
}

void TkyProgressBar::StateListChanged(TObject* /*Sender*/) { Changed(); }

// Paints at once rather than invalidating, so every change is on screen before the call
// that made it returns; Paint itself declines while the bar cannot be painted.
void TkyProgressBar::Changed() {
  Paint();
  DoChanged();
}

void TkyProgressBar::DoChanged() {
  if (onChanged_) onChanged_(this);
}

void TkyProgressBar::DoPaint(TkyResourceStateList*& AState) {
  if (onPaint_) onPaint_(this, AState);
}

void TkyProgressBar::DoCustomDraw(TkyProgressBarItemType AItemType, TCanvas* ACanvas, const TRect& ARect,
                                  TColor AColor, bool& Handled) {
  // The handler receives its own copy of the rectangle.
  if (onCustomDraw_) onCustomDraw_(this, AItemType, ACanvas, ARect, AColor, Handled);
}

}  // namespace ky
