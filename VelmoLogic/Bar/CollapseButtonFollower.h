#pragma once

// The collapse button's own small window beside the bar: after `show` it follows the bar every
// 0.05 s, standing just past the bar's trailing end (its leading end right to left) inside the
// screen, and appears once its readiness delay has passed and the bar has appeared with its items
// (a snippet card or a result text hides it in place). A tap, or with `closesOnHover` a rest of 0.1 s
// on the shown button, calls back the caller; resting on it asks the shared hover tip for its
// label, placed clear of the bar and of the intent circles the bar reports (`circleTips`). `hide`, or a bar
// that goes away or starts to close, fades it out and takes the window away 0.18 s later unless it is shown
// again meanwhile (a hide counter guards that step).
//
// The follow step writes the model and the window only when a value changes, so a bar that stands
// still redraws nothing. With no screen at all the button is not shown.
//
// Thread contract: main thread only. Delayed steps hold the button through a liveness token and do
// nothing once it is gone.

#include "Base/Observable.h"
#include "Base/Queue.h"
#include "Base/Time.h"
#include "Platform/Screens.h"
#include "VelmoLogic/Bar/CollapseButtonPanel.h"
#include "VelmoLogic/Bar/FloatingWindow.h"
#include "VelmoLogic/Bar/HoverTip.h"
#include "VelmoLogic/Bar/PopupPanel.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace velmo {

// What the button's view draws and reports.
struct CollapseButtonModel {
    Observable<bool> shown{false};
    Observable<bool> hovering{false};
    // The followed bar's theme; may be `auto`.
    Observable<BarAppearance::Theme> theme{BarAppearance::Theme::glass};
    Observable<bool> rtl{false};
    // Told of every hover change, after `hovering` is written.
    std::function<void(bool hovering)> onHover = [](bool) {};
};

class CollapseButtonFollower : public CollapseButtonPanel {
public:
    // Makes the button's window over its model; `tapped` is what a click on the button runs.
    using WindowMaker = std::function<std::unique_ptr<FloatingWindow>(CollapseButtonModel& model,
                                                                      std::function<void()> tapped)>;
    struct Services {
        TaskQueue& mainQueue;
        const Time::Clock& clock;
        Platform::Screens& screens;
        HoverTip& tip;
    };

    static constexpr std::chrono::milliseconds followInterval{50};
    static constexpr std::chrono::milliseconds orderOutDelay{180};
    static constexpr std::chrono::milliseconds hoverTapDelay{100};
    static constexpr std::int64_t tipDelayMs = 300;
    // Around the button's square, part of its window.
    static constexpr double margin = 10;
    static constexpr double screenMargin = 4;

    CollapseButtonFollower(Services services, const WindowMaker& makeWindow);
    ~CollapseButtonFollower() override;
    CollapseButtonFollower(const CollapseButtonFollower&) = delete;
    CollapseButtonFollower& operator=(const CollapseButtonFollower&) = delete;

    // Starts following `bar`; the button may appear `delay` seconds from now at the earliest. A
    // delay that is not finite counts as 0.
    void show(const std::shared_ptr<PopupPanel>& bar, bool closesOnHover, std::function<void()> onTap,
              double delay);
    void hide() override;
    std::optional<Rect> visibleFrame() const override;

    // One follow step (the timer runs it).
    void track();
    void hoverChanged(bool hovering);
    void tapped();

    CollapseButtonModel& model() { return model_; }
    FloatingWindow& window() { return *window_; }
    bool following() const { return timer_.has_value(); }
    std::int64_t hideToken() const { return hideToken_; }

private:
    void scheduleTrack();
    template <typename Step> Task guarded(Step step);

    Services services_;
    CollapseButtonModel model_;
    std::unique_ptr<FloatingWindow> window_;
    std::weak_ptr<PopupPanel> follow_;
    std::function<void()> onTap_;
    bool closesOnHover_ = false;
    std::optional<TaskHandle> hoverTask_;
    std::optional<TaskHandle> timer_;
    Time::Nanoseconds readyAt_ = 0;
    std::int64_t hideToken_ = 0;
    std::shared_ptr<bool> alive_;
};

} // namespace velmo
