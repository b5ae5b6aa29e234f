#include "Locale/L10n.h"
#include "Locale/Localizer.h"
#include "Sense/Store/SenseProposals.h"
#include "Settings/DebugMode.h"
#include "Settings/VelmoInfo.h"
#include "Support/ControllerFixture.h"
#include "Support/FakeJSRuntime.h"
#include "VelmoLogic/Controller/SenseSessionDecision.h"
#include "VelmoLogic/Sense/NoticePlacement.h"

#include <algorithm>

namespace velmo {

using namespace std::chrono_literals;

namespace {

// Counts whole lines that are equal, not lines that contain the text. The cast lets the result be
// compared with plain int literals.
int count(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

// MARK: Construction and state

TEST_F(ControllerFixture, BuildsItsPartsInOrderThenLoadsAndWatches) {
    // The file must exist before the controller does: showLabels is expected to be true with no
    // settle() in between, so the constructor reads the settings directly and leaves just the
    // extension load to the background queue.
    writeFile(VelmoPaths::settingsURL(local), R"({"showLabels": true})");
    auto& app = makeLocal();
    EXPECT_EQ(parts.trail, (std::vector<std::string>{"panel", "notice", "debugWindow", "onClosed"}));
    EXPECT_TRUE(app.session().settings().showLabels);
    EXPECT_EQ(background.pendingCount(), 1u); // the extension load
    EXPECT_TRUE(app.session().isWatching());
    // Context tokens start at 0, so -1 cannot be mistaken for the token of a real selection.
    EXPECT_EQ(app.senseDebug().lastToken(), -1);
    EXPECT_EQ(app.state().contextToken(), 0);
}

TEST_F(ControllerFixture, BadRecentsLoadEmpty) {
    // In order: nothing stored, text that is not JSON, a string where a list belongs, an array at
    // the top, and a number instead of text. Each has to read as no recents and must not stop the
    // start.
    const std::optional<JSONValue> stored[] = {
        std::nullopt,        JSONValue("not json"), JSONValue(R"({"byApp": {"a": "x"}})"),
        JSONValue(R"([1])"), JSONValue(7),
    };
    // Recents are read while the controller is built, so every value gets a new controller.
    for (const auto& value : stored) {
        if (value) {
            ASSERT_TRUE(defaults.set("velmo.sense.recents", *value));
        } else {
            ASSERT_TRUE(defaults.remove("velmo.sense.recents"));
        }
        EXPECT_EQ(makeLocal().state().recents(), SenseRecents{});
    }
    // The readable counterpart: without it a loader that returned nothing for all input would
    // pass. The order inside the list has to survive too.
    ASSERT_TRUE(
        defaults.set("velmo.sense.recents", JSONValue(R"({"byApp": {"org.app": ["copy", "search"]}})")));
    EXPECT_EQ(makeLocal().state().recents().byApp.at("org.app"),
              (std::vector<std::string>{"copy", "search"}));
}

TEST_F(ControllerFixture, AWaitingTaskOutlivingTheControllerDoesNothing) {
    // The first start fails, which leaves a retry waiting for 2 s. The controller goes before
    // then, and moving on 5 s passes the due time: a second attempt would mean that the waiting
    // task still reached the watcher.
    events.failNextStarts(1);
    makeLocal();
    settle();
    EXPECT_EQ(events.startAttempts(), 1);
    controller.reset();
    main.advance(5s);
    EXPECT_EQ(events.startAttempts(), 1);
    EXPECT_EQ(events.runningStreams(), 0u);
}

TEST_F(ControllerFixture, SyncOnWithoutCloudDriveRunsOnDefaultsWithEditsBlocked) {
    // Both a settings file and a package lie in the local folder, so default settings and an empty
    // extension list show that the folder was left unread, not that it had nothing to give.
    writeFile(VelmoPaths::settingsURL(local), R"({"showLabels": true})");
    writePackage(local, "A.zozuvidozi", "a.one", 1);
    auto& app = make(local, SyncEditGate{.busy = false, .cloudUnavailable = true});
    settle();
    EXPECT_FALSE(app.session().settings().showLabels);
    EXPECT_TRUE(app.session().extensions().empty());
    EXPECT_FALSE(app.session().isWatching());
    EXPECT_EQ(count(logged(), "[iCloud] " + L10n::logText("sync.unavailableNotice")), 1);
    auto edited = app.session().settings();
    edited.showLabels = true;
    EXPECT_FALSE(app.session().saveSettings(edited));
    // The order matters: "settings" first puts the window back to the values in force, then the
    // rejection explains why. The message can be dereferenced because a blocked gate has one.
    EXPECT_EQ(hooks, (std::vector<std::string>{
                         "settings", "rejected: " + L10n::f("settings.rejected.blocked",
                                                            {*app.session().editGate().blockMessage()})}));
    // The refused edit has the same showLabels value as the file, so the exact text is compared to
    // show that nothing was written.
    EXPECT_EQ(settingsText(local), R"({"showLabels": true})");
}

// MARK: Watching

TEST_F(ControllerFixture, FailedWatcherStartsBackOffAndASuccessResets) {
    // The constructor makes the first attempt, and the retries follow after 2, 4 and 8 s, that is
    // at 2, 6 and 14 s. Three fail and the fourth, at 14 s, succeeds.
    events.failNextStarts(3);
    auto& app = makeLocal();
    main.advance(2s);
    main.advance(4s);
    main.advance(8s);
    EXPECT_TRUE(app.session().isWatching());
    // 1 is the resting value: a failure doubles it before waiting, which is why the first pause is
    // 2 s. Success has to bring it back, or the next failure would start with a long pause.
    EXPECT_EQ(app.session().watcherBackoff().seconds, 1);
    const std::string head = "[iCloud] 데이터 루트 감시를 시작하지 못했습니다 — ";
    std::vector<std::string> failures;
    // The common head is cut off so that just the announced waits are compared, in order.
    for (const auto& line : logged()) {
        if (line.starts_with(head)) failures.push_back(line.substr(head.size()));
    }
    EXPECT_EQ(failures, (std::vector<std::string>{"2초 뒤 다시 시도합니다", "4초 뒤 다시 시도합니다",
                                                  "8초 뒤 다시 시도합니다"}));
    EXPECT_EQ(events.startAttempts(), 4);
}

TEST_F(ControllerFixture, LostCloudDriveBlocksEditsAndItsReturnSwitchesBack) {
    fs::create_directories(cloud);
    auto& app = make(cloud);
    settle();
    ASSERT_TRUE(app.session().isWatching());
    // The whole drive goes, not just the data folder inside it. No event is delivered, so it is
    // the edit check below that has to notice the loss.
    fs::remove_all(drive);
    EXPECT_TRUE(app.session().editsBlocked(false, "title"));
    // The second check finds the loss already handled: it still blocks, but "settings" is counted
    // once below, so the window is not reset again.
    EXPECT_TRUE(app.session().editsBlocked(false, "title"));
    EXPECT_FALSE(app.session().isWatching());
    EXPECT_EQ(count(hooks, "settings"), 1);
    EXPECT_TRUE(app.session().editGate().cloudUnavailable);

    main.advance(5s);
    fs::create_directories(cloud); // back after 5 s; the next look is at 2 + 4 s
    // This stops at 5.9 s. The folder is back by now, but the gate stays shut because the return
    // is noticed by the timed look, not by the folder appearing.
    main.advance(900ms);
    EXPECT_TRUE(app.session().editGate().cloudUnavailable);
    main.advance(100ms);
    EXPECT_FALSE(app.session().editGate().cloudUnavailable);
    EXPECT_EQ(app.session().dataRoot(), cloud);
    EXPECT_TRUE(app.session().isWatching());
    EXPECT_FALSE(app.session().editsBlocked(false, "title"));
}

TEST_F(ControllerFixture, ALostRootRestartsWatching) {
    auto& app = makeLocal();
    settle();
    // A temporary folder can lie behind a symbolic link, so the event is addressed with the
    // resolved path.
    const auto root = fs::canonical(local);
    events.deliver(root, {.paths = {}, .rootChanged = true, .overflow = false});
    main.runAll();
    EXPECT_TRUE(app.session().isWatching());
    // One attempt at construction and one after the event. A single running stream shows that the
    // old one was stopped and not left beside the new one.
    EXPECT_EQ(events.startAttempts(), 2);
    EXPECT_EQ(events.runningStreams(), 1u);
    EXPECT_EQ(count(logged(), "[iCloud] 데이터 루트가 이동·삭제되어 감시를 다시 시작합니다"), 1);
}

TEST_F(ControllerFixture, ChangedSettingsReloadBeforeExtensions) {
    auto& app = makeLocal();
    settle();
    // The start has already called hooks, and the order checked below must come from this event
    // alone.
    hooks.clear();
    writeFile(VelmoPaths::settingsURL(local), R"({"showLabels": true})");
    writePackage(local, "A.zozuvidozi", "a.one", 1);
    const auto root = fs::canonical(local);
    // The package is listed before settings.json on purpose. The hooks come out the other way
    // round, so the order is the controller's own and not that of the event.
    events.deliver(
        root, {.paths = {(root / "Extensions/A.zozuvidozi").string(), (root / "settings.json").string()}});
    main.runAll();
    // runAll() takes in the delivery, the half second lets what it put off come due, and settle()
    // finishes the package load on the background queue.
    main.advance(500ms);
    settle();
    EXPECT_TRUE(app.session().settings().showLabels);
    EXPECT_EQ(hooks, (std::vector<std::string>{"settings", "extensions"}));
}

// MARK: Settings

TEST_F(ControllerFixture, ReloadFollowsOtherWritersOnly) {
    auto& app = makeLocal();
    settle();
    auto edited = app.session().settings();
    edited.showLabels = true;
    ASSERT_TRUE(app.session().saveSettings(edited));
    hooks.clear();
    // The file holds what this controller has just saved. Without this check each save would come
    // back as a foreign change and reset the window during editing.
    app.session().reloadSettingsFromDisk(); // our own write
    EXPECT_TRUE(hooks.empty());

    // An unknown key alone is a change.
    writeFile(VelmoPaths::settingsURL(local), SettingsStore::encode(edited).substr(0, 1) +
                                                  R"("futureKey": 1,)" +
                                                  SettingsStore::encode(edited).substr(1));
    // The key is put in right after the opening brace and the rest is unchanged, so all known
    // values are equal and the unknown key is the sole difference that can cause the hook.
    app.session().reloadSettingsFromDisk();
    EXPECT_EQ(hooks, (std::vector<std::string>{"settings"}));

    // A damaged file keeps the settings in force.
    writeFile(VelmoPaths::settingsURL(local), "{ half");
    app.session().reloadSettingsFromDisk();
    // Falling back to defaults would turn showLabels off here. The hook count stays at the 1 left
    // by the step before, so the damaged file was not announced either.
    EXPECT_TRUE(app.session().settings().showLabels);
    EXPECT_EQ(hooks.size(), 1u);
}

TEST_F(ControllerFixture, ReloadedSwitchOffHidesTheBar) {
    auto& app = makeLocal();
    // The bar has to be showing, or there would be nothing to dismiss.
    parts.panel->visible = true;
    writeFile(VelmoPaths::settingsURL(local), R"({"enabled": false})");
    app.session().reloadSettingsFromDisk();
    EXPECT_FALSE(app.session().settings().enabled);
    EXPECT_EQ(parts.panel->dismissals, 1);
    // The token moves from 0 to 1 together with the dismissal, which tells a real switch-off from
    // a bar that was merely hidden.
    EXPECT_EQ(app.state().contextToken(), 1);
}

TEST_F(ControllerFixture, DownloadingSettingsAreAppliedAfterTwoFourEightSeconds) {
    const auto url = VelmoPaths::settingsURL(local);
    writeFile(url, R"({"showLabels": true})");
    // The content is on disk but marked as still downloading, so the value must not be used yet
    // even though it could be read.
    pendingFiles.insert(url);
    auto& app = makeLocal();
    EXPECT_FALSE(app.session().settings().showLabels);
    EXPECT_EQ(count(logged(), "[iCloud] settings.json을 iCloud에서 내려받는 중입니다"), 1);
    main.advance(10s); // into the third pause (6 s to 14 s)
    pendingFiles.clear();
    // The looks come at 2, 6 and 14 s. 10 s plus 3.999 s ends one millisecond before the third, so
    // the finished download has not been noticed yet.
    main.advance(3999ms);
    EXPECT_FALSE(app.session().settings().showLabels);
    main.advance(1ms);
    EXPECT_TRUE(app.session().settings().showLabels);
    EXPECT_EQ(app.session().settingsBackoff().seconds, 1);
    // The looks at the start, at 2 s and at 6 s still found the file pending, hence at least three
    // requests.
    EXPECT_GE(downloads.size(), 3u);
}

// MARK: Extensions

TEST_F(ControllerFixture, TheLaterOfTwoQuickLoadsWins) {
    writePackage(local, "A.zozuvidozi", "a.one", 1);
    auto& app = makeLocal();
    app.session().loadExtensions();
    // One load comes from the constructor and one from the call above. Both are queued before
    // either runs, so the first is already out of date when it finishes and may not call the hook.
    EXPECT_EQ(background.pendingCount(), 2u);
    settle();
    EXPECT_EQ(count(hooks, "extensions"), 1);
    ASSERT_EQ(app.session().extensions().size(), 1u);
}

TEST_F(ControllerFixture, AppliedExtensionsAreLoggedOnceAndAnUnchangedReloadDoesNothing) {
    // Written in reverse order, while the log line below has to name a.one first. The last
    // argument is the number of actions, so 2 + 1 gives the 3 items expected.
    writePackage(local, "B.zozuvidozi", "b.two", 2);
    writePackage(local, "A.zozuvidozi", "a.one", 1);
    auto& app = makeLocal();
    settle();
    EXPECT_EQ(app.session().extensionItems().size(), 3u);
    EXPECT_EQ(count(logged(), "[Extensions] 적재한 확장 2개, 액션 3개: a.one, b.two"), 1);
    hooks.clear();
    // The whole log is compared, so any extra line from the second load fails the test, not just a
    // repeat of the summary.
    const auto before = logged();
    app.session().loadExtensions();
    settle();
    EXPECT_TRUE(hooks.empty());
    EXPECT_EQ(logged(), before);
}

TEST_F(ControllerFixture, ClosingTheBarReleasesDynamicListsOnlyAfterAFilling) {
    auto& app = makeLocal();
    settle();
    FakeJSRuntime runtime;
    // Builds a loaded package by hand, without files, and gives it a fake script host that counts
    // its releases. The same entitlements go to the package and to the host so that the two agree.
    const auto withHost = [&](const std::string& identifier, std::vector<std::string> entitlements) {
        ExtensionPackage package(identifier, identifier, local / identifier);
        package.entitlements = entitlements;
        package.jsHost = runtime.makeHost(package.directory, identifier, entitlements);
        return LoadedExtension(package.directory, LoadedExtension::Result(package), 0, false);
    };
    app.session().applyLoadedExtensions(
        {withHost("dyn.ext", {"Dynamic"}), withHost("plain.ext", {"network"})}, false);
    // The queue has to be empty before the first close, so that what the closes cause can be told
    // apart from what the loading left.
    settle();
    // A braced list is evaluated from left to right, so host 0 belongs to dyn.ext and host 1 to
    // plain.ext.
    auto& dynamic = *runtime.hosts[0];
    auto& plain = *runtime.hosts[1];

    struct Case {
        const char* what;
        std::function<void()> before;
        int releases;
    };
    // The cases build on each other and their order matters: releases is the running total. A
    // close during a filling adds nothing, the close after its end gives 1, a close with nothing
    // new stays at 1, and another full filling gives 2.
    const std::vector<Case> cases = {
        {"nothing filled since the last release", [] {}, 0},
        {"a filling still running", [&] { app.clicks().releasePolicy().beginPopulate(); }, 0},
        {"the filling ended", [&] { app.clicks().releasePolicy().endPopulate(); }, 1},
        {"closed again without a filling", [] {}, 1},
        {"filled once more",
         [&] {
             app.clicks().releasePolicy().beginPopulate();
             app.clicks().releasePolicy().endPopulate();
         },
         2},
    };
    for (const Case& c : cases) {
        c.before();
        parts.panel->onClosed();
        settle();
        EXPECT_EQ(dynamic.releaseCount(), c.releases) << c.what;
    }
    EXPECT_EQ(plain.releaseCount(), 0) << "only extensions with dynamic lists";

    // Two closes in a row: the second release starts only once the first has finished; both run.
    for (int close = 0; close < 2; ++close) {
        // Each close gets a finished filling of its own, so neither can be skipped as unneeded.
        // The total goes from 2 to 4.
        app.clicks().releasePolicy().beginPopulate();
        app.clicks().releasePolicy().endPopulate();
        parts.panel->onClosed();
    }
    EXPECT_EQ(background.pendingCount(), 1u) << "the second is queued when the first finishes";
    settle();
    EXPECT_EQ(dynamic.releaseCount(), 4);
}

TEST_F(ControllerFixture, StoreNamesAreFetchedOnlyWhenStaleOrNameless) {
    // The entry has a name in one language, which is enough for the cached index to count as
    // having names.
    StoreEntry named;
    named.names = StoreEntry::LanguageTexts{{"ko", "이름"}};
    struct Case {
        std::chrono::hours age;
        bool withNames;
        int fetches;
    };
    // The first two rows put the age limit between 23 and 25 hours. The third is fresh at 1 hour
    // but has no names, so age alone does not decide.
    const Case cases[] = {{23h, true, 0}, {25h, true, 1}, {1h, false, 1}};
    for (const auto& c : cases) {
        // A new index sets the fetch counter back to zero, so each row is counted by itself.
        storeIndex = FakeStoreIndex{};
        storeIndex.cached = StoreIndexSource::CachedIndex{
            clock.now() - c.age, c.withNames ? std::vector{named} : std::vector<StoreEntry>{}};
        writePackage(local, "A.zozuvidozi", "a.one", 1);
        makeLocal();
        settle();
        EXPECT_EQ(storeIndex.fetches, c.fetches) << c.age.count();
    }
}

// MARK: Save

TEST_F(ControllerFixture, SaveMergesAnotherDevicesChange) {
    // A three-way merge: the base is what this controller saved last, the other device changed
    // focusPaste and this edit changes autoCopyOnDrag. The edit still carries the old focusPaste,
    // so writing it out whole would undo the other device's change.
    auto& app = makeLocal();
    settle();
    auto first = app.session().settings();
    first.showLabels = true;
    ASSERT_TRUE(app.session().saveSettings(first));
    // Another device switches focus paste on.
    auto theirs = first;
    theirs.focusPaste = !first.focusPaste;
    clock.advance(2s);
    // The extra newline makes this text differ from the encoder's output. The exact comparison
    // below therefore also shows that the save wrote the file anew.
    writeFile(VelmoPaths::settingsURL(local), SettingsStore::encode(theirs) + "\n");
    hooks.clear();
    auto edited = first;
    edited.autoCopyOnDrag = !first.autoCopyOnDrag;
    ASSERT_TRUE(app.session().saveSettings(edited));
    EXPECT_EQ(app.session().settings().focusPaste, theirs.focusPaste);
    EXPECT_EQ(app.session().settings().autoCopyOnDrag, edited.autoCopyOnDrag);
    EXPECT_EQ(settingsText(local), SettingsStore::encode(app.session().settings()));
    // "cleared" is called during the save. The merged values reach the window through "settings"
    // once the main queue runs, after saveSettings has returned.
    EXPECT_EQ(hooks, (std::vector<std::string>{"cleared"}));
    main.runAll();
    EXPECT_EQ(hooks, (std::vector<std::string>{"cleared", "settings"}));

    // With nobody else writing, success calls no settings hook; an unchanged edit calls none.
    hooks.clear();
    auto again = app.session().settings();
    again.showLabels = false;
    ASSERT_TRUE(app.session().saveSettings(again));
    // Saving the same values a second time succeeds without doing anything: "cleared" is counted
    // once below for the two calls.
    EXPECT_TRUE(app.session().saveSettings(again));
    main.runAll();
    EXPECT_EQ(hooks, (std::vector<std::string>{"cleared"}));
}

TEST_F(ControllerFixture, SecretsStayOutOfTheFileButInMemory) {
    writePackage(local, "S.zozuvidozi", "sec.ext", 1,
                 "options:\n  - {identifier: token, type: secret}\n  - {identifier: lang, type: string}\n");
    auto& app = makeLocal();
    // The package has to be loaded before the save, because its options list is what declares
    // token a secret.
    settle();
    auto edited = settingsFrom(R"({"extensionOptions": {"sec.ext": {"token": "s3cr3t", "lang": "ko"}}})");
    ASSERT_TRUE(app.session().saveSettings(edited));
    EXPECT_EQ(settingsText(local).find("s3cr3t"), std::string::npos);
    // The ordinary option has to be in the file. Otherwise leaving out the whole group would also
    // pass the check for the secret.
    EXPECT_NE(settingsText(local).find("\"lang\""), std::string::npos);
    // Both options stay in memory, so the extension can still use its secret after the save.
    EXPECT_EQ(app.session().settings().extensionOptions.at("sec.ext").size(), 2u);
}

TEST_F(ControllerFixture, AFailedWriteReportsAfterRestoringTheWindow) {
    auto& app = makeLocal();
    settle();
    hooks.clear();
    fs::create_directories(VelmoPaths::settingsURL(local)); // settings.json is a folder
    // With the bar showing and an edit that switches the app off, a success would dismiss the bar
    // and move the token. Both have to stay untouched, since the switch never took effect.
    parts.panel->visible = true;
    auto edited = app.session().settings();
    edited.enabled = false;
    EXPECT_FALSE(app.session().saveSettings(edited));
    // An assertion that ends the test, because the next lines index into the list.
    ASSERT_EQ(hooks.size(), 2u);
    EXPECT_EQ(hooks[0], "settings");
    EXPECT_TRUE(hooks[1].starts_with("rejected: ")) << hooks[1];
    EXPECT_TRUE(app.session().settings().enabled);
    EXPECT_EQ(parts.panel->dismissals, 0);
    EXPECT_EQ(app.state().contextToken(), 0);
}

TEST_F(ControllerFixture, AnUndecodableFileOfAnotherWriterIsSetAsideBeforeTheSave) {
    auto& app = makeLocal();
    settle();
    // Cut off in the middle of a value, so there are no settings in it to merge with.
    const std::string theirs = "{\"enabled\": tru";
    writeFile(VelmoPaths::settingsURL(local), theirs);
    auto edited = app.session().settings();
    edited.showLabels = true;
    ASSERT_TRUE(app.session().saveSettings(edited));
    std::vector<std::string> kept;
    // The name of the kept copy has a varying end, so the folder is searched by its beginning.
    // Comparing the whole list shows that there is exactly one copy and that it has the other
    // writer's bytes unchanged.
    for (const auto& entry : fs::directory_iterator(local)) {
        if (entry.path().filename().string().starts_with("settings.corrupt-")) {
            kept.push_back(Files::readAll(entry.path()).value_or(""));
        }
    }
    EXPECT_EQ(kept, (std::vector<std::string>{theirs}));
    EXPECT_EQ(settingsText(local), SettingsStore::encode(edited));
}

TEST_F(ControllerFixture, AFileThatCanBeNeitherKeptNorOverwrittenEndsTheSave) {
    std::vector<std::pair<fs::path, fs::path>> tried;
    // Takes the place of the step that moves a file out of the way: it notes both paths and
    // reports failure, leaving the file where it is.
    setAside = [&](const fs::path& file, const fs::path& aside) {
        tried.emplace_back(file, aside);
        return false;
    };
    auto& app = makeLocal();
    settle();
    hooks.clear();
    const std::string theirs = "{\"enabled\": tru";
    writeFile(VelmoPaths::settingsURL(local), theirs);
    auto edited = app.session().settings();
    edited.showLabels = true;
    EXPECT_FALSE(app.session().saveSettings(edited));
    // One attempt is enough. A save that went on after the failure would overwrite the last copy
    // of the other writer's text.
    ASSERT_EQ(tried.size(), 1u);
    EXPECT_TRUE(tried[0].second.filename().string().starts_with("settings.corrupt-"));
    EXPECT_EQ(settingsText(local), theirs) << "the other writer's file is still there";
    ASSERT_EQ(hooks.size(), 2u);
    EXPECT_EQ(hooks[0], "settings");
    EXPECT_EQ(hooks[1], "rejected: " + L10n::f("settings.rejected.saveFailed",
                                               {dataRootErrorMessage(SettingsSaveError(
                                                   SettingsStoreError::corruptOriginalPreserved))}));
    EXPECT_FALSE(app.session().settings().showLabels);
}

TEST_F(ControllerFixture, ReturningCloudDriveBringsTheEarlierProductsFolderAlong) {
    const fs::path earlier = drive / "Zub";
    auto& app = make(local, SyncEditGate{.cloudUnavailable = true});
    // The data folder is not created here and the local one has no settings, so showLabels can be
    // true at the end just because this file was brought along.
    writeFile(VelmoPaths::settingsURL(earlier),
              SettingsStore::encode(settingsFrom("{\"showLabels\": true}")));
    // The first look for the missing drive comes after 2 s.
    main.advance(2s);
    settle();
    EXPECT_EQ(app.session().dataRoot(), cloud);
    EXPECT_FALSE(fs::exists(earlier));
    EXPECT_TRUE(app.session().settings().showLabels);
}

// MARK: Sense growth and habits

TEST_F(ControllerFixture, GrowthAndHabitsComeFromTheSharedCaseStore) {
    // A catalogue for this test, so that the process-wide one stays as it is. It answers with an
    // empty list, not with nullopt, and ignores what it is told.
    SenseIntentCatalog::Catalog catalog{
        [] { return std::optional<std::vector<SenseIntentInfo>>(std::vector<SenseIntentInfo>{}); },
        [](std::string_view, std::string_view) {}};
    SenseStoreOptions options;
    options.catalog = &catalog;
    // No name counts as an existing intent, so the proposed trackParcel is new.
    options.isIntent = [](std::string_view) { return false; };
    // The test fills the same store object that the controller is later given, and both use the
    // fake clock.
    senseStore = std::make_shared<SenseStore>(
        folder.path() / "sense.db", nullptr, 100, nullptr, [this] { return clock.now(); }, options);
    const SenseSignature situation("org.app", "org.app|en|short|");
    SenseLearning learned;
    learned.recordShown(situation, {"act"}, clock.now());
    learned.recordAccepted(situation, "act", clock.now());
    senseStore->saveLearning(learned);
    senseStore->recordProposal(
        SenseProposalKind::intent, "track",
        SenseProposals::intentPayload("trackParcel", "택배", "Track parcel", std::nullopt), "chatgpt");
    // What was recorded has to be in place before the controller reads it.
    senseStore->flush();

    // Sense mode on at the start: the store and what it learned are there before any selection.
    writeFile(VelmoPaths::settingsURL(local), R"({"sense": {"enabled": true}})");
    auto& app = makeLocal();
    // No settle() comes before this, so the store was opened while the controller was being built.
    EXPECT_EQ(senseStoreOpens, 1);
    EXPECT_EQ(app.senseLearning, learned);
    const auto growth = app.senseGrowthSnapshot();
    ASSERT_EQ(growth.proposals.size(), 1u);
    const std::int64_t id = growth.proposals[0].id;
    EXPECT_TRUE(app.acceptSenseProposal(id));
    // The first acceptance used the proposal up. The second has to fail and be logged as a
    // failure, not add the intent again.
    EXPECT_FALSE(app.acceptSenseProposal(id));
    const std::string head = "[Velmo] 센스 제안 " + std::to_string(id) + " 받아들이기: ";
    EXPECT_EQ(count(logged(), head + "더함"), 1);
    EXPECT_EQ(count(logged(), head + "실패"), 1);
    EXPECT_TRUE(app.senseGrowthSnapshot().proposals.empty());

    EXPECT_FALSE(SenseSessionDecision::habitLookup(false, app.senseLearning, situation, clock.now()))
        << "learning off: no habits";
    const auto lookup = SenseSessionDecision::habitLookup(true, app.senseLearning, situation, clock.now());
    ASSERT_TRUE(lookup);
    const auto before = (*lookup)("act");
    ASSERT_TRUE(before);
    // One showing and one acceptance at the same moment give a full weight of 1.
    EXPECT_DOUBLE_EQ(before->second, 1);
    // The live data changes after the lookup was made. A lookup that referred to it would now give
    // another answer in the middle of a decision.
    app.senseLearning.recordAccepted(situation, "act", clock.now());
    EXPECT_EQ((*lookup)("act"), before) << "a lookup keeps the habits of its own decision";
    EXPECT_EQ((*lookup)("other"), std::nullopt);
}

// With sense mode off the store stays shut through the start and the extensions' load; the first
// request that reads it opens it, once, with the habits learned.
TEST_F(ControllerFixture, SenseModeOffOpensTheCaseStoreOnFirstUse) {
    senseStore = std::make_shared<SenseStore>(folder.path() / "sense.db", nullptr, 100, nullptr,
                                              [this] { return clock.now(); });
    const SenseSignature situation("org.app", "org.app|en|short|");
    SenseLearning learned;
    learned.recordShown(situation, {"act"}, clock.now());
    senseStore->saveLearning(learned);
    writePackage(local, "One.zozuvidozi", "com.one", 1);
    auto& app = makeLocal();
    settle();
    // The extensions must really have loaded, or a count of zero openings would say nothing about
    // that load.
    ASSERT_EQ(app.session().extensions().size(), 1u);
    EXPECT_EQ(senseStoreOpens, 0);
    // The habit is in the store but not in memory, which shows that nothing has read it yet.
    EXPECT_TRUE(app.senseLearning.entries.empty());

    EXPECT_TRUE(app.senseGrowthSnapshot().proposals.empty());
    EXPECT_EQ(senseStoreOpens, 1);
    // The request was for proposals, yet the opening brought in the learned habits as well.
    EXPECT_EQ(app.senseLearning, learned);
    (void)app.senseStore();
    EXPECT_EQ(senseStoreOpens, 1);
}

// An extension names the user's own intents. Packages keep only the intents the catalogue knows as
// they are read, so whenever the catalogue learns or forgets one (the store's late opening, an
// accepted proposal, a switch) the extensions are read again.
TEST_F(ControllerFixture, ExtensionIntentsFollowTheCatalogue) {
    const SenseIntentInfo parcel{"trackParcel", "택배",       "Track parcel", "tools",
                                 std::nullopt,  std::nullopt, "user"};
    senseStore = std::make_shared<SenseStore>(folder.path() / "sense.db", nullptr, 100, nullptr,
                                              [this] { return clock.now(); });
    // Adding the intent stores it and also makes it known to the process-wide catalogue, which is
    // why it is taken out again below.
    ASSERT_TRUE(senseStore->rules().addIntent(parcel));
    senseStore->recordProposal(
        SenseProposalKind::intent, "draft",
        SenseProposals::intentPayload("draftNote", "메모", "Draft a note", std::nullopt), "chatgpt");
    senseStore->flush();
    // This process has not opened the store yet, so its catalogue does not know the user's intent.
    ASSERT_TRUE(SenseIntentCatalog::unregister(parcel.id));
    // Stands for the late opening: it counts itself and then loads the stored rules into the
    // catalogue, which is the moment trackParcel becomes known.
    lazySenseStore = LazySenseStore([this] {
        ++senseStoreOpens;
        senseStore->rules().bootstrap(SenseIntentCatalog::bundledIntents());
        return senseStore;
    });
    // Three kinds of name: trackParcel is the user's own and already stored, draftNote exists just
    // as a proposal, and translate is known from the start.
    writePackage(local, "One.zozuvidozi", "com.one", 1,
                 "intents:\n  - trackParcel\n  - draftNote\n  - translate\n");
    auto& app = makeLocal();
    settle();
    using List = std::vector<std::string>;
    // Looks the package up anew on each call, since a reload replaces the list. Without a usable
    // package it returns a marker text, so a failed comparison prints the cause and nothing is
    // dereferenced.
    auto intents = [&]() -> List {
        const auto& loaded = app.session().extensions();
        if (loaded.size() != 1 || !loaded[0].package()) return {"no package"};
        return loaded[0].package()->senseIntents;
    };
    EXPECT_EQ(intents(), List{"translate"});

    // Asking for the proposals is what opens the store. The snapshot is a value, so its proposal
    // can still be used after the reload that settle() carries out.
    const auto growth = app.senseGrowthSnapshot();
    settle();
    EXPECT_EQ(senseStoreOpens, 1);
    EXPECT_EQ(intents(), (List{"trackParcel", "translate"})) << "the store's late opening";
    ASSERT_EQ(growth.proposals.size(), 1u);
    ASSERT_TRUE(app.acceptSenseProposal(growth.proposals[0].id));
    settle();
    // The result follows the order in the package, not the order in which the catalogue learned
    // the names.
    EXPECT_EQ(intents(), (List{"trackParcel", "draftNote", "translate"})) << "an accepted proposal";
    app.setSenseIntentEnabled(parcel.id, false);
    settle();
    EXPECT_EQ(intents(), (List{"draftNote", "translate"})) << "a switch";
    app.setSenseIntentEnabled(parcel.id, true);
    settle();
    EXPECT_EQ(intents(), (List{"trackParcel", "draftNote", "translate"})) << "a switch";
    // The catalogue is shared by the whole process, so names left in it would change the results
    // of later tests.
    SenseIntentCatalog::unregister(parcel.id);
    SenseIntentCatalog::unregister("draftNote");
}

// MARK: Debug mode and texts

TEST_F(ControllerFixture, GreetingFollowsSenseMode) {
    auto& app = makeLocal();
    // Debug mode is still off, so this call shows nothing and adds no entry to the list compared
    // at the end.
    app.senseDebug().showGreeting();
    EXPECT_TRUE(parts.debugWindow->shown.empty());
    ASSERT_TRUE(DebugMode::setEnabled(true, defaults));
    app.senseDebug().showGreeting();
    auto edited = app.session().settings();
    edited.sense.enabled = true;
    // The save itself shows no greeting: the list below has exactly two entries, one from each
    // call made while debug mode was on.
    ASSERT_TRUE(app.session().saveSettings(edited));
    app.senseDebug().showGreeting();
    const std::string head = "Velmo " + std::string(VelmoInfo::version) + " · 센스 디버그\n\n센스 모드: ";
    const std::string tail = "\n글을 드래그하면 여기에 판단 과정이 나옵니다.";
    EXPECT_EQ(parts.debugWindow->shown,
              (std::vector<std::string>{head + "꺼짐" + tail, head + "켜짐" + tail}));
}

TEST_F(ControllerFixture, LaunchArgumentKeepsDebugOnThroughAToggle) {
    arguments = {"velmo", "--debug-sense"};
    NotificationCenter center;
    auto& app = makeLocal();
    app.senseDebug().observe(center);
    app.senseDebug().trace("① line");
    // The toggle turns off the stored switch, but the argument still holds debug mode on. The
    // notice therefore says off, while the window stays open and the trace is kept.
    app.senseDebug().toggle(center);
    main.runAll();
    // Off leaves the key without a value; it is not stored as false.
    EXPECT_FALSE(defaults.boolValue(DebugMode::senseKey).has_value());
    ASSERT_EQ(parts.notice->shown.size(), 1u);
    EXPECT_EQ(parts.notice->shown[0].text, L10n::t("debug.toggle.off"));
    EXPECT_EQ(parts.notice->shown[0].symbol, "wrench.and.screwdriver");
    EXPECT_EQ(parts.debugWindow->orderedOut, 0);
    EXPECT_EQ(app.senseDebug().traceLines(), (std::vector<std::string>{"① line"}));
}

TEST_F(ControllerFixture, TurningDebugOffClearsTheTrace) {
    NotificationCenter center;
    ASSERT_TRUE(DebugMode::setEnabled(true, defaults));
    auto& app = makeLocal();
    app.senseDebug().observe(center);
    // Observing twice must not register twice: the window is ordered out once below, where two
    // observers would do it two times.
    app.senseDebug().observe(center);
    app.senseDebug().trace("① line");
    app.senseDebug().updateWindow({"① line"});
    // The update takes over the current context token, which is still 0. Turning debug mode off
    // puts it back to -1.
    EXPECT_EQ(app.senseDebug().lastToken(), 0);
    app.senseDebug().toggle(center);
    main.runAll();
    EXPECT_EQ(parts.debugWindow->orderedOut, 1);
    EXPECT_TRUE(app.senseDebug().traceLines().empty());
    EXPECT_TRUE(app.senseDebug().lastLines().empty());
    EXPECT_EQ(app.senseDebug().lastToken(), -1);
    EXPECT_EQ(parts.notice->shown.back().symbol, "wrench.and.screwdriver");
    app.senseDebug().toggle(center);
    main.runAll();
    EXPECT_EQ(parts.notice->shown.back().symbol, "wrench.and.screwdriver.fill");
    EXPECT_EQ(parts.debugWindow->shown.size(), 2u); // the window update, then the greeting
}

TEST(PointerNoticeTest, StaysFourPointsInsideTheVisibleFrame) {
    const Rect visible{0, 0, 1000, 800};
    const Size size{100, 30};
    struct Case {
        Point mouse;
        Point origin;
    };
    // The notice is 30 high and ends 4 above the pointer: 400 - 30 - 4 = 366, and 500 - 100 / 2 =
    // 450 centres it. Near the left edge 10 - 50 = -40 becomes 4. Near the right edge 945 becomes
    // 1000 - 100 - 4 = 896.
    const Case cases[] = {
        {{500, 400}, {450, 366}}, // 34 points above the pointer, centred
        {{10, 400}, {4, 366}},    {{995, 400}, {896, 366}},
        {{500, 10}, {450, 4}}, // pushed down below the top margin
        {{500, 800}, {450, 766}},
    };
    for (const auto& c : cases) {
        const Rect frame =
            NoticePlacement::frame(size, SenseDebugMode::pointerNoticeAnchor(c.mouse), visible);
        EXPECT_EQ(Point(frame.x, frame.y), c.origin) << c.mouse.x << "," << c.mouse.y;
        EXPECT_EQ(Size(frame.width, frame.height), size);
    }
}

TEST_F(ControllerFixture, DebugWindowHeaderNamesTheTimeAndTheFrontApplication) {
    auto& app = makeLocal();
    screens.front = std::nullopt;
    app.senseDebug().updateWindow({"① a", "② b"});
    ASSERT_EQ(parts.debugWindow->shown.size(), 1u);
    const auto& text = parts.debugWindow->shown[0];
    // The time differs from run to run, so just the end is compared, with a question mark where
    // the name of the missing application would be. The next check makes sure that something
    // stands before it.
    EXPECT_TRUE(text.ends_with(" · ?\n\n① a\n② b")) << text;
    EXPECT_GT(text.find(" · ?"), 0u);
}

TEST_F(ControllerFixture, MissingConfigurationIsEnglishInTheMessageAndLocalisedInTheAlert) {
    auto& app = makeLocal();
    Localizer::shared().setChoice(AppLanguage::ko);
    // Korean is chosen at this point, so English text here shows that the message ignores the
    // chosen language, while the alert follows it.
    const std::string english = dataRootErrorMessage(ExtensionLoadError::noConfig());
    app.session().presentError(ExtensionLoadError::noConfig(), "제목");
    // The choice is shared by the whole process and is put back before the first check, so a
    // failed assertion cannot leave it set for other tests.
    Localizer::shared().setChoice(AppLanguage::system);
    EXPECT_EQ(english, L10n::logText("error.extension.noConfig"));
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].first, "제목");
    EXPECT_NE(alerts.shown[0].second, english);
    // An error that brings its own text is passed on word for word.
    EXPECT_EQ(dataRootErrorMessage(ExtensionLoadError::invalidText("own words")), "own words");
}

TEST_F(ControllerFixture, BlockedEditWithAlertShowsTheGateMessage) {
    auto& app = make(local, SyncEditGate{.busy = true, .cloudUnavailable = false});
    // The first argument asks for the alert. With false, as in the tests above, the edit is
    // blocked without one.
    EXPECT_TRUE(app.session().editsBlocked(true, "title"));
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0], std::make_pair(std::string("title"), SyncEditGate::busyNotice()));
    EXPECT_EQ(count(logged(), "[iCloud] 편집 차단: " + SyncEditGate::busyNotice()), 1);
}

