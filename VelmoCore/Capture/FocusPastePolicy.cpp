#include "Capture/FocusPastePolicy.h"

#include "Capture/AutoCopyPolicy.h"

#include <algorithm>

namespace velmo {

namespace FocusPastePolicy {

namespace {

template <std::size_t N>
bool holdsAny(const std::set<std::string>& types, const std::array<std::string_view, N>& wanted) {
    return std::any_of(wanted.begin(), wanted.end(),
                       [&](std::string_view type) { return types.count(std::string(type)) > 0; });
}

bool isNotBlank(const std::optional<std::string>& text) {
    return text && AutoCopyPolicy::textToCopy(*text).has_value();
}

} // namespace

bool hasPasteable(const std::optional<std::string>& clipboardText,
                  const std::set<std::string>& clipboardTypes) {
    if (holdsAny(clipboardTypes, hiddenPasteboardTypes)) return false;
    if (isNotBlank(clipboardText)) return true;
    return holdsAny(clipboardTypes, richPasteTypes);
}

bool shouldOffer(const OfferFacts& facts) {
    if (!(facts.clickInsideField && facts.isEditable && facts.appEnabled) || facts.appExcluded ||
        facts.pasteDisabled || facts.isSecure)
        return false;
    if (facts.optionClick && facts.optionClickEnabled)
        return hasPasteable(facts.clipboardText, facts.clipboardTypes);
    // A plain focus click offers only text, into an empty field that was not focused already.
    if (!facts.enabled || facts.hasSelection || facts.sameElementAsBefore || !isNotBlank(facts.clipboardText))
        return false;
    return !holdsAny(facts.clipboardTypes, hiddenPasteboardTypes);
}

bool isInsideField(Point point, const std::optional<Rect>& fieldFrame) {
    return fieldFrame && fieldFrame->contains(point);
}

bool isOnMenuBarOrDock(Point point, const std::vector<ScreenGeometry>& screens) {
    const auto screen = std::find_if(screens.begin(), screens.end(), [&](const ScreenGeometry& candidate) {
        return candidate.frame.contains(point);
    });
    if (screen == screens.end()) return false;
    if (!screen->visibleFrame.contains(point)) return true;
    // A band at the top, as high as the strip above the visible frame but at least 30 points, is the
    // menu bar.
    const double band = std::max(screen->visibleFrame.minY() - screen->frame.minY(), 30.0);
    return point.y < screen->frame.minY() + band;
}

} // namespace FocusPastePolicy

} // namespace velmo
