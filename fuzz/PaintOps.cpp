/*
 * Turns one input into calls on the progress bar's scaling, layout and painting code and compares
 * the results with a second, plain computation. The Ref functions give the expected bands and
 * fills; CheckScale and CheckLayout test the arithmetic directly, while TPaintRun builds a bar,
 * perhaps with a parent and a list, then paints it and checks pixels and hook calls. They read
 * from one TFuzzInput in turn, so adding, dropping or reordering a read changes what a stored
 * input means. Expected hook calls come from the state the setters left, not from the values they
 * were given.
 */
#include "fuzz/PaintOps.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "component/kyProgressBar.h"
#include "fuzz/FuzzInput.h"
#include "toolkit/controls/Controls.h"
#include "toolkit/themes/Themes.h"

using namespace ky;

namespace {

using kyfuzz::Check;
using kyfuzz::Low32;
using kyfuzz::TFuzzInput;

// Keeps each run fast: a target rectangle the toolkit would accept is cut down to this
// many pixels (its position and its width stay as they were).
constexpr std::int64_t kMaxPaintPixels = 256 * 256;
// MakeList takes a byte modulo this plus one, so 64 itself can occur, and Meddle adds no item once
// the list has this many.
constexpr int kMaxItems = 64;

// --- The plain computation the layout must agree with ----------------------------------

std::int32_t RefPixels(std::int32_t length, std::int64_t value, std::int64_t total) {
  // Takes the x87 steps where they are available and the exact path otherwise, but not ScaleValue,
  // so the expected layout does not lean on the function that CheckScale tests.
  return Low32(HasScaleValueX87() ? ScaleValueX87(length, value, total)
                                  : ScaleValueExact(length, value, total));
}

// With one of the two options set, that part gets the whole rectangle and the other band keeps its
// initial value; with neither set, both do.
TkyProgressBands RefBands(const TRect& inner, TkyDrawPaintOptions options, TkyDrawOrientation orientation,
                          std::int32_t split) {
  const bool total = options.Contains(dpDrawTotal), items = options.Contains(dpDrawItems);
  TkyProgressBands bands;
  if (total && !items) bands.Total = inner;
  if (items && !total) bands.Item = inner;
  if (total && items) {
    // The item part is measured and taken off the far edge, as a share of the coordinate Right or
    // Bottom itself, not of the width or height. For {0, 0, 200, 50}, vertical, with split 30, the
    // share is 70, RefPixels gives 140 and the edge is 60: the total band covers x from 0 to 60
    // and the item band from 60 to 200.
    const std::int64_t share = 100 - std::int64_t{split};
    if (orientation == doVertical) {
      const std::int32_t edge = Low32(std::int64_t{inner.Right} - RefPixels(inner.Right, share, 100));
      bands.Total = {inner.Left, inner.Top, edge, inner.Bottom};
      bands.Item = {edge, inner.Top, inner.Right, inner.Bottom};
    } else {
      const std::int32_t edge = Low32(std::int64_t{inner.Bottom} - RefPixels(inner.Bottom, share, 100));
      bands.Total = {inner.Left, inner.Top, inner.Right, edge};
      bands.Item = {inner.Left, edge, inner.Right, inner.Bottom};
    }
  }
  return bands;
}

// Measured the way a fill grows: the height for a vertical bar, even though its two bands lie side
// by side, and the width for a horizontal one.
std::int32_t RefLength(const TRect& band, TkyDrawOrientation orientation) {
  return orientation == doVertical ? Low32(std::int64_t{band.Bottom} - band.Top)
                                   : Low32(std::int64_t{band.Right} - band.Left);
}

// Vertical fills grow upwards from the bottom, horizontal ones from left to right. A fill that is
// not empty gets one pixel more, unless it already ends exactly on the band's far edge. In a
// horizontal band from 0 to 100, start 20 and extent 30 give 20 to 51, while start 70 and extent
// 30 give 70 to 100. Sums are made in 64 bits before Low32 narrows them, so extreme coordinates
// cannot overflow a signed int.
TRect RefFill(const TRect& band, TkyDrawOrientation orientation, std::int32_t start, std::int32_t extent) {
  TRect fill = band;
  if (orientation == doVertical) {
    fill.Bottom = Low32(std::int64_t{band.Bottom} - start);
    fill.Top = Low32(std::int64_t{fill.Bottom} - extent);
    if (extent != 0 && fill.Top != band.Top) fill.Top = Low32(std::int64_t{fill.Top} - 1);
  } else {
    fill.Left = Low32(std::int64_t{band.Left} + start);
    fill.Right = Low32(std::int64_t{fill.Left} + extent);
    if (extent != 0 && fill.Right != band.Right) fill.Right = Low32(std::int64_t{fill.Right} + 1);
  }
  return fill;
}

TRect RefTotalFill(const TRect& band, TkyDrawOrientation orientation, std::int64_t processed,
                   std::int64_t totalSize) {
  return RefFill(band, orientation, 0, RefPixels(RefLength(band, orientation), processed, totalSize));
}

TRect RefItemFill(const TRect& band, TkyDrawOrientation orientation, std::int64_t offset,
                  std::int64_t processed, std::int64_t totalSize) {
  // Offset and amount are scaled separately, each with its own rounding. Scaling their sum instead
  // could move the end of the fill by a pixel.
  const std::int32_t length = RefLength(band, orientation);
  return RefFill(band, orientation, RefPixels(length, offset, totalSize),
                 RefPixels(length, processed, totalSize));
}

// Each side is read by its own statement, which fixes the order of the reads. The sides are not
// sorted, so Right may lie left of Left and Bottom above Top.
TRect AnyRect(TFuzzInput& in) {
  TRect r;
  r.Left = in.Coord();
  r.Top = in.Coord();
  r.Right = in.Coord();
  r.Bottom = in.Coord();
  return r;
}

// No operand is filtered here, so whatever Coord and Amount deliver, a zero or negative total
// included, must give the same result on each path.
void CheckScale(TFuzzInput& in) {
  const std::int32_t length = in.Coord();
  const std::int64_t value = in.Amount(), total = in.Amount();
  const std::int64_t result = ScaleValue(length, value, total);
  Check(result == ScaleValueExact(length, value, total), "ScaleValue equals its exact path");
  if (HasScaleValueX87())
    Check(result == ScaleValueX87(length, value, total), "ScaleValue equals the x87 steps");
}

void CheckLayout(TFuzzInput& in) {
  const TRect inner = AnyRect(in);
  // One byte supplies three choices: the two low bits are the options, bit 4 the orientation and
  // bit 8 whether the split is any coordinate or stays within 0 to 100.
  const std::uint8_t b = in.Byte();
  const auto options = TkyDrawPaintOptions::FromBits(b & 3);
  const TkyDrawOrientation orientation = (b & 4) ? doVertical : doHorisontal;
  const std::int32_t split = (b & 8) ? in.Coord() : in.Byte() % 101;
  const TkyProgressBands bands = LayoutBands(inner, options, orientation, split);
  const TkyProgressBands want = RefBands(inner, options, orientation, split);
  Check(bands.Total == want.Total && bands.Item == want.Item, "LayoutBands");

  const std::int64_t totalSize = in.Amount();
  const std::int64_t processed = in.Amount();
  Check(TotalFillRect(bands.Total, orientation, processed, totalSize) ==
            RefTotalFill(want.Total, orientation, processed, totalSize),
        "TotalFillRect");
  // The item fills share the totalSize read above, but nothing ties their offsets or amounts to
  // it, so a fill may start or end outside the band.
  for (int i = in.Byte() % 4; i > 0; --i) {
    const std::int64_t offset = in.Amount(), amount = in.Amount();
    Check(ItemFillRect(bands.Item, orientation, offset, amount, totalSize) ==
              RefItemFill(want.Item, orientation, offset, amount, totalSize),
          "ItemFillRect");
  }
  // A band that is any rectangle at all, not only one LayoutBands made.
  const TRect band = AnyRect(in);
  const std::int64_t offset = in.Amount(), amount = in.Amount();
  Check(TotalFillRect(band, orientation, amount, totalSize) ==
            RefTotalFill(band, orientation, amount, totalSize),
        "TotalFillRect of any band");
  Check(ItemFillRect(band, orientation, offset, amount, totalSize) ==
            RefItemFill(band, orientation, offset, amount, totalSize),
        "ItemFillRect of any band");
}

// --- Painting ------------------------------------------------------------------------

// Whether the toolkit refuses a bitmap of this size (a positive one).
bool TooLarge(std::int64_t w, std::int64_t h) {
  // The sides are tested first, so the product is formed only for sides within the limit. Exactly
  // at a limit a bitmap still counts as accepted.
  return w > TSurface::MaxSurfaceSide || h > TSurface::MaxSurfaceSide || w * h > TSurface::MaxSurfacePixels;
}

// The kind is drawn first because system colours fill only 256 of the 32-bit values, and a plain
// random value would hardly ever be one.
TColor AnyColor(TFuzzInput& in) {
  const std::uint8_t kind = in.Byte();
  switch (kind % 3) {
    case 0: return static_cast<TColor>(in.Bits(3));               // a plain colour
    case 1: return static_cast<TColor>(0xFF000000u | in.Byte());  // a system colour
    default: return static_cast<TColor>(static_cast<std::uint32_t>(in.Bits(4)));
  }
}

// A template, so that the status colours and the themed states can share it. The remainder is
// taken of the whole byte, including bits the caller uses as flags: 0x83 is 131, and 131 % 6 is 5,
// which sets the terminated value.
template <typename Values>
void SetStatusValue(Values* values, std::uint8_t which, std::int32_t v) {
  switch (which % 6) {
    case 0: values->SetStatusUnknown(v); break;
    case 1: values->SetStatusSuccess(v); break;
    case 2: values->SetStatusFailed(v); break;
    case 3: values->SetStatusErrors(v); break;
    case 4: values->SetStatusProcess(v); break;
    default: values->SetStatusTerminated(v); break;
  }
}

// One change to a bar's settings, through its public setters, or to the inputs its paints
// are given.
void Tweak(TFuzzInput& in, TkyProgressBar& bar, TkyPaintInputs& inputs) {
  const std::uint8_t kind = in.Byte();
  const std::uint8_t b = in.Byte();
  switch (kind % 12) {
    case 0: bar.SetOptions(TkyDrawPaintOptions::FromBits(b & 0x0B)); break;  // total, items, patterns
    case 1: bar.SetOrientation((b & 1) ? doVertical : doHorisontal); break;
    case 2: bar.SetBorderStyle((b & 1) ? bsFrame : bsNone); break;
    case 3:
      // The setter may be given any coordinate, but the value read back must lie in 0 to 100,
      // which is what ExpectedCalls relies on when it passes ProgressSplit to RefBands.
      bar.SetProgressSplit((b & 1) ? in.Coord() : in.Byte() % 101);
      Check(bar.ProgressSplit() >= 0 && bar.ProgressSplit() <= 100, "ProgressSplit stays in 0..100");
      break;
    case 4:
      bar.SetStyle((b & 1) ? dsFlat : ds3D);
      // Kept for the paints from here on; those outside the phases paint as 0.
      inputs.BusyPhase = static_cast<std::int32_t>(b >> 1) * 520 - 200;
      Check(inputs.EffectiveBusyPhase() >= 0 && inputs.EffectiveBusyPhase() <= TkyPaintInputs::kBusyPhases,
            "the busy phase a paint uses stays in range");
      break;
    case 5:
      bar.SetUseWindowsThemes((b & 1) != 0);
      inputs.Dark = (b & 2) != 0;  // kept for the paints from here on
      break;
    case 6:
      // A colour in the inputs wins over the bar's own until it is clNone again; ExpectedCalls
      // applies the same rule to background and frame.
      if (b & 1)
        inputs.BackGround = AnyColor(in);
      else
        bar.Colors()->SetBackGround(AnyColor(in));
      break;
    case 7:
      if (b & 1)
        inputs.Frame = AnyColor(in);
      else
        bar.Colors()->SetFrame(AnyColor(in));
      break;
    case 8:
      SetStatusValue((b & 0x80) ? bar.Colors()->TotalColors() : bar.Colors()->ItemColors(), b, AnyColor(in));
      break;
    case 9: {
      TkyThemedDrawStyles* styles = bar.ThemedStyles();
      const std::int32_t v = (b & 0x80) ? in.Coord() : in.Byte() % 16;
      switch (b % 6) {
        case 0: styles->SetTotal(v); break;
        case 1: styles->SetItem(v); break;
        case 2: styles->SetBar(v); break;
        case 3: styles->SetBarState(v); break;
        case 4: styles->SetMoveOverlay(v); break;
        default: styles->SetPulseOverlay(v); break;
      }
      break;
    }
    case 10:
      SetStatusValue((b & 0x80) ? bar.ThemedStyles()->TotalStates() : bar.ThemedStyles()->ItemStates(), b,
                     (b & 0x40) ? in.Coord() : in.Byte() % 6);
      break;
    default: bar.SetDrawScheme(static_cast<TkyDrawScheme>(b % 16)); break;
  }
}

// The defaulted comparison covers type, rectangle and colour, so two lists of calls are equal only
// if each call matches in all three and in order.
struct THookCall {
  TkyProgressBarItemType type;
  TRect rect;
  TColor color;
  friend bool operator==(const THookCall&, const THookCall&) = default;
};

// What a custom-draw handler does: nothing (no handler), watch, take some elements over and
// paint them itself, change the bar or the list while it is painted, or raise.
enum THookMode : std::uint8_t { hmNone, hmWatch, hmTakeOver, hmMeddle, hmRaise };

// A type of its own, so that catching it cannot be confused with an error raised by the toolkit.
struct THookRaised {};

// MakeList and Meddle cast raw bytes to a status, so values of 6 and above do occur. A status of
// 200, for example, takes the colour of rsUnknown instead of indexing past the six values.
TColor KnownColor(const TkyStatusColors& colors, std::uint8_t status) {
  return colors.AllValues()[status < 6 ? status : std::uint8_t{rsUnknown}];
}

// Go does the set-up and runs the paints. The bar calls back into Hook during a paint, Hook
// records the call in calls_, and PaintOnce compares that record with ExpectedCalls. The list and
// the bar belong to Go.
class TPaintRun {
public:
  explicit TPaintRun(TFuzzInput& in) : in_(in) {}

