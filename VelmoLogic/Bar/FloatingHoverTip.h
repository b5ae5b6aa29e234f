#pragma once

// The shared hover tip over a floating window that ignores the pointer: a request is carried out by
// a task on the main queue after its delay, and only while its tag still owns the tip. Carrying it
// out shortens the text to 24 characters, places the capsule beside its anchor on the anchor's
// screen (or the main one, see `Platform::mainScreen`) clear of the rectangles to avoid, moves the window
// there and brings it in, drawn hidden first and shown on the next turn so that its view animates in. A hide
// takes the window away at once. The window is made at the first presentation and kept. With no screen at all
// nothing is shown.
//
// Thread contract: main thread only. Made only through `create` (its tasks hold it weakly).

#include "Base/Observable.h"
#include "Base/Queue.h"
#include "Platform/Screens.h"
#include "VelmoLogic/Bar/FloatingWindow.h"
#include "VelmoLogic/Bar/HoverTip.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace velmo {

// What the tip's view draws.
struct HoverTipModel {
    Observable<std::string> text;
    Observable<std::optional<std::string>> symbol;
    // May be `auto`: the view resolves it.
    Observable<BarAppearance::Theme> theme{BarAppearance::Theme::glass};
    Observable<bool> shown{false};
    Observable<bool> above{true};
};

class FloatingHoverTip : public HoverTip, public std::enable_shared_from_this<FloatingHoverTip> {
public:
    // Makes the tip's window over its model, at the first presentation.
    using WindowMaker = std::function<std::unique_ptr<FloatingWindow>(HoverTipModel& model)>;

    static constexpr int textLimit = 24;
    // The transparent margin around the capsule, part of the window.
    static constexpr double marginX = 6;
    static constexpr double marginY = 9;
    static constexpr double capsuleHeight = 22;

    static std::shared_ptr<FloatingHoverTip> create(TaskQueue& mainQueue, Platform::Screens& screens,
                                                    WindowMaker makeWindow);
    FloatingHoverTip(const FloatingHoverTip&) = delete;
    FloatingHoverTip& operator=(const FloatingHoverTip&) = delete;

    void show(Request request) override;
    void hide(const std::optional<std::string>& owner = std::nullopt) override;

    const std::optional<std::string>& owner() const { return owner_; }
    HoverTipModel& model() { return model_; }
    // Nothing before the first presentation.
    FloatingWindow* window() const { return window_.get(); }

private:
    FloatingHoverTip(TaskQueue& mainQueue, Platform::Screens& screens, WindowMaker makeWindow);
    void present(const Request& request);

    TaskQueue& mainQueue_;
    Platform::Screens& screens_;
    WindowMaker makeWindow_;
    HoverTipModel model_;
    std::unique_ptr<FloatingWindow> window_;
    std::optional<TaskHandle> pending_;
    std::optional<std::string> owner_;
};

} // namespace velmo
