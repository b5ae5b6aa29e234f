/*
 * Turns a BarAppearance into JSON and back so that loading and then saving keeps what could not be
 * understood. fromJSON() starts from the defaults and sends each known key through readKey(),
 * which either fills the field or sets the raw value aside; unknown keys are copied whole.
 * toJSON() lays the unknown keys down first, then lets writeKey() choose between a field and its
 * set-aside value. The name tables serve both directions, so an enum is written with the same text
 * it is read from.
 */
#include "Bar/BarAppearance.h"

#include "Base/Numbers.h"
#include "Base/RawNames.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace velmo {

namespace {

// These texts are what settings files hold. Renaming one makes files with the old text unreadable
// for that key, so they load as the default with the old text kept raw.
constexpr RawNameTable<BarAppearance::Theme, 4> themeNames = {{
    {BarAppearance::Theme::automatic, "auto"},
    {BarAppearance::Theme::glass, "glass"},
    {BarAppearance::Theme::midnight, "midnight"},
    {BarAppearance::Theme::chrome, "chrome"},
}};
constexpr RawNameTable<BarAppearance::Motion, 4> motionNames = {{
    {BarAppearance::Motion::spread, "spread"},
    {BarAppearance::Motion::spring, "spring"},
    {BarAppearance::Motion::stagger, "stagger"},
    {BarAppearance::Motion::none, "none"},
}};
constexpr RawNameTable<BarAppearance::Hover, 7> hoverNames = {{
    {BarAppearance::Hover::none, "none"},
    {BarAppearance::Hover::subtle, "subtle"},
    {BarAppearance::Hover::push, "push"},
    {BarAppearance::Hover::bounce, "bounce"},
    {BarAppearance::Hover::jelly, "jelly"},
    {BarAppearance::Hover::shine, "shine"},
    {BarAppearance::Hover::wiggle, "wiggle"},
}};
constexpr RawNameTable<BarAppearance::Layout, 2> layoutNames = {{
    {BarAppearance::Layout::row, "row"},
    {BarAppearance::Layout::grid, "grid"},
}};

// Decides what counts as unknown in fromJSON(). A key listed here but not read there would be lost
// on the next save, so a new setting needs an entry here, a readKey() and a writeKey().
const std::set<std::string, std::less<>> knownKeys = {
    "theme",           "motion",          "hover",      "magnify", "clickRipple",
    "clickShine",      "shrinkOnDismiss", "colorTiles", "layout",  "avoidOtherBars",
    "hoverExpandMore", "startExpanded",   "gridColumns"};

// Only a real JSON boolean is a flag; other values give nothing, so readKey() keeps them raw.
std::optional<bool> flagOf(const JSONValue& json) {
    const bool* flag = json.boolPayload();
    return flag ? std::optional<bool>(*flag) : std::nullopt;
}

// Any integral number in the signed 64-bit range; 8.0 reads as 8 since the file cannot tell them apart.
std::optional<std::int64_t> integerOf(const JSONValue& json) {
    const double* number = json.numberPayload();
    // The finite check has to stand beside the truncation check, because infinity equals its own
    // truncation and would pass as integral. 8.5 fails here and is kept raw.
    if (!number || !std::isfinite(*number) || std::trunc(*number) != *number) return std::nullopt;
    return Numbers::truncatedInt64(*number);
}

// The reader holds the table by reference, so the table must outlive it; the ones passed here are
// constants of static storage.
template <typename E, std::size_t N> auto enumReader(const RawNameTable<E, N>& table) {
    return [&table](const JSONValue& json) -> std::optional<E> {
        const std::string* text = json.stringPayload();
        return text ? RawNames::valueOf(table, *text) : std::nullopt;
    };
}

// One known key: absent or null leaves the field alone; a readable value is taken; anything else
// is kept raw under the key.
template <typename T, typename Reader>
void readKey(const JSONValue::Object& object, const std::string& key, Reader read, T& field,
             std::map<std::string, JSONValue>& preserved) {
    auto found = object.find(key);
    // A null is not set aside, so the next save replaces it with the field's current value.
    if (found == object.end() || found->second.isNull()) return;
    if (auto value = read(found->second)) {
        field = *value;
    } else {
        preserved[key] = found->second;
    }
}

// Example: "theme": "neon" loads as automatic with "neon" set aside, and is saved as "neon" again.
// Once the theme is glass, "glass" is written. The set-aside value is not erased by that, so going
// back to automatic on the same object writes "neon" once more.
template <typename T>
void writeKey(JSONValue::Object& object, const std::string& key, const T& field, const T& fallback,
              JSONValue written, const std::map<std::string, JSONValue>& preserved) {
    auto kept = preserved.find(key);
    object[key] = (field == fallback && kept != preserved.end()) ? kept->second : std::move(written);
}

} // namespace

std::string_view rawValue(BarAppearance::Theme theme) {
    return RawNames::nameOf(themeNames, theme);
}
std::string_view rawValue(BarAppearance::Motion motion) {
    return RawNames::nameOf(motionNames, motion);
}
std::string_view rawValue(BarAppearance::Hover hover) {
    return RawNames::nameOf(hoverNames, hover);
}
std::string_view rawValue(BarAppearance::Layout layout) {
    return RawNames::nameOf(layoutNames, layout);
}

std::optional<BarAppearance::Theme> barThemeFromRaw(std::string_view raw) {
    return RawNames::valueOf(themeNames, raw);
}
std::optional<BarAppearance::Motion> barMotionFromRaw(std::string_view raw) {
    return RawNames::valueOf(motionNames, raw);
}
std::optional<BarAppearance::Hover> barHoverFromRaw(std::string_view raw) {
    return RawNames::valueOf(hoverNames, raw);
}
std::optional<BarAppearance::Layout> barLayoutFromRaw(std::string_view raw) {
    return RawNames::valueOf(layoutNames, raw);
}

