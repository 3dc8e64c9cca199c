// The published properties of the progress bar and its settings, with the stored rules
// that keep a bar in a named scheme down to little more than the scheme's name.
#include "component/kyProgressBar.h"

#include <type_traits>
#include <utility>
#include <vector>

#include "toolkit/core/Properties.h"

namespace ky {

namespace {

// The scheme a bar comes back in when it is read before any of its look details are set:
// a new bar's scheme, moved by a stored vertical orientation and replaced by a stored
// UseWindowsThemes of false (a stored dsCustom changes nothing).
TkyDrawScheme ReloadScheme(const TkyProgressBar& bar) {
  if (!bar.UseWindowsThemes()) return dsWindowsXP_1;
  return bar.Orientation() == doVertical ? dsWindowsThemeVert_1 : dsWindowsTheme_1;
}

// Whether a scheme-backed value is written: when it differs from the row of the scheme in
// force (for dsCustom the dsCustom row). A bar in dsCustom is read back under
// ReloadScheme's row, so a value is written as well when it differs from that row;
// otherwise a value equal to the dsCustom row (a split of 25, black) would come back as
// the reload scheme's value.
template <typename V, typename Field>
bool SchemeValueStored(const TkyProgressBar* bar, const V& value, Field field) {
  const TkyDrawScheme scheme = bar != nullptr ? bar->DrawScheme() : dsCustom;
  if (value != DrawSchemeValues(scheme).*field) return true;
  return scheme == dsCustom && bar != nullptr && value != DrawSchemeValues(ReloadScheme(*bar)).*field;
}

// A six-value object is written whole when any of its values differs, so each of its six
// properties carries the same rule. Which row entry applies depends on where the object
// sits in its owner.
bool StatusColorsStored(const TkyStatusColors& c) {
  const TkyDrawColors* owner = c.GetOwner();
  if (owner == nullptr) return true;
  return SchemeValueStored(
      owner->GetOwner(), c.AllValues(),
      &c == owner->ItemColors() ? &TkyDrawSchemeValues::ItemColors : &TkyDrawSchemeValues::TotalColors);
}

bool StatusStatesStored(const TkyThemedStatusStates& s) {
  const TkyThemedDrawStyles* owner = s.GetOwner();
  if (owner == nullptr) return true;
  return SchemeValueStored(
      owner->GetOwner(), s.AllValues(),
      &s == owner->ItemStates() ? &TkyDrawSchemeValues::ItemStates : &TkyDrawSchemeValues::TotalStates);
}

template <typename C, typename Rule>
std::vector<TRegEntry> StatusProperties(bool colours, Rule stored) {
  using V = TkyStatusValues<C, std::remove_pointer_t<decltype(std::declval<C>().GetOwner())>>;
  auto make = [&](const char* name, std::int32_t (V::*get)() const, void (V::*set)(std::int32_t)) {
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
template <std::int32_t (TkyThemedDrawStyles::*Get)() const, std::int32_t TkyDrawSchemeValues::*Field>
TPropInfo ThemedValue(const char* name, void (TkyThemedDrawStyles::*set)(std::int32_t)) {
  return Prop(name, Get, set).Stored([](const TkyThemedDrawStyles& s) {
    return SchemeValueStored(s.GetOwner(), (s.*Get)(), Field);
  });
}

}  // namespace

void RegisterProgressBarClasses() {
  RegisterEnum<TkyDrawScheme>({"dsCustom", "dsWindowsXP_1", "dsWindowsXP_2", "dsWindowsXP_3",
                               "dsWindowsTheme_1", "dsWindowsThemeVert_1", "dsWindowsTheme_2",
                               "dsWindowsThemeVert_2", "dsWindowsThemeXP", "dsWindowsThemeXPVert",
                               "dsColorSafe"});
  RegisterEnum<TkyDrawStyle>({"ds3D", "dsFlat"});
  RegisterEnum<TkyBorderStyle>({"bsNone", "bsFrame"});
  RegisterEnum<TkyDrawOrientation>({"doHorisontal", "doVertical"});
  RegisterEnum<TkyDrawPaintOption>({"dpDrawTotal", "dpDrawItems", "dpDenseSummary", "dpStatusPatterns"});
  RegisterEnum<TkyProgressBarItemType>({"gitFrame", "gitBackGround", "gitProcessTotal", "gitProcessItem"});

  Register<TkyStatusColors, TPersistent>(StatusProperties<TkyStatusColors>(true, StatusColorsStored));
  Register<TkyThemedStatusStates, TPersistent>(
      StatusProperties<TkyThemedStatusStates>(false, StatusStatesStored));

  using C = TkyDrawColors;
  Register<C, TPersistent>({
      ColorProp("BackGround", &C::BackGround, &C::SetBackGround).Stored([](const C& c) {
        return SchemeValueStored(c.GetOwner(), c.BackGround(), &TkyDrawSchemeValues::BackGround);
      }),
      ColorProp("Frame", &C::Frame, &C::SetFrame).Stored([](const C& c) {
        return SchemeValueStored(c.GetOwner(), c.Frame(), &TkyDrawSchemeValues::Frame);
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
      ThemedValue<&S::MoveOverlay, &TkyDrawSchemeValues::MoveOverlay>("MoveOverlay", &S::SetMoveOverlay),
      ThemedValue<&S::PulseOverlay, &TkyDrawSchemeValues::PulseOverlay>("PulseOverlay", &S::SetPulseOverlay),
  });

  // Read back in this order, each value through its setter: the orientation and the
  // visual-styles switch choose a scheme first, the stored scheme next, and the details last,
  // each of which leaves the scheme for dsCustom only when it differs from what is in force.
  using B = TkyProgressBar;
  Register<B, TGraphicControl>({
      Prop("Options", &B::Options, &B::SetOptions).Default(TkyDrawPaintOptions{dpDrawTotal, dpDrawItems}),
      Prop("Orientation", &B::Orientation, &B::SetOrientation).Default(doHorisontal),
      Prop("UseWindowsThemes", &B::UseWindowsThemes, &B::SetUseWindowsThemes).Default(true),
      // Written when not the default, and also when the properties before it would bring
      // the bar back in another scheme (dsWindowsTheme_1 with a vertical orientation).
      Prop("DrawScheme", &B::DrawScheme, &B::SetDrawScheme).Stored([](const B& b) {
        return b.DrawScheme() != dsWindowsTheme_1 || b.DrawScheme() != ReloadScheme(b);
      }),
      Prop("Style", &B::Style, &B::SetStyle).Stored([](const B& b) {
        return SchemeValueStored(&b, b.Style(), &TkyDrawSchemeValues::Style);
      }),
      Prop("BorderStyle", &B::BorderStyle, &B::SetBorderStyle).Stored([](const B& b) {
        return SchemeValueStored(&b, b.BorderStyle(), &TkyDrawSchemeValues::BorderStyle);
      }),
      Prop("ProgressSplit", &B::ProgressSplit, &B::SetProgressSplit).Stored([](const B& b) {
        return SchemeValueStored(&b, b.ProgressSplit(), &TkyDrawSchemeValues::ProgressSplit);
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

}  // namespace ky
