/*
 * Filters a window list down to the rectangles a floating panel has to avoid. `obstacles` and
 * `rejected` walk the same samples with the same search region and menu-bar strips: one returns
 * the windows that count, the other the nearby ones that do not, with a reason. Both take their
 * verdict from `rejectionReason`, so a rule added there changes the two results together. The
 * strip and region tests need the screens or the panel size and stay outside it, which means
 * `isCandidate` alone does not tell that a window ends up as an obstacle.
 */
#include "Bar/OtherBars.h"

#include "Bar/AXObstacles.h"
#include "Base/Text.h"

#include <algorithm>

namespace velmo {

namespace OtherBars {

namespace {

std::string withoutWhitespace(std::string_view text) {
    std::string result;
    for (char32_t c : Text::codePoints(text))
        if (!Text::isWhitespace(c, Text::Whitespace::whiteSpaceAndNewlines)) result += Text::fromCodePoint(c);
    return result;
}

// One strip along the top of each screen, as tall as the space the visible frame leaves free there
// but at least `menuBarStrip`. A visible frame starting 38 below the screen's top gives 38; one
// starting at the very top still gives 30.
std::vector<Rect> menuBarStrips(const std::vector<ScreenGeometry>& screens) {
    std::vector<Rect> strips;
    strips.reserve(screens.size());
    for (const ScreenGeometry& screen : screens) {
        const Rect frame = screen.frame.standardized();
        const double height = std::max(screen.visibleFrame.minY() - frame.minY(), menuBarStrip);
        strips.push_back({frame.minX(), frame.minY(), frame.width, height});
    }
    return strips;
}

// A window must lie wholly inside one strip; one that hangs out below it still counts as an
// obstacle.
bool withinStrip(const Rect& rect, const std::vector<Rect>& strips) {
    return std::any_of(strips.begin(), strips.end(), [&](const Rect& strip) { return strip.contains(rect); });
}

} // namespace

bool isSystemBundleID(const std::string& bundleID) {
    static const char* const identifiers[] = {"com.apple.dock",
                                              "com.apple.systemuiserver",
                                              "com.apple.controlcenter",
                                              "com.apple.notificationcenterui",
                                              "com.apple.spotlight",
                                              "com.apple.textinputswitcher",
                                              "com.apple.textinputmenuagent",
                                              "com.apple.wallpaper.agent"};
    // The whole identifier is compared, not a prefix, and only the argument is lower-cased, so
    // entries in the table must be written in lower case.
    const std::string lower = Text::lowercased(bundleID);
    return std::any_of(std::begin(identifiers), std::end(identifiers),
                       [&](const char* identifier) { return lower == identifier; });
}

bool isSystemOwnerName(const std::string& ownerName) {
    const std::string key = withoutWhitespace(Text::lowercased(ownerName));
    return key == "windowserver" || key == "loginwindow";
}

// Negative insets grow the rectangle. A panel of 500 x 60 with a gap of 6 gives 500 on each side,
// and 120 above and below because 66 is less than the margin.
Rect searchRegion(const Rect& selection, Size panelSize, double gap) {
    const double dx = std::max(panelSize.width, searchMargin.width);
    const double dy = std::max(panelSize.height + gap, searchMargin.height);
    return selection.insetBy(-dx, -dy);
}

// The first test that matches names the reason, so the order decides what is reported: a
// transparent window of a system component is "system", not "transparent".
std::optional<std::string> rejectionReason(const WindowSample& sample, std::int32_t ownPID,
                                           const std::optional<Rect>& selection) {
    if (sample.ownerPID == ownPID) return "own";
    if ((sample.bundleID && isSystemBundleID(*sample.bundleID)) || isSystemOwnerName(sample.ownerName))
        return "system";
    if (sample.layer < 0) return "layer<0";
    if (sample.alpha <= 0.01) return "transparent";
    const Rect bounds = sample.bounds.standardized();
    if (bounds.width < minSize.width || bounds.height < minSize.height) return "tiny";
    // Windows on layer 0 get the tighter limit: 800 x 100 is "too big" there but passes on a
    // higher layer. Exceeding one dimension is enough.
    const Size limit = sample.layer == 0 ? maxSizeLayerZero : maxSize;
    if (bounds.width > limit.width || bounds.height > limit.height) return "too big";
    // Applies to layer 0 only, so a raised window that covers the selection still counts. A
    // selection without area skips the test.
    if (sample.layer == 0 && selection) {
        const Rect inner = selection->standardized();
        if (inner.width > 0 && inner.height > 0 && bounds.contains(inner)) return "contains selection";
    }
    return std::nullopt;
}

bool isCandidate(const WindowSample& sample, std::int32_t ownPID, const std::optional<Rect>& selection) {
    return !rejectionReason(sample, ownPID, selection);
}

std::vector<Rect> obstacles(const std::vector<WindowSample>& samples, std::int32_t ownPID,
                            const Rect& selection, Size panelSize,
                            const std::vector<ScreenGeometry>& screens) {
    const Rect region = searchRegion(selection, panelSize, gap);
    const auto strips = menuBarStrips(screens);
    std::vector<Rect> result;
    for (const WindowSample& sample : samples) {
        if (rejectionReason(sample, ownPID, selection)) continue;
        const Rect rect = sample.bounds.standardized();
        if (withinStrip(rect, strips)) continue;
        if (rect.overlaps(region)) result.push_back(rect);
    }
    return result;
}

std::vector<Rejected> rejected(const std::vector<WindowSample>& samples, std::int32_t ownPID,
                               const Rect& selection, Size panelSize,
                               const std::vector<ScreenGeometry>& screens, std::size_t limit) {
    const Rect region = searchRegion(selection, panelSize, gap);
    const auto strips = menuBarStrips(screens);
    std::vector<Rejected> list;
    for (const WindowSample& sample : samples) {
        // Leaves before the verdict is asked for, so "own" never appears in this list.
        if (sample.ownerPID == ownPID) continue;
        const Rect rect = sample.bounds.standardized();
        if (!rect.overlaps(region)) continue;
        auto reason = rejectionReason(sample, ownPID, selection);
        // Given only to windows that passed every other test, which mirrors the strip check in
        // `obstacles`.
        if (!reason && withinStrip(rect, strips)) reason = "menu strip";
        if (!reason) continue;
        list.push_back({rect, *reason, sample.bundleID.value_or(sample.ownerName)});
    }
    std::stable_sort(list.begin(), list.end(), [](const Rejected& a, const Rejected& b) {
        return a.frame.width * a.frame.height < b.frame.width * b.frame.height;
    });
    // Cutting after the sort drops the largest windows. The size check matters because `resize`
    // with a larger limit would append empty entries.
    if (list.size() > limit) list.resize(limit);
    return list;
}

std::string rejectedLine(const Rejected& entry) {
    return "rejected " + entry.reason + " " + AXObstacles::format(entry.frame) + ": " + entry.owner;
}

} // namespace OtherBars

} // namespace velmo
