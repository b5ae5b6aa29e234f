#pragma once

// The settings window, its model, the application and the modal questions on Qt, as the shell's
// settings wiring and sync switch ask for them: the real `SettingsModel` behind the model port,
// the `SettingsWindow` behind the window port, the maker's window following the desktop's look.
//
// Thread contract: main thread only.

#include "Velmo/Bar/AppServices.h"
#include "Velmo/Settings/SettingsLook.h"
#include "VelmoLogic/Controller/SettingsPorts.h"
#include "VelmoLogic/Settings/SettingsModel.h"

#include <functional>
#include <memory>
#include <optional>

class QMessageBox;
class QWidget;

namespace velmo {

class SettingsWindow;

namespace Platform {
class ApplicationFinder;
class TextMeasurer;
class URLOpener;
} // namespace Platform

// The model port over the settings window's model. The model is made here, its record's changes
// going to the handler set last.
class SettingsModelBridge final : public SettingsModelPort {
public:
    SettingsModelBridge(const VelmoSettings& settings, std::shared_ptr<LanguageModel> language,
                        SettingsModel::Services services);

    const std::shared_ptr<SettingsModel>& model() const { return model_; }

    void setOnChange(std::function<void(const VelmoSettings&)> onChange) override;
    void setOnVersionClick(std::function<void()> onClick) override;
    void setHandlers(SettingsHandlers handlers) override;
    void setUpdates(std::shared_ptr<UpdateChecker> updates) override;
    ExtensionMakerModel& maker() override;

    void setStoreHooks(StorePageHooks hooks) override;
    void loadStore(bool force) override;
    void cancelStore() override;
    void setStoreInstalled(std::vector<ExtensionPackage> packages) override;
    void setStoreRecords(StoreStatuses::Records records) override;
    void setStoreBlockedReason(std::optional<std::string> reason) override;

    void setSettings(const VelmoSettings& settings) override;
    void setExtensions(std::vector<LoadedExtension> extensions) override;
    void setPausedExtensions(std::set<std::string> identifiers) override;
    void setSubmissions(StoreSubmissions::Collection submissions) override;
    void setEditableIDs(std::vector<std::string> identifiers) override;
    void setAllActions(std::vector<ActionItem> actions) override;

    bool syncBusy() const override { return model_->sync.busy.get(); }
    void setSyncBusy(bool busy) override { model_->sync.busy.set(busy); }
    bool syncEnabled() const override { return model_->sync.enabled.get(); }
    void setSyncEnabled(bool enabled) override { model_->sync.enabled.set(enabled); }
    void setCloudAvailable(bool available) override { model_->sync.cloudDriveAvailable.set(available); }
    void setSyncNotice(std::optional<std::string> notice) override {
        model_->sync.notice.set(std::move(notice));
    }
    void setSyncError(std::optional<std::string> error) override { model_->sync.error.set(std::move(error)); }

    std::string page() const override;
    void setPage(const std::string& page) override;
    void setSelectedExtension(std::optional<std::filesystem::path> folder) override;
    void setEditError(std::optional<std::string> error) override;
    void refreshLaunchAtLogin() override { model_->refreshLaunchAtLogin(); }

    // The name the shell opens a page by ("general", "extensions", "store", …).
    static std::string pageName(SettingsPage page);
    static std::optional<SettingsPage> pageNamed(const std::string& name);

private:
    std::shared_ptr<std::function<void(const VelmoSettings&)>> onChange_;
    std::shared_ptr<SettingsModel> model_;
};

// The settings window as a shell window; `willClose` runs when the user closes it.
class SettingsWindowBridge final : public ShellWindowPort {
public:
    explicit SettingsWindowBridge(std::unique_ptr<SettingsWindow> window, std::function<void()> willClose);
    ~SettingsWindowBridge() override;

    SettingsWindow& window() { return *window_; }
    bool isVisible() const override;
    bool isActiveWindow() const override;
    void bringForward() override;
    void setTitle(const std::string& title) override;
    void setTopLeft(Point topLeft) override;

private:
    std::unique_ptr<SettingsWindow> window_;
};

// Brings a top-level widget forward and places it by its own top-left corner, outside its frame:
// as its later resizes do, so that none of them moves it.
void bringWidgetForward(QWidget& window);
void placeWidgetTopLeft(QWidget& window, Point topLeft);

// The visible frame of the screen the user works on; nothing without a screen.
std::optional<Rect> mainVisibleFrame(Platform::Screens& screens);

class QtSettingsSurfaces final : public SettingsSurfaces {
public:
    // What only the settings window takes beside the program's services.
    struct Parts {
        std::shared_ptr<LanguageModel> language;
        // The model's services; the main queue is the program's, and the store and maker models
        // and the default-opener row are made here when absent.
        SettingsModel::Services services;
        std::shared_ptr<ApplicationPicker> applicationPicker;
        std::shared_ptr<Platform::ApplicationFinder> applicationFinder;
        Platform::URLOpener* urlOpener = nullptr;
        Platform::TextMeasurer* measurer = nullptr;
    };

    QtSettingsSurfaces(const AppServices& services, Parts parts)
        : services_(services), parts_(std::move(parts)) {}

    std::unique_ptr<SettingsModelPort> makeModel(const VelmoSettings& settings) override;
    std::unique_ptr<ShellWindowPort> makeSettingsWindow(SettingsModelPort& model,
                                                        std::function<void()> willClose) override;
    std::unique_ptr<MakerWindowPort> makeMakerWindow(ExtensionMakerModel& maker) override;
    std::optional<Rect> mainVisibleFrame() const override;

private:
    const AppServices& services_;
    Parts parts_;
};

// The application on an X11 desktop: no dock to join or leave, so it is always "regular"; it is
// active while one of its windows has the focus and is activated through its windows.
class QtApplication final : public ApplicationPort {
public:
    void setRegular(bool) override {}
    void activate() override;
    bool isActive() const override;
};

// A modal question of the shell as a message box above every window: Escape chooses the button
// marked for it, Return the one marked for it, and no other button is the default.
class QtModalQuestions : public ModalQuestions {
public:
    // `shown` sees the dialog once it is up (tests answer it from there).
    explicit QtModalQuestions(std::function<void(QMessageBox&)> shown = {}) : shown_(std::move(shown)) {}
    std::optional<int> ask(const ModalQuestion& question) override;

private:
    std::function<void(QMessageBox&)> shown_;
};

} // namespace velmo
