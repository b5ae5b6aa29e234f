#pragma once

// The intent circles beside the bar: one small floating window per circle (or one drawer window
// holding all of them), placed next to the bar the presenter follows, flown open and closed by a
// 60 Hz tick on the main queue, closed while the bar shows a result, a snippet card or only answer
// chips and opened again when it shows regular items, with a delayed hover tip per circle.
//
// A window's frame is its circle (or the drawer box) grown by 10 points on every side; the margin
// lets clicks through.
//
// Thread contract: main thread only. The tick and every closure handed out hold the presenter
// weakly: one that fires after it is gone does nothing.

#include "Base/Queue.h"
#include "Base/Time.h"
#include "Platform/DesktopPreferences.h"
#include "Platform/Screens.h"
#include "Sense/Display/IntentCircles.h"
#include "VelmoLogic/Bar/HoverTip.h"
#include "VelmoLogic/Bar/PopupPanel.h"
#include "VelmoLogic/Controller/SensePorts.h"
#include "VelmoLogic/Sense/IntentCircleModels.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

// A floating window of one circle or of the drawer, as the presenter drives it.
class CircleWindow {
public:
    virtual ~CircleWindow() = default;
    virtual Rect frame() const = 0;
    virtual void setFrame(const Rect& frame) = 0;
    virtual void setAlpha(double alpha) = 0;
    virtual double alpha() const = 0;
    // Shows the window above others without activating the program.
    virtual void orderFront() = 0;
    virtual void orderOut() = 0;
    virtual bool isVisible() const = 0;
};

class IntentCirclesPresenter : public IntentCirclesPort,
                               public std::enable_shared_from_this<IntentCirclesPresenter> {
public:
    static constexpr double margin = 10;
    static constexpr std::int64_t tipDelayMs = 300;

    struct Services {
        TaskQueue& mainQueue;
        const Time::Clock& clock;
        const Platform::DesktopPreferences& preferences;
        Platform::Screens& screens;
        std::shared_ptr<HoverTip> tip;
        // The bar the circles go beside, asked at every `show`.
        std::function<std::shared_ptr<PopupPanel>()> bar;
        std::function<std::unique_ptr<CircleWindow>(std::shared_ptr<IntentCircleModel> model,
                                                    std::function<void()> onTap)>
            makeCircleWindow;
        std::function<std::unique_ptr<CircleWindow>(std::shared_ptr<IntentDrawerModel> model)>
            makeDrawerWindow;
        std::function<bool()> rightToLeft = [] { return false; };
    };

    static std::shared_ptr<IntentCirclesPresenter> create(Services services);
    ~IntentCirclesPresenter() override;
    IntentCirclesPresenter(const IntentCirclesPresenter&) = delete;
    IntentCirclesPresenter& operator=(const IntentCirclesPresenter&) = delete;

    // --- IntentCirclesPort ----------------------------------------------------------------------
    void show(std::vector<IntentCircleSpec> specs, IntentCircleLayout layout, BarAppearance::Theme theme,
              bool colorTiles, std::function<void(const std::string& intentID)> onTap) override;
    // Animated: stop wanting circles and close them from where they are; else `hide`.
    void hide(bool animated) override { dismiss(animated); }
    std::vector<Rect> visibleFrames() const override;
    std::vector<Rect> avoidFrames() const override;

    // Shows `specs` beside `bar`; replaces whatever is shown.
    void show(std::vector<IntentCircleSpec> specs, IntentCircleLayout layout,
              const std::shared_ptr<PopupPanel>& bar, BarAppearance::Theme theme, bool colorTiles,
              std::function<void(const std::string&)> onTap);
    void dismiss(bool animated);
    // Removes everything at once and stops the tick.
    void hide();
    // Whether a screen point lies on a shown circle or the shown drawer (not on the margins).
    bool hitTest(Point point) const;
    // The frames the circles take and whether they stand above the bar; nothing while hidden.
    std::optional<PopupPanel::CircleTips> circleTips() const;
    // Whether the tip prefers to go above the finder dot.
    bool avoidAbove() const;
    void hoverChanged(bool hovering, int index);
    void tapCircle(int index);

    enum class Phase { hidden, opening, shown, closing };
    Phase phase() const { return phase_; }
    bool timerRunning() const { return timer_.valid(); }
    const std::vector<double>& progress() const { return current_; }
    const std::vector<std::unique_ptr<CircleWindow>>& windows() const { return windows_; }
    CircleWindow* drawerWindow() const { return drawerWindow_.get(); }
    const std::vector<std::shared_ptr<IntentCircleModel>>& models() const { return models_; }
    const std::shared_ptr<IntentDrawerModel>& drawerModel() const { return drawerModel_; }

    // One step of the animation (the tick runs it 60 times a second).
    void tick();

private:
    explicit IntentCirclesPresenter(Services services);

    struct Placed {
        IntentCirclePlacement placement;
        Rect bar;
    };
    struct Cache {
        std::vector<Rect> key;
        int count = 0;
        IntentCircleLayout layout = IntentCircleLayout::orbit;
        IntentCirclePlacement placement;
    };

    IntentCircles::BarState barState() const;
    bool barClosed() const;
    std::optional<Placed> currentPlacement() const;
    void applyOpening(double elapsed);
    void applyClosing(double factor, const std::vector<double>& from);
    void render(const Placed& placed, double alphaFactor, bool reduce);
    std::vector<Rect> occupiedFrames(const std::vector<Rect>& frames,
                                     const std::optional<Rect>& drawer) const;
    double seconds() const;
    void scheduleTick();
    void stopTimer();
    void orderAllOut();
    void hideTip();

    Services services_;
    std::vector<std::unique_ptr<CircleWindow>> windows_;
    std::vector<std::shared_ptr<IntentCircleModel>> models_;
    std::shared_ptr<IntentDrawerModel> drawerModel_;
    std::unique_ptr<CircleWindow> drawerWindow_;
    std::weak_ptr<PopupPanel> bar_;
    std::vector<IntentCircleSpec> specs_;
    IntentCircleLayout layout_ = IntentCircleLayout::orbit;
    std::function<void(const std::string&)> onTap_ = [](const std::string&) {};
    BarAppearance::Theme theme_ = BarAppearance::Theme::glass;
    bool tiles_ = false;
    mutable std::optional<Cache> cache_;
    TaskHandle timer_;
    Phase phase_ = Phase::hidden;
    double phaseStart_ = 0;
    std::vector<double> closingFrom_;
    bool wanted_ = false;
    std::vector<double> current_;
};

} // namespace velmo
