#pragma once

// The colours of the bar's look as plain numbers: the eight tile colours, the midnight base, the
// groove's line colours and the fills of backgrounds, plates and highlights per theme and colour
// scheme. The views over Qt turn them into brushes. `auto` is drawn as `glass` here: callers
// resolve it against the colour scheme first. Pure; safe from any thread.

#include "Bar/BarAppearance.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace velmo {

// sRGB components 0 ... 1 and an opacity.
struct BarColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    BarColor withAlpha(double opacity) const { return {red, green, blue, opacity}; }
    static BarColor white(double opacity) { return {1, 1, 1, opacity}; }
    static BarColor black(double opacity) { return {0, 0, 0, opacity}; }
    // 0xRRGGBB, opaque.
    static BarColor rgb(std::uint32_t value);
    friend bool operator==(const BarColor&, const BarColor&) = default;
};

namespace BarPalette {

// The tile colours by `TileColor::index`.
extern const std::array<BarColor, 8> tilePalette;
// The tile colour of an action identifier.
BarColor tileColor(std::string_view tileID);

inline constexpr BarColor midnightBase{0.04, 0.05, 0.10, 1};
inline constexpr BarColor blueTint{0.3, 0.58, 1.0, 1};

// `auto` stands for `glass` in every drawing.
BarAppearance::Theme drawnTheme(BarAppearance::Theme theme);

struct GrooveColors {
    BarColor shadow;
    BarColor highlight;
};
GrooveColors groove(BarAppearance::Theme theme, bool dark);

// The translucent glass and what lies on it, for `glass` and `midnight`.
struct GlassLayers {
    BarColor glass;                    // the fill that stands in for the blurred material
    std::optional<BarColor> innerFill; // midnight's fill over the glass
    BarColor hairline;
};
GlassLayers glass(BarAppearance::Theme theme, bool dark, bool omitMidnightFill);

struct PlateLook {
    BarColor fill;
    BarColor stroke;
    BarColor shadow; // alpha 0: none
};
// `chrome` plates are chrome capsules; this gives the other themes.
PlateLook plate(BarAppearance::Theme theme, bool dark);

// The highlight behind a hovered item, for `glass` and `midnight`.
BarColor highlight(BarAppearance::Theme theme, bool dark);

} // namespace BarPalette

} // namespace velmo