  std::size_t Go() {
    const std::uint8_t setup = in_.Byte();
    // The theme services are shared by the whole process, so each run sets both values itself
    // before it creates a bar, and Go sets them again at its end.
    ThemeServices().SetThemesAvailable((setup & 1) == 0);
    ThemeServices().SetManifest((setup & 2) ? kVisualStylesManifest : "");

    std::unique_ptr<TWinControl> parent;
    if (setup & 4) {
      parent = std::make_unique<TWinControl>(nullptr);
      // Adding one keeps both sides of the parent between 1 and 256, so the window is never empty.
      parent->SetBounds(0, 0, 1 + in_.Byte(), 1 + in_.Byte());
      parent->Handle();
    }
    // Declared after the parent, so that the bar leaves it before it goes.
    auto bar = std::make_unique<TkyProgressBar>(nullptr);
    bar_ = bar.get();
    if (parent) {
      bar->SetParent(parent.get());
      const std::int32_t left = in_.Coord(), top = in_.Coord();
      const std::int32_t width = in_.Coord();
      std::int32_t height = in_.Coord();
      // Only a size the toolkit would accept is cut. One past the limits stays whole, so that its
      // refusal is still tried. An accepted 1000 by 1000 becomes 1000 by 65, since 65536 / 1000 is
      // 65; a width above 65536 still keeps one row.
      if (width > 0 && height > 0 && !TooLarge(width, height) &&
          std::int64_t{width} * height > kMaxPaintPixels)
        height = static_cast<std::int32_t>(std::max<std::int64_t>(1, kMaxPaintPixels / width));
      bar->SetBounds(left, top, width, height);
    }
    // A bar on a parent paints at once on every change; one past the surface limits is
    // refused every time, and only then.
    try {
      bar->SetDrawScheme(static_cast<TkyDrawScheme>(in_.Byte() % 16));
      // A refusal ends this loop early. The bytes the other changes would have used are then read
      // by the set-up below, which still gives the same run for the same input.
      for (int i = in_.Byte() % 8; i > 0; --i) Tweak(in_, *bar, inputs_);
    } catch (const EOutOfResources&) {
      Check(parent && TooLarge(bar->Width(), bar->Height()),
            "a change is refused only for a bar on a parent past the surface limits");
    }

    std::unique_ptr<TkyResourceStateList> list = MakeList();
    list_ = list.get();
    mode_ = static_cast<THookMode>(in_.Byte() % 5);
    // One bit for each hook call of a paint, telling whether the handler claims that element; the
    // call index wraps after 64. raiseAt_ picks one of the first eight calls.
    handled_ = in_.Bits(8);
    raiseAt_ = in_.Byte() % 8;
    if (mode_ != hmNone)
      bar->SetOnCustomDraw([this](TObject*, TkyProgressBarItemType type, TCanvas* canvas, TRect rect,
                                  TColor color, bool& handled) { Hook(type, canvas, rect, color, handled); });

    // At least one paint is tried while input remains, and three at most. Changes a handler makes
    // stay in the bar and the list for the next one.
    std::size_t painted = 0;
    for (int i = 1 + in_.Byte() % 3; i > 0 && !in_.Empty(); --i) painted += PaintOnce();
    if (parent) PaintOnParent(*parent);

    // Hook is taken off before the list and the bar are destroyed, so nothing done during their
    // destruction can call it.
    bar->SetOnCustomDraw(nullptr);
    ThemeServices().SetThemesAvailable(true);
    ThemeServices().SetManifest("");
    return painted;
  }

private:
  std::unique_ptr<TkyResourceStateList> MakeList() {
    const std::uint8_t kind = in_.Byte();
    // The low two bits choose between no list (0), an empty list (3) and one of up to 64 items;
    // bits 4 and 8 then set the status and the busy mark of the list as a whole. A kind of 13
    // gives a list that may hold items, with both of these set.
    if (kind % 4 == 0) return nullptr;
    auto list = std::make_unique<TkyResourceStateList>();
    const int count = (kind % 4 == 3) ? 0 : in_.Byte() % (kMaxItems + 1);
    list->InitItems(count, in_.Amount());
    for (int i = 0; i < count; ++i) {
      TkyResourceStateItem* item = list->Items(i);
      const std::uint8_t b = in_.Byte();
      if (b & 1) list->SetProcessed(item, in_.Amount());
      if (b & 2) list->SetStatus(item, static_cast<TkyResourceStatus>(in_.Byte()));
      // The offset is set apart from the sizes, so the fills of two items may overlap or leave
      // gaps.
      if (b & 4) item->SetOffset(in_.Amount());
      if (b & 8) list->SetBusy(item, true);
    }
    if (kind & 4) list->SetStatus(nullptr, static_cast<TkyResourceStatus>(in_.Byte()));
    if (kind & 8) list->SetBusy(true);
    return list;
  }

