/*
 * Answers each colour question from constants and the `theme` and `dark` arguments; nothing is
 * kept between calls. The per-theme functions pass the theme through drawnTheme first, so
 * `automatic` never reaches their comparisons, and tile colours come from a table indexed by
 * TileColor. Outside groove, chrome gets the same colours as glass.
 */
#include "Bar/BarPalette.h"

#include "Bar/TileColor.h"

namespace velmo {

BarColor BarColor::rgb(std::uint32_t value) {
    // Bits above the low 24 are masked off; 0xFF8000 gives 1, 128 / 255 (about 0.502) and 0.
    return {static_cast<double>((value >> 16) & 0xFF) / 255, static_cast<double>((value >> 8) & 0xFF) / 255,
            static_cast<double>(value & 0xFF) / 255, 1};
}

namespace BarPalette {

const std::array<BarColor, 8> tilePalette = {{
    {0.96, 0.36, 0.33, 1},
    {0.97, 0.58, 0.20, 1},
    {0.90, 0.66, 0.08, 1},
    {0.29, 0.74, 0.40, 1},
    {0.20, 0.72, 0.74, 1},
    {0.25, 0.52, 0.96, 1},
    {0.55, 0.40, 0.93, 1},
    {0.92, 0.37, 0.62, 1},
}};

BarColor tileColor(std::string_view tileID) {
    // The subscript is unchecked, so the index must stay within 0 ... 7.
    return tilePalette[static_cast<std::size_t>(TileColor::index(tileID))];
}

BarAppearance::Theme drawnTheme(BarAppearance::Theme theme) {
    return theme == BarAppearance::Theme::automatic ? BarAppearance::Theme::glass : theme;
}

GrooveColors groove(BarAppearance::Theme theme, bool dark) {
    switch (drawnTheme(theme)) {
    case BarAppearance::Theme::chrome:
        return {{0.35, 0.40, 0.48, 0.45}, BarColor::white(0.90)};
    case BarAppearance::Theme::midnight:
        return {BarColor::black(0.45), BarColor::white(0.14)};
    default:
        // Only glass looks at the scheme here; its dark groove equals midnight's.
        if (dark) return {BarColor::black(0.45), BarColor::white(0.14)};
        return {BarColor::black(0.18), BarColor::white(0.70)};
    }
}

// Without a blurred material behind the window, a tinted translucent fill takes its place: a light
// frost for the popover glass (darker under a dark scheme) and the midnight tint for the HUD glass.
GlassLayers glass(BarAppearance::Theme theme, bool dark, bool omitMidnightFill) {
    if (drawnTheme(theme) == BarAppearance::Theme::midnight) {
        // Both layers together cover 1 - 0.22 * 0.4 = 0.912 of what lies behind; without the inner
        // fill the cover is 0.78.
        GlassLayers layers{midnightBase.withAlpha(0.78), midnightBase.withAlpha(0.6), BarColor::white(0.14)};
        if (omitMidnightFill) layers.innerFill.reset();
        return layers;
    }
    const BarColor frost = dark ? BarColor{0.16, 0.16, 0.18, 0.86} : BarColor{0.97, 0.97, 0.98, 0.86};
    return {frost, std::nullopt, BarColor::white(0.22)};
}

PlateLook plate(BarAppearance::Theme theme, bool dark) {
    if (drawnTheme(theme) == BarAppearance::Theme::midnight)
        return {midnightBase.withAlpha(0.92), BarColor::white(0.14), BarColor::black(0)};
    if (dark) return {BarColor::white(0.1), BarColor::white(0.12), BarColor::black(0)};
    return {BarColor::white(0.92), BarColor::black(0.1), BarColor::black(0.06)};
}

BarColor highlight(BarAppearance::Theme theme, bool dark) {
    if (drawnTheme(theme) == BarAppearance::Theme::midnight) return BarColor::white(0.18);
    return dark ? BarColor::white(0.12) : BarColor::black(0.12);
}

} // namespace BarPalette

} // namespace velmo
