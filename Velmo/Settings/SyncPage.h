#pragma once

// The sync page: the switch that keeps the data root in the cloud folder, with its note, the
// progress of a running switch, the last error and the notice while the folder is unreachable.
// The page only asks the application through `handlers.setSync`; the switch keeps showing the
// model's state until the application changes it.
//
// Thread contract: main thread only.

#include "Base/Observable.h"

#include <QWidget>
#include <memory>
#include <vector>

class QCheckBox;
class QLabel;

namespace velmo {

class SettingsModel;

class SyncPage : public QWidget {
public:
    explicit SyncPage(std::shared_ptr<SettingsModel> model, QWidget* parent = nullptr);

private:
    void refresh();

    std::shared_ptr<SettingsModel> model_;
    std::vector<Signal::Token> tokens_;
    QLabel* notice_ = nullptr;
    QCheckBox* toggle_ = nullptr;
    QLabel* note_ = nullptr;
    QWidget* progress_ = nullptr;
    QLabel* error_ = nullptr;
};

} // namespace velmo
