// The demonstrations: made-up content shown without a selection, so that the look and motion of
// the bar ("--demo-bar"), the intent circles beside it ("--circles") and the sense finder
// ("--demo-finder") can be seen. Nothing here reads or writes settings, the data root or the
// network.

#include "VelmoLogic/Controller/AppController.h"
#include "VelmoLogic/Controller/DemoModes.h"

namespace velmo {

void AppController::startBarDemo() {
    const auto& arguments = env_.arguments;
    auto& model = panel_->model();
    model.onReorder = nullptr;
    model.canReorderID = nullptr;

    std::weak_ptr<Life> weak = life_;
    auto feedback = [weak](bool failed) {
        return [weak, failed] {
            auto life = weak.lock();
            if (life && life->controller) life->controller->feedbackAndClose(failed);
        };
    };
    auto openAlternates = [weak, feedback](std::int64_t index) -> std::function<void()> {
        return [weak, index, feedback] {
            auto life = weak.lock();
            if (life && life->controller)
                life->controller->panel_->pushItems(DemoBar::alternates(index, feedback(false)));
        };
    };
    auto tap = [weak, feedback, openAlternates](std::int64_t index) -> std::function<void()> {
        if (!DemoBar::isLanguageItem(index)) return feedback(index % 2 != 0);
        auto open = openAlternates(index);
        auto succeed = feedback(false);
        return [weak, open, succeed] {
            auto life = weak.lock();
            if (!life || !life->controller) return;
            auto* road = life->controller->env_.road;
            const bool option = road && road->desktop.heldModifiers().contains(Modifier::Alt);
            if (option)
                open();
            else
                succeed();
        };
    };
    const auto appearance = DemoOptions::barAppearance(arguments);
    // The main screen: the frame of a point no screen holds.
    const Rect visible = env_.screens.visibleFrame(Point{-1e9, -1e9});
    const Rect selection{visible.x + visible.width / 2 - 50, visible.y + visible.height / 2, 100, 20};
    panel_->show(DemoBar::items(DemoOptions::barCount(arguments), tap, openAlternates),
                 DemoOptions::flag(arguments, "--labels"), appearance, selection);
    const bool circles =
        DemoOptions::flag(arguments, "--circles") || DemoOptions::value(arguments, "--circles=");
    if (circles) startIntentCirclesDemo(appearance);
}

void AppController::startIntentCirclesDemo(const BarAppearance& appearance) {
    const auto options = DemoOptions::circles(env_.arguments);
    if (demoSurfaces.showCircles) demoSurfaces.showCircles(appearance, options);
    if (!options.tip) return;
    later(DemoCircles::tipDelay, [tip = *options.tip](AppController& controller) {
        if (controller.demoSurfaces.hover) controller.demoSurfaces.hover(tip);
    });
}

void AppController::startFinderDemo() {
    // The main screen, as for the demo bar.
    const Rect visible = env_.screens.visibleFrame(Point{-1e9, -1e9});
    const Rect anchor{visible.x + 300, visible.y + visible.height / 2 + 100, 100, 20};
    if (demoSurfaces.showFinder) demoSurfaces.showFinder(DemoOptions::finder(env_.arguments), anchor);
}

} // namespace velmo
