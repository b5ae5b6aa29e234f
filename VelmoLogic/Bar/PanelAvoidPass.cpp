// The avoid pass: its checks, the accessibility probe off the main thread, and the "avoid" lines.

#include "VelmoLogic/Bar/PanelAvoidPass.h"

#include "Bar/AXObstacles.h"

#include <array>

namespace velmo {

namespace {

// When the avoid pass checks, in milliseconds after the show.
constexpr std::array<std::int64_t, 5> checkTimes{40, 150, 400, 800, 1500};
constexpr double avoidMoveSeconds = 0.12;

// The queue takes nanoseconds; the conversion from milliseconds is exact.
std::chrono::nanoseconds milliseconds(std::int64_t value) {
    return std::chrono::milliseconds(value);
}

} // namespace

PanelAvoidPass::PanelAvoidPass(PopupPanel& panel, PopupPanel::Services services)
    : panel_(panel), services_(services), finder_(services.windows, services.screens) {}

// Both lists must be emptied before gathering: the probe's rectangles would otherwise be merged
// into the new bar's obstacles, and with `avoidOtherBars` off gathering returns early without
// touching the window list's result.
const std::vector<Rect>& PanelAvoidPass::restart() {
    axObstacles_.clear();
    lastWindowObstacles_.clear();
    return refresh();
}

// Unlike restart, keeps what the probe found, so a bar placed again still clears the toolbars
// already known.
const std::vector<Rect>& PanelAvoidPass::refresh() {
    obstacles_ = gatherObstacles();
    return obstacles_;
}

void PanelAvoidPass::start(const Rect& visibleFrame, std::int64_t generation) {
    scheduleCheck(0, milliseconds(checkTimes[0]), visibleFrame, generation);
}

// Merges fresh window obstacles with the probe's last answer, windows first. It does not store the
// merged list; the caller decides whether it becomes `obstacles_`.
std::vector<Rect> PanelAvoidPass::gatherObstacles() {
    if (!panel_.model()->appearance->avoidOtherBars) return {};
    lastWindowObstacles_ = OtherBars::obstacles(finder_.windowSamples(), services_.ownPID, panel_.selection(),
                                                panel_.panelSize(), finder_.screenGeometries());
    std::vector<Rect> all = lastWindowObstacles_;
    all.insert(all.end(), axObstacles_.begin(), axObstacles_.end());
    return all;
}

bool PanelAvoidPass::barHitsObstacle(const std::vector<Rect>& obstacles, const Rect& panelFrame,
                                     double padding) const {
    return PanelGeometry::barHitsObstacle(obstacles, panel_.bar(), panelFrame, padding);
}

// Gives nothing when no application is in front or the program itself is, and the check then runs
// on the window list alone.
std::optional<AXProbeRequest> PanelAvoidPass::probeRequest(const Rect& visibleFrame) {
    const auto front = services_.front.frontApplication();
    if (!front || front->processIdentifier == services_.ownPID) return std::nullopt;
    auto areas =
        AXObstacles::candidateBarAreas(panel_.selection(), PanelGeometry::reservedBarSize(panel_.bar()),
                                       visibleFrame, PanelGeometry::gap, PanelGeometry::margin);
    // Widened before the sample points are laid out, so the grid spans slightly more than the
    // bar's possible places.
    for (Rect& area : areas)
        area = area.grownBy(4);
    return AXProbeRequest{front->processIdentifier,
                          AXObstacles::samplePoints(areas, AXObstacles::gridColumns, AXObstacles::gridRows),
                          panel_.selection()};
}

bool PanelAvoidPass::avoidCheck(const std::optional<std::vector<Rect>>& axRects, std::int64_t atMs,
                                const Rect& visibleFrame) {
    // Nothing means no probe ran, and the earlier rectangles stay. An empty list is an answer and
    // clears them. This must come before gathering, which reads `axObstacles_`.
    if (axRects) axObstacles_ = *axRects;
    const std::vector<Rect> obs = gatherObstacles();
    const Point mouse = services_.screens.mouseLocation();
    PanelGeometry::AvoidState state;
    // Three signals are joined: a hovered item, a tracked cursor position, or the mouse inside the
    // occupied frame even if no hover was reported.
    state.pointerOverBar = panel_.model()->hover.hovered.get().has_value() ||
                           panel_.model()->hover.cursorX.get().has_value() ||
                           panel_.occupiedFrame().contains(mouse);
    state.interacted =
        panel_.model()->feedback.get().has_value() || panel_.model()->resultText.get().has_value();
    state.currentFrame = panel_.window().frame();
    // Placement is handed over as a callable, so the decision can ask for a new place using the
    // same obstacles it judged.
    const auto decision =
        PanelGeometry::avoidCheck(state, obs, panel_.bar(), [&] { return panel_.place(visibleFrame, obs); });
    logAvoid(atMs, decision.outcome, lastWindowObstacles_, axObstacles_);
    // `obstacles_` changes only when the panel moves, so it goes on describing what the bar was
    // last placed clear of.
    if (decision.target) {
        obstacles_ = obs;
        const std::int64_t generation = panel_.generation();
        const double top = PanelGeometry::topInset(decision.target->height, panel_.bar());
        std::weak_ptr<PopupPanel> weak = panel_.weak_from_this();
        // The top inset is worked out from the target now but set only once the move ends. By then
        // the panel may be gone or show another bar, whose inset must not be overwritten; hence
        // the weak pointer and the generation test.
        panel_.window().animateFrame(*decision.target, avoidMoveSeconds, [weak, generation, top] {
            auto panel = weak.lock();
            if (panel && panel->generation() == generation) panel->model()->topInset.set(top);
        });
    }
    return decision.goesOn();
}

void PanelAvoidPass::logAvoid(std::int64_t atMs, const std::string& outcome, const std::vector<Rect>& windows,
                              const std::vector<Rect>& ax) {
    const auto front = services_.front.frontApplication();
    const std::optional<std::string> app = front ? front->identifier : std::nullopt;
    services_.log.write(AXObstacles::diagnostic(app, atMs, windows, ax, outcome), "avoid");
}

// Captures the panel weakly instead of `this`: the pass is owned by the panel and is reached again
// through it once the lock succeeds. The frame is copied into the closure.
void PanelAvoidPass::scheduleCheck(std::size_t index, std::chrono::nanoseconds delay,
                                   const Rect& visibleFrame, std::int64_t generation) {
    std::weak_ptr<PopupPanel> weak = panel_.weak_from_this();
    services_.mainQueue.asyncAfter(delay, [weak, index, visibleFrame, generation] {
        if (auto panel = weak.lock()) panel->avoidPass().runCheck(index, visibleFrame, generation);
    });
}

bool PanelAvoidPass::checkable(std::int64_t generation) const {
    return panel_.generation() == generation && panel_.window().isVisible() &&
           !panel_.model()->effects.dismissing.get();
}

// With a probe the check finishes in a later main-queue task; without one it finishes within this
// call.
void PanelAvoidPass::runCheck(std::size_t index, const Rect& visibleFrame, std::int64_t generation) {
    if (!checkable(generation)) return;
    const auto request = services_.probe ? probeRequest(visibleFrame) : std::nullopt;
    if (!request) {
        finishCheck(index, std::nullopt, visibleFrame, generation);
        return;
    }
    std::weak_ptr<PopupPanel> weak = panel_.weak_from_this();
    TaskQueue& mainQueue = services_.mainQueue;
    // The probe task must not lock the panel, or the last reference could be released off the main
    // thread. It carries copies of its inputs, and the main queue by reference, so that queue must
    // outlive the task.
    services_.probeQueue.async(
        [weak, probe = services_.probe, request = *request, &mainQueue, index, visibleFrame, generation] {
            auto found = probe->probe(request.pid, request.points, request.selection);
            mainQueue.async([weak, found = std::move(found), index, visibleFrame, generation] {
                auto panel = weak.lock();
                // Tested a second time because the bar may have changed, hidden or begun closing
                // while the probe ran.
                if (!panel || !panel->avoidPass().checkable(generation)) return;
                panel->avoidPass().finishCheck(index, AXObstacles::withoutNearRepeats(found), visibleFrame,
                                               generation);
            });
        });
}

void PanelAvoidPass::finishCheck(std::size_t index, const std::optional<std::vector<Rect>>& axRects,
                                 const Rect& visibleFrame, std::int64_t generation) {
    const std::int64_t atMs = checkTimes[index];
    // Returning here schedules nothing more, which is how the pass ends early.
    if (!avoidCheck(axRects, atMs, visibleFrame)) return;
    // The rejected windows are logged at one check only, and only if the pass got this far.
    if (atMs == 800)
        for (const std::string& line :
             finder_.rejectedLines(panel_.selection(), panel_.panelSize(), services_.ownPID))
            services_.log.write(line, "avoid");
    if (index + 1 >= checkTimes.size()) return;
    // Check times count from the show, delays from the previous check: 40, then 150 - 40 = 110,
    // 250, 400 and 700 ms. Time spent probing pushes later checks back, while `atMs` keeps the
    // planned time.
    scheduleCheck(index + 1, milliseconds(checkTimes[index + 1] - atMs), visibleFrame, generation);
}

} // namespace velmo
