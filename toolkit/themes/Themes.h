// The visual-styles service: the toolkit's own artwork for the "progress" class.
//
// Programs switch visual styles on with their application manifest (a text resource read
// by the application object, see SetManifest). Without it the theme handle is 0 and every
// drawing call paints nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "kyProgressExport.h"
#include "toolkit/graphics/Graphics.h"

namespace ky {

using HTHEME = std::uintptr_t;  // 0: no theme

// Parts and states of the "progress" class.
enum : std::int32_t {
  PP_BAR = 1,
  PP_BARVERT = 2,
  PP_CHUNK = 3,
  PP_CHUNKVERT = 4,
  PP_FILL = 5,
  PP_FILLVERT = 6,
  PP_PULSEOVERLAY = 7,
  PP_MOVEOVERLAY = 8,
  PP_PULSEOVERLAYVERT = 9,
  PP_MOVEOVERLAYVERT = 10,
  PP_TRANSPARENTBAR = 11,
  PP_TRANSPARENTBARVERT = 12,
  // The toolkit's own dark twins of the troughs, for a window of a dark palette: the same
  // shapes and states, numbered apart from the class's parts.
  PP_DARKBAR = 21,
  PP_DARKBARVERT = 22,
  PP_DARKTRANSPARENTBAR = 23,
  PP_DARKTRANSPARENTBARVERT = 24,
};
enum : std::int32_t { PBFS_NORMAL = 1, PBFS_ERROR = 2, PBFS_PAUSED = 3, PBFS_PARTIAL = 4 };
enum : std::int32_t { PBBS_NORMAL = 1, PBBS_PARTIAL = 2 };
enum : std::int32_t { PBBVS_NORMAL = 1, PBBVS_PARTIAL = 2 };
enum : std::int32_t { PBTS_NORMAL = 1 };  // transparent bar states share PBBS_* numbers

enum TThemedElement : std::uint8_t { teProgress };

// The dark twin of a trough part (PP_BAR to PP_DARKBAR, ...); any other part as it is.
KY_EXPORT std::int32_t DarkTroughPart(std::int32_t part);

// One shared object, made on first request (ThemeServices()).
class KY_EXPORT TThemeServices {
public:
  // True when the toolkit's visual styles can be loaded: always, unless switched off with
  // SetThemesAvailable(false) (so that the fallback without visual styles can be tested).
  bool ThemesAvailable() const;
  // True when visual styles are in use for this program: available, and the program's
  // manifest declares the common-controls 6 dependency.
  bool ThemesEnabled() const;

  // The theme of the element's class: opened on first request while visual styles are in
  // use, then cached and owned by the service; 0 while they are not in use. Never closed by
  // callers.
  HTHEME Theme(TThemedElement element);
  // True for the handle the service holds open now. A handle given out before visual
  // styles went out of use is closed: drawing with it paints nothing.
  bool IsOpenTheme(HTHEME theme) const;

  void SetThemesAvailable(bool value);
  // The program's application manifest, as read by the application object at start-up.
  // Visual styles are in use when it names the "Microsoft.Windows.Common-Controls" assembly,
  // type "win32", version "6.0.0.0", as a dependent assembly. Malformed text declares nothing.
  void SetManifest(const std::string& manifestXml);

  // Paints what a window's parent shows behind the window onto a device, in the window's
  // client coordinates. Installed by the controls layer, which knows windows.
  using ParentBackgroundPainter = std::function<bool(HWND window, HDC dc)>;
  void SetParentBackgroundPainter(ParentBackgroundPainter painter);
  const ParentBackgroundPainter& ParentPainter() const;

private:
  friend TThemeServices& ThemeServices();
  TThemeServices() = default;
  void CloseUnusedTheme();

