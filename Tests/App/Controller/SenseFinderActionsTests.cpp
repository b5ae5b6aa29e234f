#include "Assistant/ChatGPTService.h"
#include "Locale/L10n.h"
#include "Support/AssistantTesting.h"
#include "Support/SenseRoadFixture.h"
#include "Support/StoreTesting.h"
#include "Support/UpkeepFixture.h"
#include "Support/ZipTesting.h"
#include "VelmoLogic/Controller/SenseTexts.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

using namespace std::chrono_literals;

struct CountingPrompt : ChatGPTConsentPrompt {
    Answer askChatGPTConsent() override {
        ++asked;
        return answer;
    }
    Answer askMakeConsent() override { return Answer::deny; }
    Answer answer = Answer::deny;
    int asked = 0;
};

// The store client over the loopback store, keeping where each download went.
struct RecordingStore : StoreService {
    explicit RecordingStore(StoreClient client) : client(std::move(client)) {}
    std::optional<StoreIndex> cachedIndex() const override { return client.cachedIndex(); }
    StoreLoad index(bool force, std::optional<double> maxAge,
                    const Cancellation& cancellation) const override {
        return client.index(force, maxAge, cancellation);
    }
    Expected<std::filesystem::path, StoreDownloadError>
    download(const StoreEntry& entry, const std::filesystem::path& folder,
             const Cancellation& cancellation) const override {
        return client.download(entry, folder, cancellation);
    }
    Expected<StoreDownload, StoreDownloadError>
    downloadRefreshing(const StoreEntry& entry, const std::filesystem::path& folder,
                       const Cancellation& cancellation) const override {
        auto result = client.downloadRefreshing(entry, folder, cancellation);
        if (result) files->push_back(result->file);
        return result;
    }
    StoreClient client;
    std::shared_ptr<std::vector<std::filesystem::path>> files =
        std::make_shared<std::vector<std::filesystem::path>>();
};

std::string urlSnippet(const std::string& identifier) {
    return "# #durador\nidentifier: " + identifier + "\nname: Look\nurl: https://example.com/***\n";
}

class SenseFinderActions : public SenseRoadFixture {
protected:
    SenseFinderActions() {
        writeFile(VelmoPaths::settingsURL(local), R"({"sense": {"enabled": true}})");
        auto env = environment();
        env.upkeep.confirmation = &confirmation;
        env.maker.chatgpt = &chatgpt;
        env.maker.activateApplication = [this](const Platform::RunningApplication& app) {
            activated.push_back(app.identifier.value_or("?"));
        };
        env.maker.makeFinderStore = [this] { return store; };
        controller = std::make_unique<AppController>(local, SyncEditGate{}, cloud, env);
        recordChanges();
        finderActions = MakerFlows::senseFinderFlows(
            [this]() -> MakerFlows* { return controller ? &controller->maker() : nullptr; });
        settle();
    }

    SenseFinderModel& openFinder() {
        road_().circles().openSenseFinder("translate", {"define"}, context("hello"), Rect{1, 2, 3, 4});
        EXPECT_NE(finderPanel, nullptr);
        return finderPanel->state;
    }
    // A store entry whose package (one extension with one link action) the loopback store serves.
    StoreEntry servedEntry(const std::string& identifier) {
        const auto zip = folder.path() / "package.zip";
        writeZip(zip, {{"Look.zozuvidozi/Config.yaml",
                        "identifier: " + identifier + "\nname: Look\nurl: https://example.com/***\n"}});
        const auto bytes = Files::readAll(zip).value_or("");
        auto entry = listedPackage("look", "1.0", bytes);
        entry.identifier = identifier;
        loopback.set(packagePath("look", "1.0"), LoopbackStore::Reply::ok(bytes));
        return entry;
    }
    // The new action runs 0.35 s after the install, not before.
    void expectRunAfterTheDelay(const std::string& url) {
        main.advance(349ms);
        settle();
        EXPECT_TRUE(opener.requests.empty());
        main.advance(1ms);
        ASSERT_TRUE(runUntil([this] { return !opener.requests.empty(); }));
        EXPECT_EQ(opener.requests.front().url, url);
    }

    ScriptedConfirmation confirmation;
    std::vector<std::string> activated;
    std::shared_ptr<CountingPrompt> prompt = std::make_shared<CountingPrompt>();
    ChatGPTService chatgpt{ChatGPTService::Dependencies{
        std::make_shared<MemoryTokenStore>(),
        std::make_shared<ScriptedTransport>(std::vector<ScriptedTransport::Reply>{}), prompt, &defaults,
        nullptr, testEndpoints(), HTTPClient()}};
    LoopbackStore loopback;
    std::shared_ptr<RecordingStore> store = std::make_shared<RecordingStore>(StoreClient(
        loopback.configuration(), folder.path() / "cache" / "index.json", {}, [this] { return clock.now(); },
        StoreEndpoint::indexURL()));
};