  void Hook(TkyProgressBarItemType type, TCanvas* canvas, const TRect& rect, TColor color, bool& handled) {
    // The index is taken before the call is recorded and kept in a local, because in hmMeddle
    // nested paints add further calls before this one ends.
    const std::size_t index = calls_.size();
    calls_.push_back({type, rect, color});
    switch (mode_) {
      case hmTakeOver:
        // The choice and the colour depend only on the call index. The second paint in PaintOnce,
        // which starts counting from zero again, thus claims the same elements and fills them with
        // the same colours, and its pixels can be compared.
        if ((handled_ >> (index % 64)) & 1) {
          handled = true;
          canvas->SetBrushColor(static_cast<TColor>(0x00102030 + static_cast<std::int32_t>(index)));
          canvas->FillRect(rect);
        }
        break;
      case hmMeddle:
        // Changes made here repaint the bar, which calls this handler again; only the
        // outermost call changes anything, so that the paints come to an end.
        if (meddling_) break;
        meddling_ = true;
        try {
          Meddle();
        } catch (const EOutOfResources&) {
          // A change repaints a bar on a parent at once; one too large to paint is refused,
          // and this handler goes on.
          Check(TooLarge(bar_->Width(), bar_->Height()), "a change is refused only for a bar too large");
        }
        meddling_ = false;
        handled = (handled_ >> (index % 64)) & 1;
        break;
      case hmRaise:
        if (index == raiseAt_) throw THookRaised{};
        break;
      default: break;
    }
  }

