/*
 * Draws one sheet of fixed size that shows the progress theme's parts singly and then combined
 * into bars. DrawThemeGallery creates a Sheet, which owns the surface, and hands it to three
 * section functions, each given the y where its section starts. Theme drawing goes through a
 * device context clipped to the sample's rectangle, so a part cannot spill over its neighbours.
 * The surface is moved out at the end, after which the Sheet must not be drawn on.
 */
#include "tools/theme-gallery/ThemeGallery.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/theme-gallery/PixelFont.h"

using namespace ky;

namespace {

constexpr std::int32_t kSheetWidth = 864;
constexpr std::int32_t kSheetHeight = 932;
constexpr std::int32_t kMargin = 16;
constexpr std::int32_t kSampleLeft = 232;  // horizontal samples start right of the labels
// This is 770, so a cell 76 wide ends at 846, just inside the right margin at 848.
constexpr std::int32_t kCellLeft = kSampleLeft + 518 + 20;

constexpr TPixel kPaper = RGBPixel(246, 247, 249);
constexpr TPixel kTitleInk = RGBPixel(36, 40, 48);
constexpr TPixel kHeadInk = RGBPixel(52, 92, 150);
constexpr TPixel kLabelInk = RGBPixel(70, 74, 82);
constexpr TPixel kNoteInk = RGBPixel(128, 132, 140);
constexpr TPixel kRule = RGBPixel(218, 221, 226);
constexpr TPixel kButtonFace = RGBPixel(240, 240, 240);  // what a form shows behind a bar
constexpr TPixel kListView = RGBPixel(255, 255, 255);

// Part and state go to DrawThemeBackground as they are; the names are only for the labels, and an
// empty state name is left out of them.
struct Sample {
  std::int32_t part, state;
  const char* name;
  const char* stateName;
};

// Overlays are drawn over a normal fill: on their own they are light on light.
bool IsOverlay(std::int32_t part) { return part >= PP_PULSEOVERLAY && part <= PP_MOVEOVERLAYVERT; }
// For fills the state decides: only the partial one gets checks behind it. Transparent bars get
// them in either state.
bool IsTranslucent(std::int32_t part, std::int32_t state) {
  return part == PP_TRANSPARENTBAR || part == PP_TRANSPARENTBARVERT ||
         ((part == PP_FILL || part == PP_FILLVERT) && state == PBFS_PARTIAL);
}

// Drawn from top to bottom, 35 pixels a row. The 11 rows take 385 pixels from y 64 and end at 449,
// right above the vertical section at 450, so another row means moving what follows.
constexpr std::array<Sample, 11> kHorizontal{{
    {PP_BAR, PBBS_NORMAL, "bar", "normal"},
    {PP_BAR, PBBS_PARTIAL, "bar", "partial"},
    {PP_TRANSPARENTBAR, PBBS_NORMAL, "transparent bar", "normal"},
    {PP_TRANSPARENTBAR, PBBS_PARTIAL, "transparent bar", "partial"},
    {PP_CHUNK, 0, "chunk", ""},
    {PP_FILL, PBFS_NORMAL, "fill", "normal"},
    {PP_FILL, PBFS_ERROR, "fill", "error"},
    {PP_FILL, PBFS_PAUSED, "fill", "paused"},
    {PP_FILL, PBFS_PARTIAL, "fill", "partial"},
    {PP_PULSEOVERLAY, 0, "pulse overlay", "on fill"},
    {PP_MOVEOVERLAY, 0, "move overlay", "on fill"},
}};

// The names are shorter than above because columns are 70 pixels apart: at 6 pixels a character, a
// label of 11 characters already takes 65.
constexpr std::array<Sample, 11> kVertical{{
    {PP_BARVERT, PBBVS_NORMAL, "bar", "normal"},
    {PP_BARVERT, PBBVS_PARTIAL, "bar", "partial"},
    {PP_TRANSPARENTBARVERT, PBBS_NORMAL, "tbar", "normal"},
    {PP_TRANSPARENTBARVERT, PBBS_PARTIAL, "tbar", "partial"},
    {PP_CHUNKVERT, 0, "chunk", ""},
    {PP_FILLVERT, PBFS_NORMAL, "fill", "normal"},
    {PP_FILLVERT, PBFS_ERROR, "fill", "error"},
    {PP_FILLVERT, PBFS_PAUSED, "fill", "paused"},
    {PP_FILLVERT, PBFS_PARTIAL, "fill", "partial"},
    {PP_PULSEOVERLAYVERT, 0, "pulse", "on fill"},
    {PP_MOVEOVERLAYVERT, 0, "move", "on fill"},
}};

// The drawing surface with its helpers. The theme handle is borrowed: it is passed to the drawing
// calls and not closed here.
class Sheet {
public:
  explicit Sheet(HTHEME theme) : theme_(theme), surface_(kSheetWidth, kSheetHeight) {
    surface_.FillClipped(TRect{0, 0, kSheetWidth, kSheetHeight}, kPaper);
  }

