#pragma once

// The excluded-applications page: the applications in which the bar never shows, sorted by
// identifier and named as the system names them, with buttons to add some through the
// application picker and to remove the selected one.
//
// Thread contract: main thread only.

#include "Base/Observable.h"

#include <QWidget>
#include <memory>
#include <vector>

class QListWidget;
class QPushButton;

namespace velmo {

class ApplicationPicker;
class SettingsModel;

namespace Platform {
class ApplicationFinder;
}

class ExcludedAppsPage : public QWidget {
public:
    ExcludedAppsPage(std::shared_ptr<SettingsModel> model, std::shared_ptr<ApplicationPicker> picker,
                     std::shared_ptr<Platform::ApplicationFinder> finder, QWidget* parent = nullptr);

private:
    void refresh();

    std::shared_ptr<SettingsModel> model_;
    std::shared_ptr<ApplicationPicker> picker_;
    std::shared_ptr<Platform::ApplicationFinder> finder_;
    std::vector<Signal::Token> tokens_;
    QListWidget* list_ = nullptr;
    QPushButton* remove_ = nullptr;
};

} // namespace velmo
