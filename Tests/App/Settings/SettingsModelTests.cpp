#include "Base/Defaults.h"
#include "Base/JSON.h"
#include "Extension/ExtensionPackage.h"
#include "Locale/L10n.h"
#include "Locale/Localizer.h"
#include "Support/BarModelTesting.h"
#include "Support/TemporaryFolder.h"
#include "VelmoLogic/Settings/DefaultAppModel.h"
#include "VelmoLogic/Settings/DesignerModel.h"
#include "VelmoLogic/Settings/ExcludedApps.h"
#include "VelmoLogic/Settings/SettingsModel.h"

#include <fstream>
#include <gtest/gtest.h>

namespace velmo {
namespace {
using testing::LanguageScope;

// Gives the preset answer to each question and keeps its four texts in parameter order. Tests read
// them by position, so asked[0][1] is the informative text of the first question, and reordering
// the push breaks them.
class RecordingConfirmation : public DestructiveConfirmation {
public:
    bool confirm(const std::string& message, const std::string& informative, const std::string& cancelTitle,
                 const std::string& destructiveTitle) override {
        asked.push_back({message, informative, cancelTitle, destructiveTitle});
        return answer;
    }
    std::vector<std::vector<std::string>> asked;
    bool answer = true;
};

// A success moves the current status, while a failure leaves it alone. A test can therefore refuse
// a change and then check that the model shows the status and not the request.
class FakeLoginItem : public LoginItemService {
public:
    Status status() override {
        // Counted so that a test can tell a read that is only queued from one that has run.
        ++statusReads;
        return current;
    }
    std::optional<std::string> registerItem() override {
        // Recorded before the failure check, so a refused attempt still shows up in the list.
        calls.push_back("register");
        if (failure) return failure;
        current = Status::enabled;
        return std::nullopt;
    }
    std::optional<std::string> unregisterItem() override {
        calls.push_back("unregister");
        if (failure) return failure;
        current = Status::notRegistered;
        return std::nullopt;
    }
    Status current = Status::notRegistered;
    // While set, both operations return this text and change nothing; an empty result means
    // success.
    std::optional<std::string> failure;
    std::vector<std::string> calls;
    int statusReads = 0;
};

class SettingsModelTest : public ::testing::Test {
protected:
    SettingsModelTest() {
        language =
            std::make_shared<LanguageModel>(AppLanguage::en, DevicePrefs(defaults), Localizer::shared());
        SettingsModel::Services services;
        services.main = &main;
        // Only queues the work; nothing runs until a test calls runBackground.
        services.background = [this](std::function<void()> work) { background.push_back(std::move(work)); };
        services.readSecret = [this](const std::string& account) -> std::optional<std::string> {
            // Counts absent accounts too. The map is searched when the work runs, not when it was
            // requested, so a secret put in between is still found.
            ++secretReads;
            auto found = secrets.find(account);
            if (found == secrets.end()) return std::nullopt;
            return found->second;
        };
        services.loginItem = loginItem;
        services.confirmation = confirmation;
        model = SettingsModel::make(
            VelmoSettings(), language, [this](const VelmoSettings& record) { changes.push_back(record); },
            services);
    }

    // Moves the list out before running it, so work that queues more work does not disturb the
    // loop; the new items wait for the next call.
    void runBackground() {
        auto work = std::move(background);
        background.clear();
        for (auto& item : work)
            item();
        // Comes last so that answers the work posts to the main queue arrive within the same call.
        main.runAll();
    }

    // The display name is built from the identifier, so "kr.tidy" gives "Tidy kr.tidy", the name
    // the confirmation texts are checked for. Actions are titled from "Action 0" upwards and do
    // nothing.
    static std::shared_ptr<const ExtensionPackage> package(const std::string& identifier, int actions,
                                                           const std::filesystem::path& directory) {
        auto made = std::make_shared<ExtensionPackage>(identifier, "Tidy " + identifier, directory);
        for (int index = 0; index < actions; ++index)
            made->actions.emplace_back("Action " + std::to_string(index), ExtensionActionKind::NoOp{});
        return made;
    }

