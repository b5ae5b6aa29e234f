// The work behind the sense finder's buttons: the assistant steps (the assistant is
// never asked from the finder: every step ends with the finder showing it unavailable, after the
// consent question at most once in a run), the install of a store entry and of the finder's
// snippet, closing the finder and, shortly after an install, running the new extension's action on
// the selection the finder was opened for.

#include "Assistant/ChatGPTService.h"
#include "Base/Text.h"
#include "Locale/L10n.h"
#include "Storefront/StoreClient.h"
#include "VelmoLogic/Controller/MakerFlows.h"
#include "VelmoLogic/Controller/SensePorts.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace velmo {

namespace fs = std::filesystem;

namespace {

// The intent of a wish the user typed, which no made-intents record keeps.
constexpr const char* customIntent = "custom";

// The model's fields notify their observers only when a write changes them.
void showUnavailable(SenseFinderModel& model) {
    model.gate.set(ChatGPTGate::unavailable());
}

} // namespace

SenseFinderFlows MakerFlows::senseFinderFlows(std::function<MakerFlows*()> give) {
    auto with = [give](auto body) {
        return [give, body](auto&&... args) {
            if (auto* found = give ? give() : nullptr) body(*found, args...);
        };
    };
    SenseFinderFlows flows;
    flows.installStoreEntry = with([](MakerFlows& c, SenseFinderModel& model, const StoreEntry& entry) {
        c.finderStoreInstallTask(entry, model);
    });
    flows.make = with([](MakerFlows& c, SenseFinderModel& model, const std::string&, const std::string&) {
        c.finderMakeConsentTask(model);
    });
    flows.makeSearch = with([](MakerFlows& c, SenseFinderModel& model) { c.finderMakeSearch(model); });
    flows.installSnippet =
        with([](MakerFlows& c, SenseFinderModel& model) { c.finderInstallSnippet(model); });
    flows.login = with([](MakerFlows& c, SenseFinderModel& model) { c.finderAskChatGPT(model); });
    flows.close = with([](MakerFlows& c) { c.closeFinderAndReactivate(); });
    return flows;
}

// MARK: The assistant's steps

void MakerFlows::finderConsentStep(SenseFinderModel& model, bool clearBusy) {
    auto* chatgpt = env_.services.chatgpt;
    if (chatgpt && env_.defaults.flag(ChatGPTService::senseEnabledKey) && !chatgpt->hasSenseConsent() &&
        !chatgpt->consentAsked) {
        chatgpt->consentAsked = true;
        std::weak_ptr<Life> weak = life_;
        (void)chatgpt->askSenseConsent();
        // The question waits for the user; the finder keeps its state when the flows went.
        auto life = weak.lock();
        if (!life || !life->flows) return;
    }
    showUnavailable(model);
    if (clearBusy) model.busy.set(false);
}

void MakerFlows::searchFinderConsentTask(SenseFinderModel& model) {
    later(std::chrono::nanoseconds::zero(),
          [finder = &model](MakerFlows& c) { c.finderConsentStep(*finder, false); });
}

void MakerFlows::finderMakeConsentTask(SenseFinderModel& model) {
    later(std::chrono::nanoseconds::zero(),
          [finder = &model](MakerFlows& c) { c.finderConsentStep(*finder, true); });
}

void MakerFlows::finderUnavailableTask(SenseFinderModel& model) {
    later(std::chrono::nanoseconds::zero(), [finder = &model](MakerFlows&) { showUnavailable(*finder); });
}

void MakerFlows::finderAskChatGPT(SenseFinderModel& model) {
    model.message.set(std::optional<std::string>(L10n::t("settings.sense.chatgptWaiting")));
    later(std::chrono::nanoseconds::zero(), [finder = &model](MakerFlows&) {
        finder->message.set(std::optional<std::string>(
            L10n::f("settings.sense.chatgptFailed", {L10n::t("settings.sense.chatgptUnavailable")})));
        showUnavailable(*finder);
    });
}

