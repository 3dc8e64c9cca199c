// TFont: the description of a font as forms store it. A value object with change
// notification; the window system maps it to a real font.
#pragma once

#include <cstdint>
#include <string>

#include "kyProgressExport.h"
#include "toolkit/core/Classes.h"
#include "toolkit/core/Sets.h"
#include "toolkit/graphics/Graphics.h"

namespace ky {

enum TFontStyle : std::uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle, std::uint8_t>;

// The character set a font is asked for; forms name the values (DEFAULT_CHARSET).
using TFontCharset = std::uint8_t;
constexpr TFontCharset ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, SYMBOL_CHARSET = 2, MAC_CHARSET = 77,
                       SHIFTJIS_CHARSET = 128, HANGEUL_CHARSET = 129, JOHAB_CHARSET = 130,
                       GB2312_CHARSET = 134, CHINESEBIG5_CHARSET = 136, GREEK_CHARSET = 161,
                       TURKISH_CHARSET = 162, VIETNAMESE_CHARSET = 163, HEBREW_CHARSET = 177,
                       ARABIC_CHARSET = 178, BALTIC_CHARSET = 186, RUSSIAN_CHARSET = 204, THAI_CHARSET = 222,
                       EASTEUROPE_CHARSET = 238, OEM_CHARSET = 255;

class KY_EXPORT TFont : public TPersistent {
public:
  // Points and pixels are converted at this resolution.
  static constexpr std::int32_t PixelsPerInch = 96;

  TFont() = default;

  // Every setter compares first: an equal value changes nothing and reports nothing.
  const std::string& Name() const { return name_; }
  void SetName(const std::string& v);
  // Negative: the character height in pixels (without internal leading); positive: the
  // cell height. Forms store it negative (-11 for an 8-point font).
  std::int32_t Height() const { return height_; }
  void SetHeight(std::int32_t v);
  // The size in points, derived from Height (rounded to nearest); setting it sets a
  // negative Height. Values beyond what Height can hold saturate.
  std::int32_t Size() const;
  void SetSize(std::int32_t points);
  TColor Color() const { return color_; }
  void SetColor(TColor v);
  TFontCharset Charset() const { return charset_; }
  void SetCharset(TFontCharset v);
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles v);

  // Fired after every change, once per setter call or Assign.
  const TNotifyEvent& OnChange() const { return onChange_; }
  void SetOnChange(TNotifyEvent e) { onChange_ = std::move(e); }

  // Copies every value of another font, then reports once if anything differed; any other
  // source raises EConvertError.
  void Assign(const TPersistent* Source) override;

  friend bool SameFont(const TFont& a, const TFont& b) {
    return a.name_ == b.name_ && a.height_ == b.height_ && a.color_ == b.color_ && a.charset_ == b.charset_ &&
           a.style_ == b.style_;
  }

protected:
  virtual void Changed();

private:
  std::string name_ = "Tahoma";
  std::int32_t height_ = -11;
  TColor color_ = clWindowText;
  TFontCharset charset_ = DEFAULT_CHARSET;
  TFontStyles style_;
  TNotifyEvent onChange_;
};

}  // namespace ky
