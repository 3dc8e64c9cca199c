// The named draw schemes of a progress bar and the operations that choose them.
#include "component/kyProgressBar.h"

#include <cstddef>
#include <iterator>

#include "toolkit/themes/Themes.h"

namespace ky {

namespace {

constexpr TColor clWindowBackground = static_cast<TColor>(0xFF000005u);

constexpr TkyStatusColors::Values kNoColors{0, 0, 0, 0, 0, 0};
constexpr TkyThemedStatusStates::Values kNoStates{0, 0, 0, 0, 0, 0};
// Fill states of the themed schemes, in status order: an item shows partial while it is
// not finished, the total shows normal unless it failed or has errors.
constexpr TkyThemedStatusStates::Values kFillItemStates{4, 1, 2, 3, 4, 4};
constexpr TkyThemedStatusStates::Values kFillTotalStates{1, 1, 2, 3, 1, 1};
// In status order, as TColor (0x00BBGGRR).
constexpr TkyStatusColors::Values kColorSafe{0x00808080, 0x00B27200, 0x00005ED5,
                                             0x0042E4F0, 0x00E9B456, 0x00000000};

// One row per TkyDrawScheme, in the order of its values, its fields in the order of
// TkyDrawSchemeValues (kept by hand: a row a scheme reads better than a field a line).
// clang-format off
constexpr TkyDrawSchemeValues kSchemes[] = {
    // dsCustom
    {ds3D, bsFrame, 25, false, 0x00000000, 0x00000000, kNoColors, kNoColors,
     0, kNoStates, 0, kNoStates, 0, 0, 0, 0},
    // dsWindowsXP_1
    {ds3D, bsFrame, 25, false, 0x00FFFFFF, 0x00FF0000,
     {0x00FF0000, 0x00FF0000, 0x000000FF, 0x0000FFFF, 0x00FF0000, 0x00FF0000},
     {0x00008000, 0x00008000, 0x000000FF, 0x0000FFFF, 0x00008000, 0x00008000},
     0, kNoStates, 0, kNoStates, 0, 0, 0, 0},
    // dsWindowsXP_2
    {ds3D, bsFrame, 25, false, 0x00F0FBFF, 0x00F0CAA6,
     {0x00F0CAA6, 0x00F0CAA6, 0x00C0C0C0, 0x00C0C0C0, 0x00F0CAA6, 0x00F0CAA6},
     {0x00F0CAA6, 0x00F0CAA6, 0x00C0C0C0, 0x00C0C0C0, 0x00F0CAA6, 0x00F0CAA6},
     0, kNoStates, 0, kNoStates, 0, 0, 0, 0},
    // dsWindowsXP_3
    {ds3D, bsFrame, 25, false, 0x00E55500, 0x00298514,
     {0x00298514, 0x00298514, 0x00170DD6, 0x000BC5F4, 0x00298514, 0x00298514},
     {0x00296514, 0x00296514, 0x00170DD6, 0x000BC5F4, 0x00296514, 0x00296514},
     0, kNoStates, 0, kNoStates, 0, 0, 0, 0},
    // dsWindowsTheme_1
    {ds3D, bsFrame, 80, true, clWindowBackground, 0x00000000, kNoColors, kNoColors,
     PP_FILL, kFillItemStates, PP_FILL, kFillTotalStates, PP_TRANSPARENTBAR, PBBS_PARTIAL, 0,
     PP_PULSEOVERLAY},
    // dsWindowsThemeVert_1
    {ds3D, bsFrame, 80, true, clWindowBackground, 0x00000000, kNoColors, kNoColors,
     PP_FILLVERT, kFillItemStates, PP_FILLVERT, kFillTotalStates, PP_TRANSPARENTBARVERT,
     PBBS_PARTIAL, 0, PP_PULSEOVERLAYVERT},
    // dsWindowsTheme_2
    {ds3D, bsFrame, 80, true, clWindowBackground, 0x00000000, kNoColors, kNoColors,
     PP_CHUNK, kNoStates, PP_CHUNK, kNoStates, PP_TRANSPARENTBAR, PBBS_PARTIAL, 0,
     PP_PULSEOVERLAY},
    // dsWindowsThemeVert_2
    {ds3D, bsFrame, 80, true, clWindowBackground, 0x00000000, kNoColors, kNoColors,
     PP_CHUNKVERT, kNoStates, PP_CHUNKVERT, kNoStates, PP_TRANSPARENTBARVERT, PBBS_PARTIAL, 0,
     PP_PULSEOVERLAYVERT},
    // dsWindowsThemeXP: no frame, so its bar part is never painted.
    {ds3D, bsNone, 80, true, clWindowBackground, 0x00000000, kNoColors, kNoColors,
     PP_CHUNK, kNoStates, PP_CHUNK, kNoStates, 0, 0, 0, 0},
    // dsWindowsThemeXPVert
    {ds3D, bsNone, 80, true, clWindowBackground, 0x00000000, kNoColors, kNoColors,
     PP_CHUNKVERT, kNoStates, PP_CHUNKVERT, kNoStates, 0, 0, 0, 0},
    // dsColorSafe: colours of Okabe and Ito's palette for colour universal design (grey,
    // blue, vermillion, yellow, sky blue, black in status order), picked so that every pair
    // stays at least CIEDE2000 15 apart under simulated protanopia, deuteranopia and
    // tritanopia and under normal vision, and apart from the white trough too.
    {ds3D, bsFrame, 25, false, 0x00FFFFFF, 0x00505050, kColorSafe, kColorSafe,
     0, kNoStates, 0, kNoStates, 0, 0, 0, 0},
};
// clang-format on
constexpr std::size_t kSchemeCount = std::size(kSchemes);
static_assert(kSchemeCount == dsColorSafe + 1, "one row per scheme");

bool IsScheme(TkyDrawScheme scheme) { return static_cast<std::size_t>(scheme) < kSchemeCount; }

}  // namespace

// A value outside the enumeration (only reachable through a cast) gets the dsCustom row
// rather than a read past the table.
const TkyDrawSchemeValues& DrawSchemeValues(TkyDrawScheme scheme) {
  return kSchemes[IsScheme(scheme) ? scheme : dsCustom];
}

// dsCustom is never chosen, only reached by changing values. A choice paints once (through
// ApplyDrawScheme) and reports twice.
void TkyProgressBar::SetDrawScheme(TkyDrawScheme v) {
  if (v == drawScheme_ || v == dsCustom || !IsScheme(v)) return;
  drawScheme_ = v;
  ApplyDrawScheme();
  DoChanged();
}

// Stores into the fields directly and loads the settings without reports, so that nothing
// here switches the scheme to dsCustom; only the final Changed paints and reports.
void TkyProgressBar::ApplyDrawScheme() {
  const TkyDrawSchemeValues& row = DrawSchemeValues(drawScheme_);
  style_ = row.Style;
  borderStyle_ = row.BorderStyle;
  progressSplit_ = row.ProgressSplit;
  if (drawScheme_ != dsCustom) useWindowsThemes_ = row.UseWindowsThemes;
  colors_->LoadScheme(drawScheme_);
  themedStyles_->LoadScheme(drawScheme_);
  Changed();
}

void TkyProgressBar::SwitchToCustomScheme() { drawScheme_ = dsCustom; }

// A themed scheme follows the orientation to its twin; classic schemes and dsCustom stay.
void TkyProgressBar::AdjustDrawScheme(TkyDrawOrientation ANewOrientation) {
  struct Twin {
    TkyDrawScheme from;
    TkyDrawOrientation orientation;
    TkyDrawScheme to;
  };
  static constexpr Twin kTwins[] = {
      {dsWindowsTheme_1, doVertical, dsWindowsThemeVert_1},
      {dsWindowsTheme_2, doVertical, dsWindowsThemeVert_2},
      {dsWindowsThemeXP, doVertical, dsWindowsThemeXPVert},
      {dsWindowsThemeVert_1, doHorisontal, dsWindowsTheme_1},
      {dsWindowsThemeVert_2, doHorisontal, dsWindowsTheme_2},
      {dsWindowsThemeXPVert, doHorisontal, dsWindowsThemeXP},
  };
  for (const Twin& twin : kTwins) {
    if (twin.from == drawScheme_ && twin.orientation == ANewOrientation) {
      SetDrawScheme(twin.to);
      return;
    }
  }
}

TkyDrawScheme TkyProgressBar::GetDefaultDrawScheme() { return dsWindowsTheme_1; }

// Switching off always chooses the first classic scheme. Switching on chooses the default
// scheme only where visual styles can be loaded; otherwise the value falls back to false.
// Either way the bar paints and reports once more at the end.
void TkyProgressBar::SetUseWindowsThemes(bool v) {
  if (v == useWindowsThemes_) return;
  useWindowsThemes_ = v;
  if (!v) {
    SetDrawScheme(dsWindowsXP_1);
  } else if (ThemeServices().ThemesAvailable()) {
    SetDrawScheme(GetDefaultDrawScheme());
  } else {
    useWindowsThemes_ = false;
  }
  Changed();
}

}  // namespace ky