  // Leaves surface_ moved from, so this has to be the last call on a sheet.
  TSurface Take() { return std::move(surface_); }

  void Text(std::int32_t x, std::int32_t y, const std::string& text, TPixel ink, std::int32_t scale = 1) {
    pixel_font::DrawText(surface_, x, y, text, ink, scale);
  }
  void TextCentred(std::int32_t centreX, std::int32_t y, const std::string& text, TPixel ink) {
    Text(centreX - pixel_font::TextWidth(text) / 2, y, text, ink);
  }
  void Heading(std::int32_t y, const std::string& text) {
    Text(kMargin, y, text, kHeadInk);
    // A rule one pixel high, 11 pixels below the top of the heading and so clear of its 8-pixel
    // glyphs.
    surface_.FillClipped(TRect{kMargin, y + 11, kSheetWidth - kMargin, y + 12}, kRule);
  }
  void Fill(const TRect& r, TPixel color) { surface_.FillClipped(r, color); }

  // A device whose (0, 0) is the top-left of r and that cannot paint outside r, as a
  // control's canvas is on its parent's backing store.
  TDeviceContext DeviceAt(const TRect& r) {
    TDeviceContext dc;
    // The context points into this sheet, so it must not outlive it.
    dc.Surface = &surface_;
    dc.Origin = TPoint{r.Left, r.Top};
    // The clip is in surface coordinates, unlike the rectangles passed to the drawing calls, which
    // count from Origin.
    dc.Clip = r;
    return dc;
  }

  // Light checks, behind the translucent parts so that what shows through is visible.
  void Checks(const TRect& r) {
    for (std::int32_t y = r.Top; y < r.Bottom; ++y) {
      for (std::int32_t x = r.Left; x < r.Right; ++x) {
        // Squares of 6 pixels counted from r's own corner, so the pattern starts the same way in
        // every sample. The pixel 7 across and 2 down has 1 + 0 = 1, an odd sum, and is dark.
        const bool dark = ((x - r.Left) / 6 + (y - r.Top) / 6) % 2 != 0;
        surface_.SetPixel(x, y, dark ? RGBPixel(214, 218, 226) : RGBPixel(250, 251, 252));
      }
    }
  }

  // Paints from back to front: checks under a translucent part, a normal fill of the same
  // direction under an overlay, and the part itself last. Drawing in another order would hide what
  // is meant to show through.
  void Part(const TRect& r, std::int32_t part, std::int32_t state) {
    TDeviceContext dc = DeviceAt(r);
    const TRect local{0, 0, r.Right - r.Left, r.Bottom - r.Top};
    if (IsTranslucent(part, state)) Checks(r);
    if (IsOverlay(part)) {
      const bool vertical = part == PP_PULSEOVERLAYVERT || part == PP_MOVEOVERLAYVERT;
      DrawThemeBackground(theme_, &dc, vertical ? PP_FILLVERT : PP_FILL, PBFS_NORMAL, &local, nullptr);
    }
    DrawThemeBackground(theme_, &dc, part, state, &local, nullptr);
  }

