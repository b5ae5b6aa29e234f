#pragma once

// The demonstrations: made-up content shown without a selection, so that the look and motion of
// the bar ("--demo-bar"), the intent circles beside it ("--circles") and the sense finder
// ("--demo-finder") can be seen. Nothing here reads or writes settings, the data root or the
// network.
//
// Thread contract: main thread only. The circles' tip waits on the main queue and does nothing
// once the demonstrations are gone; so do the demo bar's buttons.

#include "Bar/BarAppearance.h"
#include "Base/Geometry.h"
#include "Base/Queue.h"
#include "VelmoLogic/Controller/ControllerPorts.h"
#include "VelmoLogic/Controller/RoadPorts.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velmo {

namespace DemoOptions {
struct Circles;
struct CircleTip;
struct Finder;
} // namespace DemoOptions

// The sense surfaces the demonstrations show; each does nothing while unset.
struct DemoSurfaces {
    std::function<void(const BarAppearance& appearance, const DemoOptions::Circles& options)> showCircles;
    std::function<void(const DemoOptions::CircleTip& tip)> hover;
    std::function<void(const DemoOptions::Finder& options, const Rect& anchor)> showFinder;
};

class Demonstrations {
public:
    // Every reference must outlive the demonstrations.
    struct Environment {
        TaskQueue& main;
        PointerScreens& screens;
        BarPresenter& bar;
        // Where the demo bar reads the modifier keys; none: no key is held.
        RoadDesktop* desktop = nullptr;
        // The process's launch arguments, which choose what is shown.
        std::vector<std::string> arguments;
        DemoSurfaces surfaces;
    };
    explicit Demonstrations(Environment environment);
    Demonstrations(const Demonstrations&) = delete;
    Demonstrations& operator=(const Demonstrations&) = delete;

    // A made-up bar in the middle of the main screen.
    void startBarDemo();
    // The intent circles beside the demo bar: shown with the bar's appearance and, with "--tip=",
    // their target hovered 1.5 s later.
    void startIntentCirclesDemo(const BarAppearance& appearance);
    // The sense finder with made-up content, left of the middle of the main screen.
    void startFinderDemo();

private:
    void feedbackAndClose(bool failed);

    Environment env_;
    // Gone with the demonstrations: the delayed tip and the bar's buttons check it first.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace velmo
