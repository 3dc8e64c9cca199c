/*
 * Holds the state changes of a font and publishes its properties for form texts. Each setter
 * compares first, stores the new value and then calls Changed, so the handler runs only on a real
 * difference and already sees the new value. Size is not stored: it is worked out from the height,
 * and setting it goes through SetHeight. Assign copies the fields together and notifies once.
 */
#include "toolkit/graphics/Font.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "toolkit/core/Properties.h"

namespace ky {

namespace {

// a * b / c rounded to nearest (halves away from zero), saturated to 32 bits. The operands
// are 32-bit and b, c small, so the product fits in 64 bits.
std::int32_t MulDivRound(std::int64_t a, std::int64_t b, std::int64_t c) {
  const std::int64_t p = a * b;
  // Rounds the magnitude by adding half the divisor, then restores the sign: 5 * 1 / 2 gives (5 +
  // 1) / 2 = 3, and -5 gives -3. The divisor must be positive.
  const std::int64_t q = (std::llabs(p) + c / 2) / c;
  const std::int64_t r = p < 0 ? -q : q;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(r, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// The variable exists so that its initialiser runs the registrations during static initialisation.
[[maybe_unused]] const bool registered = [] {
  // Names are looked up by ordinal, so their order must follow the enumerators of TFontStyle.
  RegisterEnum<TFontStyle>({"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"});
  RegisterIdents("TFontCharset", {{"ANSI_CHARSET", ANSI_CHARSET},
                                  {"DEFAULT_CHARSET", DEFAULT_CHARSET},
                                  {"SYMBOL_CHARSET", SYMBOL_CHARSET},
                                  {"MAC_CHARSET", MAC_CHARSET},
                                  {"SHIFTJIS_CHARSET", SHIFTJIS_CHARSET},
                                  {"HANGEUL_CHARSET", HANGEUL_CHARSET},
                                  {"JOHAB_CHARSET", JOHAB_CHARSET},
                                  {"GB2312_CHARSET", GB2312_CHARSET},
                                  {"CHINESEBIG5_CHARSET", CHINESEBIG5_CHARSET},
                                  {"GREEK_CHARSET", GREEK_CHARSET},
                                  {"TURKISH_CHARSET", TURKISH_CHARSET},
                                  {"VIETNAMESE_CHARSET", VIETNAMESE_CHARSET},
                                  {"HEBREW_CHARSET", HEBREW_CHARSET},
                                  {"ARABIC_CHARSET", ARABIC_CHARSET},
                                  {"BALTIC_CHARSET", BALTIC_CHARSET},
                                  {"RUSSIAN_CHARSET", RUSSIAN_CHARSET},
                                  {"THAI_CHARSET", THAI_CHARSET},
                                  {"EASTEUROPE_CHARSET", EASTEUROPE_CHARSET},
                                  {"OEM_CHARSET", OEM_CHARSET}});
  // Forms write every value of a font, as they are read back into a font whose defaults
  // may differ (a control's font starts as its parent's).
  Register<TFont, TPersistent>({
      Prop("Charset", &TFont::Charset, &TFont::SetCharset).Idents("TFontCharset"),
      ColorProp("Color", &TFont::Color, &TFont::SetColor),
      Prop("Height", &TFont::Height, &TFont::SetHeight),
      Prop("Name", &TFont::Name, &TFont::SetName),
      Prop("Style", &TFont::Style, &TFont::SetStyle),
  });
  return true;
}();

}  // namespace

void TFont::SetName(const std::string& v) {
  if (v == name_) return;
  name_ = v;
  Changed();
}

void TFont::SetHeight(std::int32_t v) {
  if (v == height_) return;
  height_ = v;
  Changed();
}

// A negative height gives a positive size. With 96 pixels per inch, height -13 gives 936 / 96 =
// 9.75, rounded to 10. Widening before the negation keeps the lowest 32-bit height from
// overflowing.
std::int32_t TFont::Size() const { return MulDivRound(-std::int64_t{height_}, 72, PixelsPerInch); }

// The inverse of Size, up to rounding: at 96 pixels per inch, 10 points give -960 / 72, stored as
// height -13.
void TFont::SetSize(std::int32_t points) { SetHeight(MulDivRound(-std::int64_t{points}, PixelsPerInch, 72)); }

void TFont::SetColor(TColor v) {
  if (v == color_) return;
  color_ = v;
  Changed();
}

void TFont::SetCharset(TFontCharset v) {
  if (v == charset_) return;
  charset_ = v;
  Changed();
}

void TFont::SetStyle(TFontStyles v) {
  if (v == style_) return;
  style_ = v;
  Changed();
}

void TFont::Assign(const TPersistent* Source) {
  const auto* other = dynamic_cast<const TFont*>(Source);
  if (other == nullptr) {
    // A null source or one that is not a font is left to the base class.
    TPersistent::Assign(Source);
    return;
  }
  if (other == this || SameFont(*this, *other)) return;
  // Writing the fields directly avoids one notification per setter; the handler itself is not
  // copied.
  name_ = other->name_;
  height_ = other->height_;
  color_ = other->color_;
  charset_ = other->charset_;
  style_ = other->style_;
  Changed();
}

void TFont::Changed() {
  if (onChange_) onChange_(this);
}

}  // namespace ky
