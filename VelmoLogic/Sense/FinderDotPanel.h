#pragma once

// The finder dot: a small round plus button beside the bar (or beside the selection when no bar
// is shown) that opens the sense finder. Once shown it repositions itself every 0.05 s on the
// main queue: it follows the bar as it moves, takes the bar's theme and tiles, fades out in place
// while the bar is still appearing or shows a snippet card or a result, and hides for good when
// the bar goes away. Hovering asks the shared tip for "sense.circle.find" after 300 ms.
//
// Thread contract: main thread only. The follow tick holds the panel weakly.

#include "Base/Observable.h"
#include "Base/Queue.h"
#include "Platform/Screens.h"
#include "VelmoLogic/Bar/HoverTip.h"
#include "VelmoLogic/Bar/PopupPanel.h"
#include "VelmoLogic/Controller/SensePorts.h"
#include "VelmoLogic/Sense/IntentCirclesPresenter.h"

#include <functional>
#include <memory>
#include <optional>

namespace velmo {

// What the dot's view draws.
class FinderDotModel {
public:
    Observable<bool> shown{false};
    Observable<bool> hovering{false};
    Observable<BarAppearance::Theme> theme{BarAppearance::Theme::glass};
    Observable<bool> tiles{false};
    std::function<void(bool)> onHover = [](bool) {};
};

class FinderDotPanel : public FinderDotPort, public std::enable_shared_from_this<FinderDotPanel> {
public:
    static constexpr double margin = 10;
    static constexpr auto followInterval = std::chrono::milliseconds(50);
    static constexpr const char* tipOwner = "plus";

    struct Services {
        TaskQueue& mainQueue;
        Platform::Screens& screens;
        std::shared_ptr<HoverTip> tip;
        // The bar the dot follows when asked to.
        std::function<std::shared_ptr<PopupPanel>()> bar;
        // Makes the dot's window over the model; its tap closure is the dot's.
        std::function<std::unique_ptr<CircleWindow>(std::shared_ptr<FinderDotModel>, std::function<void()>)>
            makeWindow;
        std::function<bool()> rightToLeft = [] { return false; };
    };

    static std::shared_ptr<FinderDotPanel> create(Services services);
    ~FinderDotPanel() override;
    FinderDotPanel(const FinderDotPanel&) = delete;
    FinderDotPanel& operator=(const FinderDotPanel&) = delete;

    void show(FinderDotPlacement placement) override;
    void hide() override;
    void setBadge(bool badge) override { badge_ = badge; }
    std::optional<Rect> avoidFrame() const override;

    // Places the dot and shows or hides it; the follow tick runs it.
    void reposition();
    void tap();
    void hoverChanged(bool hovering);

    const std::shared_ptr<FinderDotModel>& model() const { return model_; }
    CircleWindow& window() { return *window_; }
    bool following() const { return timer_.valid(); }

private:
    explicit FinderDotPanel(Services services);
    void scheduleFollow();
    void stopFollow();

    Services services_;
    std::shared_ptr<FinderDotModel> model_;
    std::unique_ptr<CircleWindow> window_;
    std::function<void()> onTap_;
    std::weak_ptr<PopupPanel> follow_;
    Rect standalone_;
    TaskHandle timer_;
    bool badge_ = false;
    std::function<CircleTipContext()> tipContext_;
    BarAppearance standaloneAppearance_;
};

} // namespace velmo
