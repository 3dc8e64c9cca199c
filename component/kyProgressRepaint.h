// Whether a change of a list since a bar's last paint of it moves a pixel: a painter that
// keeps what a paint showed asks it at each change, and a change that moves none costs no
// paint.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "component/kyProgressBar.h"
#include "component/kyProgressSummary.h"
#include "kyProgressExport.h"
#include "model/kyResourceState.h"

namespace ky {

// What one paint of a list by a bar showed, as far as a change of the list's parts can move it:
// the bands, the total's fill and status, every part's fill (through the list's record of
// changes, TkyResourceStateList::ChangesSince) or the dense summary's runs. Nothing else of
// the picture (the look, the size, the paint's inputs, text drawn over it) is kept: a painter
// repaints by itself when those change.
class KY_EXPORT TkyPaintedState {
public:
  TkyPaintedState();
  ~TkyPaintedState();
  TkyPaintedState(const TkyPaintedState&) = delete;
  TkyPaintedState& operator=(const TkyPaintedState&) = delete;

  // Records a paint of `list` (may be null) by `bar` over width x height device pixels with
  // `inputs`, as DrawProgress lays it out, and starts the list's record of changes.
  void Painted(const TkyProgressBar& bar, const TkyResourceStateList* list, std::int32_t width,
               std::int32_t height, const TkyPaintInputs& inputs);
  // Whether a paint of `list` by `bar` now could differ from the one recorded: true unless
  // only parts' amounts changed since, each keeping its fill's pixels (or, in the dense
  // summary, every run as it was), and the total's fill and status stayed as they were. A
  // change of a part's status counts as a move. True when nothing was recorded, for another
  // list, and when the bar's options or orientation differ from the paint's. A change found
  // to move nothing is not looked at again.
  bool Moved(const TkyProgressBar& bar, const TkyResourceStateList* list);
  // Forgets the paint: the next Moved is true.
  void Forget() { valid_ = false; }

private:
  bool valid_ = false;
  const TkyResourceStateList* list_ = nullptr;
  std::uint64_t checked_ = 0;  // the list's stamp up to which changes moved no pixel
  TkyDrawOrientation orientation_ = doHorisontal;
  TkyDrawPaintOptions options_;
  TRect totalBand_, itemBand_, totalFill_;
  TkyResourceStatus status_ = rsUnknown;
  std::int64_t totalSize_ = 0;
  std::int32_t denseLength_ = 0;  // the item band's length when the dense summary shows; else 0
  std::unique_ptr<TkyDenseSummary> dense_;
  std::shared_ptr<const std::vector<TkyDenseRun>> runs_;
};

}  // namespace ky
