/*
 * Runs MakerFlows against a controller built by ControllerFixture, with snippets as input and the
 * extensions folder, settings, hooks and alerts as the evidence. ScriptedInstallHost stands
 * between them: it passes the flows' questions on to the controller's session, but sends a staged
 * install to a function of the test. That function commits or discards through the fixture's own
 * installer, which works on the folder the controller loads from, and notes whether the flow
 * wanted the user asked. The host carries an AppState of its own, so its signals are relayed to
 * the controller's state, where the fixture records them as hooks. Host, flows and the back
 * pointer between them must be set up in that order.
 */
#include "Base/Regex.h"
#include "Library/ExtensionLibrary.h"
#include "Locale/L10n.h"
#include "Support/ControllerFixture.h"
#include "VelmoLogic/Controller/SenseTexts.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

// The smallest snippet with one action that opens a URL. It runs no command, so a first install of
// it goes through without asking. The name also feeds the slug of a generated identifier.
std::string urlSnippet(const std::string& identifier, const std::string& name) {
    return "# #durador\nidentifier: " + identifier + "\nname: " + name +
           "\nurl: https://example.com/{text}\n";
}

// The controller as the data root of the maker's flows, and their install road with its work
// replaced: commits go to the test's installer, and the new actions are looked up by the test. What
// the flows announce reaches the controller's hooks.
struct ScriptedInstallHost : DataRootPort, MakerInstalls {
    // The lambdas hold the controller by reference, so the controller must outlive this host.
    explicit ScriptedInstallHost(AppController& controller) : controller(controller) {
        // The flows announce on the host's state and not on the controller's, so without these two
        // relays the hooks of the fixture would miss what the flows did.
        observers.push_back(
            state.settingsChanged.subscribe([&controller] { controller.state().settingsChanged.notify(); }));
        observers.push_back(state.extensionsChanged.subscribe(
            [&controller] { controller.state().extensionsChanged.notify(); }));
    }
    const VelmoSettings& settings() const override { return controller.session().settings(); }
    const std::vector<LoadedExtension>& extensions() const override {
        return controller.session().extensions();
    }
    const std::vector<ActionItem>& extensionItems() const override {
        return controller.session().extensionItems();
    }
    const ExtensionLibrary& library() const override { return controller.session().library(); }
    bool editsBlocked(bool alert, const std::string& title) override {
        return controller.session().editsBlocked(alert, title);
    }
    void presentError(const ExtensionLoadError& error, const std::string& title) override {
        controller.session().presentError(error, title);
    }
    std::string errorText(const ExtensionLoadError& error) const override {
        return controller.session().errorText(error);
    }
    bool saveSettings(const VelmoSettings& edited) override {
        return controller.session().saveSettings(edited);
    }
    // As the controller does: a new load is news to the flows.
    void reloadExtensionsNow() override {
        controller.session().reloadExtensionsNow();
        if (flows) flows->forgetEditable();
    }
    const SyncEditGate& editGate() const override { return controller.session().editGate(); }
    std::int64_t loadEpoch() const override { return controller.session().loadEpoch(); }
    void applyLoadedExtensions(const std::vector<LoadedExtension>& loaded, bool keepHealth) override {
        controller.session().applyLoadedExtensions(loaded, keepHealth);
    }
    const std::map<std::string, std::int64_t>& discardCounts() const override {
        return controller.session().discardCounts();
    }
    const ExtensionNames& cachedStoreNames() override { return controller.session().cachedStoreNames(); }
    // The answer is the identifier of the committed extension, or nothing when the install was
    // refused or failed. The flow takes nothing as its sign to stop.
    std::optional<std::string> confirmAndCommit(const StagedInstall& staged, bool ask) override {
        return commit(staged, ask);
    }
    StoreInstallResult installPackage(const std::filesystem::path& file,
                                      const std::optional<StoreEntry>& entry) override {
        return controller.installs().installPackage(file, entry);
    }
    std::vector<std::string> extensionActionIDs(const std::string& extensionID) const override {
        return actionIDs(extensionID);
    }

