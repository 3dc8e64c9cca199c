/*
 * Builds progress bars in fixed, repeatable states for the benchmarks, and works out the plain
 * rectangles that paint the same picture. MakeBar sets up look and orientation and has FillList
 * load the parts, which come from a cache of lists already built. ClassicFillOps goes the other
 * way: it reads a finished bar's colours, options and list and turns them into fills, back to
 * front. The target table and the list cache live for the whole run, and the cache has no lock, so
 * scenes are to be set up from one thread.
 */
#include "bench/BenchScenes.h"

#include <stdexcept>
#include <utility>

#include "toolkit/themes/Themes.h"

using namespace ky;

namespace kybench {

// Built at the first call and kept, so references from here and from TargetNamed stay valid. The
// last target covers x 220 to 296 and y 34 to 50 of its 400 x 120 surface.
const std::vector<TTarget>& Targets() {
  static const std::vector<TTarget> targets = {
      {"518x25", 518, 25, 518, 25, 0, 0, doHorisontal},
      {"25x181", 25, 181, 25, 181, 0, 0, doVertical},
      // A cell of a report-style list view: the third column of the second row.
      {"76x16", 76, 16, 400, 120, 220, 34, doHorisontal},
  };
  return targets;
}

const TTarget& TargetNamed(const std::string& name) {
  for (const TTarget& t : Targets())
    if (name == t.Name) return t;
  throw std::invalid_argument("no target " + name);
}

const char* LookName(TLook look) {
  switch (look) {
    case lk3D: return "3d";
    case lkFlat: return "flat";
    case lkThemed: return "themed";
  }
  // Reached only by a value outside the enum.
  return "?";
}

void FillList(TkyResourceStateList& list, std::int64_t parts) {
  // A list is built once per part count and copied: Assign keeps the parts as they are and
  // notifies the bar once, where building would notify it once a part.
  static std::vector<std::pair<std::int64_t, std::unique_ptr<TkyResourceStateList>>> built;
  TkyResourceStateList* source = nullptr;
  for (auto& [count, l] : built)
    if (count == parts) source = l.get();
  if (source == nullptr) {
    auto fresh = std::make_unique<TkyResourceStateList>();
    fresh->InitItems(parts, kTotalSize);
    for (int i = 0; i < fresh->Count(); ++i) {
      TkyResourceStateItem* item = fresh->Items(i);
      // With 5 parts each is 600,000 long and gets 200,000 processed; with 10,000 parts the
      // numbers are 300 and 100.
      fresh->SetProcessed(item, item->Size() / 3);
      fresh->SetStatus(item, rsProcess);
    }
    // Taken before the move empties fresh. The pointer stays good when the vector grows, because
    // only the owning pointers move, not the lists.
    source = fresh.get();
    built.emplace_back(parts, std::move(fresh));
  }
  list.Assign(source);
}

std::unique_ptr<TkyProgressBar> MakeBar(TLook look, TkyDrawOrientation orientation, std::int64_t parts) {
  auto bar = std::make_unique<TkyProgressBar>(nullptr);
  if (look == lkThemed) {
    bar->SetDrawScheme(dsWindowsTheme_1);
    bar->SetUseWindowsThemes(true);
  } else {
    bar->SetUseWindowsThemes(false);  // the first classic scheme: 3D, framed
    bar->SetDrawScheme(dsWindowsXP_1);
    // Comes after the scheme, whose own style is 3D.
    if (look == lkFlat) bar->SetStyle(dsFlat);
  }
  // A themed scheme follows the orientation to its vertical twin.
  bar->SetOrientation(orientation);
  FillList(*bar->GetStateList(), parts);
  return bar;
}

namespace {

// Dropping empty rectangles here lets callers pass bands that have shrunk to nothing.
void AddFill(std::vector<TFillOp>& ops, const TRect& r, TColor color) {
  if (!r.IsEmpty()) ops.push_back({r, ColorToPixel(color)});
}

void AddClassicFill(std::vector<TFillOp>& ops, TkyProgressBar& bar, const TRect& r, TColor color) {
  const bool horizontal = bar.Orientation() == doHorisontal;
  const std::int64_t thickness = horizontal ? r.Height() : r.Width();
  // Thickness is measured across the direction of progress. Below 3 pixels the fill stays one
  // plain colour, even in the 3D style.
  if (bar.Style() == dsFlat || thickness < 3) {
    AddFill(ops, r, color);
    return;
  }
  // For a thickness of 10 the bands cover 0-2 (b1), 2-4 (b2), 4-6 (middle), 6-8 (b4) and 8-10
  // (b3), light to dark.
  TRect b1 = r, b2, b3 = r, b4, middle = r;
  if (horizontal) {
    b1.Bottom = r.Top + 2;
    b2 = {r.Left, r.Top + 2, r.Right, r.Top + 4};
    b3.Top = r.Bottom - 2;
    b4 = {r.Left, r.Bottom - 4, r.Right, r.Bottom - 2};
    middle.Top = r.Top + 4;
    middle.Bottom = r.Bottom - 4;
  } else {
    b1.Right = r.Left + 2;
    b2 = {r.Left + 2, r.Top, r.Left + 4, r.Bottom};
    b3.Left = r.Right - 2;
    b4 = {r.Right - 4, r.Top, r.Right - 2, r.Bottom};
    middle.Left = r.Left + 4;
    middle.Right = r.Right - 4;
  }
  // The order matters below a thickness of 8, where bands overlap and later ones win. At 5, b1
  // keeps row 0, b4 takes rows 1 and 2, b3 rows 3 and 4, b2 is covered and the middle is empty.
  AddFill(ops, b1, bar.ShiftColor(color, 30));
  AddFill(ops, b2, bar.ShiftColor(color, 10));
  AddFill(ops, b3, bar.ShiftColor(color, -30));
  AddFill(ops, b4, bar.ShiftColor(color, -10));
  AddFill(ops, middle, color);
}

}  // namespace

std::vector<TFillOp> ClassicFillOps(TkyProgressBar& bar, std::int32_t width, std::int32_t height) {
  std::vector<TFillOp> ops;
  TRect r{0, 0, width, height};
  const TkyDrawColors& colors = *bar.Colors();
  if (bar.BorderStyle() == bsFrame) {
    // Four one-pixel lines that do not overlap: the sides leave the corners to the top and bottom.
    // A 518 x 25 bar keeps an interior of 516 x 23, from which the bands are laid out.
    AddFill(ops, {0, 0, width, 1}, colors.Frame());
    AddFill(ops, {0, height - 1, width, height}, colors.Frame());
    AddFill(ops, {0, 1, 1, height - 1}, colors.Frame());
    AddFill(ops, {width - 1, 1, width, height - 1}, colors.Frame());
    r = {1, 1, width - 1, height - 1};
  }
  AddFill(ops, r, colors.BackGround());
  TkyResourceStateList& list = *bar.GetStateList();
  const TkyProgressBands bands = LayoutBands(r, bar.Options(), bar.Orientation(), bar.ProgressSplit());
  if (bar.Options().Contains(dpDrawTotal)) {
    AddClassicFill(ops, bar,
                   TotalFillRect(bands.Total, bar.Orientation(), list.GetTotalProcessed(), list.TotalSize()),
                   (*colors.TotalColors())[list.GetStatus()]);
  }
  if (bar.Options().Contains(dpDrawItems)) {
    // Each part is placed by its offset in the total size and coloured by its own status, while
    // the total above takes the list's status. One part adds up to five fills.
    for (int i = 0; i < list.Count(); ++i) {
      const TkyResourceStateItem& item = *list.Items(i);
      AddClassicFill(
          ops, bar,
          ItemFillRect(bands.Item, bar.Orientation(), item.Offset(), item.Processed(), list.TotalSize()),
          (*colors.ItemColors())[item.Status()]);
    }
  }
  // Later fills cover earlier ones, the background first of all, so they must be painted in this
  // order.
  return ops;
}

void EnableVisualStyles() {
  ThemeServices().SetThemesAvailable(true);
  ThemeServices().SetManifest(kVisualStylesManifest);
}

}  // namespace kybench