  bool available_ = true;
  bool manifestDeclaresV6_ = false;
  HTHEME progressTheme_ = 0;
  HTHEME lastHandle_ = 0;  // each opening gets a new number, so stale handles stay closed
  ParentBackgroundPainter parentPainter_;
};

KY_EXPORT TThemeServices& ThemeServices();

// The application manifest of a program that uses visual styles: it declares the
// common-controls 6 dependency. Programs, tools and tests hand it to SetManifest.
KY_EXPORT extern const char kVisualStylesManifest[];

// True when an application manifest declares the dependency on the common controls 6
// assembly (name "Microsoft.Windows.Common-Controls", type "win32", version "6.0.0.0")
// inside a dependentAssembly element. Attribute order, quotes, whitespace, namespace
// prefixes and comments may vary; the assembly name and type compare without case.
KY_EXPORT bool ManifestDeclaresCommonControls6(const std::string& manifestXml);

// Paints part/state over rect on dc (device coordinates). clipRect, when given, limits the
// painting further. Theme 0, an unknown part or state, or an empty rectangle paint nothing.
// Returns 0 (S_OK) when something could be painted, non-zero otherwise; callers may ignore it.
// State 0 is every part's default look (fills: normal; bars: normal). Only the pixels that
// survive the clipping are computed, so any 32-bit rectangle is cheap and safe.
KY_EXPORT std::int32_t DrawThemeBackground(HTHEME theme, HDC dc, std::int32_t part, std::int32_t state,
                                           const TRect* rect, const TRect* clipRect);
// Fills the visible part of rect with `under`, then paints part/state over it, as filling and
// then DrawThemeBackground would: the same pixels and the same result. What a drawing over one
// colour gives is a function of the drawing and the colour, so it is kept (per thread) and
// copied the next time. The device hears of the filled rectangle, then, when something could be
// painted, of the changed one. An empty rectangle fills and paints nothing.
KY_EXPORT std::int32_t DrawThemeBackgroundOver(HTHEME theme, HDC dc, std::int32_t part, std::int32_t state,
                                               const TRect* rect, const TRect* clipRect, TPixel under);
// One drawing of a stack painted over one rectangle: a part in a state.
struct TThemeLayer {
  std::int32_t part = 0;
  std::int32_t state = 0;
};
// Paints the layers in turn over rect on dc, as DrawThemeBackground of each in that order
// would, in one call: a fill and its overlay are cheaper so. Returns 0 (S_OK) when every layer
// could be painted, non-zero otherwise (theme 0 or a closed one paints nothing; a layer of an
// unknown part or state is passed over, the others painted). The device hears of the changed
// rectangle once.
KY_EXPORT std::int32_t DrawThemeBackgroundLayers(HTHEME theme, HDC dc, const TThemeLayer* layers,
                                                 std::size_t count, const TRect* rect, const TRect* clipRect);
// One stack of a batch: layers painted in turn over a rectangle (device coordinates).
struct TThemeStack {
  TRect rect{};
  const TThemeLayer* layers = nullptr;
  std::size_t count = 0;
};
// Paints the stacks in order, as DrawThemeBackgroundLayers of each in turn would: the same
// pixels, and the device hears of each stack's changed rectangle. Many stacks that share
// arrays of layers (the parts of a bar, one array per look) cost less so. Returns 0 (S_OK) when
// every stack could be painted whole; non-zero when the theme is 0 or closed (nothing is
// painted), or when a stack's rectangle is empty, its layers missing or one of them unknown
// (that stack, or that layer, is passed over and the rest painted).
KY_EXPORT std::int32_t DrawThemeBackgroundStacks(HTHEME theme, HDC dc, const TThemeStack* stacks,
                                                 std::size_t count, const TRect* clipRect);
// Non-zero when the part in the state lets what lies behind it show through.
KY_EXPORT std::int32_t IsThemeBackgroundPartiallyTransparent(HTHEME theme, std::int32_t part,
                                                             std::int32_t state);
// Paints what the window's parent shows behind the window onto dc, in the window's client
// coordinates. rect, when given, limits it. Without a painter installed it paints nothing.
KY_EXPORT std::int32_t DrawThemeParentBackground(HWND window, HDC dc, const TRect* rect);

}  // namespace ky