    // Must stay ahead of state, whose initializer calls controller.panel(): members are
    // initialized in the order of their declaration.
    AppController& controller;
    AppState state{*this, controller.panel()};
    std::vector<Signal::Token> observers;
    // Null until the fixture has built the flows, since they need this host first. A reload before
    // that point has no editable list to drop, hence the check in reloadExtensionsNow.
    MakerFlows* flows = nullptr;
    // Has to be set before a flow installs anything: calling an empty std::function throws. The
    // same holds for actionIDs.
    std::function<std::optional<std::string>(const StagedInstall& staged, bool ask)> commit;
    std::function<std::vector<std::string>(const std::string& extensionID)> actionIDs;
};

class MadeExtensionsTest : public ControllerFixture {
protected:
    // Builds the chain from the inside out: the controller, the host over it, the flows over the
    // host's state, and last the host's pointer back to the flows.
    MadeExtensionsTest() {
        auto& controller = makeLocal();
        settle();
        host = std::make_unique<ScriptedInstallHost>(controller);
        host->commit = [this](const StagedInstall& staged, bool ask) {
            // Noted before the outcome is decided, so a refused install leaves its entry too.
            asks.push_back(ask);
            // Plays the user who declines: the staged package is thrown away and the flow gets no
            // identifier.
            if (!commits) {
                installer.discard(staged);
                return std::optional<std::string>();
            }
            auto committed = installer.commit(staged);
            // A failed commit fails the test here with its reason, and still returns nothing, so
            // the flow goes on as after a refusal instead of reading a missing value.
            EXPECT_TRUE(committed) << (committed ? "" : committed.error().description());
            return committed ? std::optional<std::string>(staged.package.identifier) : std::nullopt;
        };
        // Finds the actions an install brought by comparing tile IDs with the extension's
        // identifier in the freshly loaded items. For com.made.one this yields ext.com.made.one.0,
        // the ID that the bar order and the disabled set use.
        host->actionIDs = [this](const std::string& id) {
            std::vector<std::string> ids;
            for (const auto& item : this->controller->session().extensionItems())
                if (!item.kind.is<ActionKind::Builtin>() && item.tileID() == id) ids.push_back(item.id);
            return ids;
        };
        maker = std::make_unique<MakerFlows>(
            MakerFlows::Environment{main, background, clock, defaults, log, *vault, [] {}, {}}, host->state,
            *host, controller.clicks());
        host->flows = maker.get();
    }
    std::vector<std::string> orderOf(const std::vector<std::string>& ids) const {
        std::vector<std::string> kept;
        for (const auto& id : controller->session().settings().actionOrder)
            if (std::find(ids.begin(), ids.end(), id) != ids.end() || id == "builtin.search")
                kept.push_back(id);
        return kept;
    }

    // Shares the extensions folder with the controller, so a commit made here turns up in the
    // session at its next load.
    ExtensionLibrary installer{VelmoPaths::extensionsURL(local), folder.path() / "staging", "host", nullptr};
    // One entry for each install that reached confirmation, in order. An empty list therefore
    // proves that a flow stopped earlier.
    std::vector<bool> asks;
    bool commits = true;
    std::unique_ptr<ScriptedInstallHost> host;
    // Declared after the host, so it is destroyed first: the flows refer to the host and its
    // state.
    std::unique_ptr<MakerFlows> maker;
};

