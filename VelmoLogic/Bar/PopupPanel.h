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
// early when the pointer rests on the bar or the user acted on it. The pass and the obstacles it
// found are the panel's `PanelAvoidPass`.
//
// Once up, the bar changes in place: `updateItems` (after flipping a snippet card back),
// `replaceItems`, nested lists (`pushItems`, `back`), `collapseToItems` (the panel's frame follows
// the collapse motion frame by frame, every 16 ms over 0.15 s), `showSnippetCard`, `showResult`
// (hiding itself after 5 s with a tap action, else 2.5 s) and `showFeedback` (0.3 s). `dismiss`
// plays the close and, after the model's close duration, orders the window out and calls
// `onClosed`, unless a newer bar came meanwhile. Its `tips` move the bar's tooltip into the
// shared hover tip, below the bar, while intent circles are up above it.
//
// Every delayed step holds the panel weakly and acts only while `generation` is unchanged: a new
// bar content never sees the steps of an earlier one. `pushItems`, `back` and `showResult` bump it.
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
#include "VelmoLogic/Bar/AXObstacleProbe.h"
#include "VelmoLogic/Bar/BarModel.h"
#include "VelmoLogic/Bar/CollapseButtonPanel.h"
#include "VelmoLogic/Bar/HoverTip.h"
#include "VelmoLogic/Bar/OtherBarFinder.h"
#include "VelmoLogic/Bar/PanelWindow.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace velmo {

class PanelAvoidPass;
class PopupPanel;

// The intent circles on screen and whether they stand above the bar.
struct PanelCircleTips {
    std::vector<Rect> frames;
    bool above = false;
};

// The route of the bar's tooltip into the shared hover tip, below the bar, while intent circles
// stand above it; elsewhere the tooltip stays in the bar. Owned by its panel.
class PanelTipRoute {
public:
    struct Services {
        Platform::TextMeasurer& measurer;
        Platform::Screens& screens;
    };

    PanelTipRoute(PopupPanel& panel, Services services) : panel_(panel), services_(services) {}
    PanelTipRoute(const PanelTipRoute&) = delete;
    PanelTipRoute& operator=(const PanelTipRoute&) = delete;

    // Whether the route took the bar's tooltip over (absent text: the tooltip ends).
    bool route(const std::optional<std::string>& text, double offsetX);
    // The shared hover tip the bar's tooltips are routed through; none: they stay in the bar.
    void setHoverTip(std::shared_ptr<HoverTip> tip) { hoverTip_ = std::move(tip); }

    // Where the intent circles stand now; none while there are none (may be absent).
    std::function<std::optional<PanelCircleTips>()> circleTips;

private:
    PopupPanel& panel_;
    Services services_;
    std::shared_ptr<HoverTip> hoverTip_;
};

// What the accessibility probe needs.
struct AXProbeRequest {
    std::int32_t pid = 0;
    std::vector<Point> points;
    Rect selection;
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
    ~PopupPanel();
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

    // --- Once the bar is up ---------------------------------------------------------------------
    using CircleTips = PanelCircleTips;

    // Hides the bar with its close animation; `onClosed` follows once the close completes.
    void dismiss();
    // Puts new items into the visible bar in place; `newIDs` name the items to bring forward;
    // absent `showLabels` keeps the bar's.
    void updateItems(std::vector<BarItem> items, const std::set<std::string>& newIDs,
                     std::optional<bool> showLabels);
    // Swaps the item list with the replacement animation (callers check the bar is up).
    void replaceItems(std::vector<BarItem> items, bool hasBack);
    // Opens a nested item list with a Back button.
    void pushItems(std::vector<BarItem> items);
    // Returns to the list under the current one.
    void back();
    // Swaps the bar to other items with the collapse motion.
    void collapseToItems(std::vector<BarItem> items, bool showLabels);
    void showSnippetCard(const SnippetPreview& preview);
    // The text is drawn as given, never interpreted.
    void showResult(const std::string& text, std::function<void()> onTap);
    void showFeedback(BarFeedback kind, bool thenDismiss);
    // The bar's tooltip, routed into the shared hover tip while intent circles stand above it.
    PanelTipRoute tips;

    std::function<void()> onClosed;

    std::size_t stackDepth() const { return stack_.size(); }
    std::int64_t collapseRun() const { return collapseRun_; }

    Rect barRect() const;
    Rect occupiedFrame() const;
    std::vector<Rect> keepClearRects() const;

    const std::shared_ptr<BarModel>& model() const { return model_; }
    PanelWindow& window() { return *window_; }
    std::int64_t generation() const { return generation_; }
    const Rect& selection() const { return selection_; }
    // The avoid pass and the obstacles the bar is placed clear of.
    PanelAvoidPass& avoidPass() { return *avoid_; }

    // --- Steps of `show`, open for the panel's tests and its avoid pass ---------------------------
    Size panelSize() const;
    PopupPlacement::Placement place(const Rect& visibleFrame, const std::vector<Rect>& obstacles) const;
    // What placement needs of the bar as it is now.
    PanelBar bar() const;

private:
    PopupPanel(Services services, std::unique_ptr<CollapseButtonPanel> collapseButton);

    std::optional<Rect> collapseFrame() const;
    // The visible frame of the first screen meeting `rect`, else of the main screen.
    std::optional<Rect> visibleFrameFor(const Rect& rect);
    // The visible frame of the panel's screen, else of the main screen, else the zero rectangle.
    Rect currentVisibleFrame();
    void layoutItems(std::vector<BarItem> items, bool showLabels, bool hasBack, const Rect& visibleFrame);
    void applyItems(std::vector<BarItem> items, const std::set<std::string>& newIDs, bool showLabels,
                    const Rect& visibleFrame);
    // The collapse step may go on: same run and bar, visible, not closing.
    bool collapseValid(std::int64_t run, std::int64_t generation) const;
    void collapseStep(std::int64_t run, std::int64_t generation, Rect start, Rect target,
                      Time::Nanoseconds began);
    // Runs `step` on the panel after `delay`, if the panel still exists then.
    void later(std::chrono::nanoseconds delay, std::function<void(PopupPanel&)> step);

    Services services_;
    std::shared_ptr<BarModel> model_;
    std::unique_ptr<PanelWindow> window_;
    std::unique_ptr<CollapseButtonPanel> collapseButton_;
    std::int64_t generation_ = 0;
    Rect selection_;
    std::optional<Point> cursorPoint_;
    std::vector<std::vector<BarItem>> stack_;
    std::int64_t collapseRun_ = 0;
    std::unique_ptr<PanelAvoidPass> avoid_;
};

} // namespace velmo
