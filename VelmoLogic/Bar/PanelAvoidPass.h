#pragma once

// The popup panel's avoid pass and the obstacles it found. After a show with `avoidOtherBars` on,
// the pass checks again at 40, 150, 400, 800 and 1500 ms and moves the panel aside (0.12 s,
// ease-out) when an obstacle turned up: other applications' floating bars and, once probed, the
// front application's toolbars and button rows. Each check probes the front application's
// accessibility tree off the main thread and logs one "avoid" line. The pass ends early when the
// pointer rests on the bar or the user acted on it, and a check acts only while its panel shows the
// bar it was started for and is not closing. The panel places the bar clear of `obstacles`.
//
// Thread contract: main thread only; the accessibility probe alone runs on the probe queue and
// hands its answer back through the main queue. Owned by its panel; every delayed step holds the
// panel weakly.

#include "VelmoLogic/Bar/OtherBarFinder.h"
#include "VelmoLogic/Bar/PopupPanel.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

class PanelAvoidPass {
public:
    PanelAvoidPass(PopupPanel& panel, PopupPanel::Services services);
    PanelAvoidPass(const PanelAvoidPass&) = delete;
    PanelAvoidPass& operator=(const PanelAvoidPass&) = delete;

    // The obstacles the bar was last placed clear of; the front application's toolbars and rows
    // the probe found last; the other bars the window list gave last.
    const std::vector<Rect>& obstacles() const { return obstacles_; }
    const std::vector<Rect>& axObstacles() const { return axObstacles_; }
    const std::vector<Rect>& lastWindowObstacles() const { return lastWindowObstacles_; }

    // A new bar: forgets what the probe and the window list found, and gathers the obstacles the
    // bar is placed clear of anew.
    const std::vector<Rect>& restart();
    // Gathers the obstacles anew and keeps them as those the bar is placed clear of.
    const std::vector<Rect>& refresh();
    // Starts the checks after a show of the bar `generation` on the screen of `visibleFrame`.
    void start(const Rect& visibleFrame, std::int64_t generation);

    // --- Steps of the pass, open for the panel's tests --------------------------------------------
    std::vector<Rect> gatherObstacles();
    bool barHitsObstacle(const std::vector<Rect>& obstacles, const Rect& panelFrame, double padding) const;
    std::optional<AXProbeRequest> probeRequest(const Rect& visibleFrame);
    // One check of the avoid pass; whether the pass goes on.
    bool avoidCheck(const std::optional<std::vector<Rect>>& axRects, std::int64_t atMs,
                    const Rect& visibleFrame);
    void logAvoid(std::int64_t atMs, const std::string& outcome, const std::vector<Rect>& windows,
                  const std::vector<Rect>& ax);

private:
    void scheduleCheck(std::size_t index, std::chrono::nanoseconds delay, const Rect& visibleFrame,
                       std::int64_t generation);
    void runCheck(std::size_t index, const Rect& visibleFrame, std::int64_t generation);
    void finishCheck(std::size_t index, const std::optional<std::vector<Rect>>& axRects,
                     const Rect& visibleFrame, std::int64_t generation);
    // The pass may check: the panel shows this bar and is not closing.
    bool checkable(std::int64_t generation) const;

    PopupPanel& panel_;
    PopupPanel::Services services_;
    OtherBarFinder finder_;
    std::vector<Rect> obstacles_;
    std::vector<Rect> axObstacles_;
    std::vector<Rect> lastWindowObstacles_;
};

} // namespace velmo
