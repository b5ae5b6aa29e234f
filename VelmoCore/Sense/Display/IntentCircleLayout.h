#pragma once

// How the intent circles are arranged around the bar; stored as the sense setting "circleLayout".

#include <array>
#include <optional>
#include <string_view>

namespace velmo {

enum class IntentCircleLayout { orbit, cascade, drawer };

inline constexpr std::array<IntentCircleLayout, 3> allIntentCircleLayouts = {
    IntentCircleLayout::orbit, IntentCircleLayout::cascade, IntentCircleLayout::drawer};

std::string_view rawValue(IntentCircleLayout layout);
// Exact, case-sensitive.
std::optional<IntentCircleLayout> intentCircleLayoutFromRaw(std::string_view raw);

} // namespace velmo