TEST_F(SenseFinderActions, AssistantStepsEndUnavailableAndAskNoConsentForAServiceThatCannotRun) {
    auto& model = openFinder();
    struct Step {
        const char* name;
        std::function<void()> press;
        bool busyAfter;
    };
    const Step steps[] = {
        {"make after choosing an intent",
         [&] {
             model.onChoose(IntentChoice{"define", "Define", "Define the word"});
             settle();
             EXPECT_EQ(model.gate.get(), ChatGPTGate::unavailable());
             model.gate.set(ChatGPTGate::off());
             model.onMake();
             EXPECT_TRUE(model.busy.get());
         },
         false},
        {"make a search extension",
         [&] {
             model.site.set(" example.org\n");
             model.message.set("old");
             model.hint.set("old");
             model.onMakeSearch();
             EXPECT_TRUE(model.busy.get());
             EXPECT_EQ(model.message.get(), std::nullopt);
             EXPECT_EQ(model.hint.get(), std::nullopt);
         },
         false},
        {"open the search maker",
         [&] {
             road_().openSearchMaker(context("hello"));
             EXPECT_EQ(controller->maker().finderState().wantID, "lookup");
             EXPECT_EQ(model.step.get(), SenseFinderModel::Step::search);
             // The search maker's consent step leaves the busy state alone.
             model.busy.set(true);
         },
         true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // Switched on each time: the assistant cannot run, so no step asks.
        ASSERT_TRUE(defaults.set(ChatGPTService::senseEnabledKey, JSONValue(true)).has_value());
        model.gate.set(ChatGPTGate::off());
        step.press();
        settle();
        EXPECT_EQ(model.gate.get(), ChatGPTGate::unavailable());
        EXPECT_EQ(model.busy.get(), step.busyAfter);
    }
    EXPECT_EQ(prompt->asked, 0);
    EXPECT_EQ(defaults.stringValue(ChatGPTService::senseConsentKey), std::nullopt);
}

TEST_F(SenseFinderActions, TheSignInButtonReportsTheAssistantUnavailable) {
    auto& model = openFinder();
    model.onLogin();
    EXPECT_EQ(model.message.get(), L10n::t("settings.sense.chatgptWaiting"));
    settle();
    EXPECT_EQ(model.message.get(),
              L10n::f("settings.sense.chatgptFailed", {L10n::t("settings.sense.chatgptUnavailable")}));
    EXPECT_EQ(model.gate.get(), ChatGPTGate::unavailable());
    EXPECT_EQ(prompt->asked, 0);
}

TEST_F(SenseFinderActions, ABlankSiteOrABusyFinderMakesNothing) {
    ASSERT_TRUE(defaults.set(ChatGPTService::senseEnabledKey, JSONValue(true)).has_value());
    auto& model = openFinder();
    for (const auto& [site, busy] : {std::pair<std::string, bool>{" \n\t ", false}, {"example.org", true}}) {
        model.site.set(site);
        model.busy.set(busy);
        model.message.set("kept");
        model.onMakeSearch();
        settle();
        EXPECT_EQ(model.busy.get(), busy);
        EXPECT_EQ(model.message.get(), "kept");
        EXPECT_EQ(model.gate.get(), ChatGPTGate::off());
    }
    EXPECT_EQ(prompt->asked, 0);
}

TEST_F(SenseFinderActions, AStoreInstallClosesTheFinderAndRunsTheNewActionOnTheSelection) {
    auto& model = openFinder();
    const auto entry = servedEntry("com.example.look");
    model.onInstallStore(entry);
    EXPECT_EQ(model.installingID.get(), "look");
    ASSERT_TRUE(runUntil([&] { return !model.busy.get(); }));
    EXPECT_EQ(model.installingID.get(), std::nullopt);
    EXPECT_EQ(model.installError.get(), std::nullopt);
    EXPECT_EQ(confirmation.asked.size(), 1u);
    EXPECT_EQ(controller->session().settings().storeInstalls.count("com.example.look"), 1u);
    EXPECT_EQ(finderPanel->orderOuts, 1);
    EXPECT_EQ(activated, std::vector<std::string>{"com.x"});
    ASSERT_EQ(store->files->size(), 1u);
    EXPECT_FALSE(fs::exists(store->files->front().parent_path()));
    EXPECT_NE(std::find(hooks.begin(), hooks.end(), "extensions"), hooks.end());

    expectRunAfterTheDelay("https://example.com/hello");
    const auto ids = controller->installs().extensionActionIDs("com.example.look");
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(controller->state().recents().recent(std::string("com.x")), ids);
    EXPECT_NE(defaults.stringValue("velmo.sense.recents").value_or("").find(ids.front()), std::string::npos);
    // A store install records no intent.
    EXPECT_EQ(SenseTexts::storedMadeIntents(defaults).count("com.example.look"), 0u);
}

TEST_F(SenseFinderActions, AFailedDownloadShowsItsErrorUnderTheRowAndKeepsTheFinder) {
    auto& model = openFinder();
    auto entry = servedEntry("com.example.look");
    entry.sha256 = std::string(64, '0');
    model.onInstallStore(entry);
    ASSERT_TRUE(runUntil([&] { return !model.busy.get(); }));
    ASSERT_TRUE(model.installError.get().has_value());
    EXPECT_EQ(model.installError.get()->id, "look");
    EXPECT_FALSE(model.installError.get()->text.empty());
    EXPECT_EQ(model.installingID.get(), std::nullopt);
    EXPECT_EQ(finderPanel->orderOuts, 0);
    EXPECT_TRUE(activated.empty());
    EXPECT_TRUE(confirmation.asked.empty());
}

TEST_F(SenseFinderActions, TheFinderSnippetInstallsAfterSearchAndKeepsTheWantedIntent) {
    struct Case {
        const char* name;
        std::function<void(SenseFinderModel&)> choose;
        std::string identifier;
        std::optional<std::vector<std::string>> intents;
    };
    const Case cases[] = {
        {"a chosen intent",
         [](SenseFinderModel& model) {
             model.onChoose(IntentChoice{"define", "Define", "Define it"});
         },
         "com.example.defines", std::vector<std::string>{"define"}},
        {"a typed wish",
         [](SenseFinderModel& model) {
             model.customText.set("rhymes");
             model.onSubmitCustom();
         },
         "com.example.rhymes", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        opener.requests.clear();
        auto& model = openFinder();
        const int closedBefore = finderPanel->orderOuts;
        c.choose(model);
        model.snippet.set(urlSnippet(c.identifier));
        model.onInstallSnippet();
        EXPECT_EQ(finderPanel->orderOuts, closedBefore + 1);
        const auto ids = controller->installs().extensionActionIDs(c.identifier);
        ASSERT_EQ(ids.size(), 1u);
        const auto& order = controller->session().settings().actionOrder;
        const auto search = std::find(order.begin(), order.end(), "builtin.search");
        ASSERT_NE(search, order.end());
        ASSERT_NE(search + 1, order.end());
        EXPECT_EQ(*(search + 1), ids.front());
        const auto record = SenseTexts::storedMadeIntents(defaults);
        const auto found = record.find(c.identifier);
        EXPECT_EQ(found == record.end() ? std::nullopt : std::optional(found->second), c.intents);
        expectRunAfterTheDelay("https://example.com/hello");
    }
}

TEST_F(SenseFinderActions, ASnippetThatFailsToStageLeavesTheFinderOpen) {
    auto& model = openFinder();
    model.snippet.set("# #durador\nname: Broken\nactions: 7\n");
    model.onInstallSnippet();
    settle();
    EXPECT_EQ(finderPanel->orderOuts, 0);
    EXPECT_FALSE(alerts.shown.empty());
    // An empty snippet does nothing at all.
    alerts.shown.clear();
    model.snippet.set({});
    model.onInstallSnippet();
    EXPECT_TRUE(alerts.shown.empty());
}

TEST_F(SenseFinderActions, ANewActionThatDoesNotFitTheSelectionRunsNothing) {
    writeFile(VelmoPaths::extensionsURL(local) / "Digits.zozuvidozi" / "Config.yaml",
              "identifier: com.example.digits\nname: Digits\nactions:\n  - title: Go\n"
              "    regex: '^[0-9]+$'\n    url: https://example.com/***\n");
    controller->session().reloadExtensionsNow();
    ASSERT_EQ(controller->installs().extensionActionIDs("com.example.digits").size(), 1u);
    openFinder();
    controller->maker().finishFinderInstall(std::string("com.example.digits"), std::nullopt);
    main.advance(1s);
    settle();
    EXPECT_TRUE(opener.requests.empty());
    EXPECT_TRUE(controller->state().recents().byApp.empty());
    EXPECT_EQ(finderPanel->orderOuts, 1);
}

TEST_F(SenseFinderActions, ClosingHidesTheFinderAndBringsTheFrontApplicationBack) {
    auto& model = openFinder();
    front.setFront(Platform::RunningApplication{7, "com.other", "Other", false});
    model.onClose();
    EXPECT_EQ(finderPanel->orderOuts, 1);
    EXPECT_EQ(activated, std::vector<std::string>{"com.x"});
}

} // namespace

} // namespace velmo