  // Its choices come from the input while a paint is under way, so painting again would read other
  // bytes and do other things. PaintOnce therefore leaves out the repeat paint in this mode. The
  // Count tests also keep the remainders below from dividing by zero.
  void Meddle() {
    const std::uint8_t b = in_.Byte();
    switch (b % 8) {
      case 0: Tweak(in_, *bar_, inputs_); break;
      case 1:
        if (list_) list_->Clear();
        break;
      case 2:
        if (list_ && list_->Count() < kMaxItems) list_->Add();
        break;
      case 3:
        if (list_ && list_->Count() > 0)
          list_->SetProcessed(list_->Items(in_.Byte() % list_->Count()), in_.Amount());
        break;
      case 4:
        if (list_ && list_->Count() > 0)
          list_->SetStatus(list_->Items(in_.Byte() % list_->Count()),
                           static_cast<TkyResourceStatus>(in_.Byte()));
        break;
      case 5:
        if (list_ && list_->Count() > 0) list_->Delete(in_.Byte() % list_->Count());
        break;
      case 6:
        if (list_ && list_->Count() > 0) {
          TkyResourceStateItem* item = list_->Items(in_.Byte() % list_->Count());
          list_->SetBusy(item, !item->Busy());
        }
        break;
      default:
        if (list_) list_->SetBusy(!list_->Busy());
        break;
    }
  }

