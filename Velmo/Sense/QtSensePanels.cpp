/*
 * Builds the presenter of the intent circles and the finder dot from one set of program services,
 * and hands out a maker for the finder panel, which is not built here.
 */
#include "Velmo/Sense/QtSensePanels.h"

#include "Locale/L10n.h"
#include "Velmo/Bar/IconImageStore.h"
#include "Velmo/Sense/FinderDotView.h"
#include "Velmo/Sense/IntentCircleViews.h"
#include "Velmo/Sense/SenseFinderPanel.h"

namespace velmo {

QtSensePanels::QtSensePanels(const AppServices& services, Parts parts) : services_(services) {
    // Both window makers below share these views. The tip and the bar are copied into each
    // Services, not moved, because the dot takes the same two after the presenter.
    const CircleViewServices views{services_.preferences, services_.icons, services_.clock};
    presenter_ = IntentCirclesPresenter::create(IntentCirclesPresenter::Services{
        .mainQueue = services_.main,
        .clock = services_.clock,
        .preferences = services_.preferences,
        .screens = services_.screens,
        .tip = parts.tip,
        .bar = parts.bar,
        .makeCircleWindow = QtCircleWindow::circleMaker(views),
        .makeDrawerWindow = QtCircleWindow::drawerMaker(views),
        .rightToLeft = [] { return L10n::isRightToLeft(); },
    });
    dot_ = FinderDotPanel::create(FinderDotPanel::Services{
        .mainQueue = services_.main,
        .screens = services_.screens,
        .tip = parts.tip,
        .bar = parts.bar,
        .makeWindow = FinderDotView::windowMaker(views),
        .rightToLeft = [] { return L10n::isRightToLeft(); },
    });
}

std::function<std::unique_ptr<SenseFinderPort>()> QtSensePanels::finderMaker() const {
    // Captures the services object itself, not `this`: the maker may outlive this object, but not
    // the services.
    return [&services = services_]() -> std::unique_ptr<SenseFinderPort> {
        return std::make_unique<SenseFinderPanel>(services.screens, services.preferences, services.icons);
    };
}

} // namespace velmo
