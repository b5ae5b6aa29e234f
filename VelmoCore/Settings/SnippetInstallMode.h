#pragma once

// How the bar offers a snippet found in the selected text, and the arithmetic of the slide that
// confirms an install from the snippet card. Plain values; safe from any thread.

#include "Base/JSONValue.h"

#include <array>
#include <optional>
#include <string_view>

namespace velmo {

// ghost: an item among the bar's items; card: the snippet card, installed by sliding; off: no offer.
enum class SnippetInstallMode { ghost, card, off };

inline constexpr std::array<SnippetInstallMode, 3> allSnippetInstallModes = {
    SnippetInstallMode::ghost, SnippetInstallMode::card, SnippetInstallMode::off};

std::string_view rawValue(SnippetInstallMode mode);
// Exact, case-sensitive.
std::optional<SnippetInstallMode> snippetInstallModeFromRaw(std::string_view raw);
// A JSON text equal to a raw value; anything else (another text, a number, null, ...) is nothing.
std::optional<SnippetInstallMode> snippetInstallModeFromJSON(const JSONValue& json);

namespace SlideToInstall {

// The share of the track a released handle must have covered for the install to go ahead.
inline constexpr double threshold = 0.92;

// offset / (track - handle), clamped to 0...1; 0 when the handle fills the track or more.
double progress(double offset, double track, double handle);
bool completes(double progress);

} // namespace SlideToInstall

} // namespace velmo