  // The hook calls one paint of rectangle (0, 0, w, h) must give, by the plain layout.
  std::vector<THookCall> ExpectedCalls(std::int32_t w, std::int32_t h) const {
    // The order is part of the expectation: frame, background, total, the items by index, then the
    // busy items by index.
    std::vector<THookCall> calls;
    TRect r{0, 0, w, h};
    const TkyDrawColors& colors = *bar_->Colors();
    if (bar_->BorderStyle() == bsFrame) {
      calls.push_back({gitFrame, r, inputs_.Frame != clNone ? inputs_.Frame : colors.Frame()});
      // The inset is not clamped. A target one pixel wide gives Left 1 and Right 0, and the hook
      // is expected to be given that inverted rectangle.
      r = {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
    }
    calls.push_back(
        {gitBackGround, r, inputs_.BackGround != clNone ? inputs_.BackGround : colors.BackGround()});
    // Without a list, or with nothing to measure and nothing busy, only the frame and the
    // background are offered.
    if (list_ == nullptr || (list_->TotalSize() <= 0 && !list_->Busy())) return calls;
    const TkyDrawOrientation orientation = bar_->Orientation();
    const TkyProgressBands bands = RefBands(r, bar_->Options(), orientation, bar_->ProgressSplit());
    // A busy list offers its whole total band, in the colour of work in process.
    if (bar_->Options().Contains(dpDrawTotal))
      calls.push_back(list_->Busy() ? THookCall{gitProcessTotal, bands.Total,
                                                KnownColor(*colors.TotalColors(), rsProcess)}
                                    : THookCall{gitProcessTotal,
                                                RefTotalFill(bands.Total, orientation,
                                                             list_->GetTotalProcessed(), list_->TotalSize()),
                                                KnownColor(*colors.TotalColors(), list_->GetStatus())});
    // A busy list without a size has shown its total band by now. The items stop here, since their
    // fills are scaled by TotalSize.
    if (list_->TotalSize() <= 0) return calls;
    if (bar_->Options().Contains(dpDrawItems))
      for (int i = 0; i < list_->Count(); ++i) {
        const TkyResourceStateItem* item = list_->Items(i);
        calls.push_back(
            {gitProcessItem,
             RefItemFill(bands.Item, orientation, item->Offset(), item->Processed(), list_->TotalSize()),
             KnownColor(*colors.ItemColors(), item->Status())});
      }
    // Then each busy part over its whole place.
    if (bar_->Options().Contains(dpDrawItems))
      for (int i = 0; i < list_->Count(); ++i) {
        // A busy item is offered twice, first for what is processed and then for its full size. In
        // a horizontal band from 0 to 100 with a total of 200, an item with offset 50, size 100
        // and 40 processed gives 25 to 46 first and 25 to 76 here.
        const TkyResourceStateItem* item = list_->Items(i);
        if (!item->Busy()) continue;
        calls.push_back(
            {gitProcessItem,
             RefItemFill(bands.Item, orientation, item->Offset(), item->Size(), list_->TotalSize()),
             KnownColor(*colors.ItemColors(), rsProcess)});
      }
    return calls;
  }

  // One DrawProgress onto a bitmap of at most 256 x 256 pixels, through its own canvas or a
  // canvas with any origin and clip on it. Returns 1 when it painted.
  std::size_t PaintOnce() {
    // The modulus 257 allows sides from 0 to 256. A zero side is wanted as well, and the code
    // below copes with a target that has no surface.
    const std::int32_t tw = in_.Byte() % 257, th = in_.Byte() % 257;
    TBitmap target;
    target.SetSize(tw, th);
    std::vector<TPixel> before;
    if (TSurface* s = target.Surface()) {
      // The target gets a pattern in which neighbouring pixels differ, so a stray write shows up.
      // The largest sum, 255 * 131 + 255 * 7919 = 2052750, stays below the top byte, so each pixel
      // remains opaque.
      for (std::int32_t y = 0; y < s->Height(); ++y)
        for (std::int32_t x = 0; x < s->Width(); ++x)
          s->SetPixel(x, y, 0xFF000000u | static_cast<TPixel>(x * 131 + y * 7919));
      before.assign(s->Bits(), s->Bits() + std::size_t(tw) * std::size_t(th));
    }
    const std::uint8_t how = in_.Byte();
    TPoint origin;
    TRect clip{0, 0, tw, th};
    if (how & 1) {
      origin = {in_.Coord(), in_.Coord()};
      clip = AnyRect(in_);
    }

    TRect a = AnyRect(in_);
    // Taken before the cut below, which keeps at least one row and so changes neither empty nor
    // tooLarge. A rectangle of 300 by 500 becomes 300 by 218.
    const std::int64_t w = a.Width(), h = a.Height();
    const bool empty = w <= 0 || h <= 0;
    const bool tooLarge = !empty && TooLarge(w, h);
    if (!empty && !tooLarge && w * h > kMaxPaintPixels)
      a.Bottom = static_cast<std::int32_t>(a.Top + std::max<std::int64_t>(1, kMaxPaintPixels / w));
    // A rectangle far out on the device lands on the small target through the origin.
    if (how & 2)
      origin = {Low32(std::int64_t{in_.Byte() % 64} - 32 - a.Left),
                Low32(std::int64_t{in_.Byte() % 64} - 32 - a.Top)};

    TCanvas own;
    TCanvas* canvas = target.Canvas();
    if ((how & 3) && target.Surface()) {
      own.SetDevice(target.Surface(), origin, clip);
      canvas = &own;
      // The expected clip is cut to the surface as well, so a pixel that passes the test below
      // really exists on the target.
      clip = IntersectRect(clip, TRect{0, 0, tw, th});
    } else {
      // The bitmap's own canvas is used here, so an origin and clip read for the other case must
      // not count in the checks.
      origin = {};
      clip = {0, 0, tw, th};
    }

    // Call numbers start at zero for each paint, which makes handled_ and raiseAt_ count from its
    // first element.
    calls_.clear();
    bool refused = false, raised = false;
    try {
      bar_->DrawProgress(list_, canvas, a, inputs_);
    } catch (const EOutOfResources&) {
      refused = true;
    } catch (const THookRaised&) {
      raised = true;
    } catch (const EListError&) {
      // The items are asked for by the count read before the first item's hook.
      Check(mode_ == hmMeddle, "the item walk runs past the list only when a handler removed items");
      raised = true;
    }
    const TSurface* s = target.Surface();
    // The whole target is compared, not just the rectangle. It holds for a raising handler too:
    // elements painted before the raise must not show.
    auto unchanged = [&] { return s == nullptr || std::equal(before.begin(), before.end(), s->Bits()); };
    Check(refused == tooLarge, "EOutOfResources exactly for a rectangle past the surface limits");
    if (refused) Check(calls_.empty(), "a refused bitmap is refused before anything is painted");
    if (refused || raised || empty) {
      Check(unchanged(), "a paint that fails or has nothing to show leaves the target as it was");
      return 0;
    }
    // Hook raises as soon as call number raiseAt_ is recorded. Getting here in hmRaise with more
    // calls than that would mean the exception was swallowed on its way.
    Check(raiseAt_ >= calls_.size() || mode_ != hmRaise, "the raising handler was reached");

    // Only the target rectangle (on the surface: moved by the origin, clipped) changes.
    const std::int64_t l = std::int64_t{a.Left} + origin.X, t = std::int64_t{a.Top} + origin.Y;
    const std::int64_t r = l + a.Width(), bottom = t + a.Height();
    auto inside = [&](std::int32_t x, std::int32_t y) {
      return x >= l && x < r && y >= t && y < bottom && x >= clip.Left && x < clip.Right && y >= clip.Top &&
             y < clip.Bottom;
    };
    for (std::int32_t y = 0; y < th; ++y)
      for (std::int32_t x = 0; x < tw; ++x)
        if (!inside(x, y))
          Check(s->Pixel(x, y) == before[std::size_t(y) * std::size_t(tw) + std::size_t(x)],
                "DrawProgress paints only inside its target rectangle");
    if (mode_ == hmMeddle) return 1;

    const auto pw = static_cast<std::int32_t>(a.Width()), ph = static_cast<std::int32_t>(a.Height());
    if (mode_ == hmWatch || mode_ == hmTakeOver)
      Check(calls_ == ExpectedCalls(pw, ph),
            "the hook sees each element with the layout's rectangle and the status colour");

    // The same bar painted on a bitmap of its own gives the same pixels.
    const std::vector<THookCall> first = calls_;
    calls_.clear();
    TBitmap alone;
    alone.SetSize(pw, ph);
    bar_->DrawProgress(list_, alone.Canvas(), TRect{0, 0, pw, ph}, inputs_);
    Check(calls_ == first, "the hook sees the same calls for any target position");
    for (std::int32_t y = 0; y < th; ++y)
      for (std::int32_t x = 0; x < tw; ++x)
        if (inside(x, y))
          Check(s->Pixel(x, y) == alone.Surface()->Pixel(static_cast<std::int32_t>(x - l),
                                                         static_cast<std::int32_t>(y - t)),
                "painting into a rectangle gives the pixels of a bitmap of its own");
    if (mode_ == hmNone) {
      // A paint nothing watches takes the fast paths (fills skipped, placed and painted
      // together, kept); a handler that only watches makes it paint each part in turn.
      TBitmap watched;
      watched.SetSize(pw, ph);
      bar_->SetOnCustomDraw([](TObject*, TkyProgressBarItemType, TCanvas*, TRect, TColor, bool&) {});
      bar_->DrawProgress(list_, watched.Canvas(), TRect{0, 0, pw, ph}, inputs_);
      // Removed at once, so that the next paint of this run is again one nothing watches.
      bar_->SetOnCustomDraw(nullptr);
      const TSurface* fast = alone.Surface();
      const TSurface* plain = watched.Surface();
      Check((fast == nullptr) == (plain == nullptr) &&
                (fast == nullptr ||
                 std::equal(fast->Bits(), fast->Bits() + std::size_t(pw) * std::size_t(ph), plain->Bits())),
            "a paint nothing watches gives the pixels of one a handler watches");
    }
    return 1;
  }

  // Paint through the control: its parent's backing store changes only under the bar.
  void PaintOnParent(TWinControl& parent) {
    TSurface* store = parent.BackingStore();
    if (list_) {
      TkyResourceStateList* list = list_;
      // The bar gets its list through this handler, which captures the plain pointer; without a
      // list no handler is set and the bar paints whatever it has by itself.
      bar_->SetOnPaint([list](TObject*, TkyResourceStateList*& state) { state = list; });
    }
    const std::vector<TPixel> before(
        store->Bits(), store->Bits() + std::size_t(store->Width()) * std::size_t(store->Height()));
    try {
      // Starts the paint through the control. calls_ is cleared only in PaintOnce, so the hook's
      // numbering goes on from the last paint there.
      bar_->Changed();
    } catch (const EListError&) {
      // A handler removed items; the repaints its changes caused may have reached the window.
      Check(mode_ == hmMeddle, "Paint runs past the list only when a handler removed items");
      return;
    } catch (const THookRaised&) {
      Check(std::equal(before.begin(), before.end(), store->Bits()),
            "a paint that raises leaves the window as it was");
      return;
    } catch (const EOutOfResources&) {
      Check(TooLarge(bar_->Width(), bar_->Height()),
            "Paint is refused only for a bar past the surface limits");
      Check(std::equal(before.begin(), before.end(), store->Bits()),
            "a refused paint leaves the window as it was");
      return;
    }
    if (mode_ == hmMeddle) return;  // the handler may have moved the bar
    // Taken in the parent's coordinates, the same as those of its backing store, so no origin has
    // to be added.
    const TRect bounds = bar_->BoundsRect();
    for (std::int32_t y = 0; y < store->Height(); ++y)
      for (std::int32_t x = 0; x < store->Width(); ++x)
        if (!(x >= bounds.Left && x < bounds.Right && y >= bounds.Top && y < bounds.Bottom))
          Check(store->Pixel(x, y) == before[std::size_t(y) * std::size_t(store->Width()) + std::size_t(x)],
                "Paint changes the parent's backing store only under the bar");
  }

  TFuzzInput& in_;
  // bar_ and list_ point to objects owned by Go's local variables and are valid only while it
  // runs; list_ stays null when the run has no list.
  TkyProgressBar* bar_ = nullptr;
  TkyPaintInputs inputs_;
  TkyResourceStateList* list_ = nullptr;
  THookMode mode_ = hmNone;
  std::uint64_t handled_ = 0;
  std::size_t raiseAt_ = 0;
  // True while the outermost Hook call is making its change, which keeps nested calls from making
  // another.
  bool meddling_ = false;
  std::vector<THookCall> calls_;
};

}  // namespace

std::size_t RunPaintOps(const std::uint8_t* data, std::size_t size) {
  TFuzzInput in(data, size);
  // Up to three scale checks and two layout checks come first, then one paint run on the input
  // that remains. The result counts only completed PaintOnce calls, not the checks or the paint on
  // the parent.
  for (int i = in.Byte() % 4; i > 0; --i) CheckScale(in);
  for (int i = in.Byte() % 3; i > 0; --i) CheckLayout(in);
  TPaintRun run(in);
  return run.Go();
}
