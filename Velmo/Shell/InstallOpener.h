#pragma once

// What the program is asked to open: install links ("velmo://install?shortcode=<code>"), which
// name an extension of the store, and extension files, which go straight to the installer. A
// link is looked up in the store's catalogue (the cached one while it is younger than a day, with
// one forced refresh when it does not know the code), downloaded with its checks and installed
// with its store origin; one link at a time, others that arrive meanwhile are dropped.
//
// Thread contract: main thread only. The store is asked on the background queue, and every log
// line, alert and install happens back on the main queue; the work holds the opener weakly.

#include "Base/Queue.h"
#include "Base/VelmoLog.h"
#include "Storefront/StoreClient.h"
#include "VelmoLogic/Controller/ControllerPorts.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velmo {

class AppController;

struct InstallOpenerEnvironment {
    TaskQueue& main;
    TaskQueue& background;
    VelmoLog& log;
    // Modal warnings with one OK button.
    AlertPresenter& alerts;
    // A fresh store client for each link.
    std::function<std::shared_ptr<StoreService>()> makeStore;
    // The controller that installs; none while there is none.
    std::function<AppController*()> controller;
    // Brings the settings window's model up to date.
    std::function<void()> refreshSettingsModel;
    // Where downloads get their working folder.
    std::filesystem::path temporaryFolder;
};

class InstallOpener {
public:
    explicit InstallOpener(InstallOpenerEnvironment environment);
    ~InstallOpener();
    InstallOpener(const InstallOpener&) = delete;
    InstallOpener& operator=(const InstallOpener&) = delete;

    // Links and files (paths or "file://" URLs) in the order given.
    void openURLs(const std::vector<std::string>& urls);
    void handleInstallLink(const std::string& url);
    bool installLinkBusy() const { return busy_; }

    // The first 80 characters of a refused link, for its log line.
    static constexpr std::size_t loggedLinkLength = 80;

private:
    struct Life {
        InstallOpener* opener;
    };
    void lookedUp(const std::string& code, std::shared_ptr<StoreService> store, StoreLoad load);
    void downloaded(const std::string& code, const StoreEntry& entry,
                    Expected<StoreDownload, StoreDownloadError> download);
    void finishLink();
    void alert(const std::string& title, const std::string& message);

    InstallOpenerEnvironment env_;
    std::shared_ptr<Life> life_;
    bool busy_ = false;
};

} // namespace velmo
