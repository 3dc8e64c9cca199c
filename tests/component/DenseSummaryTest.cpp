// Bars with more parts than pixels: the per-pixel summary against its definition, worked
// examples, and the pictures with and without dpDenseSummary.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "component/kyProgressBar.h"
#include "component/kyProgressSummary.h"
#include "tests/support/PixelTest.h"
#include "toolkit/themes/Themes.h"

using namespace ky;

// Found by GoogleTest's printer in the run's own namespace.
namespace ky {
void PrintTo(const TkyDenseRun& run, std::ostream* os) {
  *os << "{" << run.Start << ", " << run.Length << ", status " << int{run.Status} << "}";
}
}  // namespace ky

namespace {

struct Part {
  std::int64_t offset, size, processed;
  TkyResourceStatus status;
};

std::unique_ptr<TkyResourceStateList> ListOf(std::int64_t total, const std::vector<Part>& parts) {
  auto list = std::make_unique<TkyResourceStateList>();
  list->InitItems(0, total);
  for (const Part& p : parts) {
    TkyResourceStateItem* item = list->Add();
    item->SetOffset(p.offset);
    item->SetSize(p.size);
    list->SetProcessed(item, p.processed);
    list->SetStatus(item, p.status);
  }
  return list;
}

// count equal parts of one unit each, all processed and successful, but for the exceptions.
std::unique_ptr<TkyResourceStateList> UnitParts(int count, std::vector<Part> exceptions = {}) {
  std::vector<Part> parts;
  for (int i = 0; i < count; ++i) parts.push_back({i, 1, 1, rsSuccess});
  for (const Part& e : exceptions) parts[static_cast<std::size_t>(e.offset)] = e;
  return ListOf(count, parts);
}

}  // namespace

TEST(DenseSummary, WorkedExamples) {
  struct Row {
    const char* name;
    std::unique_ptr<TkyResourceStateList> list;
    std::int32_t length;
    std::vector<TkyDenseRun> runs;
  };
  Row rows[] = {
      {"all done", UnitParts(1000), 10, {{0, 10, rsSuccess}}},
      {"one failed part among a hundred in a pixel",
       UnitParts(1000, {{555, 1, 1, rsFailed}}),
       10,
       {{0, 5, rsSuccess}, {5, 1, rsFailed}, {6, 4, rsSuccess}}},
      {"failed outranks errors, errors outrank terminated",
       UnitParts(1000, {{10, 1, 0, rsTerminated},
                        {20, 1, 0, rsErrors},
                        {30, 1, 0, rsFailed},
                        {150, 1, 0, rsTerminated},
                        {160, 1, 1, rsErrors},
                        {250, 1, 1, rsTerminated}}),
       10,
       {{0, 1, rsFailed}, {1, 1, rsErrors}, {2, 1, rsTerminated}, {3, 7, rsSuccess}}},
      {"exactly half a share is filled, less is not",
       ListOf(40, {{0, 10, 5, rsSuccess}, {10, 10, 4, rsSuccess}, {20, 20, 0, rsProcess}}),
       4,
       {{0, 1, rsSuccess}}},
      {"the status that processed most of the pixel",
       ListOf(20, {{0, 4, 4, rsSuccess}, {4, 6, 6, rsProcess}, {10, 6, 6, rsSuccess}, {16, 4, 4, rsProcess}}),
       2,
       {{0, 1, rsProcess}, {1, 1, rsSuccess}}},
      {"a tie goes to the part in process",
       ListOf(10, {{0, 5, 5, rsSuccess}, {5, 5, 5, rsProcess}}),
       1,
       {{0, 1, rsProcess}}},
      {"processed past the size counts only the size",
       ListOf(20, {{0, 2, 1000, rsSuccess}, {2, 8, 0, rsSuccess}, {10, 10, 10, rsSuccess}}),
       2,
       {{1, 1, rsSuccess}}},
      {"a part across many pixels fills its whole shares and flags them all",
       ListOf(100, {{0, 100, 45, rsProcess}, {60, 25, 0, rsErrors}}),
       10,
       {{0, 5, rsProcess}, {6, 3, rsErrors}}},
      {"a share boundary inside a unit: both pixels meet the part",
       ListOf(3, {{1, 1, 0, rsFailed}}),
       2,
       {{0, 2, rsFailed}}},
      {"a share boundary on a unit: only the pixel that holds it",
       ListOf(4, {{2, 1, 0, rsFailed}, {1, 1, 0, rsTerminated}}),
       2,
       {{0, 1, rsTerminated}, {1, 1, rsFailed}}},
      {"an empty failed part shows where it lies", ListOf(10, {{7, 0, 0, rsFailed}}), 5, {{3, 1, rsFailed}}},
      {"parts past the whole lie nowhere",
       ListOf(10, {{10, 5, 5, rsFailed}, {8, 10, 10, rsSuccess}}),
       5,
       {{4, 1, rsSuccess}}},
      {"a status outside the six counts as unknown",
       ListOf(10, {{0, 10, 10, static_cast<TkyResourceStatus>(77)}}),
       2,
       {{0, 2, rsUnknown}}},
      {"no length", UnitParts(10), 0, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(SummarizeParts(*row.list, row.length), row.runs);
    EXPECT_EQ(SummarizePartsPlain(*row.list, row.length), row.runs);
  }
}

TEST(DenseSummary, MatchesItsDefinitionOnRandomLists) {
  std::mt19937_64 rng(20261216);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    const std::int64_t total = round % 3 == 0 ? static_cast<std::int64_t>(rng() % 50) + 1
                                              : static_cast<std::int64_t>(rng() >> (rng() % 64)) | 1;
    const int count = static_cast<int>(rng() % 60) + 1;
    const std::int32_t length = static_cast<std::int32_t>(rng() % 40);
    const bool ordered = rng() % 2 == 0;
    std::vector<Part> parts;
    std::uint64_t at = 0;
    for (int i = 0; i < count; ++i) {
      const auto bound = static_cast<std::uint64_t>(total) / static_cast<std::uint64_t>(count) * 2 + 2;
      const std::int64_t size = static_cast<std::int64_t>(rng() % bound);
      const std::int64_t offset =
          ordered ? static_cast<std::int64_t>(at)
                  : static_cast<std::int64_t>(rng() % (static_cast<std::uint64_t>(total) + 2));
      at += static_cast<std::uint64_t>(size);
      std::int64_t processed = static_cast<std::int64_t>(rng() % (static_cast<std::uint64_t>(size) + 2));
      if (rng() % 8 == 0) processed = -processed;
      parts.push_back({offset, size, processed, static_cast<TkyResourceStatus>(rng() % 7)});
    }
    const auto list = ListOf(total, parts);
    ASSERT_EQ(SummarizeParts(*list, length), SummarizePartsPlain(*list, length));
  }
}

