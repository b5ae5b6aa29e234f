#pragma once

// Asks the front application's accessibility tree what lies where the bar would go: at each
// sample point the element there and up to four of its parents are read and classified
// (`AXObstacles::hit`); containers and merged button rows come back as obstacles.
//
// The whole probe spends at most `AXObstacles::budget` (0.06 s) on the monotonic clock, each call
// waits at most `AXObstacles::messagingTimeout`; the deadline is tested before each point, before
// each parent and before each child role, and what was found by then is the answer. Failed reads
// count as absent. The probe sets the accessibility interface's time-out for its own reads: it
// wants an instance of its own.
//
// Linux needs no per-application switch to expose a toolkit's tree: the session's accessibility
// is on from the program's start.
//
// Thread contract: runs on the thread its accessibility backend allows (off the main thread with
// the Linux one); one probe at a time per instance.

#include "Bar/AXObstacles.h"
#include "Base/Time.h"
#include "Platform/Accessibility.h"

#include <cstdint>
#include <vector>

namespace velmo {

class AXObstacleProbe {
public:
    AXObstacleProbe(Platform::Accessibility& accessibility, const Time::Clock& clock);

    // Containers found, then every button row that is not exactly a container.
    std::vector<Rect> probe(std::int32_t pid, const std::vector<Point>& points, const Rect& selection);

private:
    Platform::Accessibility& accessibility_;
    const Time::Clock& clock_;
};

} // namespace velmo
