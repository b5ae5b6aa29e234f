#include "Platform/Sim/SimVaultStore.h"
#include "Settings/KeychainVault.h"
#include "Support/ControllerDoubles.h"
#include "Support/SimRoadDesktop.h"
#include "Support/TemporaryFolder.h"
#include "VelmoLogic/Controller/RunDirector.h"

#include <gtest/gtest.h>

namespace velmo {

using namespace std::chrono_literals;

namespace {

// The director alone over the in-memory desktop, with the fixture as its data root and its host,
// recording what the director tells it.
class RunDirectorTest : public ::testing::Test, public DataRootPort, public RunHost {
protected:
    RunDirectorTest() { vault.preload(); }

    std::unique_ptr<RunDirector> make() {
        return std::make_unique<RunDirector>(
            RunDirector::Environment{
                main, log, vault, panel,
                RunDirector::Road{desktop.front, desktop.pasteboard, desktop.applications, desktop.opener,
                                  desktop.keySender, desktop.reader, desktop.desktop, desktop.runner}},
            state, *this);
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

    // The host.
    void showActionSubmenu(const ActionItem& item, const ActionMatch&, const SelectionContext&) override {
        told.push_back("submenu " + item.id);
    }
    void showFailureNotice(const std::string& reason) override { told.push_back("failure notice " + reason); }
    void showCopyNotice(bool late) override { told.push_back(late ? "copy notice late" : "copy notice"); }
    void summonBar() override { told.push_back("summon"); }
    void needsSettings(const std::string& extensionID) override { told.push_back("settings " + extensionID); }
    void runStarted(std::int64_t start, const SelectionContext& context, bool fromSense) override {
        told.push_back("started " + std::to_string(start) + " " + context.text + (fromSense ? " sense" : ""));
    }
    void pasted(std::int64_t at, const std::string& text) override {
        told.push_back("pasted " + std::to_string(at) + " " + text);
    }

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
    AppState state{*this, panel};
    const std::int64_t token = state.advanceContext();
    std::vector<std::string> told;
};

// What a run's effects ask of the rest of the program goes through the host: the pasted text with
// the run's token (a sense suggestion's fix is judged there), the copy notice, late once the user
// moved on, the extension's settings, and a step the desktop refused as the failure's reason.
TEST_F(RunDirectorTest, EffectsTellTheHostWhatTheyDid) {
    struct Case {
        const char* name;
        std::vector<AfterEffect> effects;
        bool contextChanged;
        std::vector<std::string> told;
        bool applied;
    };
    const std::vector<Case> cases = {
        {"paste", {AfterEffect::pasteText("fixed", false)}, false, {"pasted 1 fixed"}, true},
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
    EXPECT_EQ(told, (std::vector<std::string>{"pasted 5 tapped"}));
    EXPECT_EQ(desktop.pasteboard.data(0, Platform::PasteboardType::plainText), "tapped");
}

// "Appear again" closes the bar and asks for it 0.15 s later, but not of a host whose director is
// gone by then.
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
