// The published properties of the progress bar and its settings, with the stored rules
// that keep a bar in a named scheme down to little more than the scheme's name.
#include "component/kyProgressBar.h"
#include "toolkit/core/Properties.h"

namespace {

// The row that a scheme-backed value is compared with when the bar is written: the row of
// the scheme in force, which for dsCustom is the dsCustom row.
const TkyDrawSchemeValues& RowOf(const TkyProgressBar* bar) {
  return DrawSchemeValues(bar != nullptr ? bar->DrawScheme() : dsCustom);
}
const TkyDrawSchemeValues& RowOf(const TkyDrawColors& c) { return RowOf(c.GetOwner()); }
const TkyDrawSchemeValues& RowOf(const TkyThemedDrawStyles& s) { return RowOf(s.GetOwner()); }

// A six-value object is written whole when any of its values differs from the row, so each
// of its six properties carries the same rule. Which row entry applies depends on where the
// object sits in its owner.
bool StatusColorsStored(const TkyStatusColors& c) {
  const TkyDrawColors* owner = c.GetOwner();
  if (owner == nullptr) return true;
  const TkyDrawSchemeValues& row = RowOf(*owner);
  const auto& expected = &c == owner->ItemColors() ? row.ItemColors : row.TotalColors;
  return c.AllValues() != expected;
}

bool StatusStatesStored(const TkyThemedStatusStates& s) {
  const TkyThemedDrawStyles* owner = s.GetOwner();
  if (owner == nullptr) return true;
  const TkyDrawSchemeValues& row = RowOf(*owner);
  const auto& expected = &s == owner->ItemStates() ? row.ItemStates : row.TotalStates;
  return s.AllValues() != expected;
}

template <typename C, typename Rule>
std::vector<TRegEntry> StatusProperties(bool colours, Rule stored) {
  using V = TkyStatusValues<C, std::remove_pointer_t<decltype(std::declval<C>().GetOwner())>>;
  auto make = [&](const char* name, std::int32_t (V::*get)() const,
                  void (V::*set)(std::int32_t)) {
    TPropInfo p = colours ? ColorProp(name, get, set) : Prop(name, get, set);
    return TRegEntry(std::move(p).Stored([stored](const C& c) { return stored(c); }));
  };
  return {make("StatusUnknown", &V::StatusUnknown, &V::SetStatusUnknown),
          make("StatusSuccess", &V::StatusSuccess, &V::SetStatusSuccess),
          make("StatusFailed", &V::StatusFailed, &V::SetStatusFailed),
          make("StatusErrors", &V::StatusErrors, &V::SetStatusErrors),
          make("StatusProcess", &V::StatusProcess, &V::SetStatusProcess),
          make("StatusTerminated", &V::StatusTerminated, &V::SetStatusTerminated)};
}

// A single value of ThemedStyles compared with its row entry.
template <std::int32_t (TkyThemedDrawStyles::*Get)() const,
          std::int32_t TkyDrawSchemeValues::*Field>
TPropInfo ThemedValue(const char* name, void (TkyThemedDrawStyles::*set)(std::int32_t)) {
  return Prop(name, Get, set).Stored([](const TkyThemedDrawStyles& s) {
    return (s.*Get)() != RowOf(s).*Field;
  });
}

}  // namespace

