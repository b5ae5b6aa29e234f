#include "Velmo/Settings/SyncPage.h"

#include "Velmo/Settings/SettingsWidgets.h"
#include "VelmoLogic/Settings/SettingsModel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace velmo {

using namespace SettingsWidgets;

SyncPage::SyncPage(std::shared_ptr<SettingsModel> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
    auto* form = formPage(this);
    notice_ = line({}, LineStyle::notice);
    form->addWidget(notice_);
    auto* rows = section(form, localized("settings.sync.section"));
    toggle_ = new QCheckBox;
    row(rows, localized("settings.sync.toggle"), {}, toggle_);
    connect(toggle_, &QCheckBox::toggled, this, [this](bool on) {
        // The switch shows the model's state; the application changes it when the switch is done.
        {
            const QSignalBlocker block(toggle_);
            toggle_->setChecked(model_->sync.enabled.get());
        }
        model_->handlers.setSync(on);
    });
    note_ = line({}, LineStyle::note);
    rows->addWidget(note_);
    progress_ = new QWidget;
    auto* progressRow = new QHBoxLayout(progress_);
    progressRow->setContentsMargins(0, 0, 0, 0);
    progressRow->setSpacing(6);
    auto* spinner = new QProgressBar(progress_);
    spinner->setRange(0, 0);
    spinner->setFixedSize(48, 12);
    spinner->setTextVisible(false);
    spinner->setAccessibleName(localized("settings.sync.preparing"));
    progressRow->addWidget(spinner, 0, Qt::AlignVCenter);
    auto* preparing = new QLabel(localized("settings.sync.preparing"), progress_);
    preparing->setFont(SettingsFonts::note());
    progressRow->addWidget(preparing, 0, Qt::AlignVCenter);
    progressRow->addStretch(1);
    rows->addWidget(progress_);
    error_ = line({}, LineStyle::error);
    rows->addWidget(error_);
    form->addStretch(1);

    auto again = [this] { refresh(); };
    for (auto* field : {&model_->sync.enabled, &model_->sync.cloudDriveAvailable, &model_->sync.busy})
        tokens_.push_back(field->subscribe(again));
    tokens_.push_back(model_->sync.error.subscribe(again));
    tokens_.push_back(model_->sync.notice.subscribe(again));
    refresh();
}

void SyncPage::refresh() {
    const bool enabled = model_->sync.enabled.get();
    const bool available = model_->sync.cloudDriveAvailable.get();
    const bool busy = model_->sync.busy.get();
    {
        const QSignalBlocker block(toggle_);
        toggle_->setChecked(enabled);
    }
    toggle_->setEnabled(!busy && (available || enabled));
    note_->setText(localized(available ? "settings.sync.note" : "settings.sync.noCloudDrive"));
    progress_->setVisible(busy);
    const auto showLine = [](QLabel* label, const std::optional<std::string>& content) {
        label->setText(content ? text(*content) : QString());
        label->setVisible(content.has_value());
    };
    showLine(error_, model_->sync.error.get());
    showLine(notice_, model_->sync.notice.get());
}

} // namespace velmo
