/*
 * Converts the install mode to and from its raw text through one name table, and turns a slide's
 * offset into a share that decides whether the install goes ahead.
 */
#include "Settings/SnippetInstallMode.h"

#include "Base/RawNames.h"

#include <algorithm>

namespace velmo {

namespace {

constexpr RawNameTable<SnippetInstallMode, 3> modeNames = {{
    {SnippetInstallMode::ghost, "ghost"},
    {SnippetInstallMode::card, "card"},
    {SnippetInstallMode::off, "off"},
}};

} // namespace

std::string_view rawValue(SnippetInstallMode mode) {
    return RawNames::nameOf(modeNames, mode);
}

std::optional<SnippetInstallMode> snippetInstallModeFromRaw(std::string_view raw) {
    return RawNames::valueOf(modeNames, raw);
}

std::optional<SnippetInstallMode> snippetInstallModeFromJSON(const JSONValue& json) {
    const std::string* text = json.stringPayload();
    return text ? snippetInstallModeFromRaw(*text) : std::nullopt;
}

namespace SlideToInstall {

double progress(double offset, double track, double handle) {
    const double span = track - handle;
    // Written as a negation so that a NaN span also gives 0 instead of reaching the division.
    if (!(span > 0)) return 0;
    // With offset 30, track 100 and handle 40 the span is 60 and the result 0.5; a negative offset
    // gives 0.
    return std::clamp(offset / span, 0.0, 1.0);
}

bool completes(double progress) {
    return progress >= threshold;
}

} // namespace SlideToInstall

} // namespace velmo
