// The settings objects of a progress bar: classic colours and visual-style numbers.
#include "component/kyProgressBar.h"

namespace ky {

void TkyBarSettings::Changed() {
  GetOwner()->SwitchToCustomScheme();
  GetOwner()->Changed();
}

// --- TkyDrawColors ---------------------------------------------------------------------

TkyDrawColors::TkyDrawColors(TkyProgressBar* AOwner)
    : TkyBarSettings(AOwner),
      totalColors_(std::make_unique<TkyStatusColors>(this)),
      itemColors_(std::make_unique<TkyStatusColors>(this)) {}

TkyDrawColors::~TkyDrawColors() {
  // Freed in the reverse order of creation.
  itemColors_.reset();
  totalColors_.reset();
}

void TkyDrawColors::SetBackGround(TColor v) { SetReported(backGround_, v); }

void TkyDrawColors::SetFrame(TColor v) { SetReported(frame_, v); }

void TkyDrawColors::SetItemColors(const TPersistent* v) { itemColors_->Assign(v); }

void TkyDrawColors::SetTotalColors(const TPersistent* v) { totalColors_->Assign(v); }

// Three reports from one copy: the total colours report once they are in place, the item
// colours once they are, and the whole object at the end. Each report repaints the bar, so
// a handler sees the intermediate states.
void TkyDrawColors::Assign(const TPersistent* Source) {
  const auto* source = dynamic_cast<const TkyDrawColors*>(Source);
  if (source == nullptr) {
    TPersistent::Assign(Source);
    return;
  }
  frame_ = source->frame_;
  backGround_ = source->backGround_;
  totalColors_->Assign(source->totalColors_.get());
  itemColors_->Assign(source->itemColors_.get());
  Changed();
}

void TkyDrawColors::LoadScheme(TkyDrawScheme scheme) {
  const TkyDrawSchemeValues& row = DrawSchemeValues(scheme);
  frame_ = row.Frame;
  backGround_ = row.BackGround;
  itemColors_->LoadValues(row.ItemColors);
  totalColors_->LoadValues(row.TotalColors);
}

// --- TkyThemedDrawStyles ---------------------------------------------------------------

TkyThemedDrawStyles::TkyThemedDrawStyles(TkyProgressBar* AOwner)
    : TkyBarSettings(AOwner),
      totalStates_(std::make_unique<TkyThemedStatusStates>(this)),
      itemStates_(std::make_unique<TkyThemedStatusStates>(this)) {}

TkyThemedDrawStyles::~TkyThemedDrawStyles() {
  itemStates_.reset();
  totalStates_.reset();
}

void TkyThemedDrawStyles::SetBar(std::int32_t v) { SetReported(bar_, v); }

void TkyThemedDrawStyles::SetBarState(std::int32_t v) { SetReported(barState_, v); }

void TkyThemedDrawStyles::SetItem(std::int32_t v) { SetReported(item_, v); }

void TkyThemedDrawStyles::SetTotal(std::int32_t v) { SetReported(total_, v); }

void TkyThemedDrawStyles::SetMoveOverlay(std::int32_t v) { SetReported(moveOverlay_, v); }

void TkyThemedDrawStyles::SetPulseOverlay(std::int32_t v) { SetReported(pulseOverlay_, v); }

void TkyThemedDrawStyles::SetItemStates(const TPersistent* v) { itemStates_->Assign(v); }

void TkyThemedDrawStyles::SetTotalStates(const TPersistent* v) { totalStates_->Assign(v); }

// Three reports, as for the colours: after the item states, after the total states, and at
// the end, each seeing the values copied so far.
void TkyThemedDrawStyles::Assign(const TPersistent* Source) {
  const auto* source = dynamic_cast<const TkyThemedDrawStyles*>(Source);
  if (source == nullptr) {
    TPersistent::Assign(Source);
    return;
  }
  bar_ = source->bar_;
  barState_ = source->barState_;
  item_ = source->item_;
  itemStates_->Assign(source->itemStates_.get());
  total_ = source->total_;
  totalStates_->Assign(source->totalStates_.get());
  moveOverlay_ = source->moveOverlay_;
  pulseOverlay_ = source->pulseOverlay_;
  Changed();
}

void TkyThemedDrawStyles::LoadScheme(TkyDrawScheme scheme) {
  const TkyDrawSchemeValues& row = DrawSchemeValues(scheme);
  bar_ = row.Bar;
  barState_ = row.BarState;
  item_ = row.Item;
  itemStates_->LoadValues(row.ItemStates);
  total_ = row.Total;
  totalStates_->LoadValues(row.TotalStates);
  moveOverlay_ = row.MoveOverlay;
  pulseOverlay_ = row.PulseOverlay;
}

}  // namespace ky
