#include "Velmo/Shell/DesktopControllerParts.h"

#include "Velmo/Bar/CollapseButtonView.h"
#include "Velmo/Bar/QtPanelWindow.h"
#include "Velmo/Bar/QtPoofWindow.h"
#include "Velmo/Sense/QtSenseDebugWindow.h"
#include "Velmo/Sense/QtSenseNoticePanel.h"
#include "Velmo/Shell/BarPanel.h"
#include "VelmoLogic/Bar/AXObstacleProbe.h"
#include "VelmoLogic/Bar/CollapseButtonFollower.h"
#include "VelmoLogic/Bar/PoofPresenter.h"

#include <QFontDatabase>
#include <unistd.h>

namespace velmo {

namespace {

// The probe for other applications' floating bars asks their accessibility trees from its own
// queue, with time-outs of its own: it has a client of its own, kept alive with it. Nothing where
// no accessibility bus answers.
std::shared_ptr<AXObstacleProbe> obstacleProbe(LinuxDesktop& desktop) {
    if (!desktop.accessibility.available()) return nullptr;
    struct Owned {
        explicit Owned(const Time::Clock& clock) : probe(accessibility, clock) {}
        Platform::LinuxAccessibility accessibility;
        AXObstacleProbe probe;
    };
    auto owned = std::make_shared<Owned>(desktop.clock);
    return {owned, &owned->probe};
}

} // namespace

DesktopControllerParts::DesktopControllerParts(LinuxDesktop& desktop, SerialQueue& probeQueue,
                                               IconImageStore& icons, Platform::LinuxSoundPlayer& sounds,
                                               std::shared_ptr<FloatingHoverTip> tip)
    : desktop_(desktop), probeQueue_(probeQueue), icons_(icons), sounds_(sounds), tip_(std::move(tip)) {}

std::unique_ptr<BarPresenter> DesktopControllerParts::makeBarPanel() {
    // The toolkit reads the system's fonts on the first text it measures or lays out, which takes
    // milliseconds, more with every font installed: read while the bar is made, not before the
    // first bar's map.
    (void)QFontDatabase::families();
    auto& desktop = desktop_;
    auto collapse = std::make_unique<CollapseButtonFollower>(
        CollapseButtonFollower::Services{desktop.queue, desktop.clock, desktop.screens, *tip_},
        CollapseButtonView::windowMaker(desktop.preferences));
    auto& follower = *collapse;
    panel_ = PopupPanel::create(
        {desktop.queue, probeQueue_, desktop.clock, desktop.measurer, desktop.preferences, desktop.screens,
         desktop.windows, desktop.front, obstacleProbe(desktop), desktop.log,
         static_cast<std::int32_t>(::getpid())},
        [this](const std::shared_ptr<BarModel>& model) {
            return QtPanelWindow::hostingBar(model, {desktop_.preferences, icons_, desktop_.clock});
        },
        std::move(collapse));
    panel_->tips.setHoverTip(tip_);
    auto poof = PoofPresenter::create({desktop.queue, desktop.preferences, sounds_}, [this] {
        return std::make_unique<QtPoofWindow>(desktop_.preferences, icons_);
    });
    return velmo::makeBarPanel(panel_, std::move(poof), desktop.preferences, follower);
}

std::unique_ptr<SenseNoticePort> DesktopControllerParts::makeSenseNotice() {
    return std::make_unique<QtSenseNoticePanel>();
}

std::unique_ptr<SenseDebugWindowPort> DesktopControllerParts::makeSenseDebugWindow() {
    return std::make_unique<QtSenseDebugWindow>();
}

} // namespace velmo