// A kept summary follows the list through its record of changes: after any number of
// changes between two questions, and with other lists asked in between, its runs are those
// of a summary worked out afresh.
TEST(DenseSummary, AKeptSummaryFollowsChangesAsAFreshOneWould) {
  std::mt19937_64 rng(161226);
  TkyResourceStateList list, other;
  list.InitItems(3000, 3000 * 7);
  other.InitItems(500, 500);
  TkyDenseSummary kept;
  const std::int32_t length = 97;
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    // From none to more changes than the list records, some in a batch.
    const std::size_t changes =
        round % 10 == 9 ? TkyResourceStateList::kRecordedChanges + 1 : static_cast<std::size_t>(rng() % 40);
    if (round % 2 == 0) list.BeginUpdate();
    for (std::size_t i = 0; i < changes; ++i) {
      TkyResourceStateItem* item = list.Items(static_cast<int>(rng() % 3000));
      if (rng() % 3 == 0)
        list.SetStatus(item, static_cast<TkyResourceStatus>(rng() % 7));
      else
        list.SetProcessed(item, static_cast<std::int64_t>(rng() % 16) - 2);
    }
    if (round % 2 == 0) list.EndUpdate();
    if (round % 7 == 3) list.Items(5)->SetSize(static_cast<std::int64_t>(rng() % 20));
    const auto runs = kept.Runs(list, length);
    ASSERT_EQ(*runs, SummarizeParts(list, length));
    EXPECT_EQ(kept.Runs(list, length), runs) << "an unchanged list keeps its runs";
    if (round % 5 == 4) {
      other.SetProcessed(other.Items(static_cast<int>(rng() % 500)), 1);
      ASSERT_EQ(*kept.Runs(other, length), SummarizeParts(other, length));
    }
  }
}

