#pragma once

// Every extension enters the data root through the installs: a package file or a store package, a
// staged snippet of the maker or of the bar's snippet offer, the clipboard's contents. Each is
// confirmed where it must be, committed, loaded and, for the store, recorded in the settings. The
// installs also remove an extension with what the program keeps for it elsewhere and place a new
// extension's actions in the bar order.
//
// Thread contract: main thread only. Delayed steps come back to the main queue and do nothing once
// the installs are gone.

#include "Actions/ActionItem.h"
#include "Base/Queue.h"
#include "Base/Time.h"
#include "Base/VelmoLog.h"
#include "Extension/ExtensionNames.h"
#include "Library/InstallSummary.h"
#include "Platform/Pasteboard.h"
#include "Selection/SelectionContext.h"
#include "Storefront/StoreGallery.h"
#include "Sync/SyncEditGate.h"
#include "VelmoLogic/Controller/AppState.h"
#include "VelmoLogic/Controller/BarClicks.h"
#include "VelmoLogic/Controller/DataRootPort.h"
#include "VelmoLogic/Controller/MakerFlows.h"
#include "VelmoLogic/Controller/RoadPorts.h"
#include "VelmoLogic/Controller/UpkeepPorts.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

class KeychainVault;

class Installs : public MakerInstalls {
public:
    // Every reference must outlive the installs.
    struct Environment {
        TaskQueue& main;
        const Time::Clock& clock;
        VelmoLog& log;
        KeychainVault& vault;
        // Asks for the vault to be written after secrets left it.
        std::function<void()> requestVaultFlush;
        BarPresenter& bar;
        // Makes the buttons of new actions put into the visible bar.
        BarClicks& clicks;
        // Where the clipboard install reads; none: the clipboard is empty.
        Platform::Pasteboard* pasteboard = nullptr;
        // None declines every install that asks.
        InstallConfirmation* confirmation = nullptr;
    };
    Installs(Environment environment, AppState& state);
    ~Installs() override;
    Installs(const Installs&) = delete;
    Installs& operator=(const Installs&) = delete;

    struct InstallOutcome {
        enum class Kind { installed, failed, cancelled };
        Kind kind = Kind::cancelled;
        std::string identifier; // installed
        std::string message;    // failed
        friend bool operator==(const InstallOutcome&, const InstallOutcome&) = default;
    };
    // Stages the package file, asks, commits, reloads and keeps the store record; failures were
    // shown already when it returns.
    StoreInstallResult installPackage(const std::filesystem::path& file,
                                      const std::optional<StoreEntry>& entry) override;
    // The common second half of every install; the staged install is committed or discarded.
    InstallOutcome confirmAndCommitInstall(const StagedInstall& staged,
                                           const std::optional<StoreEntry>& entry, bool confirm);
    // The installed identifier, or none when the install failed (already shown) or was cancelled.
    std::optional<std::string> confirmAndCommit(const StagedInstall& staged, bool ask) override;
    void installSnippetFromClipboard();
    void removeExtension(const std::filesystem::path& folder);
    std::vector<std::string> extensionActionIDs(const std::string& extensionID) const override;
    // Puts an installed extension's actions into the bar order at a position of the visible bar
    // (none: at its end).
    void placeNewActions(const std::string& extensionID, std::optional<std::int64_t> position);
    struct NewBarItems {
        std::vector<BarItem> items;
        std::vector<BarItem> inserted;
    };
    NewBarItems barItemsWithNewActions(const std::string& extensionID, std::optional<std::int64_t> position);

    // The snippet offer of the bar.
    struct SnippetOffer {
        std::string text;
        SnippetPreview preview;
    };
    // Selected texts longer than this (in characters) are never offered.
    static constexpr std::size_t snippetLimit = 5000;
    std::optional<SnippetOffer> makeSnippetOffer(std::string_view text) const;
    // The offer of a new bar's text, kept until the next bar.
    const std::optional<SnippetOffer>& offerSnippet(std::string_view text);
    BarItem snippetGhostItem(const SnippetOffer& offer);
    void installSnippetOffer(std::optional<std::int64_t> index, bool fromCard);
    const std::optional<SnippetOffer>& snippetOffer() const { return snippetOffer_; }
    bool snippetInstalling() const { return snippetInstalling_; }

private:
    struct Life {
        Installs* installs;
    };
    // Runs `body` on the main queue after `delay` while the installs exist.
    TaskHandle later(std::chrono::nanoseconds delay, std::function<void(Installs&)> body);
    void logLine(const std::string& message, const std::string& source);
    void refreshAfterQuietInstall(std::vector<BarItem> items, std::set<std::string> newIDs);
    void resetCard();

    Environment env_;
    AppState& state_;
    DataRootPort& data_;
    std::shared_ptr<Life> life_;
    std::optional<SnippetOffer> snippetOffer_;
    bool snippetInstalling_ = false;
};

} // namespace velmo