  HTHEME Theme() const { return theme_; }

private:
  HTHEME theme_;
  TSurface surface_;
};

std::string Label(const Sample& s) {
  std::string text = std::to_string(s.part) + "  " + s.name;
  if (*s.stateName != '\0') text += std::string(", ") + s.stateName;
  return text;
}

void DrawHorizontalParts(Sheet& sheet, std::int32_t top) {
  sheet.Heading(
      top,
      "Horizontal parts at 518 x 25 and 76 x 16 (part number, part, state; translucent parts over checks)");
  std::int32_t y = top + 20;
  for (const Sample& s : kHorizontal) {
    // An offset of 9 puts the 8-pixel glyphs at about the middle of the 25-pixel bar; the smaller
    // cell is centred with 4 in the same way.
    sheet.Text(kMargin, y + 9, Label(s), kLabelInk);
    sheet.Part(TRect{kSampleLeft, y, kSampleLeft + 518, y + 25}, s.part, s.state);
    sheet.Part(TRect{kCellLeft, y + 4, kCellLeft + 76, y + 20}, s.part, s.state);
    y += 35;
  }
}

void DrawVerticalParts(Sheet& sheet, std::int32_t top) {
  sheet.Heading(top, "Vertical parts at 25 x 181");
  std::int32_t x = kMargin + 12;
  for (const Sample& s : kVertical) {
    // x + 12 is the middle of a bar 25 wide.
    sheet.TextCentred(x + 12, top + 20, std::to_string(s.part) + " " + s.name, kLabelInk);
    sheet.TextCentred(x + 12, top + 30, s.stateName, kNoteInk);
    sheet.Part(TRect{x, top + 44, x + 25, top + 44 + 181}, s.part, s.state);
    x += 70;
  }
}

// --- Bars composed as TkyProgressBar paints them ---------------------------------------------

struct Item {
  // In the units of the totalSize given to ComposeBar. An item's full size is not kept, since only
  // its processed stretch is painted.
  std::int64_t offset, processed;
  std::int32_t state;
};

// The theme parts a bar is built from. They must be of the direction that `vertical` says, because
// it only steers the geometry. The state of an item's fill comes from the item; totalState is for
// the total's fill.
struct Look {
  bool vertical;
  std::int32_t bar, fill, pulse;
  std::int32_t totalState;
};

// value / total of length pixels, rounded to nearest.
std::int32_t Scale(std::int32_t length, std::int64_t value, std::int64_t total) {
  // Adding half the divisor before the integer division does the rounding. For 1000 of 5000 on 516
  // pixels it is 1037000 / 10000 = 103. The total must be positive, and the product is formed in
  // 64 bits.
  return static_cast<std::int32_t>((2 * value * length + total) / (2 * total));
}

// The pipeline's fill rectangle of an extent e at offset s within a band: one pixel longer
// unless it ends on the band's far edge, then widened by a pixel at both ends along.
TRect FillRect(const TRect& band, bool vertical, std::int32_t s, std::int32_t e) {
  // In a band from 1 to 517 with s 103 and e 67, the edges start as 104 and 171, the extra pixel
  // makes 172, and the widening gives 103 to 173. With e 0 the rectangle stays empty.
  TRect r = band;
  if (!vertical) {
    r.Left = band.Left + s;
    r.Right = r.Left + e;
    if (e != 0 && r.Right != band.Right) ++r.Right;
    if (e > 0) --r.Left, ++r.Right;
  } else {
    // Vertical bars grow upwards, so the offset is measured from the bottom and the extra pixel
    // goes on top.
    r.Bottom = band.Bottom - s;
    r.Top = r.Bottom - e;
    if (e != 0 && r.Top != band.Top) --r.Top;
    if (e > 0) --r.Top, ++r.Bottom;
  }
  return r;
}

// Paints from back to front: the colour behind, the trough, the total's fill, then the items in
// their order. The colour has to come first because the trough is translucent. Coordinates after
// the first fill count from the target's corner.
void ComposeBar(Sheet& sheet, const TRect& target, TPixel behind, const Look& look,
                const std::vector<Item>& items, std::int64_t totalSize) {
  sheet.Fill(target, behind);
  TDeviceContext dc = sheet.DeviceAt(target);
  const HTHEME theme = sheet.Theme();
  const std::int32_t w = target.Right - target.Left, h = target.Bottom - target.Top;
  const TRect whole{0, 0, w, h};
  DrawThemeBackground(theme, &dc, look.bar, PBBS_PARTIAL, &whole, nullptr);
  // Leaves the trough's outermost pixel on each side out of the bands; the widening in FillRect
  // may reach into it.
  const TRect inner{1, 1, w - 1, h - 1};
  TRect totalBand = inner, itemBand = inner;
  if (!look.vertical) {
    // Splits the height so that the items get about a fifth at the bottom. For a bar 25 high,
    // inner.Bottom is 24 and the cut is 1060 / 200 = 5, so the total takes rows 1 to 19 and the
    // items 19 to 24, ends excluded. Vertical bars split the width likewise, with the items on the
    // right.
    const std::int32_t cut = Scale(inner.Bottom, 20, 100);
    totalBand.Bottom = itemBand.Top = inner.Bottom - cut;
  } else {
    const std::int32_t cut = Scale(inner.Right, 20, 100);
    totalBand.Right = itemBand.Left = inner.Right - cut;
  }
  // The overlay follows its own fill at once, so the next fill covers both where they overlap.
  auto paintFill = [&](const TRect& r, std::int32_t state) {
    DrawThemeBackground(theme, &dc, look.fill, state, &r, nullptr);
    DrawThemeBackground(theme, &dc, look.pulse, 0, &r, nullptr);
  };
  const auto length = [&](const TRect& band) {
    return look.vertical ? band.Bottom - band.Top : band.Right - band.Left;
  };
  std::int64_t processed = 0;
  for (const Item& item : items) processed += item.processed;
  // The total is a single stretch from the start, however scattered the items are. The five items
  // in DrawComposed sum to 2450 of 5000, which is 253 of 516 pixels.
  paintFill(FillRect(totalBand, look.vertical, 0, Scale(length(totalBand), processed, totalSize)),
            look.totalState);
  // Widened neighbours overlap by a few pixels, and the later item wins there.
  for (const Item& item : items) {
    const std::int32_t n = length(itemBand);
    paintFill(FillRect(itemBand, look.vertical, Scale(n, item.offset, totalSize),
                       Scale(n, item.processed, totalSize)),
              item.state);
  }
}

void DrawComposed(Sheet& sheet, std::int32_t top) {
  sheet.Heading(top,
                "Composed as the progress bar paints them (trough, total and item fills, pulse overlay)");
  const Look fills{false, PP_TRANSPARENTBAR, PP_FILL, PP_PULSEOVERLAY, PBFS_NORMAL};
  const Look chunks{false, PP_TRANSPARENTBAR, PP_CHUNK, PP_PULSEOVERLAY, 0};
  const Look fillsVert{true, PP_TRANSPARENTBARVERT, PP_FILLVERT, PP_PULSEOVERLAYVERT, PBFS_NORMAL};
  const Look chunksVert{true, PP_TRANSPARENTBARVERT, PP_CHUNKVERT, PP_PULSEOVERLAYVERT, 0};
  // Five parts of 1000: done, running, failed, with errors, just started.
  const std::vector<Item> items{{0, 1000, PBFS_NORMAL},
                                {1000, 650, PBFS_PARTIAL},
                                {2000, 400, PBFS_ERROR},
                                {3000, 300, PBFS_PAUSED},
                                {4000, 100, PBFS_PARTIAL}};
  std::vector<Item> chunkItems = items;
  // Chunks are drawn with state 0, as in the tables above, so the items' fill states are cleared
  // in this copy.
  for (Item& item : chunkItems) item.state = 0;

  std::int32_t y = top + 20;
  sheet.Text(kMargin, y + 9, "fills by status", kLabelInk);
  ComposeBar(sheet, TRect{kSampleLeft, y, kSampleLeft + 518, y + 25}, kButtonFace, fills, items, 5000);
  y += 40;
  sheet.Text(kMargin, y + 9, "chunks", kLabelInk);
  ComposeBar(sheet, TRect{kSampleLeft, y, kSampleLeft + 518, y + 25}, kButtonFace, chunks, chunkItems, 5000);
  y += 40;
  sheet.Text(kMargin, y + 5, "list view cells", kLabelInk);
  // The white ground holds three cells 96 apart, with 4 pixels to spare above, below and on the
  // left.
  sheet.Fill(TRect{kSampleLeft, y - 4, kSampleLeft + 3 * 96 + 4, y + 20}, kListView);
  const std::array<std::int64_t, 3> done{1250, 2500, 5000};
  for (std::size_t i = 0; i < done.size(); ++i) {
    std::vector<Item> cell;
    for (std::int64_t at = 0; at < 5000; at += 1000) {
      // Hands the amount done out to parts of 1000 in order, limited to 0 to 1000 each: 2500
      // becomes 1000, 1000, 500, 0, 0. Only full parts get the normal state.
      const std::int64_t p = std::min<std::int64_t>(1000, std::max<std::int64_t>(0, done[i] - at));
      cell.push_back({at, p, p == 1000 ? PBFS_NORMAL : PBFS_PARTIAL});
    }
    const std::int32_t x = kSampleLeft + 4 + static_cast<std::int32_t>(i) * 96;
    ComposeBar(sheet, TRect{x, y, x + 76, y + 16}, kListView, fills, cell, 5000);
  }
  // The vertical pair sits in the column of the small cells: the second bar ends at vx + 71 = 845,
  // inside the margin, and both end at y 919, above the sheet's lower edge at 932.
  const std::int32_t vx = kCellLeft + 4, vy = top + 34;
  sheet.TextCentred(vx + 12, top + 20, "fills", kLabelInk);
  ComposeBar(sheet, TRect{vx, vy, vx + 25, vy + 181}, kButtonFace, fillsVert, items, 5000);
  sheet.TextCentred(vx + 58, top + 20, "chunks", kLabelInk);
  ComposeBar(sheet, TRect{vx + 46, vy, vx + 71, vy + 181}, kButtonFace, chunksVert, chunkItems, 5000);
  y += 40;
  sheet.Text(kMargin, y,
             "Every drawing is computed with integers from its rectangle, the same on every machine.",
             kNoteInk);
}

}  // namespace

TSurface DrawThemeGallery(HTHEME theme) {
  Sheet sheet(theme);
  sheet.Text(kMargin, 14, "Progress theme artwork", kTitleInk, 2);
  // The section tops are fixed and must fit what is drawn: the vertical bars end at 450 + 44 + 181
  // = 675, above the next heading at 704.
  DrawHorizontalParts(sheet, 44);
  DrawVerticalParts(sheet, 450);
  DrawComposed(sheet, 704);
  return sheet.Take();
}
