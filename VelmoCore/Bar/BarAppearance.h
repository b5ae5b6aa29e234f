#pragma once

// Every user choice about how the bar looks and moves ("appearance" in settings.json). The JSON
// form loses nothing: keys this version does not know are kept in `extra`, and a known key whose
// value it cannot read keeps its raw value in `preservedInvalid`, written back for as long as the
// field still holds its default. Plain value; safe from any thread.

#include "Base/JSONValue.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace velmo {

struct BarAppearance {
    // `automatic` is stored as "auto" (a C++ keyword).
    enum class Theme { automatic, glass, midnight, chrome };
    enum class Motion { spread, spring, stagger, none };
    enum class Hover { none, subtle, push, bounce, jelly, shine, wiggle };
    enum class Layout { row, grid };

    static constexpr std::array<Theme, 4> allThemes = {Theme::automatic, Theme::glass, Theme::midnight,
                                                       Theme::chrome};
    static constexpr std::array<Motion, 4> allMotions = {Motion::spread, Motion::spring, Motion::stagger,
                                                         Motion::none};
    static constexpr std::array<Hover, 7> allHovers = {
        Hover::none, Hover::subtle, Hover::push, Hover::bounce, Hover::jelly, Hover::shine, Hover::wiggle};
    static constexpr std::array<Layout, 2> allLayouts = {Layout::row, Layout::grid};

    static constexpr std::int64_t minGridColumns = 4;
    static constexpr std::int64_t maxGridColumns = 16;

    Theme theme = Theme::automatic;
    Motion motion = Motion::spread;
    Hover hover = Hover::subtle;
    bool clickRipple = true;
    bool clickShine = false;
    bool shrinkOnDismiss = true;
    bool colorTiles = false;
    Layout layout = Layout::row;
    bool avoidOtherBars = true;
    bool hoverExpandMore = false;
    bool startExpanded = false;
    // Raw values of known keys that could not be read, by JSON key (also "magnify").
    std::map<std::string, JSONValue> preservedInvalid;
    // Keys this version does not know, with their raw values.
    std::map<std::string, JSONValue> extra;

    // Always within 4...16: the setter clamps.
    std::int64_t gridColumns() const { return gridColumns_; }
    void setGridColumns(std::int64_t columns);

    // The older on/off form of the hover effect.
    bool magnify() const { return hover != Hover::none; }

    // "auto" follows the system's appearance; every other theme is itself.
    static Theme resolved(Theme theme, bool isDark);

    // Nothing unless `json` is an object; every problem inside it is absorbed (see above).
    static std::optional<BarAppearance> fromJSON(const JSONValue& json);
    // `extra`, then all thirteen known keys.
    JSONValue toJSON() const;

    // The twelve settings; the kept raw values take no part.
    friend bool operator==(const BarAppearance& a, const BarAppearance& b);

private:
    std::int64_t gridColumns_ = 8;
};

std::string_view rawValue(BarAppearance::Theme theme);
std::string_view rawValue(BarAppearance::Motion motion);
std::string_view rawValue(BarAppearance::Hover hover);
std::string_view rawValue(BarAppearance::Layout layout);
// Exact, case-sensitive.
std::optional<BarAppearance::Theme> barThemeFromRaw(std::string_view raw);
std::optional<BarAppearance::Motion> barMotionFromRaw(std::string_view raw);
std::optional<BarAppearance::Hover> barHoverFromRaw(std::string_view raw);
std::optional<BarAppearance::Layout> barLayoutFromRaw(std::string_view raw);

} // namespace velmo
