#pragma once

#include "VelmoLogic/Controller/ControllerPorts.h"

namespace velmo {

// The controller's warnings as modal message boxes kept above other applications' windows (the
// program has no main window of its own to sit on). Main thread only, with a QApplication.
class MessageBoxAlertPresenter : public AlertPresenter {
public:
    void present(const std::string& title, const std::string& informative) override;
};

} // namespace velmo
