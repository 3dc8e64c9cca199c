// The summary of a list with more parts than its band has pixels: what each pixel along the
// band shows when parts are far narrower than a pixel. Pure computation, no drawing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "kyProgressExport.h"
#include "model/kyResourceState.h"

namespace ky {

// A run of neighbouring pixels that show the same status, from Start (pixels from the
// band's near edge: its Left, or its Bottom when vertical) over Length pixels.
struct TkyDenseRun {
  std::int32_t Start;
  std::int32_t Length;
  TkyResourceStatus Status;

  friend bool operator==(const TkyDenseRun&, const TkyDenseRun&) = default;
};

// The filled runs of a band `length` pixels long. Pixel c stands for the amounts from
// c x TotalSize / length up to (c + 1) x TotalSize / length (exactly, not rounded), and looks
// at the parts whose range [Offset, Offset + Size) meets that share (a part of size 0 lies
// in the share that holds its Offset):
// - any of them rsFailed: the pixel shows rsFailed; else any rsErrors: rsErrors; else any
//   rsTerminated: rsTerminated. A failure among any number of parts is never averaged away;
// - otherwise the pixel is filled when at least half of its share is processed, each part
//   counting its Processed from its own Offset, at most its Size, in the status whose parts
//   processed most of it (a tie goes to rsProcess, then rsSuccess, then rsUnknown, then any
//   other value); else it is not filled and belongs to no run.
// Parts, or parts of parts, beyond TotalSize lie in no pixel. A length of 0 or less, or a
// TotalSize of 0 or less, gives no runs. The cost is in proportion to the parts plus the
// pixels, whatever the sizes.
KY_EXPORT std::vector<TkyDenseRun> SummarizeParts(const TkyResourceStateList& list, std::int32_t length);

// The same by the definition: every pixel's share against every part, in exact arithmetic.
// For tests; its cost is parts x pixels.
KY_EXPORT std::vector<TkyDenseRun> SummarizePartsPlain(const TkyResourceStateList& list, std::int32_t length);

// The summary of one list kept between paints: the per-pixel tallies behind SummarizeParts,
// so that after a change of a few parts' Processed or Status the runs are brought up to
// date from those changes alone (the list's record, TkyResourceStateList::ChangesSince)
// instead of from every part. Anything else (another list or band length, parts added,
// removed or moved, TotalSize, too many changes) makes it count every part again. The runs
// are always those SummarizeParts gives.
class KY_EXPORT TkyDenseSummary {
public:
  TkyDenseSummary();
  ~TkyDenseSummary();
  TkyDenseSummary(const TkyDenseSummary&) = delete;
  TkyDenseSummary& operator=(const TkyDenseSummary&) = delete;

  // The runs of list over a band length pixels long. An unchanged list gets the same runs
  // object again; the object a caller holds stays as it was whatever happens later.
  std::shared_ptr<const std::vector<TkyDenseRun>> Runs(const TkyResourceStateList& list, std::int32_t length);

  class TTally;

private:
  std::unique_ptr<TTally> tally_;
  const TkyResourceStateList* list_ = nullptr;
  std::uint64_t stamp_ = 0;
  std::int32_t length_ = 0;
  std::int64_t totalSize_ = 0;
  std::shared_ptr<const std::vector<TkyDenseRun>> runs_;
};

}  // namespace ky
