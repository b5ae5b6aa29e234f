#pragma once

// What the shell needs of the settings window, its model, the maker window, the application's
// activation and its modal questions, as narrow interfaces: the application binds the real windows
// and models, tests give recording doubles. Main thread only.

#include "Actions/ActionItem.h"
#include "Assistant/ChatGPTTypes.h"
#include "Bar/BarAppearance.h"
#include "Base/Geometry.h"
#include "Extension/ExtensionPackage.h"
#include "Library/LoadedExtension.h"
#include "Maker/ExtensionMakerModel.h"
#include "Sense/Store/SenseGrowthSnapshot.h"
#include "Sense/Store/SenseLearning.h"
#include "Settings/VelmoSettings.h"
#include "Storefront/StoreGallery.h"
#include "Storefront/StoreStatus.h"
#include "VelmoLogic/Controller/StoreSubmissions.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace velmo {

class UpdateChecker;

// The pages of the settings window the shell opens by name.
namespace SettingsPages {
inline constexpr const char* extensions = "extensions";
inline constexpr const char* store = "store";
} // namespace SettingsPages

// What the settings window's controls call in the application.
struct SettingsHandlers {
    std::function<void(const std::filesystem::path& file)> install;
    std::function<void()> installFromClipboard;
    std::function<void(const std::filesystem::path& folder)> remove;
    std::function<void(bool on)> setSync;
    std::function<std::vector<SenseLearning::AppSummary>()> senseLearned;
    std::function<void(const std::optional<std::string>& app)> senseClear;
    std::function<SenseGrowthSnapshot()> senseGrowth;
    std::function<bool(std::int64_t proposal)> senseAccept;
    std::function<void(std::int64_t proposal)> senseDismiss;
    std::function<void(const std::string& rule, bool on)> senseSetRule;
    std::function<void(const std::string& intent, bool on)> senseSetIntent;
    std::function<bool()> senseRelaySet;
    std::function<std::pair<bool, ChatGPTLoginState>()> chatgptLoad;
    std::function<bool(bool on)> chatgptSetEnabled;
    std::function<std::string()> chatgptLogin;
    std::function<void()> chatgptLogout;
};

// What the store page calls in the application.
struct StorePageHooks {
    std::function<void()> onIndexChanged;
    std::function<StoreInstallResult(const std::filesystem::path& file, const StoreEntry& entry)> install;
    std::function<void(const std::string& identifier)> remove;
};

// The settings window's model, as far as the shell writes it. Every setter notifies the window only
// when the value changes; `setSettings` also calls the change handler then.
class SettingsModelPort {
public:
    virtual ~SettingsModelPort() = default;

    virtual void setOnChange(std::function<void(const VelmoSettings&)> onChange) = 0;
    virtual void setOnVersionClick(std::function<void()> onClick) = 0;
    virtual void setHandlers(SettingsHandlers handlers) = 0;
    virtual void setUpdates(std::shared_ptr<UpdateChecker> updates) = 0;
    // The maker's model, owned by the settings model.
    virtual ExtensionMakerModel& maker() = 0;

    // The store page.
    virtual void setStoreHooks(StorePageHooks hooks) = 0;
    virtual void loadStore(bool force) = 0;
    virtual void cancelStore() = 0;
    virtual void setStoreInstalled(std::vector<ExtensionPackage> packages) = 0;
    virtual void setStoreRecords(StoreStatuses::Records records) = 0;
    virtual void setStoreBlockedReason(std::optional<std::string> reason) = 0;

    virtual void setSettings(const VelmoSettings& settings) = 0;
    virtual void setExtensions(std::vector<LoadedExtension> extensions) = 0;
    virtual void setPausedExtensions(std::set<std::string> identifiers) = 0;
    virtual void setSubmissions(StoreSubmissions::Collection submissions) = 0;
    virtual void setEditableIDs(std::vector<std::string> identifiers) = 0;
    virtual void setAllActions(std::vector<ActionItem> actions) = 0;

    virtual bool syncBusy() const = 0;
    virtual void setSyncBusy(bool busy) = 0;
    virtual bool syncEnabled() const = 0;
    virtual void setSyncEnabled(bool enabled) = 0;
    virtual void setCloudAvailable(bool available) = 0;
    virtual void setSyncNotice(std::optional<std::string> notice) = 0;
    virtual void setSyncError(std::optional<std::string> error) = 0;

    virtual std::string page() const = 0;
    virtual void setPage(const std::string& page) = 0;
    virtual void setSelectedExtension(std::optional<std::filesystem::path> folder) = 0;
    virtual void setEditError(std::optional<std::string> error) = 0;
    // Reads whether the program starts at login (its autostart entry) into the model.
    virtual void refreshLaunchAtLogin() = 0;
};

// A top-level window of the program (the settings or the maker window).
class ShellWindowPort {
public:
    virtual ~ShellWindowPort() = default;
    virtual bool isVisible() const = 0;
    virtual bool isActiveWindow() const = 0;
    // Shows the window, raises it and gives it the focus.
    virtual void bringForward() = 0;
    virtual void setTitle(const std::string& title) = 0;
    // The window's top-left corner on screen.
    virtual void setTopLeft(Point topLeft) = 0;
};

class MakerWindowPort : public ShellWindowPort {
public:
    virtual void applyTheme(BarAppearance::Theme theme, bool colorTiles) = 0;
};

// Makes the settings model and the windows; each is asked for once.
class SettingsSurfaces {
public:
    virtual ~SettingsSurfaces() = default;
    virtual std::unique_ptr<SettingsModelPort> makeModel(const VelmoSettings& settings) = 0;
    // The window over the model; `willClose` runs each time the user closes it.
    virtual std::unique_ptr<ShellWindowPort> makeSettingsWindow(SettingsModelPort& model,
                                                                std::function<void()> willClose) = 0;
    virtual std::unique_ptr<MakerWindowPort> makeMakerWindow(ExtensionMakerModel& maker) = 0;
    // The visible frame of the main screen, when there is one.
    virtual std::optional<Rect> mainVisibleFrame() const = 0;
};

// The application as a whole: shown in the task switcher or not, in front or not.
class ApplicationPort {
public:
    virtual ~ApplicationPort() = default;
    // Regular while the settings window is open (listed among the running windows), an accessory
    // otherwise.
    virtual void setRegular(bool regular) = 0;
    virtual void activate() = 0;
    virtual bool isActive() const = 0;
};

// A modal question above every other window; the answer is the index of the chosen button, or
// none when it was closed in another way.
struct ModalQuestion {
    enum class Style { informational, warning };
    struct Button {
        std::string title;
        // "\x1b" for Escape, "\r" for Return, empty for none.
        std::string keyEquivalent;
        // The refusing button: Escape picks it too, whatever its key equivalent.
        bool refuses = false;
    };
    Style style = Style::informational;
    std::string message;
    std::string informative;
    std::vector<Button> buttons;
};

class ModalQuestions {
public:
    virtual ~ModalQuestions() = default;
    virtual std::optional<int> ask(const ModalQuestion& question) = 0;
};

} // namespace velmo
