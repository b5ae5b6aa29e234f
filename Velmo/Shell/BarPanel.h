#pragma once

// The bar's panel as the controller uses it: the real panel, and the poof of items dragged off it.
// The panel's show, stack and feedback calls pass through; the poof follows the desktop's
// reduced-motion preference and the bar's tile colours; the collapse button follows the panel.
//
// Thread contract: main thread only.

#include "Platform/DesktopPreferences.h"
#include "VelmoLogic/Bar/CollapseButtonFollower.h"
#include "VelmoLogic/Bar/PoofPresenter.h"
#include "VelmoLogic/Bar/PopupPanel.h"
#include "VelmoLogic/Controller/RoadPorts.h"

#include <memory>

namespace velmo {

std::unique_ptr<BarPresenter> makeBarPanel(std::shared_ptr<PopupPanel> panel,
                                           std::shared_ptr<PoofPresenter> poof,
                                           const Platform::DesktopPreferences& preferences,
                                           CollapseButtonFollower& collapse);

} // namespace velmo
