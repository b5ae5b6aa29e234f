#include "Platform/Sim/SimVaultStore.h"
#include "Settings/KeychainVault.h"
#include "Support/ControllerDoubles.h"
#include "Support/RoadDoubles.h"
#include "Support/SimRoadDesktop.h"
#include "Support/TemporaryFolder.h"
#include "VelmoLogic/Controller/RunDirector.h"

#include <gtest/gtest.h>

namespace velmo {

using namespace std::chrono_literals;

namespace {

// The director alone over the in-memory desktop, with the fixture as its data root and its bar,
// recording what the director tells it.
class RunDirectorTest : public ::testing::Test, public DataRootPort, public RunBar {
protected:
    RunDirectorTest() { vault.preload(); }

    std::unique_ptr<RunDirector> make() {
        auto director = std::make_unique<RunDirector>(
            RunDirector::Environment{main, log, vault, panel,
                                     RunDirector::Road{desktop.front, desktop.pasteboard,
                                                       desktop.applications, desktop.opener,
                                                       desktop.keySender, desktop.reader, desktop.desktop,
                                                       desktop.runner, &sense}},
            state);
        director->setBar(this);
        director->onNeedsSettings = [this](const std::string& extensionID) {
            told.push_back("settings " + extensionID);
        };
        return director;
    }

    // The data root.
    const VelmoSettings& settings() const override { return settings_; }
    const std::vector<LoadedExtension>& extensions() const override { return extensions_; }
    const std::vector<ActionItem>& extensionItems() const override { return items_; }
    const ExtensionLibrary& library() const override { return library_; }
    bool editsBlocked(bool, const std::string&) override { return false; }
    void presentError(const ExtensionLoadError&, const std::string&) override {}
    std::string errorText(const ExtensionLoadError&) const override { return {}; }
    bool saveSettings(const VelmoSettings&) override { return false; }
    void reloadExtensionsNow() override {}
    const SyncEditGate& editGate() const override { return gate_; }
    std::int64_t loadEpoch() const override { return 0; }
    void applyLoadedExtensions(const std::vector<LoadedExtension>&, bool) override {}
    const std::map<std::string, std::int64_t>& discardCounts() const override { return discards_; }
    const ExtensionNames& cachedStoreNames() override { return names_; }

    // The bar.
    void showActionSubmenu(const ActionItem& item, const ActionMatch&, const SelectionContext&) override {
        told.push_back("submenu " + item.id);
    }
    void showFailureNotice(const std::string& reason) override { told.push_back("failure notice " + reason); }
    void showCopyNotice(bool late) override { told.push_back(late ? "copy notice late" : "copy notice"); }

    TemporaryFolder folder{"velmo-runs-"};
    Time::FakeClock clock{Time::SystemTime(std::chrono::hours(24 * 365 * 55))};
    ManualQueue main{clock};
    VelmoLog log{folder.path() / "velmo.log", 1 << 20, true};
    KeychainVault vault{std::make_shared<Platform::SimVaultStore>(), log};
    std::vector<std::string> trail;
    RecordingPanel panel{trail};
    SimRoadDesktop desktop{main, log, folder.path() / "tmp"};
    VelmoSettings settings_;
    std::vector<LoadedExtension> extensions_;
    std::vector<ActionItem> items_;
    ExtensionLibrary library_{folder.path() / "library", folder.path() / "staging", "host", nullptr};
    SyncEditGate gate_;
    std::map<std::string, std::int64_t> discards_;
    ExtensionNames names_{std::vector<StoreEntry>{}};
    RecordingSense sense;
    AppState state{*this, panel};
    const std::int64_t token = state.advanceContext();
    std::vector<std::string> told;
    Signal::Token summons = state.barAsked.subscribe([this] { told.push_back("summon"); });
};

// What a run's effects ask of the rest of the program reaches the bar and the hook of the
// settings: the copy notice, late once the user moved on, the extension's settings, and a step the
// desktop refused as the failure's reason.
TEST_F(RunDirectorTest, EffectsTellTheBarWhatTheyDid) {
    struct Case {
        const char* name;
        std::vector<AfterEffect> effects;
        bool contextChanged;
        std::vector<std::string> told;
        bool applied;
    };
    const std::vector<Case> cases = {
        {"paste", {AfterEffect::pasteText("fixed", false)}, false, {}, true},
        {"copy", {AfterEffect::copyText("c")}, false, {"copy notice"}, true},
        {"copy after moving on", {AfterEffect::copyText("c")}, true, {"copy notice late"}, true},
        {"settings", {AfterEffect::showSettings("ext.one")}, false, {"settings ext.one"}, true},
        {"refused opening",
         {AfterEffect::openURL("dict://x", std::nullopt, true), AfterEffect::success()},
         false,
         {"failure notice refused"},
         false},
    };
    auto director = make();
    desktop.opener.refusal = "refused";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        told.clear();
        std::optional<bool> applied;
        director->applyEffects(c.effects, false, token, 4242, c.contextChanged, nullptr,
                               [&](bool result) { applied = result; });
        main.runAll();
        EXPECT_EQ(told, c.told);
        EXPECT_EQ(applied, c.applied);
    }
    told.clear();
    director->pasteResultText("tapped", 5);
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(desktop.pasteboard.data(0, Platform::PasteboardType::plainText), "tapped");
}

// A run from a sense suggestion waits for its fix: a paste of another text into the same selection
// (by an effect or a tap on the result) shows the fixed notice once; the same text, a paste for an
// older selection or a run not from a suggestion show nothing.
TEST_F(RunDirectorTest, APasteOfAnotherTextShowsTheSuggestionsFixOnce) {
    struct Case {
        const char* name;
        std::optional<ShownSelection::PendingFix> fix;
        std::int64_t pastedFor;
        bool tapped;
        bool fixed;
    };
    const std::vector<Case> cases = {
        {"changed text", ShownSelection::PendingFix{token, "teh"}, token, false, true},
        {"changed text, tapped", ShownSelection::PendingFix{token, "teh"}, token, true, true},
        {"same text", ShownSelection::PendingFix{token, "the"}, token, false, false},
        {"older selection", ShownSelection::PendingFix{token, "teh"}, token + 1, false, false},
        {"no suggestion", std::nullopt, token, false, false},
    };
    auto director = make();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sense.calls.clear();
        state.shown().fix = c.fix;
        if (c.tapped) {
            director->pasteResultText("the", c.pastedFor);
        } else {
            director->applyEffects({AfterEffect::pasteText("the", false)}, false, c.pastedFor, 4242, false,
                                   nullptr, [](bool) {});
        }
        main.runAll();
        EXPECT_EQ(sense.calls, c.fixed ? std::vector<std::string>{"fixed"} : std::vector<std::string>{});
        EXPECT_EQ(state.shown().fix.has_value(), c.fix && !c.fixed);
    }
}

// "Appear again" closes the bar and asks for it 0.15 s later, but not once the director is gone.
TEST_F(RunDirectorTest, ReappearSummonsOnlyWhileTheDirectorLives) {
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "kept" : "gone");
        told.clear();
        auto director = make();
        director->applyEffects({AfterEffect::reappear()}, false, token, 4242, false, nullptr, [](bool) {});
        EXPECT_EQ(panel.calls.back(), "dismiss");
        if (!keep) director.reset();
        main.advance(149ms);
        EXPECT_TRUE(told.empty());
        main.advance(1ms);
        EXPECT_EQ(told, keep ? std::vector<std::string>{"summon"} : std::vector<std::string>{});
    }
}

} // namespace

} // namespace velmo
