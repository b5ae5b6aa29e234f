/*
 * Builds the panel, shows a new bar beside a selection and refits its frame as the content grows.
 * Data runs one way: the items are laid out in the model, `bar` takes the model's measures,
 * `place` turns them with the stored selection and pointer into a frame, and the window gets that
 * frame. A layout therefore has to come before any placement, and the inset, which depends on the
 * height of the placed frame, after it. `generation_` ties the delayed steps to the bar they were
 * started for.
 */
#include "VelmoLogic/Bar/PopupPanel.h"

#include "Bar/RowExpansion.h"
#include "Locale/L10n.h"
#include "VelmoLogic/Bar/PanelAvoidPass.h"

#include <cmath>

namespace velmo {

namespace {

constexpr auto appearDelay = std::chrono::milliseconds(16);
constexpr double expansionSeconds = 0.25;

} // namespace

std::shared_ptr<PopupPanel> PopupPanel::create(Services services, const WindowMaker& makeWindow,
                                               std::unique_ptr<CollapseButtonPanel> collapseButton) {
    // Plain `new`, because the constructor is private and `std::make_shared` could not reach it.
    std::shared_ptr<PopupPanel> panel(new PopupPanel(services, std::move(collapseButton)));
    panel->window_ = makeWindow(panel->model_);
    // The panel owns the model and the model keeps these callbacks, so a strong capture would be a
    // cycle that keeps both alive for good.
    std::weak_ptr<PopupPanel> weak = panel;
    panel->model_->expansion.onExpand = [weak](double) {
        if (auto strong = weak.lock()) strong->followRowExpansion();
    };
    // An item dragged off the bar vanishes where the pointer let it go.
    panel->model_->press.screenPointer = [weak] {
        auto strong = weak.lock();
        return strong ? strong->services_.screens.mouseLocation() : Point{};
    };
    panel->model_->onBack = [weak] {
        if (auto strong = weak.lock()) strong->back();
    };
    panel->model_->hover.tipRoute = [weak](const std::optional<std::string>& text, double offsetX) {
        auto strong = weak.lock();
        return strong ? strong->tips.route(text, offsetX) : false;
    };
    return panel;
}

// `tips` is declared ahead of `services_` and so is built first: it must take its services from
// the parameter, not from the member.
PopupPanel::PopupPanel(Services services, std::unique_ptr<CollapseButtonPanel> collapseButton)
    : tips(*this, {services.measurer, services.screens}), services_(services),
      model_(BarModel::create({services.mainQueue, services.clock, services.measurer, services.preferences})),
      collapseButton_(std::move(collapseButton)), avoid_(std::make_unique<PanelAvoidPass>(*this, services)) {}

// Defined here, where `PanelAvoidPass` is a complete type: the header only declares it, and the
// `unique_ptr` needs the full type to delete it.
PopupPanel::~PopupPanel() = default;

void PopupPanel::show(std::vector<BarItem> items, bool showLabels, const BarAppearance& appearance,
                      const Rect& selection) {
    const auto visible = visibleFrameFor(selection);
    // Without any screen there is nowhere to place the bar.
    if (!visible) return;
    const Rect vf = *visible;
    // Raised only after the screen check, so a show that cannot place its bar leaves the present
    // one alone. From here on the pending steps of the earlier bar do nothing, including a close
    // that would order the window out.
    generation_ += 1;
    stack_.clear();
    collapseButton_->hide();
    window_->setDarkAppearance(appearance.theme == BarAppearance::Theme::midnight);
    // The limits follow the visible frame: 1920 x 1080 gives 1868, 1152 and 648.
    model_->layout(std::move(items), showLabels, appearance, false, vf.width - 52, 0.6 * vf.width,
                   0.6 * vf.height);
    // The selection and the pointer's point are stored before `place`, which reads both from the
    // members.
    selection_ = selection;
    // One read of the pointer (a round trip to the server) places the bar and starts its entry.
    const Point pointer = services_.screens.mouseLocation();
    cursorPoint_ = AvoidAnchor::point(pointer, selection);
    const std::vector<Rect>& obstacles = avoid_->restart();
    const PopupPlacement::Placement placed = place(vf, obstacles);
    window_->setFrame(placed.frame);
    // The flags of the previous bar are cleared before the window comes up. A close cut short by
    // this show has left `dismissing` set, and its own step no longer clears it.
    model_->effects.appeared.set(false);
    model_->effects.dismissing.set(false);
    model_->effects.collapseAnchor.set(std::nullopt);
    model_->topInset.set(PanelGeometry::topInset(placed.frame.height, bar()));
    // `bar()` is taken again here, so that the origin is worked out with the inset set just above.
    const Point origin = PanelGeometry::entryOrigin(pointer, placed.frame, bar(), model_->showsGrid());
    model_->effects.originX.set(origin.x);
    model_->effects.originY.set(origin.y);
    window_->orderFront();

    const std::int64_t generation = generation_;
    std::weak_ptr<PopupPanel> weak = weak_from_this();
    services_.mainQueue.asyncAfter(appearDelay, [weak, generation] {
        auto panel = weak.lock();
        // `dismiss` does not raise the generation, so a bar closed within these 16 ms is
        // recognised by `dismissing`; without that test it would appear again in the middle of its
        // close.
        if (!panel || panel->generation_ != generation || panel->model_->effects.dismissing.get()) return;
        panel->model_->effects.appeared.set(true);
    });

    if (!appearance.avoidOtherBars) return;
    // Where the bar would stand with nothing in its way, for the log line to compare with. Without
    // obstacles that is the placed frame itself, so the second placement is spared.
    const Rect natural = obstacles.empty() ? placed.frame : place(vf, {}).frame;
    // The line names the front application, which costs a round trip to the server and the bus:
    // it is written, as the bar was placed, once the window has been asked to map.
    services_.mainQueue.async(
        [weak, generation, windows = avoid_->lastWindowObstacles(), ax = avoid_->axObstacles(),
         outcome = PanelGeometry::firstAvoidOutcome(obstacles, placed, natural, bar())] {
            auto panel = weak.lock();
            if (panel && panel->generation_ == generation) panel->avoid_->logAvoid(0, outcome, windows, ax);
        });
    avoid_->start(vf, generation);
}

void PopupPanel::refit(bool forcePlace, double barWidth, const Rect& visibleFrame) {
    window_->stopAnimation();
    const Rect frame = window_->frame();
    const PanelBar current = bar();
    Rect target;
    // A difference of up to half a unit counts as the same height: with an inset of 30 and an
    // expected height of 60, a frame 90.3 high is only re-centred, while one 91 high is placed
    // anew.
    if (std::abs(frame.height - (current.topInset + PanelGeometry::expectedHeight(current))) > 0.5 ||
        forcePlace || model_->appearance->avoidOtherBars) {
        target = place(visibleFrame, avoid_->refresh()).frame;
        model_->topInset.set(PanelGeometry::topInset(target.height, bar()));
    } else {
        // The height has not changed in this case, so the inset stays as it is.
        target = PanelGeometry::recentred(frame, barWidth, visibleFrame);
    }
    window_->setFrame(target);
}

void PopupPanel::followRowExpansion() {
    const Rect frame = window_->frame();
    const Rect vf = visibleFrameFor(frame).value_or(Rect{});
    // The new width comes from the model, not from the value the expansion callback passes, and
    // never falls below the minimum bar width plus the side room.
    const double width =
        std::max(PanelGeometry::minBarWidth, model_->maxBarWidth.get()) + PanelGeometry::sideRoom;
    const double x = RowExpansion::panelMinX(frame.minX(), frame.width, width, vf, PanelGeometry::margin,
                                             L10n::isRightToLeft());
    Rect target{x, frame.minY(), width, frame.height};
    if (model_->appearance->avoidOtherBars) {
        const std::vector<Rect>& obstacles = avoid_->refresh();
        // The grown frame keeps its place unless it meets an obstacle. A fresh placement then
        // replaces it only if it has a padding and is clear at that padding; otherwise the bar
        // would jump and still be covered, so it grows where it stands.
        if (avoid_->barHitsObstacle(obstacles, target, PanelGeometry::obstaclePadding)) {
            const auto placed = place(vf, obstacles);
            if (placed.padding && !avoid_->barHitsObstacle(obstacles, placed.frame, *placed.padding))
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
    return PanelGeometry::keepClearRects(collapseFrame(), selection_, avoid_->lastWindowObstacles(),
                                         avoid_->axObstacles());
}

Size PopupPanel::panelSize() const {
    return PanelGeometry::panelSize(bar());
}

// Computes a frame without moving the window. The result depends on the selection and pointer of
// the latest `show` and on the model's present content.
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

// A copy of the model's values at this moment: take a new one after a layout or a change of the
// inset.
PanelBar PopupPanel::bar() const {
    PanelBar result;
    result.maxBarWidth = model_->maxBarWidth.get();
    result.currentBarWidth = model_->currentBarWidth.get();
    result.barHeight = model_->barHeight();
    result.cardShown = model_->snippet.cardShown.get();
    result.expanded = model_->expansion.expanded.get();
    result.rightToLeft = L10n::isRightToLeft();
    result.effectiveHover = model_->hover.effectiveHover();
    result.pushTotal = model_->hover.pushTotal.get();
    result.topInset = model_->topInset.get();
    return result;
}

std::optional<Rect> PopupPanel::collapseFrame() const {
    return collapseButton_->visibleFrame();
}

// Absent only when there is no screen at all. A rectangle across two screens gets the one listed
// first, however small its share there.
std::optional<Rect> PopupPanel::visibleFrameFor(const Rect& rect) {
    const auto screens = services_.screens.screens();
    if (screens.empty()) return std::nullopt;
    for (const ScreenGeometry& screen : screens)
        if (screen.frame.overlaps(rect)) return screen.visibleFrame;
    const auto main = services_.screens.mainScreen();
    return main ? main->visibleFrame : screens.front().visibleFrame;
}

} // namespace velmo
