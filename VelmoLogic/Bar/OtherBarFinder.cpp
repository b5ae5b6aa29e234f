#include "VelmoLogic/Bar/OtherBarFinder.h"

namespace velmo {

OtherBarFinder::OtherBarFinder(Platform::WindowList& windows, Platform::Screens& screens)
    : windows_(windows), screens_(screens) {}

OtherBarFinder::Samples OtherBarFinder::windowSamples() {
    Samples result;
    for (const Platform::ListedWindow& window : windows_.onScreenWindows())
        if (auto converted = sample(window)) result.samples.push_back(std::move(*converted));
    const auto screens = screens_.screens();
    result.primaryScreenHeight = screens.empty() ? 0 : screens.front().frame.height;
    return result;
}

std::optional<WindowSample> OtherBarFinder::sample(const Platform::ListedWindow& window) {
    if (!window.ownerPID) return std::nullopt;
    return WindowSample{*window.ownerPID, window.ownerName, std::nullopt,
                        window.layer,     window.alpha,     window.bounds};
}

std::vector<ScreenGeometry> OtherBarFinder::screenGeometries() {
    return screens_.screens();
}

std::vector<std::string> OtherBarFinder::rejectedLines(const Rect& selection, Size panelSize,
                                                       std::int32_t ownPID) {
    const Samples listed = windowSamples();
    std::vector<std::string> lines;
    for (const auto& entry : OtherBars::rejected(
             listed.samples, ownPID, selection, listed.primaryScreenHeight, panelSize, screenGeometries(), 5))
        lines.push_back(OtherBars::rejectedLine(entry));
    return lines;
}

} // namespace velmo
