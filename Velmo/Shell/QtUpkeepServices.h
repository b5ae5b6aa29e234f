#pragma once

// The Qt forms of the install and upkeep services: the install confirmation (a warning box that
// Escape cancels and in which Return confirms nothing) and the program's own visible top-level
// windows.
//
// Thread contract: main thread only, with a QApplication.

#include "VelmoLogic/Controller/UpkeepPorts.h"

#include <functional>
#include <memory>

class QMessageBox;
class QWidget;

namespace velmo {

class QtInstallConfirmation : public InstallConfirmation {
public:
    bool confirm(const InstallQuestion& question) override;
    // Called with the box once it runs modally; tests press its keys and buttons there.
    std::function<void(QMessageBox&)> onShown;
};

class QtOwnWindows : public OwnWindows {
public:
    bool contain(Point point) override;
};

} // namespace velmo