// Splits change the parts in ways the record cannot describe (sizes, a part appended, amounts
// moved): a kept summary asked after one must be a fresh one, and from then on follow the
// record again, the new parts' changes included.
TEST(DenseSummary, AKeptSummaryFollowsSplitsAsAFreshOneWould) {
  std::mt19937_64 rng(271227);
  TkyResourceStateList list;
  list.InitItems(400, 400 * 50);
  for (int i = 0; i < list.Count(); ++i)
    list.SetProcessed(list.Items(i), static_cast<std::int64_t>(rng() % 60));
  TkyDenseSummary kept;
  const std::int32_t length = 61;
  ASSERT_EQ(*kept.Runs(list, length), SummarizeParts(list, length));
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    const int index = static_cast<int>(rng() % static_cast<std::uint64_t>(list.Count()));
    TkyResourceStateItem* item = list.Items(index);
    list.SetStatus(item, static_cast<TkyResourceStatus>(rng() % 6));
    if (item->Size() > 1) list.SplitPart(index, 1 + static_cast<std::int64_t>(rng() % (item->Size() - 1)));
    ASSERT_EQ(*kept.Runs(list, length), SummarizeParts(list, length));
    for (int i = 0; i < 5; ++i) {
      TkyResourceStateItem* changed = list.Items(list.Count() - 1 - static_cast<int>(rng() % 20));
      list.SetProcessed(changed, static_cast<std::int64_t>(rng() % 60));
    }
    ASSERT_EQ(*kept.Runs(list, length), SummarizeParts(list, length));
  }
}

// --- Pictures ------------------------------------------------------------------------------

namespace {

constexpr TPixel kUntouched = RGBPixel(1, 2, 3);

struct Target : TPaintTarget {
  Target(std::int32_t w, std::int32_t h) : TPaintTarget(w, h, kUntouched) {}
};

std::unique_ptr<TkyProgressBar> Bar(TkyDrawScheme scheme, bool dense, bool flat = false) {
  auto bar = std::make_unique<TkyProgressBar>(nullptr);
  bar->SetDrawScheme(scheme);
  if (scheme == dsWindowsThemeVert_1) bar->SetOrientation(doVertical);
  if (flat) bar->SetStyle(dsFlat);
  if (dense) bar->SetOptions({dpDrawTotal, dpDrawItems, dpDenseSummary});
  return bar;
}

bool SamePixels(const TSurface& a, const TSurface& b) {
  for (std::int32_t y = 0; y < a.Height(); ++y)
    for (std::int32_t x = 0; x < a.Width(); ++x)
      if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
  return true;
}

}  // namespace

// With few parts, or without the option, the picture is the one every bar has always had.
TEST(DenseSummaryPicture, FewPartsOrNoOptionPaintAsBefore) {
  for (TkyDrawScheme scheme : {dsWindowsXP_1, dsWindowsXP_3, dsWindowsTheme_1, dsWindowsThemeVert_1}) {
    SCOPED_TRACE(int{scheme});
    const bool vertical = scheme == dsWindowsThemeVert_1;
    const std::int32_t w = vertical ? 25 : 120, h = vertical ? 120 : 25;
    const std::int32_t pixels = vertical ? h : w;
    // A list of exactly as many parts as the item band can have pixels: no summary.
    auto few = UnitParts(pixels - 2, {{3, 1, 0, rsFailed}});
    Target plain(w, h), dense(w, h);
    Bar(scheme, false)->DrawProgress(few.get(), &plain.canvas, Rect(0, 0, w, h));
    Bar(scheme, true)->DrawProgress(few.get(), &dense.canvas, Rect(0, 0, w, h));
    EXPECT_TRUE(SamePixels(plain.surface, dense.surface));
  }
}

TEST(DenseSummaryPicture, AFailedPartAmongManyShowsInItsPixel) {
  struct Row {
    const char* name;
    TkyDrawScheme scheme;
    bool flat;
    std::int32_t w, h;
  };
  const Row rows[] = {{"flat", dsWindowsXP_3, true, 100, 20},
                      {"3D", dsWindowsXP_1, false, 100, 20},
                      {"themed", dsWindowsTheme_1, false, 100, 20},
                      {"themed vertical", dsWindowsThemeVert_1, false, 20, 100}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // 10,000 parts in 100 pixels (less a frame): the failed part 5000 is far below a pixel.
    auto list = UnitParts(10000, {{5000, 1, 1, rsFailed}});
    auto bar = Bar(row.scheme, true, row.flat);
    std::vector<std::pair<TRect, TColor>> items;
    bar->SetOnCustomDraw(
        [&](TObject*, TkyProgressBarItemType type, TCanvas*, TRect rect, TColor color, bool&) {
          if (type == gitProcessItem) items.emplace_back(rect, color);
        });
    Target t(row.w, row.h);
    bar->DrawProgress(list.get(), &t.canvas, Rect(0, 0, row.w, row.h));
    // Three runs: done, the failed pixel, done; the hook sees each as one item.
    ASSERT_EQ(items.size(), 3u);
    const TColor failed = (*bar->Colors()->ItemColors())[rsFailed];
    const TColor success = (*bar->Colors()->ItemColors())[rsSuccess];
    EXPECT_EQ(items[0].second, success);
    EXPECT_EQ(items[1].second, failed);
    EXPECT_EQ(items[2].second, success);
    const bool vertical = row.h > row.w;
    const TRect& f = items[1].first;
    EXPECT_EQ(vertical ? f.Height() : f.Width(), 1);
    // The runs tile the band without a gap.
    if (vertical) {
      EXPECT_EQ(items[0].first.Top, f.Bottom);
      EXPECT_EQ(items[2].first.Bottom, f.Top);
    } else {
      EXPECT_EQ(items[0].first.Right, f.Left);
      EXPECT_EQ(items[2].first.Left, f.Right);
    }
    if (row.flat) {  // flat: the pixel is the failed colour, plainly
      const std::int32_t mid = (f.Top + f.Bottom) / 2;
      EXPECT_EQ(t.surface.Pixel(f.Left, mid), ColorToPixel(failed));
      EXPECT_EQ(t.surface.Pixel(f.Left - 1, mid), ColorToPixel(success));
    }
  }
}

