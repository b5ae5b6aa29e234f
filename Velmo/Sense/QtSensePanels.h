#pragma once

// Every floating sense surface on the desktop, made once by the program and handed to the sense
// session as its ports: the intent circles (their presenter over Qt tool windows), the finder dot,
// and a maker of the finder panel. The presenter's and the dot's ticks run on the program's main
// queue and clock.
//
// Thread contract: main thread only, after the QApplication exists.

#include "Velmo/Bar/AppServices.h"
#include "VelmoLogic/Controller/SensePorts.h"
#include "VelmoLogic/Sense/FinderDotPanel.h"
#include "VelmoLogic/Sense/IntentCirclesPresenter.h"

#include <functional>
#include <memory>

namespace velmo {

class QtSensePanels {
public:
    // What only the sense surfaces take beside the program's services.
    struct Parts {
        std::shared_ptr<HoverTip> tip;
        // The bar panel the circles and the dot go beside.
        std::function<std::shared_ptr<PopupPanel>()> bar;
    };

    QtSensePanels(const AppServices& services, Parts parts);

    IntentCirclesPort& circles() { return *presenter_; }
    FinderDotPort& finderDot() { return *dot_; }
    // Makes the finder panel (the session makes it on first use and keeps it).
    std::function<std::unique_ptr<SenseFinderPort>()> finderMaker() const;

    IntentCirclesPresenter& presenter() { return *presenter_; }
    FinderDotPanel& dot() { return *dot_; }

private:
    const AppServices& services_;
    std::shared_ptr<IntentCirclesPresenter> presenter_;
    std::shared_ptr<FinderDotPanel> dot_;
};

} // namespace velmo
