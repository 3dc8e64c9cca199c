// Whether a change since a bar's last paint of a list moves a pixel.
#include "component/kyProgressRepaint.h"

namespace ky {

TkyPaintedState::TkyPaintedState() = default;
TkyPaintedState::~TkyPaintedState() = default;

// Takes the snapshot that Moved compares against. The list pointer is kept only for comparison;
// Moved reads through the list passed to it.
void TkyPaintedState::Painted(const TkyProgressBar& bar, const TkyResourceStateList* list, std::int32_t width,
                              std::int32_t height, const TkyPaintInputs& inputs) {
  valid_ = true;
  list_ = list;
  orientation_ = bar.Orientation();
  options_ = bar.Options();
  // Cleared before the null return, so no dense state of an earlier paint outlives it.
  runs_.reset();
  denseLength_ = 0;
  if (list == nullptr) return;
  // The layout DrawProgress gives the same surface.
  TRect inner = Rect(0, 0, width, height);
  if (bar.BorderStyle() == bsFrame) InflateRect(inner, -inputs.ScaledLine(1), -inputs.ScaledLine(1));
  const TkyProgressBands bands = bar.Bands(inner, inputs);
  totalBand_ = bands.Total;
  itemBand_ = bands.Item;
  totalSize_ = list->TotalSize();
  status_ = list->GetStatus();
  totalFill_ = TotalFillRect(totalBand_, orientation_, list->GetTotalProcessed(), totalSize_);
  const std::int32_t length = kyprogress_layout::BandLength(itemBand_, orientation_);
  // More parts than pixels: a 200-pixel band switches at 201 parts, not at 200.
  if (options_.Contains(dpDrawItems) && options_.Contains(dpDenseSummary) && list->Count() > length) {
    denseLength_ = length;
    // Kept across paints, so its tally can be updated from the list's changes instead of
    // recounted.
    if (dense_ == nullptr) dense_ = std::make_unique<TkyDenseSummary>();
    runs_ = dense_->Runs(*list, length);
  }
  checked_ = list->ChangeStamp();
  // Starts the record, which holds the changes from here on.
  list->ChangesSince(checked_, [](const TkyPartChange&) {});
}

bool TkyPaintedState::Moved(const TkyProgressBar& bar, const TkyResourceStateList* list) {
  if (!valid_ || list != list_ || bar.Orientation() != orientation_ || !(bar.Options() == options_))
    return true;
  if (list == nullptr) return false;
  bool moved = false;
  // The callback cannot end the walk, so it skips the rest once a move is found. A false result
  // means the changes are unknown, which counts as a move.
  const bool described = list->ChangesSince(checked_, [&](const TkyPartChange& change) {
    if (moved) return;
    if (change.OldStatus != change.NewStatus) {
      moved = true;
      return;
    }
    // The dense summary's pixels are compared as runs below; single fills here.
    if (denseLength_ == 0 && options_.Contains(dpDrawItems) &&
        ItemFillRect(itemBand_, orientation_, change.Offset, change.OldProcessed, totalSize_) !=
            ItemFillRect(itemBand_, orientation_, change.Offset, change.NewProcessed, totalSize_))
      moved = true;
  });
  // checked_ stays put here, so these changes are still pending until the next Painted.
  if (!described || moved) return true;
  if (totalSize_ > 0) {
    if (list->GetStatus() != status_) return true;
    if (options_.Contains(dpDrawTotal) &&
        TotalFillRect(totalBand_, orientation_, list->GetTotalProcessed(), totalSize_) != totalFill_)
      return true;
    if (denseLength_ > 0) {
      auto runs = dense_->Runs(*list, denseLength_);
      // Compares contents, as Runs builds a new vector whenever the stamp differs. runs_ is set
      // whenever denseLength_ is positive.
      if (*runs != *runs_) return true;
      runs_ = std::move(runs);
    }
  }
  // Later changes may start from here because everything up to this stamp left the painted pixels
  // as they were.
  checked_ = list->ChangeStamp();
  return false;
}

}  // namespace ky