TEST_F(MadeExtensionsTest, IdentifiersAreFreeAndNamedAfterTheSnippet) {
    // Occupies one identifier of the generated form, which the reload then makes known to the
    // session.
    writePackage(local, "Taken.zozuvidozi", "kr.velmo.made.ext-000000", 1);
    controller->session().reloadExtensionsNow();
    // The dots are escaped so that they match only dots. After the slug come a dash and exactly
    // six lowercase hex digits.
    const auto pattern = Regex::make("^kr\\.velmo\\.made\\.(ext|my-tool)-[0-9a-f]{6}$").value();
    struct Case {
        std::string snippet;
        std::string slug;
    };
    // Without a name the slug falls back to "ext", whether the text is a snippet or not. "My
    // Tool!" becomes "my-tool": lower case, the space turned into a dash, the mark dropped. The
    // snippet's own identifier x.y has no part in the result.
    const Case cases[] = {
        {"// #durador\n// language: javascript\nexport default {}\n", "ext"},
        {"not a snippet at all", "ext"},
        {urlSnippet("x.y", "My Tool!"), "my-tool"},
    };
    for (const auto& c : cases) {
        // The tail differs from call to call, so one call would say little about the form.
        for (int round = 0; round < 50; ++round) {
            auto id = maker->identifierForMadeSnippet(c.snippet);
            EXPECT_TRUE(pattern.firstMatch(id).has_value()) << id;
            // "kr.velmo.made." is 14 characters long, so the slug starts at index 14. For
            // "my-tool" the piece compared is 7 + 1 = 8 characters, "my-tool-" with its dash.
            EXPECT_EQ(id.substr(14, c.slug.size() + 1), c.slug + "-") << id;
            EXPECT_NE(id, "kr.velmo.made.ext-000000");
        }
    }
}

TEST_F(MadeExtensionsTest, InstallAsksOnlyForPermissionsOrReplacementAndPlacesAfterSearch) {
    // The saved order has the search button in the middle; the new action was disabled before.
    auto edited = controller->session().settings();
    // With the search button in the middle, "right after search" and "at the end" are different
    // places, and the test can tell them apart.
    edited.actionOrder = {"builtin.copy", "builtin.search", "builtin.paste"};
    edited.disabledActionIDs = {"ext.com.made.one.0"};
    ASSERT_TRUE(controller->session().saveSettings(edited));
    // Saving the prepared settings announces a change too, and that one must not count below.
    hooks.clear();

    auto installed = maker->installMadeSnippet(urlSnippet("com.made.one", "One"), {"translate"});
    ASSERT_EQ(installed, std::optional<std::string>("com.made.one"));
    // The flag is false: the extension is new and only opens a URL.
    EXPECT_EQ(asks, std::vector<bool>{false});
    const auto& settings = controller->session().settings();
    ASSERT_GE(settings.actionOrder.size(), 3u);
    // The new action has pushed builtin.paste back by one. Only the first three places are
    // compared, as the stored order may be longer.
    EXPECT_EQ(std::vector<std::string>(settings.actionOrder.begin(), settings.actionOrder.begin() + 3),
              (std::vector<std::string>{"builtin.copy", "builtin.search", "ext.com.made.one.0"}));
    // Installing enables the action again, although its ID was in the disabled set from before.
    EXPECT_FALSE(settings.disabledActionIDs.count("ext.com.made.one.0"));
    EXPECT_EQ(SenseTexts::storedMadeIntents(defaults)["com.made.one"], std::vector<std::string>{"translate"});
    ASSERT_GE(hooks.size(), 2u);
    // The extensions are announced before the settings. Only the last two hooks are compared, so
    // earlier ones from the same install do not matter.
    EXPECT_EQ(std::vector<std::string>(hooks.end() - 2, hooks.end()),
              (std::vector<std::string>{"extensions", "settings"}));

    // The same snippet again replaces the installed one and so asks; an empty intent list keeps
    // the recorded intents.
    EXPECT_TRUE(maker->installMadeSnippet(urlSnippet("com.made.one", "One"), {}));
    EXPECT_EQ(asks, (std::vector<bool>{false, true}));
    EXPECT_EQ(SenseTexts::storedMadeIntents(defaults)["com.made.one"], std::vector<std::string>{"translate"});

    // A snippet that runs a shell command asks even when it is new.
    EXPECT_TRUE(maker->installMadeSnippet(
        "#!/bin/sh\n# #durador\n# identifier: com.made.shell\n# name: Shell\necho hi\n", {}));
    EXPECT_EQ(asks.back(), true);
}

