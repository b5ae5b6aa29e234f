/*
 * Runs the demonstrations by reading the launch options and handing made-up content to the bar and
 * to the surface callbacks in the environment. The bar demonstration comes first and may start the
 * circles, which reuse its appearance; the finder is started separately. Taps and the delayed
 * hover run later, so their closures hold a weak pointer to alive_ and do nothing once it has
 * expired.
 */
#include "VelmoLogic/Controller/Demonstrations.h"

#include "Base/Modifier.h"
#include "VelmoLogic/Controller/DemoModes.h"

namespace velmo {

Demonstrations::Demonstrations(Environment environment) : env_(std::move(environment)) {}

void Demonstrations::feedbackAndClose(bool failed) {
    // Read before the feedback is shown, so finishFeedback receives the generation that was
    // current at the tap.
    const auto generation = env_.bar.generation();
    env_.bar.showFeedback(failed ? BarFeedback::failure : BarFeedback::success);
    env_.bar.finishFeedback(generation, true);
}

void Demonstrations::startBarDemo() {
    const auto& arguments = env_.arguments;
    env_.bar.forbidReorder();

    std::weak_ptr<bool> weak = alive_;
    auto feedback = [this, weak](bool failed) {
        return [this, weak, failed] {
            if (weak.lock()) feedbackAndClose(failed);
        };
    };
    auto openAlternates = [this, weak, feedback](std::int64_t index) -> std::function<void()> {
        return [this, weak, index, feedback] {
            if (weak.lock()) env_.bar.pushItems(DemoBar::alternates(index, feedback(false)));
        };
    };
    // Even items succeed and odd ones fail, except language items: 13 is odd yet succeeds.
    auto tap = [this, weak, feedback, openAlternates](std::int64_t index) -> std::function<void()> {
        if (!DemoBar::isLanguageItem(index)) return feedback(index % 2 != 0);
        auto open = openAlternates(index);
        auto succeed = feedback(false);
        return [this, weak, open, succeed] {
            if (!weak.lock()) return;
            // Read at the tap, not when the item is built. Without a desktop the key counts as not
            // held, so the tap shows success.
            const bool option = env_.desktop && env_.desktop->heldModifiers().contains(Modifier::Alt);
            if (option)
                open();
            else
                succeed();
        };
    };
    const auto appearance = DemoOptions::barAppearance(arguments);
    // The main screen: the frame of a point no screen holds.
    const Rect visible = env_.screens.visibleFrame(Point{-1e9, -1e9});
    // Centred across the screen: a frame 1440 wide starting at 0 puts it from 670 to 770.
    const Rect selection{visible.x + visible.width / 2 - 50, visible.y + visible.height / 2 - 20, 100, 20};
    env_.bar.show(DemoBar::items(DemoOptions::barCount(arguments), tap, openAlternates),
                  DemoOptions::flag(arguments, "--labels"), appearance, selection);
    // Both forms are asked for because flag needs an exact match and would miss "--circles=3".
    const bool circles =
        DemoOptions::flag(arguments, "--circles") || DemoOptions::value(arguments, "--circles=");
    if (circles) startIntentCirclesDemo(appearance);
}

void Demonstrations::startIntentCirclesDemo(const BarAppearance& appearance) {
    const auto options = DemoOptions::circles(env_.arguments);
    if (env_.surfaces.showCircles) env_.surfaces.showCircles(appearance, options);
    if (!options.tip) return;
    std::weak_ptr<bool> weak = alive_;
    // The tip is copied since options is gone when this fires.
    env_.main.asyncAfter(DemoCircles::tipDelay, [this, weak, tip = *options.tip] {
        if (weak.lock() && env_.surfaces.hover) env_.surfaces.hover(tip);
    });
}

void Demonstrations::startFinderDemo() {
    // The main screen, as for the demo bar.
    const Rect visible = env_.screens.visibleFrame(Point{-1e9, -1e9});
    const Rect anchor{visible.x + 300, visible.y + visible.height / 2 - 120, 100, 20};
    if (env_.surfaces.showFinder) env_.surfaces.showFinder(DemoOptions::finder(env_.arguments), anchor);
}

} // namespace velmo
