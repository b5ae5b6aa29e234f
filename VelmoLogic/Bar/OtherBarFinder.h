#pragma once

// Reads the on-screen windows and the screens from the platform for the other-bars filter
// (`OtherBars`), and writes its diagnostic lines. Every call reads a fresh list.
//
// Thread contract: main thread only.

#include "Bar/OtherBars.h"
#include "Platform/Screens.h"
#include "Platform/WindowList.h"

#include <optional>
#include <string>
#include <vector>

namespace velmo {

class OtherBarFinder {
public:
    OtherBarFinder(Platform::WindowList& windows, Platform::Screens& screens);

    std::vector<WindowSample> windowSamples();
    // One listed window as a sample; nothing when it names no process.
    static std::optional<WindowSample> sample(const Platform::ListedWindow& window);
    std::vector<ScreenGeometry> screenGeometries();
    // At most five "rejected <reason> <rect>: <owner>" lines for the windows near the selection.
    std::vector<std::string> rejectedLines(const Rect& selection, Size panelSize, std::int32_t ownPID);

private:
    Platform::WindowList& windows_;
    Platform::Screens& screens_;
};

} // namespace velmo