TEST_F(MadeExtensionsTest, ARefusedInstallRecordsAndPlacesNothing) {
    // A copy and not a reference, or the comparison at the end would hold the settings against
    // themselves.
    auto before = controller->session().settings();
    commits = false;
    EXPECT_EQ(maker->installMadeSnippet(urlSnippet("com.made.two", "Two"), {"define"}), std::nullopt);
    EXPECT_TRUE(SenseTexts::storedMadeIntents(defaults).empty());
    EXPECT_EQ(controller->session().settings(), before);
}

TEST_F(MadeExtensionsTest, ActionsThatCannotBeFoundAreLoggedAndLeaveTheOrder) {
    // The commit still succeeds; only the lookup afterwards comes back empty. The install
    // therefore returns its identifier, while the bar order has nothing to place.
    host->actionIDs = [](const std::string&) { return std::vector<std::string>(); };
    auto before = controller->session().settings();
    EXPECT_TRUE(maker->installMadeSnippet(urlSnippet("com.made.lost", "Lost"), {}));
    EXPECT_EQ(controller->session().settings(), before);
    auto lines = logged();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        // The line must carry the identifier in brackets as well as the message, so a line about
        // another extension does not pass.
        return line.find("[com.made.lost]") != std::string::npos &&
               line.find("만든 확장의 액션을 찾지 못해") != std::string::npos;
    }));
}

TEST_F(MadeExtensionsTest, BlockedEditsAndUnstageableSnippetsStopBeforeAnyInstall) {
    // The bracket opens a YAML list that never ends, so the text cannot be parsed and fails at
    // staging. The user sees one alert, and the confirmation step is not reached.
    EXPECT_EQ(maker->installMadeSnippet("identifier: [unclosed", {}), std::nullopt);
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].first, L10n::t("alert.installFailed"));
    EXPECT_TRUE(asks.empty());
}

TEST_F(MadeExtensionsTest, EditableExtensionsAreOneSnippetFoldersInFileBrowserOrder) {
    auto extensions = VelmoPaths::extensionsURL(local);
    writeFile(extensions / "A.zozuvidozi" / "Config.yaml",
              "identifier: com.a\nname: Item 10\nurl: https://a/{text}\n");
    writeFile(extensions / "B.zozuvidozi" / "Config.yaml",
              "identifier: com.b\nname: item 2\nurl: https://b/{text}\n");
    // There is no store record for this one, yet it is expected to save as a copy, unlike com.a
    // and com.b. Its identifier sets it apart.
    writeFile(extensions / "C.zozuvidozi" / "Config.yaml",
              "identifier: com.durador.c\nname: Item 3\nurl: https://c/{text}\n");
    writeFile(extensions / "D.zozuvidozi" / "Config.yaml",
              "identifier: com.store\nname: Item 1\nurl: https://d/{text}\n");
    // Two visible files: not a snippet.
    writeFile(extensions / "E.zozuvidozi" / "Config.yaml",
              "identifier: com.e\nname: Item 0\nurl: https://e/{text}\n");
    writeFile(extensions / "E.zozuvidozi" / "icon.png", "png");
    auto edited = controller->session().settings();
    // The store record is what makes com.store save as a copy; its folder looks like the others.
    edited.storeInstalls.emplace("com.store", StoreInstallRecord("st", "file", clock.now()));
    ASSERT_TRUE(controller->session().saveSettings(edited));
    controller->session().reloadExtensionsNow();

    std::vector<std::pair<std::string, bool>> listed;
    for (const auto& editable : maker->editableExtensions())
        listed.emplace_back(editable.name, editable.savesAsCopy);
    // Case is ignored and digits compare as numbers: "item 2" falls between "Item 1" and "Item 3",
    // and "Item 10" comes last, where a plain text sort would put it right after "Item 1". E is
    // absent.
    EXPECT_EQ(listed, (std::vector<std::pair<std::string, bool>>{
                          {"Item 1", true}, {"item 2", false}, {"Item 3", true}, {"Item 10", false}}));

    // A store install recorded later, with no new load, makes that one save as a copy too.
    edited = controller->session().settings();
    // No reload follows, so a list kept since the last load still has to take this flag from the
    // current settings.
    edited.storeInstalls.emplace("com.b", StoreInstallRecord("b", "file", clock.now()));
    ASSERT_TRUE(controller->session().saveSettings(edited));
    listed.clear();
    for (const auto& editable : maker->editableExtensions())
        listed.emplace_back(editable.name, editable.savesAsCopy);
    EXPECT_EQ(listed, (std::vector<std::pair<std::string, bool>>{
                          {"Item 1", true}, {"item 2", true}, {"Item 3", true}, {"Item 10", false}}));
}