void MakerFlows::finderMakeSearch(SenseFinderModel& model) {
    if (model.busy.get() || Text::trimmed(model.site.get(), Text::Whitespace::whiteSpaceAndNewlines).empty())
        return;
    model.busy.set(true);
    model.message.set(std::optional<std::string>());
    model.hint.set(std::optional<std::string>());
    finderMakeConsentTask(model);
}

// MARK: Installs from the finder

void MakerFlows::finderStoreInstallTask(const StoreEntry& entry, SenseFinderModel& model) {
    std::shared_ptr<StoreService> store =
        env_.services.makeFinderStore ? env_.services.makeFinderStore() : StoreClient::makeDefault();
    std::error_code error;
    fs::path folder = fs::temp_directory_path(error);
    if (error) folder = "/tmp";
    std::weak_ptr<Life> weak = life_;
    TaskQueue& main = env_.main;
    env_.background.async([weak, &main, store, entry, folder, finder = &model] {
        auto download = store->downloadRefreshing(entry, folder);
        main.async([weak, entry, finder, download = std::move(download)] {
            auto dropDownload = [&download] {
                std::error_code ignored;
                if (download) fs::remove_all(download->file.parent_path(), ignored);
            };
            auto life = weak.lock();
            if (!life || !life->flows) {
                dropDownload();
                return;
            }
            auto& c = *life->flows;
            auto settle = [finder] {
                finder->busy.set(false);
                finder->installingID.set(std::optional<std::string>());
            };
            if (!download) {
                finder->installError.set(FinderInstallError{entry.shortcode, download.error().description()});
                settle();
                return;
            }
            const StoreEntry used = download->used;
            const auto result = c.installs_.installPackage(download->file, used);
            if (result.kind == StoreInstallResult::Kind::installed) {
                c.state_.extensionsChanged.notify();
                c.state_.settingsChanged.notify();
                c.finishFinderInstall(used.identifier ? used.identifier : entry.identifier, std::nullopt);
            }
            dropDownload();
            settle();
        });
    });
}

void MakerFlows::finderInstallSnippet(SenseFinderModel& model) {
    const std::string snippet = model.snippet.get();
    if (snippet.empty()) return;
    // The made snippet's install: edit gate, staging, the question only when it asks for a
    // permission or replaces an extension, the commit, its place after the search button.
    const auto installed = installMadeSnippet(snippet, {});
    if (!installed) return;
    std::optional<std::string> intent;
    if (!finder_.wantID.empty() && finder_.wantID != customIntent) intent = finder_.wantID;
    finishFinderInstall(*installed, intent);
}

void MakerFlows::finishFinderInstall(const std::optional<std::string>& extensionID,
                                     const std::optional<std::string>& intentID) {
    if (!extensionID || !finder_.context) {
        closeFinderAndReactivate();
        return;
    }
    if (intentID) recordMadeIntents(*extensionID, {*intentID});
    if (installs_.extensionActionIDs(*extensionID).empty()) data_.reloadExtensionsNow();
    closeFinderAndReactivate();
    runMadeActionSoon(*extensionID, *finder_.context);
}

void MakerFlows::runMadeActionSoon(const std::string& extensionID, SelectionContext context) {
    later(madeActionDelay, [extensionID, context = std::move(context)](MakerFlows& c) {
        auto items = BuiltinActions::all();
        items.insert(items.end(), c.data_.extensionItems().begin(), c.data_.extensionItems().end());
        for (const auto& id : c.installs_.extensionActionIDs(extensionID)) {
            const auto item = std::find_if(items.begin(), items.end(),
                                           [&id](const ActionItem& candidate) { return candidate.id == id; });
            if (item == items.end()) continue;
            if (auto match = item->match(context, c.data_.settings().extensionOptions)) {
                const ActionItem chosen = *item;
                c.clicks_.itemClicked(chosen, *match, context, false);
                return;
            }
        }
    });
}

void MakerFlows::closeFinderAndReactivate() {
    if (finder_.panel) finder_.panel->orderOut();
    if (finder_.app && env_.services.activateApplication) env_.services.activateApplication(*finder_.app);
}

} // namespace velmo
