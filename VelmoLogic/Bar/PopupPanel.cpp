#include "VelmoLogic/Bar/PopupPanel.h"

#include "Bar/AXObstacles.h"
#include "Bar/RowExpansion.h"
#include "Locale/L10n.h"

#include <array>
#include <cmath>

namespace velmo {

namespace {

// When the avoid pass checks, in milliseconds after the show.
constexpr std::array<std::int64_t, 5> checkTimes{40, 150, 400, 800, 1500};
constexpr auto appearDelay = std::chrono::milliseconds(16);
constexpr double avoidMoveSeconds = 0.12;
constexpr double expansionSeconds = 0.25;

std::chrono::nanoseconds milliseconds(std::int64_t value) {
    return std::chrono::milliseconds(value);
}

} // namespace

std::shared_ptr<PopupPanel> PopupPanel::create(Services services, const WindowMaker& makeWindow,
                                               std::unique_ptr<CollapseButtonPanel> collapseButton) {
    std::shared_ptr<PopupPanel> panel(new PopupPanel(services, std::move(collapseButton)));
    panel->window_ = makeWindow(panel->model_);
    std::weak_ptr<PopupPanel> weak = panel;
    panel->model_->onExpand = [weak](double) {
        if (auto strong = weak.lock()) strong->followRowExpansion();
    };
    panel->model_->onBack = [weak] {
        if (auto strong = weak.lock()) strong->back();
    };
    panel->model_->tipRoute = [weak](const std::optional<std::string>& text, double offsetX) {
        auto strong = weak.lock();
        return strong ? strong->routeTip(text, offsetX) : false;
    };
    return panel;
}

PopupPanel::PopupPanel(Services services, std::unique_ptr<CollapseButtonPanel> collapseButton)
    : services_(services), finder_(services.windows, services.screens),
      model_(BarModel::create({services.mainQueue, services.clock, services.measurer, services.preferences})),
      collapseButton_(std::move(collapseButton)) {}

void PopupPanel::show(std::vector<BarItem> items, bool showLabels, const BarAppearance& appearance,
                      const Rect& selection) {
    const auto visible = visibleFrameFor(selection);
    // Without any screen there is nowhere to place the bar.
    if (!visible) return;
    const Rect vf = *visible;
    generation_ += 1;
    stack_.clear();
    collapseButton_->hide();
    window_->setDarkAppearance(appearance.theme == BarAppearance::Theme::midnight);
    model_->layout(std::move(items), showLabels, appearance, false, vf.width - 52, 0.6 * vf.width,
                   0.6 * vf.height);
    selection_ = selection;
    cursorPoint_ = AvoidAnchor::point(services_.screens.mouseLocation(), selection);
    axObstacles_.clear();
    lastWindowObstacles_.clear();
    obstacles_ = gatherObstacles();
    const PopupPlacement::Placement placed = place(vf, obstacles_);
    window_->setFrame(placed.frame);
    model_->appeared.set(false);
    model_->dismissing.set(false);
    model_->collapseAnchor.set(std::nullopt);
    model_->topInset.set(PanelGeometry::topInset(placed.frame.height, bar()));
    const Point origin = PanelGeometry::entryOrigin(services_.screens.mouseLocation(), placed.frame, bar(),
                                                    model_->showsGrid());
    model_->originX.set(origin.x);
    model_->originY.set(origin.y);
    window_->orderFront();

    const std::int64_t generation = generation_;
    std::weak_ptr<PopupPanel> weak = weak_from_this();
    services_.mainQueue.asyncAfter(appearDelay, [weak, generation] {
        auto panel = weak.lock();
        if (!panel || panel->generation_ != generation || panel->model_->dismissing.get()) return;
        panel->model_->appeared.set(true);
    });

    if (!appearance.avoidOtherBars) return;
    const Rect natural = obstacles_.empty() ? placed.frame : place(vf, {}).frame;
    // The line names the front application, which costs a round trip to the server and the bus:
    // it is written, as the bar was placed, once the window has been asked to map.
    services_.mainQueue.async(
        [weak, generation, windows = lastWindowObstacles_, ax = axObstacles_,
         outcome = PanelGeometry::firstAvoidOutcome(obstacles_, placed, natural, bar())] {
            auto panel = weak.lock();
            if (panel && panel->generation_ == generation) panel->logAvoid(0, outcome, windows, ax);
        });
    scheduleCheck(0, milliseconds(checkTimes[0]), vf, generation);
}

void PopupPanel::refit(bool forcePlace, double barWidth, const Rect& visibleFrame) {
    window_->stopAnimation();
    const Rect frame = window_->frame();
    const PanelBar current = bar();
    Rect target;
    if (std::abs(frame.height - (current.topInset + PanelGeometry::expectedHeight(current))) > 0.5 ||
        forcePlace || model_->appearance->avoidOtherBars) {
        obstacles_ = gatherObstacles();
        target = place(visibleFrame, obstacles_).frame;
        model_->topInset.set(PanelGeometry::topInset(target.height, bar()));
    } else {
        target = PanelGeometry::recentred(frame, barWidth, visibleFrame);
    }
    window_->setFrame(target);
}

void PopupPanel::followRowExpansion() {
    const Rect frame = window_->frame();
    const Rect vf = visibleFrameFor(frame).value_or(Rect{});
    const double width =
        std::max(PanelGeometry::minBarWidth, model_->maxBarWidth.get()) + PanelGeometry::sideRoom;
    const double x = RowExpansion::panelMinX(frame.minX(), frame.width, width, vf, PanelGeometry::margin,
                                             L10n::isRightToLeft());
    Rect target{x, frame.minY(), width, frame.height};
    if (model_->appearance->avoidOtherBars) {
        obstacles_ = gatherObstacles();
        if (barHitsObstacle(obstacles_, target, PanelGeometry::obstaclePadding)) {
            const auto placed = place(vf, obstacles_);
            if (placed.padding && !barHitsObstacle(obstacles_, placed.frame, *placed.padding))
                target = placed.frame;
        }
    }
    window_->animateFrame(target, expansionSeconds, {});
    model_->topInset.set(PanelGeometry::topInset(target.height, bar()));
}

Rect PopupPanel::barRect() const {
    return PanelGeometry::barRect(bar(), window_->frame());
}

Rect PopupPanel::occupiedFrame() const {
    return PanelGeometry::occupiedFrame(bar(), window_->frame(), collapseFrame());
}

std::vector<Rect> PopupPanel::keepClearRects() const {
    return PanelGeometry::keepClearRects(collapseFrame(), selection_, lastWindowObstacles_, axObstacles_);
}

Size PopupPanel::panelSize() const {
    return PanelGeometry::panelSize(bar());
}

PopupPlacement::Placement PopupPanel::place(const Rect& visibleFrame,
                                            const std::vector<Rect>& obstacles) const {
    const PanelBar current = bar();
    return PopupPlacement::resolve({.size = PanelGeometry::panelSize(current),
                                    .selection = selection_,
                                    .visibleFrame = visibleFrame,
                                    .gap = PanelGeometry::gap,
                                    .margin = PanelGeometry::margin,
                                    .topInset = PanelGeometry::placementTopInset,
                                    .obstacles = obstacles,
                                    .barSize = PanelGeometry::reservedBarSize(current),
                                    .obstaclePadding = PanelGeometry::obstaclePadding,
                                    .cursor = cursorPoint_});
}

std::vector<Rect> PopupPanel::gatherObstacles() {
    if (!model_->appearance->avoidOtherBars) return {};
    lastWindowObstacles_ = OtherBars::obstacles(finder_.windowSamples(), services_.ownPID, selection_,
                                                panelSize(), finder_.screenGeometries());
    std::vector<Rect> all = lastWindowObstacles_;
    all.insert(all.end(), axObstacles_.begin(), axObstacles_.end());
    return all;
}

bool PopupPanel::barHitsObstacle(const std::vector<Rect>& obstacles, const Rect& panelFrame,
                                 double padding) const {
    return PanelGeometry::barHitsObstacle(obstacles, bar(), panelFrame, padding);
}

std::optional<AXProbeRequest> PopupPanel::probeRequest(const Rect& visibleFrame) {
    const auto front = services_.front.frontApplication();
    if (!front || front->processIdentifier == services_.ownPID) return std::nullopt;
    auto areas = AXObstacles::candidateBarAreas(selection_, PanelGeometry::reservedBarSize(bar()),
                                                visibleFrame, PanelGeometry::gap, PanelGeometry::margin);
    for (Rect& area : areas)
        area = area.grownBy(4);
    return AXProbeRequest{front->processIdentifier,
                          AXObstacles::samplePoints(areas, AXObstacles::gridColumns, AXObstacles::gridRows),
                          selection_};
}

bool PopupPanel::avoidCheck(const std::optional<std::vector<Rect>>& axRects, std::int64_t atMs,
                            const Rect& visibleFrame) {
    if (axRects) axObstacles_ = *axRects;
    const std::vector<Rect> obs = gatherObstacles();
    const Point mouse = services_.screens.mouseLocation();
    PanelGeometry::AvoidState state;
    state.pointerOverBar = model_->hovered.get().has_value() || model_->cursorX.get().has_value() ||
                           occupiedFrame().contains(mouse);
    state.interacted = model_->feedback.get().has_value() || model_->resultText.get().has_value();
    state.currentFrame = window_->frame();
    const auto decision =
        PanelGeometry::avoidCheck(state, obs, bar(), [&] { return place(visibleFrame, obs); });
    logAvoid(atMs, decision.outcome, lastWindowObstacles_, axObstacles_);
    if (decision.target) {
        obstacles_ = obs;
        const std::int64_t generation = generation_;
        const double top = PanelGeometry::topInset(decision.target->height, bar());
        std::weak_ptr<PopupPanel> weak = weak_from_this();
        window_->animateFrame(*decision.target, avoidMoveSeconds, [weak, generation, top] {
            auto panel = weak.lock();
            if (panel && panel->generation_ == generation) panel->model_->topInset.set(top);
        });
    }
    return decision.goesOn();
}

void PopupPanel::logAvoid(std::int64_t atMs, const std::string& outcome, const std::vector<Rect>& windows,
                          const std::vector<Rect>& ax) {
    const auto front = services_.front.frontApplication();
    const std::optional<std::string> app = front ? front->identifier : std::nullopt;
    services_.log.write(AXObstacles::diagnostic(app, atMs, windows, ax, outcome), "avoid");
}

PanelBar PopupPanel::bar() const {
    PanelBar result;
    result.maxBarWidth = model_->maxBarWidth.get();
    result.currentBarWidth = model_->currentBarWidth.get();
    result.barHeight = model_->barHeight();
    result.cardShown = model_->cardShown.get();
    result.expanded = model_->expanded.get();
    result.rightToLeft = L10n::isRightToLeft();
    result.effectiveHover = model_->effectiveHover();
    result.pushTotal = model_->pushTotal.get();
    result.topInset = model_->topInset.get();
    return result;
}

std::optional<Rect> PopupPanel::collapseFrame() const {
    return collapseButton_->visibleFrame();
}

std::optional<Rect> PopupPanel::visibleFrameFor(const Rect& rect) {
    const auto screens = services_.screens.screens();
    if (screens.empty()) return std::nullopt;
    for (const ScreenGeometry& screen : screens)
        if (screen.frame.overlaps(rect)) return screen.visibleFrame;
    const auto main = services_.screens.mainScreen();
    return main ? main->visibleFrame : screens.front().visibleFrame;
}

void PopupPanel::scheduleCheck(std::size_t index, std::chrono::nanoseconds delay, const Rect& visibleFrame,
                               std::int64_t generation) {
    std::weak_ptr<PopupPanel> weak = weak_from_this();
    services_.mainQueue.asyncAfter(delay, [weak, index, visibleFrame, generation] {
        if (auto panel = weak.lock()) panel->runCheck(index, visibleFrame, generation);
    });
}

bool PopupPanel::checkable(std::int64_t generation) const {
    return generation_ == generation && window_->isVisible() && !model_->dismissing.get();
}

void PopupPanel::runCheck(std::size_t index, const Rect& visibleFrame, std::int64_t generation) {
    if (!checkable(generation)) return;
    const auto request = services_.probe ? probeRequest(visibleFrame) : std::nullopt;
    if (!request) {
        finishCheck(index, std::nullopt, visibleFrame, generation);
        return;
    }
    std::weak_ptr<PopupPanel> weak = weak_from_this();
    TaskQueue& mainQueue = services_.mainQueue;
    services_.probeQueue.async(
        [weak, probe = services_.probe, request = *request, &mainQueue, index, visibleFrame, generation] {
            auto found = probe->probe(request.pid, request.points, request.selection);
            mainQueue.async([weak, found = std::move(found), index, visibleFrame, generation] {
                auto panel = weak.lock();
                if (!panel || !panel->checkable(generation)) return;
                panel->finishCheck(index, AXObstacles::withoutNearRepeats(found), visibleFrame, generation);
            });
        });
}

void PopupPanel::finishCheck(std::size_t index, const std::optional<std::vector<Rect>>& axRects,
                             const Rect& visibleFrame, std::int64_t generation) {
    const std::int64_t atMs = checkTimes[index];
    if (!avoidCheck(axRects, atMs, visibleFrame)) return;
    if (atMs == 800)
        for (const std::string& line : finder_.rejectedLines(selection_, panelSize(), services_.ownPID))
            services_.log.write(line, "avoid");
    if (index + 1 >= checkTimes.size()) return;
    scheduleCheck(index + 1, milliseconds(checkTimes[index + 1] - atMs), visibleFrame, generation);
}

} // namespace velmo
