#pragma once

// The summon dot: a 14 x 14 floating dot beside a quiet selection (`SenseDot.frame`, gap 6, margin
// 2, on the reading direction's trailing side). It fades in over 0.18 s and takes itself away 5 s
// after the latest show; pointing at it or clicking it runs `onSummon` (so a hover and then a click
// run it twice).
//
// Thread contract: main thread only. The hide step and the dot's action hold the panel weakly.
// Made only through `create`.

#include "Base/Geometry.h"
#include "Base/Queue.h"

#include <functional>
#include <memory>
#include <optional>

namespace velmo {

// The dot's window, as the panel drives it: it takes the pointer on its circle, never the focus.
class SummonDotWindow {
public:
    virtual ~SummonDotWindow() = default;
    // What entering or clicking the circle does.
    virtual void setAction(std::function<void()> action) = 0;
    virtual void setFrame(const Rect& frame) = 0;
    // Shows the window transparent above others without activating the program, then fades it
    // in over `seconds`.
    virtual void orderFrontFadingIn(double seconds) = 0;
    virtual void orderOut() = 0;
    virtual bool isVisible() const = 0;
};

class SummonDotPanel : public std::enable_shared_from_this<SummonDotPanel> {
public:
    static constexpr double gap = 6;
    static constexpr double margin = 2;
    static constexpr double fadeSeconds = 0.18;

    static std::shared_ptr<SummonDotPanel> create(TaskQueue& mainQueue,
                                                  std::unique_ptr<SummonDotWindow> window);
    SummonDotPanel(const SummonDotPanel&) = delete;
    SummonDotPanel& operator=(const SummonDotPanel&) = delete;

    // Places the dot beside `selection` inside `visible` (screen coordinates), fades it in and
    // hides it 5 s later; a show while it is up starts over.
    void show(const Rect& selection, const Rect& visible);
    // Cancels the pending hide and takes the dot away if it shows.
    void hide();

    std::function<void()> onSummon;

private:
    SummonDotPanel(TaskQueue& mainQueue, std::unique_ptr<SummonDotWindow> window);

    TaskQueue& mainQueue_;
    std::unique_ptr<SummonDotWindow> window_;
    std::optional<TaskHandle> hideTask_;
};

} // namespace velmo