// The one way to change the count from outside, which keeps the range: 0 becomes 4 and 40 becomes
// 16.
void BarAppearance::setGridColumns(std::int64_t columns) {
    gridColumns_ = std::clamp(columns, minGridColumns, maxGridColumns);
}

// The result is never automatic, and isDark matters only when the theme was.
BarAppearance::Theme BarAppearance::resolved(Theme theme, bool isDark) {
    if (theme != Theme::automatic) return theme;
    return isDark ? Theme::midnight : Theme::glass;
}

std::optional<BarAppearance> BarAppearance::fromJSON(const JSONValue& json) {
    const JSONValue::Object* object = json.objectPayload();
    if (!object) return std::nullopt;
    BarAppearance appearance;
    auto& kept = appearance.preservedInvalid;
    readKey(*object, "theme", enumReader(themeNames), appearance.theme, kept);
    readKey(*object, "motion", enumReader(motionNames), appearance.motion, kept);

    // "magnify" is the older on/off form of the hover effect: a valid one overrides a "hover" that
    // disagrees with it; an invalid one only needs keeping.
    std::optional<bool> magnify;
    // Left empty when the key is absent, null or unreadable, so that only a valid flag can
    // override the hover effect.
    readKey(*object, "magnify", flagOf, magnify, kept);
    readKey(*object, "hover", enumReader(hoverNames), appearance.hover, kept);
    // Must follow the reading of "hover", since magnify() is derived from it. With "magnify":
    // false, "jelly" becomes none; with true, "none" becomes subtle while "jelly" stays, as it
    // already agrees.
    if (magnify && *magnify != appearance.magnify())
        appearance.hover = *magnify ? Hover::subtle : Hover::none;

    readKey(*object, "clickRipple", flagOf, appearance.clickRipple, kept);
    readKey(*object, "clickShine", flagOf, appearance.clickShine, kept);
    readKey(*object, "shrinkOnDismiss", flagOf, appearance.shrinkOnDismiss, kept);
    readKey(*object, "colorTiles", flagOf, appearance.colorTiles, kept);
    readKey(*object, "layout", enumReader(layoutNames), appearance.layout, kept);
    readKey(*object, "avoidOtherBars", flagOf, appearance.avoidOtherBars, kept);
    readKey(*object, "hoverExpandMore", flagOf, appearance.hoverExpandMore, kept);
    readKey(*object, "startExpanded", flagOf, appearance.startExpanded, kept);
    // Starts at the default so that an unreadable value leaves 8 in place. An integer out of range
    // counts as readable: 40 is clamped to 16, and 16 is what gets saved.
    std::int64_t columns = appearance.gridColumns_;
    readKey(*object, "gridColumns", integerOf, columns, kept);
    appearance.setGridColumns(columns);

    for (const auto& [key, value] : *object) {
        if (!knownKeys.contains(key)) appearance.extra[key] = value;
    }
    return appearance;
}

JSONValue BarAppearance::toJSON() const {
    const BarAppearance defaults;
    // Starting from the unknown keys means a known key that was put into `extra` is overwritten by
    // its setting below.
    JSONValue::Object object(extra.begin(), extra.end());
    const auto& kept = preservedInvalid;
    auto text = [](std::string_view raw) { return JSONValue(std::string(raw)); };
    writeKey(object, "theme", theme, defaults.theme, text(rawValue(theme)), kept);
    writeKey(object, "motion", motion, defaults.motion, text(rawValue(motion)), kept);
    writeKey(object, "hover", hover, defaults.hover, text(rawValue(hover)), kept);
    // Has no field of its own: the fallback is true because the default hover effect is not none.
    // It is written from the hover effect, so the two keys agree when read back, unless a raw
    // value is kept for one.
    writeKey(object, "magnify", magnify(), true, magnify(), kept);
    writeKey(object, "clickRipple", clickRipple, defaults.clickRipple, clickRipple, kept);
    writeKey(object, "clickShine", clickShine, defaults.clickShine, clickShine, kept);
    writeKey(object, "shrinkOnDismiss", shrinkOnDismiss, defaults.shrinkOnDismiss, shrinkOnDismiss, kept);
    writeKey(object, "colorTiles", colorTiles, defaults.colorTiles, colorTiles, kept);
    writeKey(object, "layout", layout, defaults.layout, text(rawValue(layout)), kept);
    writeKey(object, "avoidOtherBars", avoidOtherBars, defaults.avoidOtherBars, avoidOtherBars, kept);
    writeKey(object, "hoverExpandMore", hoverExpandMore, defaults.hoverExpandMore, hoverExpandMore, kept);
    writeKey(object, "startExpanded", startExpanded, defaults.startExpanded, startExpanded, kept);
    writeKey(object, "gridColumns", gridColumns_, defaults.gridColumns_,
             JSONValue(static_cast<long long>(gridColumns_)), kept);
    return object;
}

// Equal values can still give different JSON, since one may hold unknown keys or set-aside values
// that the other lacks.
bool operator==(const BarAppearance& a, const BarAppearance& b) {
    return a.theme == b.theme && a.motion == b.motion && a.hover == b.hover &&
           a.clickRipple == b.clickRipple && a.clickShine == b.clickShine &&
           a.shrinkOnDismiss == b.shrinkOnDismiss && a.colorTiles == b.colorTiles && a.layout == b.layout &&
           a.avoidOtherBars == b.avoidOtherBars && a.hoverExpandMore == b.hoverExpandMore &&
           a.startExpanded == b.startExpanded && a.gridColumns_ == b.gridColumns_;
}

} // namespace velmo
