#pragma once

#include <cstdint>
#include <string>

namespace tk {

// Colours are 0x00BBGGRR values as the description format writes them; clDefault
// means "whatever the platform uses for this kind of control".
using TColor = std::uint32_t;
constexpr TColor clDefault = 0x20000000;
constexpr TColor clBlack = 0x000000;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clWhite = 0xFFFFFF;

enum class TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;  // A set of TFontStyle bits.

inline bool HasStyle(TFontStyles styles, TFontStyle style) {
    return (styles & static_cast<unsigned>(style)) != 0;
}

// A font as the controls ask for it. Zero height and an empty name mean the platform's
// default; a negative height is the character height in pixels.
struct TFont {
    std::string Name;
    int Height = 0;
    TFontStyles Style = 0;
    TColor Color = clDefault;

    bool operator==(const TFont& o) const {
        return Name == o.Name && Height == o.Height && Style == o.Style && Color == o.Color;
    }
    bool operator!=(const TFont& o) const { return !(*this == o); }
};

enum class TCursor { crDefault, crArrow, crHandPoint, crHSplit, crIBeam };

}  // namespace tk
