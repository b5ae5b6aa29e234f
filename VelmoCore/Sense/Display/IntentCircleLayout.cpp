/*
 * Converts circle layouts to their names and back through one shared table, so both directions
 * agree; changing a name here would stop settings already stored from being recognised.
 */
#include "Sense/Display/IntentCircleLayout.h"

#include "Base/RawNames.h"

namespace velmo {

namespace {

constexpr RawNameTable<IntentCircleLayout, 3> layoutNames = {{
    {IntentCircleLayout::orbit, "orbit"},
    {IntentCircleLayout::cascade, "cascade"},
    {IntentCircleLayout::drawer, "drawer"},
}};

} // namespace

std::string_view rawValue(IntentCircleLayout layout) {
    return RawNames::nameOf(layoutNames, layout);
}

std::optional<IntentCircleLayout> intentCircleLayoutFromRaw(std::string_view raw) {
    return RawNames::valueOf(layoutNames, raw);
}

} // namespace velmo