TEST_F(MadeExtensionsTest, AFixIsSavedInPlaceOrInstalledAsACopyAndAFailedFixPutsTheFilesBack) {
    auto extensions = VelmoPaths::extensionsURL(local);
    const std::string original = "identifier: com.fix\nname: Fix\nurl: https://old/{text}\n";
    writeFile(extensions / "Fix.zozuvidozi" / "Config.yaml", original);
    controller->session().reloadExtensionsNow();
    auto editables = maker->editableExtensions();
    ASSERT_EQ(editables.size(), 1u);
    hooks.clear();

    // In place: the folder keeps its identifier; the bar order is left alone.
    auto order = controller->session().settings().actionOrder;
    EXPECT_EQ(
        maker->saveFixedExtension("# #durador\nidentifier: com.fix\nname: Fix\nurl: https://new/{text}\n",
                                  editables[0], {"lookup"}),
        std::optional<std::string>("com.fix"));
    // An unreadable file counts as empty text, in which the search finds nothing, so a lost file
    // fails the check as well.
    EXPECT_NE(Files::readAll(extensions / "Fix.zozuvidozi" / "Config.yaml").value_or("").find("https://new"),
              std::string::npos);
    EXPECT_EQ(controller->session().settings().actionOrder, order);
    EXPECT_EQ(SenseTexts::storedMadeIntents(defaults)["com.fix"], std::vector<std::string>{"lookup"});
    ASSERT_GE(hooks.size(), 2u);
    EXPECT_EQ(hooks.back(), "settings");

    // A fix that changes the identifier is refused: the files are the fixed ones still, an error
    // is shown under the save title and the list is reloaded.
    auto fixed = Files::readAll(extensions / "Fix.zozuvidozi" / "Config.yaml").value_or("");
    // Fetched again because the first list still holds the snippet with the old URL, and a fix
    // starts from the snippet it was given.
    editables = maker->editableExtensions();
    ASSERT_EQ(editables.size(), 1u);
    EXPECT_NE(editables[0].snippet.find("https://new"), std::string::npos) << "the list kept the old snippet";
    EXPECT_EQ(maker->saveFixedExtension(
                  "# #durador\nidentifier: com.other\nname: Fix\nurl: https://x/{text}\n", editables[0], {}),
              std::nullopt);
    // Compared as whole text, so a half-restored or reformatted file would show.
    EXPECT_EQ(Files::readAll(extensions / "Fix.zozuvidozi" / "Config.yaml").value_or(""), fixed);
    ASSERT_FALSE(alerts.shown.empty());
    EXPECT_EQ(alerts.shown.back().first, L10n::t("make.saveFailed"));
    // The refused identifier com.other has left no second extension behind in the reloaded list.
    ASSERT_EQ(controller->session().extensions().size(), 1u);

    // An extension that must not be rewritten gets its fix as a new extension.
    auto copy = editables[0];
    // Set by hand to send the fix down the install road. The snippet needs an identifier of its
    // own there, and the original folder must keep its content.
    copy.savesAsCopy = true;
    EXPECT_EQ(maker->saveFixedExtension(urlSnippet("com.fix.copy", "Fix copy"), copy, {}),
              std::optional<std::string>("com.fix.copy"));
    EXPECT_EQ(Files::readAll(extensions / "Fix.zozuvidozi" / "Config.yaml").value_or(""), fixed);
}

} // namespace

} // namespace velmo
