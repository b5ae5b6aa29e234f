#pragma once

// The settings window's dialogs on Qt: the destructive confirmation, whose buttons no Return key
// presses, and the application picker over the desktop entries of the XDG applications folders.
//
// Thread contract: main thread only.

#include "Platform/ApplicationFinder.h"
#include "VelmoLogic/Settings/SettingsServices.h"

#include <functional>
#include <memory>

class QDialog;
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

// Lists the installed applications by name and icon, in the order of their names: every desktop
// entry of the desktop's applications folders (most important first, the first entry of an
// identifier counting) that `finder` knows as an application, so that hidden entries and entries
// of missing programs stay out. The chosen entries come back in the list's order.
class QtApplicationPicker : public ApplicationPicker {
public:
    QtApplicationPicker(std::vector<std::filesystem::path> applicationFolders,
                        std::shared_ptr<Platform::ApplicationFinder> finder, QWidget* parent = nullptr,
                        std::function<void(QDialog&)> shown = {});
    std::optional<std::vector<std::filesystem::path>> chooseApplications() override;

    // The applications the list offers, in its order.
    std::vector<Platform::Application> offered() const;

private:
    std::vector<std::filesystem::path> folders_;
    std::shared_ptr<Platform::ApplicationFinder> finder_;
    QWidget* parent_;
    std::function<void(QDialog&)> shown_;
};

} // namespace velmo
