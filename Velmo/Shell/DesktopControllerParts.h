#pragma once

// The controller's windows on the X11 desktop: the bar's panel (its window, the collapse button
// following it, the poof of items dragged off it and the probe for other applications' floating
// bars), the sense notice and debug windows, and the alert boxes. The panel is kept here once made,
// for the sense surfaces that stand beside it.
//
// Thread contract: main thread only, after the QApplication.

#include "Base/Queue.h"
#include "Platform/Linux/LinuxSoundPlayer.h"
#include "Velmo/Bar/IconImageStore.h"
#include "Velmo/Controller/MessageBoxAlertPresenter.h"
#include "Velmo/Shell/LinuxDesktop.h"
#include "VelmoLogic/Bar/FloatingHoverTip.h"
#include "VelmoLogic/Bar/PopupPanel.h"
#include "VelmoLogic/Controller/ControllerPorts.h"

#include <memory>

namespace velmo {

class DesktopControllerParts : public ControllerParts {
public:
    DesktopControllerParts(LinuxDesktop& desktop, SerialQueue& probeQueue, IconImageStore& icons,
                           Platform::LinuxSoundPlayer& sounds, std::shared_ptr<FloatingHoverTip> tip);

    std::unique_ptr<BarPresenter> makeBarPanel() override;
    std::unique_ptr<SenseNoticePort> makeSenseNotice() override;
    std::unique_ptr<SenseDebugWindowPort> makeSenseDebugWindow() override;

    // The bar's panel, once the controller asked for it.
    const std::shared_ptr<PopupPanel>& panel() const { return panel_; }
    MessageBoxAlertPresenter alerts;

private:
    LinuxDesktop& desktop_;
    SerialQueue& probeQueue_;
    IconImageStore& icons_;
    Platform::LinuxSoundPlayer& sounds_;
    // One hover tip for the bar's routed tooltips and the collapse button's.
    std::shared_ptr<FloatingHoverTip> tip_;
    std::shared_ptr<PopupPanel> panel_;
};

} // namespace velmo
