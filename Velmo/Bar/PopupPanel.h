#pragma once

// The floating panel that shows the bar beside a fresh selection, on the selection's screen,
// without taking the keyboard from the user's application.
//
// `show` lays the items out in the panel's model, places the panel beside the selection clear of
// obstacles (other applications' floating bars and, once probed, the front application's toolbars
// and button rows), orders it front and, 16 ms later, lets the bar's entry animation start. With
// `avoidOtherBars` on, the avoid pass checks again at 40, 150, 400, 800 and 1500 ms and moves the
// panel aside (0.12 s, ease-out) when an obstacle turned up; each check probes the front
// application's accessibility tree off the main thread and logs one "avoid" line. The pass ends
// early when the pointer rests on the bar or the user acted on it.
//
// Every delayed step holds the panel weakly and acts only while `generation` is unchanged: a new
// bar content never sees the steps of an earlier one.
//
// Thread contract: main thread only; the accessibility probe alone runs on the probe queue and
// hands its answer back through the main queue. Made only through `create`.

#include "Bar/PanelGeometry.h"
#include "Bar/PopupPlacement.h"
#include "Base/Queue.h"
#include "Base/Time.h"
#include "Base/VelmoLog.h"
#include "Platform/FrontApplication.h"
#include "Platform/Screens.h"
#include "Platform/WindowList.h"
#include "Velmo/Bar/AXObstacleProbe.h"
#include "Velmo/Bar/BarModel.h"
#include "Velmo/Bar/CollapseButtonPanel.h"
#include "Velmo/Bar/OtherBarFinder.h"
#include "Velmo/Bar/PanelWindow.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velmo {

// What the accessibility probe needs, and what turns its answer back into screen coordinates.
struct AXProbeRequest {
    std::int32_t pid = 0;
    // Accessibility coordinates.
    std::vector<Point> points;
    Rect selectionAX;
    double primaryScreenHeight = 0;
    friend bool operator==(const AXProbeRequest&, const AXProbeRequest&) = default;
};

class PopupPanel : public std::enable_shared_from_this<PopupPanel> {
public:
    struct Services {
        TaskQueue& mainQueue;
        // Where the accessibility probe runs, off the main thread.
        TaskQueue& probeQueue;
        const Time::Clock& clock;
        Platform::TextMeasurer& measurer;
        const Platform::DesktopPreferences& preferences;
        Platform::Screens& screens;
        Platform::WindowList& windows;
        Platform::FrontApplication& front;
        // Nothing: the front application is never probed.
        std::shared_ptr<AXObstacleProbe> probe;
        VelmoLog& log;
        std::int32_t ownPID = 0;
    };
    // Makes the window over the panel's model (the window hosts the bar's view of it).
    using WindowMaker = std::function<std::unique_ptr<PanelWindow>(const std::shared_ptr<BarModel>& model)>;

    static std::shared_ptr<PopupPanel> create(Services services, const WindowMaker& makeWindow,
                                              std::unique_ptr<CollapseButtonPanel> collapseButton);
    PopupPanel(const PopupPanel&) = delete;
    PopupPanel& operator=(const PopupPanel&) = delete;

    // Shows a new bar beside `selection` (screen coordinates). With no screen at all nothing shows.
    void show(std::vector<BarItem> items, bool showLabels, const BarAppearance& appearance,
              const Rect& selection);
    // Fits the panel to content that changed size: placed anew when its height changed, when
    // asked, or while other bars are avoided; otherwise re-centred for `barWidth` at once.
    void refit(bool forcePlace, double barWidth, const Rect& visibleFrame);
    // Widens the panel for a grown row, keeping its leading edge, clear of obstacles when it can.
    void followRowExpansion();

    Rect barRect() const;
    Rect occupiedFrame() const;
    std::vector<Rect> keepClearRects() const;

    const std::shared_ptr<BarModel>& model() const { return model_; }
    PanelWindow& window() { return *window_; }
    std::int64_t generation() const { return generation_; }
    const Rect& selection() const { return selection_; }
    const std::vector<Rect>& obstacles() const { return obstacles_; }
    const std::vector<Rect>& axObstacles() const { return axObstacles_; }
    const std::vector<Rect>& lastWindowObstacles() const { return lastWindowObstacles_; }
    const std::optional<Point>& cursorPoint() const { return cursorPoint_; }

    // --- Steps of `show` and of the avoid pass, open for the panel's tests -------------------------
    Size panelSize() const;
    PopupPlacement::Placement place(const Rect& visibleFrame, const std::vector<Rect>& obstacles) const;
    std::vector<Rect> gatherObstacles();
    bool barHitsObstacle(const std::vector<Rect>& obstacles, const Rect& panelFrame, double padding) const;
    std::optional<AXProbeRequest> probeRequest(const Rect& visibleFrame);
    // One check of the avoid pass; whether the pass goes on.
    bool avoidCheck(const std::optional<std::vector<Rect>>& axRects, std::int64_t atMs,
                    const Rect& visibleFrame);
    void logAvoid(std::int64_t atMs, const std::string& outcome);

private:
    PopupPanel(Services services, std::unique_ptr<CollapseButtonPanel> collapseButton);

    PanelBar bar() const;
    std::optional<Rect> collapseFrame() const;
    // The visible frame of the first screen meeting `rect`, else of the main screen.
    std::optional<Rect> visibleFrameFor(const Rect& rect);
    void scheduleCheck(std::size_t index, std::chrono::nanoseconds delay, const Rect& visibleFrame,
                       std::int64_t generation);
    void runCheck(std::size_t index, const Rect& visibleFrame, std::int64_t generation);
    void finishCheck(std::size_t index, const std::optional<std::vector<Rect>>& axRects,
                     const Rect& visibleFrame, std::int64_t generation);
    // The pass may check: the panel shows this bar and is not closing.
    bool checkable(std::int64_t generation) const;

    Services services_;
    OtherBarFinder finder_;
    std::shared_ptr<BarModel> model_;
    std::unique_ptr<PanelWindow> window_;
    std::unique_ptr<CollapseButtonPanel> collapseButton_;
    std::int64_t generation_ = 0;
    Rect selection_;
    std::vector<Rect> obstacles_;
    std::optional<Point> cursorPoint_;
    std::vector<Rect> axObstacles_;
    std::vector<Rect> lastWindowObstacles_;
};

} // namespace velmo
