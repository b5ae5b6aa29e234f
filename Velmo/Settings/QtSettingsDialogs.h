#pragma once

// The settings window's dialogs on Qt: the destructive confirmation, whose buttons no Return key
// presses, and the application picker over the desktop entries of the XDG applications folders.
//
// Thread contract: main thread only.

#include "VelmoLogic/Settings/SettingsServices.h"

#include <functional>

class QMessageBox;
class QWidget;

namespace velmo {

class QtDestructiveConfirmation : public DestructiveConfirmation {
public:
    // `shown` sees the dialog once it is up (tests answer it from there).
    explicit QtDestructiveConfirmation(QWidget* parent = nullptr,
                                       std::function<void(QMessageBox&)> shown = {});
    bool confirm(const std::string& message, const std::string& informative, const std::string& cancelTitle,
                 const std::string& destructiveTitle) override;

private:
    QWidget* parent_;
    std::function<void(QMessageBox&)> shown_;
};

class QtApplicationPicker : public ApplicationPicker {
public:
    // Starts in the least important of the desktop's applications folders (most important first),
    // the system's own; the desktop's backend names them.
    explicit QtApplicationPicker(std::vector<std::filesystem::path> applicationFolders,
                                 QWidget* parent = nullptr);
    std::optional<std::vector<std::filesystem::path>> chooseApplications() override;

private:
    std::vector<std::filesystem::path> folders_;
    QWidget* parent_;
};

} // namespace velmo