TEST(DenseSummaryPicture, AHandledRunIsLeftToTheHandler) {
  auto list = UnitParts(10000, {{5000, 1, 1, rsFailed}});
  auto bar = Bar(dsWindowsXP_3, true, true);
  bar->SetOnCustomDraw(
      [&](TObject*, TkyProgressBarItemType type, TCanvas*, TRect, TColor color, bool& handled) {
        handled = type == gitProcessItem && color == (*bar->Colors()->ItemColors())[rsFailed];
      });
  auto reference = Bar(dsWindowsXP_3, true, true);
  auto without = UnitParts(10000, {{5000, 1, 0, rsUnknown}});
  Target a(100, 20), b(100, 20);
  bar->DrawProgress(list.get(), &a.canvas, Rect(0, 0, 100, 20));
  reference->DrawProgress(without.get(), &b.canvas, Rect(0, 0, 100, 20));
  // Unpainted, the failed pixel shows what lies below it, as with a part that did nothing:
  // the background (its share holds 99 % processed parts, but the handler took it over).
  int differing = 0;
  for (std::int32_t x = 0; x < 100; ++x)
    for (std::int32_t y = 0; y < 20; ++y) differing += a.surface.Pixel(x, y) != b.surface.Pixel(x, y);
  EXPECT_GT(differing, 0);
  EXPECT_EQ(a.surface.Pixel(50, 15), ColorToPixel(bar->Colors()->BackGround()));
}

// A bar keeps the last summary it painted; after any change of the list, painting again
// must show the list as it is now, exactly as a bar that never painted it before.
TEST(DenseSummaryPicture, AKeptSummaryNeverOutlivesAChange) {
  std::mt19937_64 rng(1216);
  TkyResourceStateList list, other;
  list.InitItems(400, 4000);
  other.InitItems(3, 30);
  other.SetStatus(other.Items(1), rsFailed);
  auto kept = Bar(dsWindowsXP_3, true, true);
  const auto step = [&](int op) {
    const int n = list.Count();
    TkyResourceStateItem* item = n > 0 ? list.Items(static_cast<int>(rng() % n)) : nullptr;
    switch (op) {
      case 0:
        if (item) list.SetProcessed(item, static_cast<std::int64_t>(rng() % 12));
        break;
      case 1:
        if (item) list.SetStatus(item, static_cast<TkyResourceStatus>(rng() % 6));
        break;
      case 2:
        if (item) item->SetOffset(static_cast<std::int64_t>(rng() % 4000));
        break;
      case 3:
        if (item) item->SetSize(static_cast<std::int64_t>(rng() % 40));
        break;
      case 4:
        if (item) item->Assign(other.Items(static_cast<int>(rng() % 3)));
        break;
      case 5:
        if (n > 0) list.Delete(static_cast<int>(rng() % n));
        break;
      case 6: list.Add(); break;
      case 7: list.ResetStatistics(); break;
      case 8: {
        TkyResourceStateList copy;
        copy.Assign(&list);
        copy.SetStatus(copy.Items(0), rsErrors);
        list.Assign(&copy);
        break;
      }
      case 9:
        list.Clear();
        list.InitItems(300 + static_cast<int>(rng() % 200), 1000 + static_cast<std::int64_t>(rng() % 5000));
        break;
    }
  };
  for (int round = 0; round < 300; ++round) {
    const int op = static_cast<int>(rng() % 10);
    SCOPED_TRACE("round " + std::to_string(round) + ", operation " + std::to_string(op));
    step(op);
    Target a(100, 20), b(100, 20);
    kept->DrawProgress(&list, &a.canvas, Rect(0, 0, 100, 20));
    Bar(dsWindowsXP_3, true, true)->DrawProgress(&list, &b.canvas, Rect(0, 0, 100, 20));
    ASSERT_TRUE(SamePixels(a.surface, b.surface));
  }
}

