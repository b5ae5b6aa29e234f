/*
 * Adapts the platform's window list and screens to the types `OtherBars` filters, keeping no
 * results between calls.
 */
#include "VelmoLogic/Bar/OtherBarFinder.h"

namespace velmo {

// Both services are held by reference and must outlive the finder.
OtherBarFinder::OtherBarFinder(Platform::WindowList& windows, Platform::Screens& screens)
    : windows_(windows), screens_(screens) {}

std::vector<WindowSample> OtherBarFinder::windowSamples() {
    std::vector<WindowSample> result;
    for (const Platform::ListedWindow& window : windows_.onScreenWindows())
        if (auto converted = sample(window)) result.push_back(std::move(*converted));
    return result;
}

// The process identifier is required because the filter is also given the program's own, to
// compare against. The third field stays empty in every sample made here.
std::optional<WindowSample> OtherBarFinder::sample(const Platform::ListedWindow& window) {
    if (!window.ownerPID) return std::nullopt;
    return WindowSample{*window.ownerPID, window.ownerName, std::nullopt,
                        window.layer,     window.alpha,     window.bounds};
}

std::vector<ScreenGeometry> OtherBarFinder::screenGeometries() {
    return screens_.screens();
}

// Gathers windows and screens anew, so the lines describe the moment of this call, not that of an
// earlier check.
std::vector<std::string> OtherBarFinder::rejectedLines(const Rect& selection, Size panelSize,
                                                       std::int32_t ownPID) {
    std::vector<std::string> lines;
    for (const auto& entry :
         OtherBars::rejected(windowSamples(), ownPID, selection, panelSize, screenGeometries(), 5))
        lines.push_back(OtherBars::rejectedLine(entry));
    return lines;
}

} // namespace velmo