// MARK: Store submissions

TEST_F(ControllerFixture, SubmissionsRoundTripWithTheTokenInTheVault) {
    auto& app = makeLocal();
    StoreSubmissionRecord record;
    record.id = "sub-1";
    record.token = "t0ken";
    record.kind = "new";
    record.submittedAt = Time::fromSecondsSinceReferenceDate(123.456);
    // The second record covers the other branch: no token, but a status, a reason and a time of
    // checking.
    StoreSubmissionRecord bare = record;
    bare.token.reset();
    bare.status = StoreSubmissionRecord::ReviewStatus::rejected;
    bare.reason = "broken";
    bare.checkedAt = Time::fromSecondsSinceReferenceDate(200.5);
    app.maker().saveStoreSubmissions({{"a.one", record}, {"b.two", bare}});
    // The collection is stored as JSON text within one value. The token must not appear in it,
    // while the fraction of the second must, or the times would not compare equal after loading.
    const std::string stored = *defaults.value(StoreSubmissions::defaultsKey)->stringPayload();
    EXPECT_EQ(stored.find("t0ken"), std::string::npos);
    EXPECT_NE(stored.find("123.456"), std::string::npos);
    EXPECT_EQ(vault->read(StoreSubmissions::tokenAccount("a.one")), "t0ken");
    // Two records are saved with a single request to flush.
    EXPECT_EQ(flushRequests, 1);
    auto loaded = app.maker().loadStoreSubmissions();
    // Loading joins the token from the vault to its record again, and the record without one stays
    // without.
    EXPECT_EQ(loaded, (StoreSubmissions::Collection{{"a.one", record}, {"b.two", bare}}));
}

TEST_F(ControllerFixture, UnusableSubmissionsLoadEmpty) {
    auto& app = makeLocal();
    // In order: not JSON, an array at the top, an unknown status, a missing submission time, and a
    // valid but empty collection. All have to give an empty result and not an error.
    const char* stored[] = {
        "not json",
        R"([])",
        R"({"a": {"id": "1", "kind": "new", "submittedAt": 1, "status": "archived"}})",
        R"({"a": {"id": "1", "kind": "new", "status": "pending"}})",
        R"({})",
    };
    for (const char* value : stored) {
        ASSERT_TRUE(defaults.set(StoreSubmissions::defaultsKey, JSONValue(value)));
        EXPECT_TRUE(app.maker().loadStoreSubmissions().empty()) << value;
    }
}

} // namespace

} // namespace velmo
