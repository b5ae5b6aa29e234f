/*
 * Shows the model's excluded identifiers as a list and keeps the list's current row and the
 * model's selection in step. Clicks change only the model; its settings and selection signals then
 * call refresh, which rebuilds all the rows. The model is therefore the single source of what is
 * shown, and the rows hold no state of their own.
 */
#include "Velmo/Settings/ExcludedAppsPage.h"

#include "Platform/ApplicationFinder.h"
#include "Velmo/Settings/SettingsWidgets.h"
#include "VelmoLogic/Settings/ExcludedApps.h"
#include "VelmoLogic/Settings/SettingsModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace velmo {

using namespace SettingsWidgets;

namespace {
// Item data role that carries the raw identifier, because the visible text mixes it with the
// display name.
constexpr int identifierRole = Qt::UserRole + 1;
}

ExcludedAppsPage::ExcludedAppsPage(std::shared_ptr<SettingsModel> model,
                                   std::shared_ptr<ApplicationPicker> picker,
                                   std::shared_ptr<Platform::ApplicationFinder> finder, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), picker_(std::move(picker)), finder_(std::move(finder)) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(20, 20, 20, 20);
    const QString note = localized("settings.excluded.note");
    stack->addWidget(line(note, LineStyle::note, this));
    list_ = new QListWidget(this);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    name(list_, localized("settings.tab.excludedApps"), note);
    stack->addWidget(list_, 1);
    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton(localized("settings.excluded.add"), this);
    remove_ = new QPushButton(localized("common.remove"), this);
    buttons->addWidget(add);
    buttons->addWidget(remove_);
    buttons->addStretch(1);
    stack->addLayout(buttons);

    // A null item means that no row is current, which clears the model's selection.
    connect(list_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        model_->excludedAppsSelection.set(
            item ? std::optional<std::string>(item->data(identifierRole).toString().toStdString())
                 : std::nullopt);
    });
    connect(add, &QPushButton::clicked, this, [this] {
        if (!picker_) return;
        // A picker that returns nothing leaves the settings as they are.
        if (auto chosen = picker_->chooseApplications()) ExcludedApps::add(*model_, *chosen);
    });
    connect(remove_, &QPushButton::clicked, this, [this] { ExcludedApps::removeSelected(*model_); });
    tokens_.push_back(model_->settings.subscribe([this] { refresh(); }));
    tokens_.push_back(model_->excludedAppsSelection.subscribe([this] { refresh(); }));
    refresh();
}

void ExcludedAppsPage::refresh() {
    // Clearing and refilling the list moves its current item. Unblocked, those signals would
    // overwrite the model's selection and call refresh again in the middle of the rebuild.
    const QSignalBlocker block(list_);
    const auto identifiers = ExcludedApps::sorted(model_->settings->excludedApps);
    const auto& selected = model_->excludedAppsSelection.get();
    list_->clear();
    for (const auto& identifier : identifiers) {
        // The identifier stands in as the name when there is no finder, no matching application or
        // an empty name.
        std::string shown = identifier;
        if (finder_) {
            if (auto application = finder_->application(identifier);
                application && !application->name.empty())
                shown = application->name;
        }
        auto* item = new QListWidgetItem(list_);
        item->setData(identifierRole, text(identifier));
        item->setText(text(shown) + QStringLiteral("  ") + text(identifier));
        item->setData(Qt::AccessibleTextRole, text(shown));
        item->setData(Qt::AccessibleDescriptionRole, text(identifier));
        // The rebuild dropped the current row, so it is restored by identifier; an empty selection
        // matches no row.
        if (selected == identifier) list_->setCurrentItem(item);
    }
    remove_->setEnabled(selected.has_value());
}

} // namespace velmo
