#pragma once

// The sense page of the settings window: whether sense mode is on and how it presents itself, the
// intent circles and their layout, the consent to the remote judge, learning from the user's
// picks, what has been learned per application, the growth proposals with the user's rules and
// intents, and the applications that always get the plain bar. With sense off every control but
// the first switch is disabled. The page writes only `settings`; the learned and growth blocks go
// through the model's handlers, and reload their data whenever the page is shown.
//
// Thread contract: main thread only.

#include "Base/Observable.h"
#include "Sense/Store/SenseGrowthSnapshot.h"
#include "Sense/Store/SenseLearning.h"

#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QVBoxLayout;

namespace velmo {

class ApplicationPicker;
class SettingsModel;

namespace Platform {
class ApplicationFinder;
}

// What the page's blocks do, apart from their widgets.
namespace SenseSection {

void reloadLearned(SettingsModel& model);
// Forgets what was learned for `app` (every application when none), then reloads both blocks.
void clearLearned(SettingsModel& model, const std::optional<std::string>& app);
// The title of the first action with that identifier, else the identifier.
std::string actionTitle(const SettingsModel& model, const std::string& id);
// "learned N situations", then " · " and the top actions as a list in the interface locale.
std::string learnedSummary(const SettingsModel& model, const SenseLearning::AppSummary& summary);
// Clears the growth status line and reloads the snapshot.
void reloadGrowth(SettingsModel& model);
// A refused accept leaves the status line "settings.sense.acceptFailed"; an accepted one clears it.
void acceptGrowthProposal(SettingsModel& model, const SenseGrowthProposal& proposal);
void dismissGrowthProposal(SettingsModel& model, const SenseGrowthProposal& proposal);
void setGrowthRule(SettingsModel& model, const std::string& id, bool enabled);
void setGrowthIntent(SettingsModel& model, const std::string& id, bool enabled);
// On grants the consent, off denies it; never back to unknown.
void setNetwork(SettingsModel& model, bool on);
// Each new identifier is a write of its own.
void addAlwaysBarApps(SettingsModel& model, const std::vector<std::string>& identifiers);
void removeAlwaysBarApp(SettingsModel& model, const std::string& identifier);

} // namespace SenseSection

class SensePage : public QWidget {
public:
    SensePage(std::shared_ptr<SettingsModel> model, std::shared_ptr<ApplicationPicker> picker,
              std::shared_ptr<Platform::ApplicationFinder> finder, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    std::string appDisplayName(const std::string& identifier) const;

    std::shared_ptr<SettingsModel> model_;
    std::shared_ptr<ApplicationPicker> picker_;
    std::shared_ptr<Platform::ApplicationFinder> finder_;
    std::vector<Signal::Token> tokens_;
    QVBoxLayout* rows_ = nullptr;
    QWidget* section_ = nullptr;
    bool refreshing_ = false;
};

} // namespace velmo