    // Stands for the first action only, so the package must have at least one. For "kr.tidy" the
    // item's id is "kr.tidy.0".
    static ActionItem itemOf(std::shared_ptr<const ExtensionPackage> package) {
        // A copy, and the id below is built early too, because the package pointer is moved away
        // inside the return expression.
        const auto action = package->actions.front();
        const std::string id = package->identifier + ".0";
        return ActionItem(id, action.title, std::nullopt, {},
                          ActionKind::extensionAction(std::move(package), action));
    }

    LanguageScope english{AppLanguage::en};
    MemoryDefaults defaults;
    // The model holds a plain pointer to this queue, so it is declared before the model and thus
    // destroyed after it.
    ManualQueue main;
    std::vector<std::function<void()>> background;
    std::map<std::string, std::string> secrets;
    int secretReads = 0;
    std::shared_ptr<FakeLoginItem> loginItem = std::make_shared<FakeLoginItem>();
    std::shared_ptr<RecordingConfirmation> confirmation = std::make_shared<RecordingConfirmation>();
    std::shared_ptr<LanguageModel> language;
    std::shared_ptr<SettingsModel> model;
    std::vector<VelmoSettings> changes;
};

TEST_F(SettingsModelTest, WritesOfTheRecordCallTheChangeHandlerOnlyForADifferentRecord) {
    int told = 0;
    auto token = model->settings.subscribe([&] { ++told; });
    VelmoSettings edited = model->settings.get();
    edited.showLabels = !edited.showLabels;
    model->settings.set(edited);
    // An equal record reaches neither the handler nor the subscriber, so both counts below stay at
    // one.
    model->settings.set(edited);
    EXPECT_EQ(changes.size(), 1U);
    EXPECT_EQ(told, 1);

    // One option value of one extension is enough to count as a change.
    VelmoSettings optioned = edited;
    optioned.extensionOptions["kr.tidy"].insert_or_assign("mode", OptionValue::string("fast"));
    model->settings.set(optioned);
    ASSERT_EQ(changes.size(), 2U);
    EXPECT_EQ(changes.back(), optioned);
}

TEST_F(SettingsModelTest, ARecordPutBackFromInsideTheChangeHandlerEnds) {
    // The application refuses every save and puts its own record back, as it does for a blocked edit.
    const VelmoSettings stored = model->settings.get();
    int calls = 0;
    std::shared_ptr<SettingsModel> refusing;
    // The handler captures the pointer by reference because it is assigned only once make returns.
    refusing = SettingsModel::make(stored, language,
                                   [&calls, &refusing, stored](const VelmoSettings&) {
                                       ++calls;
                                       // Turns an endless put-back into a failed test: the
                                       // assertion returns from the handler, which ends the
                                       // recursion before the stack runs out.
                                       ASSERT_LT(calls, 10);
                                       refusing->settings.set(stored);
                                       refusing->editError.set("refused");
                                   },
                                   {});
    VelmoSettings edited = stored;
    edited.enabled = !edited.enabled;
    refusing->settings.set(edited);
    EXPECT_EQ(refusing->settings.get(), stored);
    EXPECT_EQ(refusing->editError.get(), "refused");
    EXPECT_EQ(calls, 2); // the edit, then the put-back itself; the put-back's equal twin stops it
}

TEST_F(SettingsModelTest, SetOptionValueMakesTheExtensionsDictionaryAndAlwaysTells) {
    int told = 0;
    auto token = model->settings.subscribe([&] { ++told; });
    model->setOptionValue("kr.tidy", "mode", OptionValue::boolean(true));
    ASSERT_EQ(model->settings->extensionOptions.count("kr.tidy"), 1U);
    EXPECT_EQ(model->settings->extensionOptions.at("kr.tidy").size(), 1U);
    EXPECT_EQ(model->settings->extensionOptions.at("kr.tidy").at("mode"), OptionValue::boolean(true));
    EXPECT_EQ(changes.size(), 1U);
    // Storing the same value again tells the views but saves nothing.
    model->setOptionValue("kr.tidy", "mode", OptionValue::boolean(true));
    // Differs from setting an equal record directly, which tells nobody: here the second store
    // raises the notifications to two while the saves stay at one.
    EXPECT_EQ(told, 2);
    EXPECT_EQ(changes.size(), 1U);
}

TEST_F(SettingsModelTest, LoadSecretReadsTheVaultOnceAndKeepsAValueStoredMeanwhile) {
    secrets["ext/kr.tidy/token"] = "s3cret";
    model->loadSecret("ext/kr.tidy/token");
    model->loadSecret("ext/kr.tidy/token");
    // The second request adds no work because the account is already marked as loading.
    EXPECT_EQ(background.size(), 1U);
    EXPECT_EQ(model->secretLoading().count("ext/kr.tidy/token"), 1U);
    runBackground();
    EXPECT_EQ(secretReads, 1);
    EXPECT_EQ(model->secrets.cache->at("ext/kr.tidy/token"), "s3cret");
    EXPECT_TRUE(model->secretLoading().empty());
    // The value is in the cache by now, so a third request queues nothing.
    model->loadSecret("ext/kr.tidy/token");
    EXPECT_TRUE(background.empty());

    // An absent secret reads as empty; a value the editor stored during the read wins.
    model->loadSecret("ext/kr.tidy/missing");
    model->loadSecret("ext/kr.tidy/typed");
    model->secrets.cache.modify([](auto& cache) { cache["ext/kr.tidy/typed"] = "typed"; });
    // Put in after the request but before the read runs, so the read finds "old" while the cache
    // already holds "typed".
    secrets["ext/kr.tidy/typed"] = "old";
    runBackground();
    EXPECT_EQ(model->secrets.cache->at("ext/kr.tidy/missing"), "");
    EXPECT_EQ(model->secrets.cache->at("ext/kr.tidy/typed"), "typed");
}

TEST_F(SettingsModelTest, ALoadedSecretNeverReachesTheSettingsRecord) {
    secrets["ext/kr.tidy/token"] = "s3cret";
    model->loadSecret("ext/kr.tidy/token");
    runBackground();
    // Searches the whole written record, so a leak into any field that is written out would be
    // caught.
    EXPECT_EQ(JSON::write(model->settings.get().toJSON()).find("s3cret"), std::string::npos);
    EXPECT_TRUE(changes.empty());
}

TEST_F(SettingsModelTest, SelectedEntryIsTheExtensionInTheSelectedFolder) {
    const auto pack = package("kr.tidy", 1, "/data/Extensions/tidy");
    model->listing.extensions.set({LoadedExtension("/data/Extensions/tidy", *pack, 0, false)});
    model->listing.selected.set(std::filesystem::path("/data/Extensions/other"));
    // A selection that matches no listed folder yields null, not some other entry.
    EXPECT_EQ(model->selectedEntry(), nullptr);
    model->listing.selected.set(std::filesystem::path("/data/Extensions/tidy"));
    ASSERT_NE(model->selectedEntry(), nullptr);
    EXPECT_EQ(model->selectedEntry()->package()->identifier, "kr.tidy");
}

TEST_F(SettingsModelTest, DeletingAFillerRemovesEveryOccurrenceAndABuiltinNothing) {
    VelmoSettings record = model->settings.get();
    record.actionOrder = {"builtin.copy", "spacer.1", "builtin.search", "spacer.1", "separator.2"};
    model->settings.set(record);
    model->deleteItem(ActionItem("spacer.1", "", std::nullopt, {}, ActionKind::spacer()));
    // Both copies of "spacer.1" go and the other three ids keep their order.
    EXPECT_EQ(model->settings->actionOrder,
              (std::vector<std::string>{"builtin.copy", "builtin.search", "separator.2"}));
    // Earlier writes in this test already counted, so the built-in is measured against this size.
    const auto before = changes.size();
    model->deleteItem(BuiltinActions::all().front());
    EXPECT_EQ(changes.size(), before);
    // Covers both deletions: neither the filler nor the built-in raises a question.
    EXPECT_TRUE(confirmation->asked.empty());
}

TEST_F(SettingsModelTest, DeletingAnExtensionActionConfirmsWithTheActionCount) {
    std::vector<std::filesystem::path> removed;
    model->handlers.remove = [&](const std::filesystem::path& folder) { removed.push_back(folder); };
    struct Case {
        int actions;
        std::string informative;
    };
    const Case cases[] = {
        {1, L10n::f("settings.actions.deleteInformativeOne", {std::string("Tidy kr.tidy")})},
        {3, L10n::f("settings.actions.deleteInformative", {std::string("Tidy kr.tidy"), std::int64_t{3}})},
    };
    for (const auto& test : cases) {
        // Cleared for each case so that index zero is this case's question.
        confirmation->asked.clear();
        model->deleteItem(itemOf(package("kr.tidy", test.actions, "/packages/tidy")));
        ASSERT_EQ(confirmation->asked.size(), 1U);
        EXPECT_EQ(confirmation->asked[0][0], "Remove Tidy kr.tidy?");
        EXPECT_EQ(confirmation->asked[0][1], test.informative);
        // Looks for literal words as well, since the expected text comes from the same lookup and
        // would match even if the wrong string came back.
        EXPECT_NE(test.informative.find(test.actions == 1 ? "its action" : "3 actions"), std::string::npos);
        EXPECT_EQ(confirmation->asked[0][2], "Cancel");
        EXPECT_EQ(confirmation->asked[0][3], "Remove");
    }
    EXPECT_EQ(removed.size(), 2U);
}

TEST_F(SettingsModelTest, DeletingTheSelectedExtensionRemovesItsLoadedFolderAndClearsTheSelection) {
    std::vector<std::filesystem::path> removed;
    model->handlers.remove = [&](const std::filesystem::path& folder) { removed.push_back(folder); };
    const auto pack = package("kr.tidy", 2, "/packages/tidy");
    // The loaded folder differs from the package's own directory on purpose, to show which of the
    // two is handed to the remove handler.
    model->listing.extensions.set({LoadedExtension("/data/Extensions/tidy", *pack, 0, false)});
    model->listing.selected.set(std::filesystem::path("/data/Extensions/tidy"));

    confirmation->answer = false; // Cancel or Escape
    model->deleteItem(itemOf(pack));
    EXPECT_TRUE(removed.empty());
    EXPECT_TRUE(model->listing.selected.get().has_value());

    confirmation->answer = true;
    model->deleteItem(itemOf(pack));
    // Comparing the whole list also shows that the cancelled attempt added nothing.
    EXPECT_EQ(removed, (std::vector<std::filesystem::path>{"/data/Extensions/tidy"}));
    EXPECT_FALSE(model->listing.selected.get().has_value());
}

TEST_F(SettingsModelTest, LanguageSelectionAppliesStoresAndCountsOnlyRealChanges) {
    int calls = 0;
    const auto observed = language->revision.subscribe([&] { ++calls; });
    // English is already the choice, so this counts as no change.
    language->select(AppLanguage::en);
    EXPECT_EQ(language->revision.get(), 0);
    EXPECT_EQ(calls, 0);
    language->select(AppLanguage::de);
    EXPECT_EQ(language->revision.get(), 1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Localizer::shared().choice(), AppLanguage::de);
    // A fresh reader over the same defaults proves that the choice was stored.
    EXPECT_EQ(DevicePrefs(defaults).appLanguage(), AppLanguage::de);
    language->select(AppLanguage::de);
    EXPECT_EQ(language->revision.get(), 1);
}

TEST_F(SettingsModelTest, LoginItemChangesOnlyWhenItDiffersAndAFailureShowsTheRealState) {
    loginItem->current = LoginItemService::Status::enabled;
    model->changeLaunchAtLogin(true);
    EXPECT_TRUE(loginItem->calls.empty());
    EXPECT_FALSE(model->login.error.get());

    loginItem->current = LoginItemService::Status::requiresApproval; // counts as not enabled
    loginItem->failure = "Operation not permitted";
    model->changeLaunchAtLogin(true);
    EXPECT_EQ(loginItem->calls, std::vector<std::string>{"register"});
    EXPECT_EQ(model->login.error.get(),
              L10n::f("settings.general.loginFailed", {std::string("Operation not permitted")}));
    // The switch follows the service's status after the failure, not the requested true.
    EXPECT_FALSE(model->login.launchAtLogin.get());

    loginItem->failure.reset();
    model->changeLaunchAtLogin(true);
    EXPECT_FALSE(model->login.error.get());
    EXPECT_TRUE(model->login.launchAtLogin.get());
}

TEST_F(SettingsModelTest, RefreshingTheLoginItemReadsOffTheMainThreadAndOutlivesNoModel) {
    loginItem->current = LoginItemService::Status::enabled;
    model->refreshLaunchAtLogin();
    // The refresh has only been queued, so the service is still untouched.
    EXPECT_EQ(loginItem->statusReads, 0);
    runBackground();
    EXPECT_TRUE(model->login.launchAtLogin.get());

    loginItem->current = LoginItemService::Status::notFound;
    model->refreshLaunchAtLogin();
    // Drops the fixture's model between the request and its answer.
    model.reset();
    runBackground(); // the answer finds no model and changes nothing
    // The second read still happened; only its answer was dropped.
    EXPECT_EQ(loginItem->statusReads, 2);
}

TEST(DesignerModelTest, FramesNotifyOnChangeAndTheDragOnEveryWrite) {
    DesignerModel designer;
    int frames = 0;
    int drags = 0;
    auto frameToken = designer.canvasFrame.subscribe([&] { ++frames; });
    auto dragToken = designer.drag.subscribe([&] { ++drags; });
    designer.canvasFrame.set(Rect{0, 0, 300, 80});
    designer.canvasFrame.set(Rect{0, 0, 300, 80});
    EXPECT_EQ(frames, 1);
    const DesignerModel::Drag drag{"spacer.7", DesignerModel::Source::tray, {1, 2}, {3, 4}};
    designer.drag.set(drag);
    designer.drag.set(drag);
    // Dereferences the drag, so one must have been set before this.
    designer.drag.modify([](auto& current) { current->pointer = {5, 6}; });
    // Two equal sets and one change in place make three.
    EXPECT_EQ(drags, 3);
}

TEST_F(SettingsModelTest, ExcludedAppsSortByCodePointAndWriteEachNewApplicationOnce) {
    TemporaryFolder folder;
    std::vector<std::filesystem::path> entries;
    for (const char* name :
         {"com.example.alpha.desktop", "com.example.Zeta.desktop", "org.example.Mail.desktop"}) {
        entries.push_back(folder.path() / name);
        std::ofstream(entries.back()) << "[Desktop Entry]\nType=Application\n";
    }
    // Only the first path counts; the missing file and the plain folder cause no write.
    ExcludedApps::add(*model, {entries[0], folder.path() / "missing.desktop", folder.path()});
    EXPECT_EQ(changes.size(), 1U);
    ExcludedApps::add(*model, {entries[0]}); // already there: no write
    EXPECT_EQ(changes.size(), 1U);
    ExcludedApps::add(*model, entries);
    // One entry was already present, so two new ones bring the single write to three.
    EXPECT_EQ(changes.size(), 3U);
    // Capital Z sorts before lower-case a, and the ids have lost their ".desktop" ending.
    EXPECT_EQ(ExcludedApps::sorted(model->settings->excludedApps),
              (std::vector<std::string>{"com.example.Zeta", "com.example.alpha", "org.example.Mail"}));

    model->excludedAppsSelection.set(std::string("com.example.Zeta"));
    ExcludedApps::removeSelected(*model);
    EXPECT_EQ(model->settings->excludedApps.count("com.example.Zeta"), 0U);
    // The selection is cleared too, so it does not name an application that has left the set.
    EXPECT_FALSE(model->excludedAppsSelection.get());
}

TEST_F(SettingsModelTest, ThreeApplicationsChosenAtOnceAreThreeWrites) {
    TemporaryFolder folder;
    std::vector<std::filesystem::path> entries;
    for (const char* name : {"a.one.desktop", "b.two.desktop", "c.three.desktop"}) {
        entries.push_back(folder.path() / name);
        std::ofstream(entries.back()) << "[Desktop Entry]\n";
    }
    ExcludedApps::add(*model, entries);
    ASSERT_EQ(changes.size(), 3U);
    // The saved records grow from one application to three, so each write builds on the one
    // before.
    EXPECT_EQ(changes[0].excludedApps.size(), 1U);
    EXPECT_EQ(changes[2].excludedApps.size(), 3U);
}

} // namespace
} // namespace velmo
