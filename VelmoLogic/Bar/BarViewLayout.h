#pragma once

// Where the bar view puts everything, and how each item looks, from the bar model alone: the
// tooltip line, the bar body, its row or grid with the Back button and page arrows, the result
// button, and per item its entry scale, push offset, highlight layers and label parts. The view
// draws these values and hit-tests against them; nothing here draws or holds state.
//
// Coordinates are the view's points with y growing downwards. Right to left mirrors the body's
// content about the body's middle; the shifts the view applies by sign (push offsets, arrow
// offsets) arrive already mirrored.
//
// Thread contract: main thread only (reads the model).

#include "Bar/BarAppearance.h"
#include "Base/Geometry.h"
#include "VelmoLogic/Bar/BarModel.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

// What one visible item draws and how it moves.
struct BarItemLook {
    enum class Glyph { none, colorDot, tile, icon };

    bool hovered = false;
    // The glyph row's scale (`shine` hover and the push magnification).
    double labelScale = 1;
    // The drawing shift of the label and its highlight, already mirrored.
    double pushOffset = 0;
    // The highlight layers' width: the item's page width and its push extra.
    double slotWidth = 0;
    std::int64_t entryCount = 0;
    // The bar has not appeared yet and its items come in one by one.
    bool heldForEntry = false;
    // Scale about the bottom centre and opacity before the items come in.
    double entryScale = 1;
    double entryOpacity = 1;
    // The whole item's magnification under `subtle`.
    double magnify = 1;
    // sRGB 0...1, only for a swatch of exactly three numbers.
    std::optional<std::array<double, 3>> swatch;
    Glyph glyph = Glyph::none;
    bool showsTitle = false;
    bool semiboldTitle = false;
    bool copyPill = false;
    bool recommended = false;
    // White label on the chrome theme's blue highlight.
    bool whiteForeground = false;

    static BarItemLook of(const BarModel& model, std::int64_t index, const BarItem& item,
                          BarAppearance::Hover hoverStyle, BarAppearance::Theme theme, bool rightToLeft);
};

// A Back button, page arrow or item in the bar's content.
struct BarSlot {
    enum class Kind { item, back, previous, next };
    Kind kind = Kind::item;
    // Into the model's visible items, for `item`.
    std::int64_t index = -1;
    // The layout and hit frame (arrows and items keep theirs when their drawing shifts).
    Rect frame;
    // Horizontal drawing shift, already mirrored.
    double offset = 0;
    double opacity = 1;
    bool enabled = true;
    std::string symbol;

    friend bool operator==(const BarSlot&, const BarSlot&) = default;
};

struct BarViewLayout {
    // The bar's background, before the entry and flip transforms.
    Rect body;
    // The content's frame: the row (at its natural width) or the grid's cell block. Item presses
    // report their points from its top left corner.
    Rect content;
    // Where the pointer counts as over the row (widened under `push`) or the cell block.
    Rect hoverArea;
    std::optional<double> bodyRadius;
    bool grid = false;
    bool result = false;
    // The snippet card's frame before its flip, while the model holds a card.
    std::optional<Rect> card;
    // The result text's button.
    Rect resultButton;
    // The tooltip line's capsule, with its offsets and lift applied.
    Rect tooltip;
    std::vector<BarSlot> entries;

    // `size`: the view's; `resultTextWidth` and `tooltipTextWidth`: the texts' natural widths.
    static BarViewLayout of(const BarModel& model, Size size, double resultTextWidth, double tooltipTextWidth,
                            bool rightToLeft);

    const BarSlot* slotAt(Point point) const;
    const BarSlot* itemSlot(std::int64_t index) const;
};

namespace BarViewMetrics {

inline constexpr double tooltipHeight = 24;
inline constexpr double tooltipSpacing = 4;
inline constexpr double expandedInset = 22;
inline constexpr double arrowWidth = 24;
inline constexpr double arrowHeight = 30;
// How far beyond the row's ends the pointer still counts under `push`.
inline constexpr double pushHoverExtra = 15;
inline constexpr Size cardSize{320, 176};

} // namespace BarViewMetrics

} // namespace velmo
