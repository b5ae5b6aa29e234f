/*
 * Checks how the extension folders under one root become an ordered list of loaded or failed
 * entries, and how results are reused between loads. The folder tests write packages or iCloud
 * placeholders, call loadAll, and compare order, outcome, log lines and requested downloads. Reuse
 * shows in evaluatedHosts(), which gains a host when a module package is read afresh, so its size
 * tells a cached result from a new read. Further tests take the parts singly: the cache table, the
 * folder signature that reveals a change, the state signature, the entitlement check and the
 * stored host identifier.
 */
#include "Base/Defaults.h"
#include "Base/UUID.h"
#include "Support/LibraryFixture.h"
#include "Sync/CloudFiles.h"

#include <algorithm>

namespace velmo {

namespace {

// Keeps the order of the list, because the tests compare the order of folders as well as their
// names. A placeholder appears here under the name of the folder it stands for.
std::vector<std::string> folderNames(const std::vector<LoadedExtension>& loaded) {
    std::vector<std::string> found;
    for (const auto& entry : loaded)
        found.push_back(entry.directory.filename().string());
    return found;
}

std::string outcome(const LoadedExtension& entry) {
    return (entry.package() ? "ok:" + entry.package()->identifier : "fail:" + entry.result().error().key) +
           (entry.isSyncing ? " syncing" : "");
}

using LoadTest = LibraryFixture;

TEST_F(LoadTest, FoldersComeInFileBrowserOrderWithPlaceholdersAndWithoutHiddenItems) {
    // Each identifier must be unique, or one folder would supersede another. It takes the first
    // two characters and the one before the eleven-character suffix: "Tool 10" gives "To0", "Tool
    // 2" gives "To2".
    for (const char* folder :
         {"Tool 10.zozuvidozi", "apple.zozuvidozi", "Tool 2.zozuvidozi", "Banana.ZOZUVIDOZI"})
        writePackage(folder, std::string("com.example.") + folder[0] + folder[1] +
                                 folder[std::string(folder).size() - 12]);
    writePackage(".Hidden.zozuvidozi", "com.example.hidden");
    // The package inside is complete, but the folder name starts with a dot, so it must not be
    // listed.
    writePackage(".zub-commit-1700000000000-" + std::string(hostID) + "-" + LibraryUUID::make(),
                 "com.example.half");
    writePackage("Other.folder", "com.example.other");
    // A placeholder is the real name with a dot in front and ".icloud" behind. The first stands
    // for Cherry.zozuvidozi and is listed; the second stands for the hidden .Secret.zozuvidozi and
    // the third for a plain text file, so neither is listed or requested.
    writeFile(root / ".Cherry.zozuvidozi.icloud", "");
    writeFile(root / "..Secret.zozuvidozi.icloud", "");
    writeFile(root / ".notes.txt.icloud", "");

    auto loaded = library.loadAll({"en"});
    // Case is ignored and digits compare by value. Plain byte order would put "Banana" before
    // "apple" and "Tool 10" before "Tool 2".
    EXPECT_EQ(folderNames(loaded),
              (std::vector<std::string>{"apple.zozuvidozi", "Banana.ZOZUVIDOZI", "Cherry.zozuvidozi",
                                        "Tool 2.zozuvidozi", "Tool 10.zozuvidozi"}));
    ASSERT_EQ(loaded.size(), 5u);
    EXPECT_EQ(outcome(loaded[2]), "fail:sync.downloading syncing");
    // The entry carries the path the folder will have once downloaded, while the request below
    // goes to the placeholder file itself.
    EXPECT_EQ(loaded[2].directory, root / "Cherry.zozuvidozi");
    EXPECT_EQ(requested, std::vector<fs::path>{root / ".Cherry.zozuvidozi.icloud"});
    for (std::size_t i : {0u, 1u, 3u, 4u})
        EXPECT_TRUE(loaded[i].package()) << loaded[i].directory;
}

// An empty root and a root that does not exist give the same empty list, and neither counts as
// something to download.
TEST_F(LoadTest, MissingOrEmptyRootGivesNothing) {
    EXPECT_TRUE(library.loadAll({"en"}).empty());
    fs::remove_all(root);
    EXPECT_TRUE(library.loadAll({"en"}).empty());
    EXPECT_TRUE(requested.empty());
}

TEST_F(LoadTest, PendingDataRootIsRequestedAndNothingLoads) {
    writePackage("Tool.zozuvidozi", "com.example.tool");
    // Both folders are marked as not downloaded, yet only the outer one may be requested. The
    // complete package under the root is not loaded while that is pending.
    dataless = {dataRoot, root};
    EXPECT_TRUE(library.loadAll({"en"}).empty());
    EXPECT_EQ(requested, std::vector<fs::path>{dataRoot});
    EXPECT_TRUE(library.isRootPending(false));
}

// One pending item anywhere in a package is enough to fail the whole folder as syncing, even
// though its configuration is already on disk.
TEST_F(LoadTest, FolderWithContentInTheCloudIsSyncingAndEveryPendingItemRequested) {
    const fs::path tool = writePackage("Tool.zozuvidozi", "com.example.tool");
    writeFile(tool / ".icon.png.icloud", "");
    writeFile(tool / "lib" / "helper.js", "");
    // The folder lib is requested as a whole; helper.js inside it gets no request of its own.
    dataless = {tool / "lib"};
    auto loaded = library.loadAll({"en"});
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(outcome(loaded[0]), "fail:sync.downloading syncing");
    // Sorted because the order of the requests is not part of what is checked.
    std::sort(requested.begin(), requested.end());
    EXPECT_EQ(requested, (std::vector<fs::path>{tool / ".icon.png.icloud", tool / "lib"}));
}

// The name alone marks a conflict copy: the two packages have different identifiers. "Tool 2"
// loads normally while it stands alone and is left out once "Tool" exists beside it.
TEST_F(LoadTest, ConflictCopyIsSkippedOnlyBesideItsOriginalAndLoggedOnce) {
    writePackage("Tool 2.zozuvidozi", "com.example.copy");
    EXPECT_EQ(folderNames(library.loadAll({"en"})), std::vector<std::string>{"Tool 2.zozuvidozi"});

    writePackage("Tool.zozuvidozi", "com.example.tool");
    EXPECT_EQ(folderNames(library.loadAll({"en"})), std::vector<std::string>{"Tool.zozuvidozi"});
    EXPECT_EQ(folderNames(library.loadAll({"en"})), std::vector<std::string>{"Tool.zozuvidozi"});
    // Two loads have skipped the copy by now, so a count of one shows that the message is not
    // repeated on later loads.
    const auto lines = logged();
    EXPECT_EQ(
        std::count(lines.begin(), lines.end(), "[iCloud] iCloud 충돌 사본을 무시합니다: Tool 2.zozuvidozi"),
        1);
}

// Folders that share an identifier are ranked by the date of their configuration. The loser stays
// in the list as a failed entry whose argument names the winner, so positions still follow folder
// order.
TEST_F(LoadTest, NewestFolderOfAnIdentifierWinsAndTheLoserIsLoggedOnce) {
    const fs::path a = writePackage("A.zozuvidozi", "com.example.same");
    const fs::path b = writePackage("B.zozuvidozi", "com.example.same");
    const fs::path broken = root / "C.zozuvidozi";
    writeFile(broken / "Config.yaml", "identifier: [broken\n");
    setModified(a / "Config.yaml", std::chrono::seconds(2'000'000'000));
    setModified(b / "Config.yaml", std::chrono::seconds(1'000'000'000));
    // The broken folder is the newest of the three. It yields no package and so must not supersede
    // A or B.
    setModified(broken / "Config.yaml", std::chrono::seconds(2'100'000'000));

    // The second round runs on unchanged folders. The verdicts must be the same, and the log line
    // counted below must not appear a second time.
    for (int load = 0; load < 2; ++load) {
        auto loaded = library.loadAll({"en"});
        ASSERT_EQ(loaded.size(), 3u);
        EXPECT_EQ(outcome(loaded[0]), "ok:com.example.same");
        EXPECT_EQ(loaded[1].result().error(),
                  ExtensionLoadError::invalid("error.extension.supersededBy", {std::string("A.zozuvidozi")}));
        EXPECT_FALSE(loaded[1].isSyncing);
        EXPECT_FALSE(loaded[2].package());
    }
    const std::string line =
        "[Extensions] 같은 식별자의 확장이 여럿입니다. A.zozuvidozi만 사용하고 B.zozuvidozi은(는) "
        "쓰지 않습니다";
    const auto lines = logged();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1);

    // With equal dates the greater folder name is taken first.
    setModified(b / "Config.yaml", std::chrono::seconds(2'000'000'000));
    // Nothing in A has changed since the last load, yet it turns from winner to loser. Whether a
    // folder is superseded therefore has to be decided on each load and cannot be kept with its
    // cached result.
    auto loaded = library.loadAll({"en"});
    EXPECT_EQ(outcome(loaded[1]), "ok:com.example.same");
    EXPECT_EQ(loaded[0].result().error().args, std::vector<ErrorArg>{std::string("B.zozuvidozi")});

    // A folder that now holds another identifier takes no part any more.
    writePackage("A.zozuvidozi", "com.example.other");
    loaded = library.loadAll({"en"});
    EXPECT_EQ(outcome(loaded[0]), "ok:com.example.other");
    EXPECT_EQ(outcome(loaded[1]), "ok:com.example.same");
}

// Follows one package through four loads. The same path with the same signature keeps its host; a
// changed file or a new path makes a new host and retires the one before.
TEST_F(LoadTest, UnchangedFolderKeepsItsHostAndChangesRetireTheOldOne) {
    const fs::path tool = writeModulePackage("Tool.zozuvidozi", "com.example.tool");
    auto first = library.loadAll({"en"});
    ASSERT_TRUE(first.at(0).package() && first[0].package()->jsHost);
    auto host = first[0].package()->jsHost;
    ExtensionLibrary copy = library; // copies share the cache

    // Loading through the copy finds the result stored by the original, so no second host is made
    // and the module is still evaluated only once.
    auto second = copy.loadAll({"en"});
    EXPECT_EQ(second.at(0).package()->jsHost, host);
    ASSERT_EQ(evaluatedHosts().size(), 1u);
    EXPECT_EQ(evaluatedHosts()[0]->loadedModules.size(), 1u);
    EXPECT_TRUE(host->isHealthy(second[0].discardCountAtLoad));

    // Only the date of main.js changes, not its content. That is enough to count as a change.
    setModified(tool / "main.js", std::chrono::seconds(1'500'000'000));
    auto third = library.loadAll({"en"});
    EXPECT_NE(third.at(0).package()->jsHost, host);
    ASSERT_EQ(evaluatedHosts().size(), 2u);
    EXPECT_TRUE(evaluatedHosts()[0]->isRetired());
    // The holder of an old result can notice the retirement: isHealthy turns false for the discard
    // count noted when that result was loaded.
    EXPECT_FALSE(host->isHealthy(first[0].discardCountAtLoad));
    EXPECT_FALSE(evaluatedHosts()[1]->isRetired());

    // A new name is a new folder: read afresh, and the host under the old name goes.
    fs::rename(tool, root / "Renamed.zozuvidozi");
    (void)library.loadAll({"en"});
    ASSERT_EQ(evaluatedHosts().size(), 3u);
    EXPECT_TRUE(evaluatedHosts()[1]->isRetired());
    EXPECT_FALSE(evaluatedHosts()[2]->isRetired());
}

// The files never change here, so each new host comes from another cause: a poisoned host, a
// discarded context, then a different language list. The count goes 1, 2, 3, 4 and stays at 4 when
// the last list is repeated.
TEST_F(LoadTest, UnhealthyHostOrOtherLanguagesMakeTheFolderReadAgain) {
    writeModulePackage("Tool.zozuvidozi", "com.example.tool");
    (void)library.loadAll({"en"});
    evaluatedHosts().at(0)->poison();
    (void)library.loadAll({"en"});
    ASSERT_EQ(evaluatedHosts().size(), 2u);

    evaluatedHosts()[1]->discardContext();
    (void)library.loadAll({"en"});
    ASSERT_EQ(evaluatedHosts().size(), 3u);
    EXPECT_TRUE(evaluatedHosts()[1]->isRetired());

    (void)library.loadAll({"ko", "en"});
    EXPECT_EQ(evaluatedHosts().size(), 4u);
    (void)library.loadAll({"ko", "en"});
    EXPECT_EQ(evaluatedHosts().size(), 4u);
}

// A failure is cached like a success. Without that, a broken package would have its module
// evaluated again on each load.
TEST_F(LoadTest, BrokenUnchangedFolderIsServedFromTheCache) {
    const fs::path tool = writeModulePackage("Tool.zozuvidozi", "com.example.tool");
    // The fake runtime answers main.js with this error, so the failure comes from evaluating the
    // module and not from reading the folder.
    runtime->modules.insert_or_assign(
        "main.js",
        unexpected(ExtensionLoadError::invalid("error.module.exportsUnreadable", {std::string("main.js")})));
    auto first = library.loadAll({"en"});
    EXPECT_EQ(outcome(first.at(0)), "fail:error.module.exportsUnreadable");
    (void)library.loadAll({"en"});
    ASSERT_EQ(evaluatedHosts().size(), 1u);
    EXPECT_EQ(evaluatedHosts()[0]->loadedModules.size(), 1u);
    EXPECT_EQ(first[0].discardCountAtLoad, 0);
}

// retireAll is final for the library: both folders are still on disk, but later loads return
// nothing.
TEST_F(LoadTest, RetireAllRetiresEveryHostAndEndsLoading) {
    writeModulePackage("A.zozuvidozi", "com.example.a");
    writeModulePackage("B.zozuvidozi", "com.example.b");
    auto loaded = library.loadAll({"en"});
    library.retireAll();
    ASSERT_EQ(evaluatedHosts().size(), 2u);
    EXPECT_TRUE(evaluatedHosts()[0]->isRetired());
    EXPECT_TRUE(evaluatedHosts()[1]->isRetired());
    // The host already counts as unhealthy here, before the queued tear-down has run.
    EXPECT_FALSE(loaded[0].package()->jsHost->isHealthy(loaded[0].discardCountAtLoad));
    EXPECT_TRUE(library.loadAll({"en"}).empty());

    // The queued tear-down raises the discard count when the host's queue runs it.
    runtime->tearDownRetired();
    EXPECT_EQ(loaded[0].package()->jsHost->discardCount(), 1);
}

// replaceEntries swaps the whole table and returns the hosts that the old entries held and no new
// entry does, so the caller can retire them. The comparison is by host, not by path.
TEST(LoadCacheTest, ReplacingGivesBackOnlyHostsNoEntryHoldsAndAClosedCacheStoresNothing) {
    FakeJSRuntime runtime;
    auto package = [&](const char* identifier) {
        ExtensionPackage made(identifier, identifier, "/x");
        made.jsHost = runtime.makeHost("/x", identifier, {});
        return made;
    };
    auto a = package("a");
    auto b = package("b");
    LoadCache cache;
    EXPECT_TRUE(
        cache.replaceEntries({{"/A", LoadCache::Entry("s", a)}, {"/B", LoadCache::Entry("s", b)}}).empty());
    // The host of a moves from /A to /A2 and is still held, so only the host of b comes back.
    auto dropped = cache.replaceEntries({{"/A2", LoadCache::Entry("s", a)}});
    EXPECT_EQ(dropped, std::vector<std::shared_ptr<JSHost>>{b.jsHost});
    EXPECT_EQ(cache.entry("/A2")->signature, "s");
    EXPECT_FALSE(cache.entry("/A"));

    EXPECT_EQ(cache.close(), std::vector<std::shared_ptr<JSHost>>{a.jsHost});
    auto c = package("c");
    // Once closed, the cache refuses the new entry and hands its host straight back. A load that
    // finishes after closing thus still learns which host it has to retire.
    EXPECT_EQ(cache.replaceEntries({{"/C", LoadCache::Entry("s", c)}}),
              std::vector<std::shared_ptr<JSHost>>{c.jsHost});
    EXPECT_FALSE(cache.entry("/C"));
}

// The signature is what decides whether a cached folder may be reused, so it must stay equal for
// an untouched folder and differ after any change listed here.
TEST_F(LoadTest, FolderSignatureFollowsNamesTimesSizesAndIdentity) {
    const fs::path tool = writePackage("Tool.zozuvidozi", "com.example.tool");
    writeFile(tool / ".git" / "HEAD", "ref");
    const std::string before = FolderSignature::of(tool);
    EXPECT_EQ(FolderSignature::of(tool), before);
    EXPECT_EQ(before.find(".git"), std::string::npos);
    EXPECT_TRUE(before.starts_with("/Config.yaml:")) << before;

    // The size of HEAD goes from three to seven bytes, yet the signature stays equal because .git
    // is left out of it.
    writeFile(tool / ".git" / "HEAD", "changed");
    EXPECT_EQ(FolderSignature::of(tool), before);

    const auto time = fs::last_write_time(tool / "Config.yaml");
    // A single nanosecond has to show, so the date may not be rounded. Putting the date back
    // restores the old signature, which rules out the inode change time as a part of it.
    fs::last_write_time(tool / "Config.yaml", time + std::chrono::nanoseconds(1));
    EXPECT_NE(FolderSignature::of(tool), before);
    fs::last_write_time(tool / "Config.yaml", time);
    EXPECT_EQ(FolderSignature::of(tool), before);

    // The same names, times and sizes in another folder object at the same path.
    fs::rename(tool, root / "Moved");
    fs::create_directories(tool);
    fs::copy(root / "Moved", tool, fs::copy_options::recursive);
    // Copying gives the file a new date. Setting the old one again leaves identity as the
    // difference under test.
    fs::last_write_time(tool / "Config.yaml", time);
    EXPECT_NE(FolderSignature::of(tool), before);
    EXPECT_EQ(FolderSignature::of(root / "missing"), "");
}

// scanAll must agree with the two separate functions, pendingItems and of, for each folder. A
// folder with pending items gets an empty fingerprint, as its content is not complete yet.
TEST_F(LoadTest, OneScanGivesThePendingItemsAndTheFingerprint) {
    const fs::path tool = writePackage("Tool.zozuvidozi", "com.example.tool");
    writeFile(tool / ".cache" / "deep" / "blob", "x");
    writeFile(tool / "lib" / "a.js", "a");
    const fs::path other = writePackage("Other.zozuvidozi", "com.example.other");
    const auto sorted = [](std::vector<fs::path> paths) {
        std::sort(paths.begin(), paths.end());
        return paths;
    };
    const std::vector<std::set<fs::path>> datalessSets = {
        {}, {tool}, {tool / "lib"}, {tool / ".cache" / "deep"}, {tool / "lib" / "a.js", tool / ".cache"}};
    // The order matters: the placeholders written in the second round stay on disk, so the round
    // without them has to come first.
    for (bool withPlaceholders : {false, true}) {
        if (withPlaceholders) {
            writeFile(tool / ".cache" / ".hidden.icloud", "");
            writeFile(tool / "lib" / ".b.js.icloud", "");
        }
        for (const auto& set : datalessSets) {
            const auto test = [&](const fs::path& item) { return set.contains(item); };
            // Several folders at once, each scan in its folder's place.
            const std::vector<fs::path> folders = {other, tool, other};
            const auto scans = FolderSignature::scanAll(folders, test);
            ASSERT_EQ(scans.size(), folders.size());
            for (std::size_t i = 0; i < folders.size(); ++i) {
                EXPECT_EQ(sorted(scans[i].pending), sorted(CloudFiles::pendingItems(folders[i], test)));
                EXPECT_EQ(scans[i].fingerprint,
                          scans[i].pending.empty() ? FolderSignature::of(folders[i]) : std::string());
            }
        }
    }
}

// The state signature is one text for a whole load result. It must repeat for equal states and
// differ when a folder's files, outcome or syncing state change.
TEST_F(LoadTest, StateSignatureTellsChangesApart) {
    const std::string empty = ExtensionLibrary::stateSignature({});
    EXPECT_TRUE(empty.ends_with("\n"));
    EXPECT_EQ(std::count(empty.begin(), empty.end(), '\n'), 1);

    const fs::path tool = writePackage("Tool.zozuvidozi", "com.example.tool");
    const std::string first = ExtensionLibrary::stateSignature(library.loadAll({"en"}));
    EXPECT_EQ(ExtensionLibrary::stateSignature(library.loadAll({"en"})), first);
    EXPECT_NE(first.find(tool.string() + "|/Config.yaml:"), std::string::npos) << first;
    EXPECT_NE(first.find("\nroot:"), std::string::npos) << first;
    EXPECT_TRUE(first.ends_with("|ok:com.example.tool")) << first;

    // The extra file changes the signature through the folder's fingerprint, not through its
    // identifier.
    writeFile(tool / "more.txt", "x");
    EXPECT_NE(ExtensionLibrary::stateSignature(library.loadAll({"en"})), first);
    dataless = {tool};
    const std::string syncing = ExtensionLibrary::stateSignature(library.loadAll({"en"}));
    // A folder that is not downloaded has no fingerprint, so the word "sync" takes its place.
    EXPECT_NE(syncing.find(tool.string() + "|sync|fail:"), std::string::npos) << syncing;
}

// The whole word has to match, ignoring case. "DYNAMIC" counts at any position in the list, while
// "dynamic-lists" does not, although it begins with the word.
TEST(ExtensionPackageFactsTest, DynamicEntitlementIsExactlyDynamicInAnyCase) {
    struct Case {
        std::vector<std::string> entitlements;
        bool dynamic;
    };
    const Case cases[] = {
        {{"Dynamic"}, true}, {{"network", "DYNAMIC"}, true}, {{"dynamic-lists"}, false}, {{}, false}};
    for (const auto& c : cases) {
        ExtensionPackage package("id", "name", "/x");
        package.entitlements = c.entitlements;
        EXPECT_EQ(hasDynamicEntitlement(package), c.dynamic) << ::testing::PrintToString(c.entitlements);
    }
}

TEST(HostIdentifierTest, StoredUUIDIsKeptAsWrittenAndAnythingElseReplaced) {
    MemoryDefaults defaults;
    const std::string lower = "0a1b2c3d-1111-4222-8333-444455556666";
    ASSERT_TRUE(defaults.set(ExtensionLibrary::hostIDKey, JSONValue(lower)));
    // Generated identifiers use capital letters, but a valid stored one in small letters is
    // returned unchanged, so an existing host keeps its identity.
    EXPECT_EQ(ExtensionLibrary::defaultHostID(defaults), lower);

    ASSERT_TRUE(defaults.set(ExtensionLibrary::hostIDKey, JSONValue(std::string("not a uuid"))));
    const std::string made = ExtensionLibrary::defaultHostID(defaults);
    EXPECT_TRUE(LibraryUUID::isValid(made));
    // The replacement is also written back. Otherwise each call would make a new identifier.
    EXPECT_EQ(defaults.stringValue(ExtensionLibrary::hostIDKey), made);
    EXPECT_EQ(ExtensionLibrary::defaultHostID(defaults), made);

    for (char c : made)
        EXPECT_TRUE(c == '-' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << made;
    // Index 14 follows eight digits, a hyphen, four digits and another hyphen. It is the version
    // digit, 4 for a random UUID.
    EXPECT_EQ(made[14], '4');
    EXPECT_NE(LibraryUUID::make(), LibraryUUID::make());
}

} // namespace

} // namespace velmo