// Unwatched, a bar hands its runs over in batches; watched by a handler that leaves every
// step to the bar, it paints them one by one. Both give one picture: hundreds of runs of every
// status, themed and classic, along and across.
TEST(DenseSummaryPicture, AnUnwatchedPaintEqualsAWatchedOne) {
  ThemeServices().SetThemesAvailable(true);
  ThemeServices().SetManifest(kVisualStylesManifest);
  std::mt19937_64 rng(1612);
  std::vector<Part> parts;
  for (int i = 0; i < 3000; ++i) {
    const auto status = static_cast<TkyResourceStatus>(i % 7 < 4 ? rng() % 6 : i / 150 % 6);
    parts.push_back({i, 1, static_cast<std::int64_t>(rng() % 2), status});
  }
  auto list = ListOf(3000, parts);
  for (TkyDrawScheme scheme : {dsWindowsXP_1, dsWindowsTheme_1, dsWindowsThemeVert_1}) {
    SCOPED_TRACE(int{scheme});
    const bool vertical = scheme == dsWindowsThemeVert_1;
    const std::int32_t w = vertical ? 25 : 518, h = vertical ? 518 : 25;
    Target unwatched(w, h), watched(w, h);
    auto bar = Bar(scheme, true);
    bar->SetUseWindowsThemes(scheme != dsWindowsXP_1);
    ASSERT_EQ(bar->UseWindowsThemes(), scheme != dsWindowsXP_1);
    bar->DrawProgress(list.get(), &unwatched.canvas, Rect(0, 0, w, h));
    int items = 0;
    bar->SetOnCustomDraw([&](TObject*, TkyProgressBarItemType type, TCanvas*, TRect, TColor, bool&) {
      items += type == gitProcessItem;
    });
    bar->DrawProgress(list.get(), &watched.canvas, Rect(0, 0, w, h));
    EXPECT_GT(items, 200);
    EXPECT_TRUE(SamePixels(unwatched.surface, watched.surface));
  }
  ThemeServices().SetManifest("");
}

namespace {

// Parts given as (offset, size, processed, status), added in this order.
std::unique_ptr<TkyResourceStateList> PartsInOrder(
    std::int64_t total,
    const std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t, TkyResourceStatus>>& parts) {
  auto list = std::make_unique<TkyResourceStateList>();
  list->InitItems(0, total);
  for (const auto& [offset, size, processed, status] : parts) {
    TkyResourceStateItem* item = list->Add();
    item->SetOffset(offset);
    item->SetSize(size);
    list->SetProcessed(item, processed);
    list->SetStatus(item, status);
  }
  return list;
}

}  // namespace

// A part split off is appended, yet the bar draws every part at its Offset: the picture is
// the one of the same ranges listed in the order of their places.
TEST(SplitPicture, ASplitListPaintsAsItsRangesInOrder) {
  for (int scheme = dsCustom; scheme <= dsColorSafe; ++scheme) {
    SCOPED_TRACE(scheme);
    const bool vertical =
        scheme == dsWindowsThemeVert_1 || scheme == dsWindowsThemeVert_2 || scheme == dsWindowsThemeXPVert;
    const std::int32_t w = vertical ? 25 : 123, h = vertical ? 123 : 25;
    auto split = PartsInOrder(1000, {{0, 500, 300, rsProcess}, {500, 500, 170, rsFailed}});
    ASSERT_EQ(split->SplitPart(0, 230), 2);
    split->SetStatus(split->Items(2), rsErrors);
    split->SetProcessed(split->Items(2), 111);
    auto ordered =
        PartsInOrder(1000, {{0, 230, 230, rsProcess}, {230, 270, 111, rsErrors}, {500, 500, 170, rsFailed}});
    Target a(w, h), b(w, h);
    auto bar = Bar(static_cast<TkyDrawScheme>(scheme), false);
    bar->DrawProgress(split.get(), &a.canvas, Rect(0, 0, w, h));
    bar->DrawProgress(ordered.get(), &b.canvas, Rect(0, 0, w, h));
    EXPECT_TRUE(SamePixels(a.surface, b.surface));
  }
}