void RegisterProgressBarClasses() {
  RegisterEnum<TkyDrawScheme>({"dsCustom", "dsWindowsXP_1", "dsWindowsXP_2", "dsWindowsXP_3",
                               "dsWindowsTheme_1", "dsWindowsThemeVert_1", "dsWindowsTheme_2",
                               "dsWindowsThemeVert_2", "dsWindowsThemeXP",
                               "dsWindowsThemeXPVert"});
  RegisterEnum<TkyDrawStyle>({"ds3D", "dsFlat"});
  RegisterEnum<TkyBorderStyle>({"bsNone", "bsFrame"});
  RegisterEnum<TkyDrawOrientation>({"doHorisontal", "doVertical"});
  RegisterEnum<TkyDrawPaintOption>({"dpDrawTotal", "dpDrawItems"});
  RegisterEnum<TkyProgressBarItemType>(
      {"gitFrame", "gitBackGround", "gitProcessTotal", "gitProcessItem"});

  Register<TkyStatusColors, TPersistent>(
      StatusProperties<TkyStatusColors>(true, StatusColorsStored));
  Register<TkyThemedStatusStates, TPersistent>(
      StatusProperties<TkyThemedStatusStates>(false, StatusStatesStored));

  using C = TkyDrawColors;
  Register<C, TPersistent>({
      ColorProp("BackGround", &C::BackGround, &C::SetBackGround).Stored([](const C& c) {
        return c.BackGround() != RowOf(c).BackGround;
      }),
      ColorProp("Frame", &C::Frame, &C::SetFrame).Stored([](const C& c) {
        return c.Frame() != RowOf(c).Frame;
      }),
      Prop("ItemColors", &C::ItemColors, &C::SetItemColors),
      Prop("TotalColors", &C::TotalColors, &C::SetTotalColors),
  });

  using S = TkyThemedDrawStyles;
  Register<S, TPersistent>({
      ThemedValue<&S::Bar, &TkyDrawSchemeValues::Bar>("Bar", &S::SetBar),
      ThemedValue<&S::BarState, &TkyDrawSchemeValues::BarState>("BarState", &S::SetBarState),
      ThemedValue<&S::Item, &TkyDrawSchemeValues::Item>("Item", &S::SetItem),
      Prop("ItemStates", &S::ItemStates, &S::SetItemStates),
      ThemedValue<&S::Total, &TkyDrawSchemeValues::Total>("Total", &S::SetTotal),
      Prop("TotalStates", &S::TotalStates, &S::SetTotalStates),
      ThemedValue<&S::MoveOverlay, &TkyDrawSchemeValues::MoveOverlay>("MoveOverlay",
                                                                      &S::SetMoveOverlay),
      ThemedValue<&S::PulseOverlay, &TkyDrawSchemeValues::PulseOverlay>("PulseOverlay",
                                                                        &S::SetPulseOverlay),
  });

  // Read back in this order, each value through its setter: the orientation and the
  // visual-styles switch choose a scheme first, the stored scheme next, and the details last,
  // each of which leaves the scheme for dsCustom only when it differs from what is in force.
  using B = TkyProgressBar;
  Register<B, TGraphicControl>({
      Prop("Options", &B::Options, &B::SetOptions)
          .Default(TkyDrawPaintOptions{dpDrawTotal, dpDrawItems}),
      Prop("Orientation", &B::Orientation, &B::SetOrientation).Default(doHorisontal),
      Prop("UseWindowsThemes", &B::UseWindowsThemes, &B::SetUseWindowsThemes).Default(true),
      Prop("DrawScheme", &B::DrawScheme, &B::SetDrawScheme).Default(dsWindowsTheme_1),
      Prop("Style", &B::Style, &B::SetStyle).Stored([](const B& b) {
        return b.Style() != RowOf(&b).Style;
      }),
      Prop("BorderStyle", &B::BorderStyle, &B::SetBorderStyle).Stored([](const B& b) {
        return b.BorderStyle() != RowOf(&b).BorderStyle;
      }),
      Prop("ProgressSplit", &B::ProgressSplit, &B::SetProgressSplit).Stored([](const B& b) {
        return b.ProgressSplit() != RowOf(&b).ProgressSplit;
      }),
      Prop("Colors", &B::Colors, &B::SetColors),
      Prop("ThemedStyles", &B::ThemedStyles, &B::SetThemedStyles),
      Republish("Align"),
      Republish("Visible"),
      Prop("OnChanged", &B::OnChanged, &B::SetOnChanged),
      Prop("OnCustomDraw", &B::OnCustomDraw, &B::SetOnCustomDraw),
      Prop("OnPaint", &B::OnPaint, &B::SetOnPaint),
  });
}
