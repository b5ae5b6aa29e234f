/*
 * Drives the extension library on temporary folders and checks, mostly by exact folder names and
 * messages, what installing, recovering, removing and cleaning up leave behind. An install is
 * staged as a copy and then committed into the root; a commit that is cut short leaves tagged
 * backup and commit folders, which a later recovery restores or deletes. Time comes from the
 * fixture's clock and from modification dates set by hand, so age limits are tested to the second.
 * Identifiers decide which folders belong together, so folders whose configuration cannot be read
 * get cases of their own.
 */
#include "Base/Regex.h"
#include "Base/UUID.h"
#include "Support/LibraryFixture.h"

namespace velmo {

namespace {

class CommitTest : public LibraryFixture {
protected:
    // Stages a copy of a package folder written outside the root.
    StagedInstall staged(const std::string& folder, const std::string& identifier,
                         const std::string& body = "") {
        // The package is written beside the root, so only a commit can bring it in.
        const fs::path offered = writePackage(folder, identifier, body, temporary.path() / "Offered");
        auto install = library.stage(offered);
        // EXPECT and not ASSERT, because ASSERT can only be used in functions that return nothing.
        EXPECT_TRUE(install) << install.error().description();
        // The offered folder goes before the commit, so the commit can only work from the staged
        // copy.
        fs::remove_all(offered);
        return std::move(*install);
    }

    std::string identifierIn(const fs::path& folder) {
        auto config = Files::readAll(folder / "Config.yaml");
        return config ? config->substr(0, config->find('\n')) : "<none>";
    }
};

TEST_F(CommitTest, NewExtensionsTakeTheStagedNameOrTheFirstFreeNumber) {
    // Three different identifiers want the same folder name. The first gets it, and the numbers
    // then begin at 2.
    EXPECT_EQ(*library.commit(staged("Tool.zozuvidozi", "com.example.a")), root / "Tool.zozuvidozi");
    EXPECT_EQ(*library.commit(staged("Tool.zozuvidozi", "com.example.b")), root / "Tool-2.zozuvidozi");
    EXPECT_EQ(*library.commit(staged("Tool.zozuvidozi", "com.example.c")), root / "Tool-3.zozuvidozi");
    // In byte order the hyphen comes before the dot, so the numbered folders are listed ahead of
    // Tool.zozuvidozi.
    EXPECT_EQ(names(root),
              (std::vector<std::string>{"Tool-2.zozuvidozi", "Tool-3.zozuvidozi", "Tool.zozuvidozi"}));
    EXPECT_TRUE(names(staging).empty()) << "committed staging folders are removed";
}

TEST_F(CommitTest, UpdatesReplaceEveryReadableFolderOfTheIdentifier) {
    writePackage("Tool.zozuvidozi", "com.example.tool");
    writePackage("Tool Copy.zozuvidozi", "com.example.tool");
    // The identifier is there as text, but the open bracket makes the YAML invalid. The folder's
    // owner is therefore unknown, and the update must leave it alone.
    writeFile(root / "Broken.zozuvidozi" / "Config.yaml", "identifier: [com.example.tool\n");
    writePackage("Other.zozuvidozi", "com.example.other");

    // Two folders share the identifier. Both are replaced by the one new folder, which takes the
    // staged name and not an old one.
    auto installed = library.commit(staged("New Tool.zozuvidozi", "com.example.tool", "name: New\nurl: x\n"));
    ASSERT_TRUE(installed) << installed.error().description();
    EXPECT_EQ(*installed, root / "New Tool.zozuvidozi");
    EXPECT_EQ(names(root),
              (std::vector<std::string>{"Broken.zozuvidozi", "New Tool.zozuvidozi", "Other.zozuvidozi"}));

    // Tool.zozuvidozi became free with the first update, so it is used without a number, and New
    // Tool.zozuvidozi goes in turn.
    auto again = library.commit(staged("Tool.zozuvidozi", "com.example.tool"));
    EXPECT_EQ(*again, root / "Tool.zozuvidozi");
    EXPECT_EQ(names(root),
              (std::vector<std::string>{"Broken.zozuvidozi", "Other.zozuvidozi", "Tool.zozuvidozi"}));
}

TEST_F(CommitTest, StagedInstallCommitsOnce) {
    auto install = staged("Tool.zozuvidozi", "com.example.tool");
    ASSERT_TRUE(library.commit(install));
    // The first commit used up the staging folder, so the same install has nothing left to move.
    auto second = library.commit(install);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), ExtensionLoadError::invalid("error.install.stagingGone"));
}

TEST_F(CommitTest, HiddenStagedNameIsInstalledVisible) {
    const fs::path offered =
        writePackage(".Tool.zozuvidozi", "com.example.tool", "", temporary.path() / "Offered");
    auto install = library.stage(offered);
    ASSERT_TRUE(install) << install.error().description();
    // The leading dot is dropped: .Tool.zozuvidozi is installed as Tool.zozuvidozi.
    EXPECT_EQ(*library.commit(*install), root / "Tool.zozuvidozi");
}

TEST_F(CommitTest, FailedFinalRenameLeavesTheRootExactlyAsItWas) {
    // Two folders with the identifier and a data file are set up, so the rollback has to bring
    // back more than one folder, contents included.
    writePackage("Tool.zozuvidozi", "com.example.tool");
    writeFile(root / "Tool.zozuvidozi" / "data" / "notes.txt", "keep me\n");
    writePackage("Tool Copy.zozuvidozi", "com.example.tool");
    writePackage("Other.zozuvidozi", "com.example.other");
    const auto before = picture(root);

    // Makes the last rename of the commit fail, after the old folders have been set aside, so that
    // the rollback has work to do.
    library.debugForceFinalRenameFailure = true;
    auto install = staged("Tool.zozuvidozi", "com.example.tool", "name: Newer\nurl: x\n");
    auto failed = library.commit(install);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), ExtensionLoadError::invalid("error.install.testForcedRename"));
    EXPECT_EQ(picture(root), before);

    // After a failed commit the caller still holds the install, and discarding it leaves the
    // staging folder empty.
    library.discard(install);
    EXPECT_TRUE(names(staging).empty());
}

TEST_F(CommitTest, SkippedRollbackLeavesTaggedFoldersThatRecoveryUndoes) {
    writePackage("Tool.zozuvidozi", "com.example.tool");
    writePackage("Other.zozuvidozi", "com.example.other");
    const auto before = picture(root);
    library.debugForceFinalRenameFailure = true;
    // Leaves out the rollback, which gives the state after a program that ended in the middle of a
    // commit.
    library.debugKeepBackupsOnFailure = true;
    auto failed = library.commit(staged("Tool.zozuvidozi", "com.example.tool"));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), ExtensionLoadError::invalid("error.install.testSkipRollback"));

    const auto left = names(root);
    // ASSERT, because the names are read by index below. They are sorted: backup before commit,
    // and the dot before the letter O.
    ASSERT_EQ(left.size(), 3u);
    // The groups are the kind, the time in milliseconds, the host, the operation and, for a
    // backup, the name it had. Recovery has only these names to go by.
    const auto tag =
        *Regex::make(R"(^\.zub-(commit|backup)-(\d+)-([0-9A-F-]{36})-([0-9A-F-]{36})(--Tool\.zozuvidozi)?$)");
    auto backup = tag.firstMatch(left[0]);
    auto commit = tag.firstMatch(left[1]);
    ASSERT_TRUE(backup && commit) << left[0] << " " << left[1];
    EXPECT_EQ(*backup->texts[1], "backup");
    EXPECT_EQ(*commit->texts[1], "commit");
    EXPECT_EQ(*backup->texts[2], "1700000000123");
    EXPECT_EQ(*commit->texts[2], *backup->texts[2]);
    EXPECT_EQ(*commit->texts[3], hostID);
    // The shared operation id ties a backup to the commit it belongs to.
    EXPECT_EQ(*commit->texts[4], *backup->texts[4]);
    EXPECT_EQ(left[2], "Other.zozuvidozi");

    // The clock has not moved, yet the leftovers are handled at once, because the tag names this
    // host. The backup is moved back and the unfinished new folder deleted.
    EXPECT_EQ(library.recoverLeftovers(3600, clock.now()),
              (std::vector<std::string>{"중단된 설치에서 기존 확장을 되살렸습니다: Tool.zozuvidozi",
                                        "끝나지 않은 설치 임시 폴더를 지웠습니다"}));
    EXPECT_EQ(picture(root), before);
}

class RecoveryTest : public LibraryFixture {
protected:
    // Builds the middle of a leftover's name: the time in milliseconds, a host and an operation,
    // joined by hyphens.
    std::string tag(std::int64_t ms, const std::string& host, const std::string& operation) {
        return std::to_string(ms) + "-" + host + "-" + operation;
    }
    std::int64_t nowMs() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(clock.now().time_since_epoch()).count();
    }
    const std::string otherHost = "FFFFFFFF-1111-4222-8333-444455556666";
    const std::string operation = "12345678-ABCD-4EF0-8123-456789ABCDEF";
};

TEST_F(RecoveryTest, LeftoversOfThisHostAreHandledAtOnceUnlessTheirCommitIsRunning) {
    // A host id in lower case must count as this host's; otherwise this backup, with an age of
    // zero, would have to wait.
    const std::string lowerHost = "0a1b2c3d-1111-4222-8333-444455556666";
    writePackage(".zub-backup-" + tag(nowMs(), lowerHost, operation) + "--Tool.zozuvidozi",
                 "com.example.tool");
    writePackage(".zub-commit-" + tag(nowMs(), hostID, operation), "com.example.tool");

    // An operation in this set is still being committed, so neither of its folders may be touched.
    // The checks up to the erase go on after a failure, so the id is taken out again in any case.
    inFlightSet().insert(operation);
    EXPECT_TRUE(library.recoverLeftovers(3600, clock.now()).empty());
    EXPECT_EQ(names(root).size(), 2u);
    inFlightSet().erase(operation);

    EXPECT_EQ(library.recoverLeftovers(3600, clock.now()),
              (std::vector<std::string>{"중단된 설치에서 기존 확장을 되살렸습니다: Tool.zozuvidozi",
                                        "끝나지 않은 설치 임시 폴더를 지웠습니다"}));
    EXPECT_EQ(names(root), std::vector<std::string>{"Tool.zozuvidozi"});
}

TEST_F(RecoveryTest, LeftoversOfOtherHostsWaitForTheirAge) {
    // 3'599'000 ms is one second short of the 3600 seconds. The other host may still be at work on
    // it, so it has to wait.
    const std::string name = ".zub-commit-" + tag(nowMs() - 3'599'000, otherHost, operation);
    writePackage(name, "com.example.tool");
    EXPECT_TRUE(library.recoverLeftovers(3600, clock.now()).empty());
    // Now the age is exactly 3600 seconds, which is enough here; cleanupStaleStaging wants more
    // than its age.
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(library.recoverLeftovers(3600, clock.now()),
              std::vector<std::string>{"끝나지 않은 설치 임시 폴더를 지웠습니다"});
    EXPECT_TRUE(names(root).empty());
}

TEST_F(RecoveryTest, OlderNamesWaitForTheirModificationDate) {
    // This form of name has no time and no host, so the modification date gives the age. It has no
    // original name either, so the folder is restored under its identifier.
    const fs::path old = writePackage(".zub-backup-" + operation + ".zozuvidozi", "com.example.tool");
    // Cut to whole seconds, so that the dates set below are exactly 3599 and 3600 seconds old.
    const auto now = std::chrono::time_point_cast<std::chrono::seconds>(clock.now());
    setModified(old, now.time_since_epoch() - std::chrono::seconds(3599));
    EXPECT_TRUE(library.recoverLeftovers(3600, now).empty());
    setModified(old, now.time_since_epoch() - std::chrono::seconds(3600));
    EXPECT_EQ(
        library.recoverLeftovers(3600, now),
        std::vector<std::string>{"중단된 설치에서 기존 확장을 되살렸습니다: com.example.tool.zozuvidozi"});
}

TEST_F(RecoveryTest, BackupsAreDeletedWhenInstalledAndRestoredUnderFreeNamesOtherwise) {
    writePackage("Installed.zozuvidozi", "com.example.installed");
    // Takes the name that "My Tool" becomes once its blank is a hyphen, so the restored folders
    // need numbers.
    writePackage("My-Tool.zozuvidozi", "com.example.unrelated");
    const std::string t1 = tag(nowMs(), hostID, "11111111-ABCD-4EF0-8123-456789ABCDEF");
    const std::string t2 = tag(nowMs(), hostID, "22222222-ABCD-4EF0-8123-456789ABCDEF");
    writePackage(".zub-backup-" + t1 + "--Installed.zozuvidozi", "com.example.installed");
    writePackage(".zub-backup-" + t1 + "--My Tool.zozuvidozi", "com.example.tool");
    // Has the same identifier as the backup before it and an upper-case ending. Both backups are
    // restored, as My-Tool-2 and My-Tool-3: a folder restored in this pass does not count as
    // installed.
    writePackage(".zub-backup-" + t2 + "--My Tool.ZOZUVIDOZI", "com.example.tool");
    // A hidden name is not used for restoring; the identifier takes its place.
    writePackage(".zub-backup-" + t2 + "--.hidden", "com.example.hidden");
    writeFile(root / (".zub-backup-" + t2 + "--Broken.zozuvidozi") / "Config.yaml", "identifier: [\n");
    writeFile(root / ".zub-backup-not-a-uuid" / "Config.yaml", "url: x\n");
    writeFile(root / ".zub-commit-junk", "");

    const auto lines = library.recoverLeftovers(3600, clock.now());
    const std::vector<std::string> expected = {
        "설치가 끝난 뒤 남은 백업을 지웠습니다: com.example.installed",
        "중단된 설치에서 기존 확장을 되살렸습니다: My-Tool-2.zozuvidozi",
        "중단된 설치에서 기존 확장을 되살렸습니다: com.example.hidden.zozuvidozi",
        "백업을 읽지 못해 그대로 둡니다(다음 실행에 다시 시도): .zub-backup-" + t2 + "--Broken.zozuvidozi",
        "중단된 설치에서 기존 확장을 되살렸습니다: My-Tool-3.zozuvidozi",
        "이름을 해석할 수 없는 잔여물은 건드리지 않습니다: .zub-backup-not-a-uuid",
        "이름을 해석할 수 없는 잔여물은 건드리지 않습니다: .zub-commit-junk",
    };
    // The messages follow the sorted folder names, which is why .hidden and Broken come before the
    // second My Tool.
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(names(root),
              (std::vector<std::string>{".zub-backup-" + t2 + "--Broken.zozuvidozi", ".zub-backup-not-a-uuid",
                                        ".zub-commit-junk", "Installed.zozuvidozi", "My-Tool-2.zozuvidozi",
                                        "My-Tool-3.zozuvidozi", "My-Tool.zozuvidozi",
                                        "com.example.hidden.zozuvidozi"}));
}

TEST_F(RecoveryTest, NothingIsRestoredWhileAnInstalledFolderIsInTheCloud) {
    const fs::path pending = writePackage("Pending.zozuvidozi", "com.example.pending");
    // The broken configuration and the iCloud placeholder mean that this folder may belong to any
    // identifier, the one in the backup included. Restoring could then install an extension twice,
    // so the backup waits.
    writeFile(pending / "Config.yaml", "identifier: [\n");
    writeFile(pending / ".icon.png.icloud", "");
    const std::string name = ".zub-backup-" + tag(nowMs(), hostID, operation) + "--Tool.zozuvidozi";
    writePackage(name, "com.example.tool");
    EXPECT_EQ(library.recoverLeftovers(3600, clock.now()),
              std::vector<std::string>{
                  "iCloud에서 아직 내려받지 못해 백업을 그대로 둡니다(다음 실행에 다시 시도): " + name});
    EXPECT_TRUE(fs::exists(root / name));

    // With the data folder itself not downloaded, recovery does nothing and reports nothing.
    dataless = {dataRoot};
    EXPECT_TRUE(library.recoverLeftovers(3600, clock.now()).empty());
}

class RemovalTest : public LibraryFixture {};

TEST_F(RemovalTest, OnlyExtensionFoldersDirectlyInTheRootAreRemoved) {
    const fs::path outside =
        writePackage("Tool.zozuvidozi", "com.example.tool", "", temporary.path() / "Elsewhere");
    const fs::path nested = writePackage("Inner.zozuvidozi", "com.example.inner", "", root / "Group");
    writeFile(root / "notes.txt", "x");
    // These are a package elsewhere, one a level too deep, a plain file, and a path that leaves
    // the root through "..". A fitting name is not enough.
    for (const fs::path& item :
         {outside, nested, root / "notes.txt", root / ".." / "Extensions.zozuvidozi"}) {
        auto removed = library.remove(item);
        ASSERT_FALSE(removed) << item;
        EXPECT_EQ(removed.error(), ExtensionLoadError::invalid("error.install.deleteOutside")) << item;
    }
    EXPECT_TRUE(fs::exists(outside) && fs::exists(nested) && fs::exists(root / "notes.txt"));
}

TEST_F(RemovalTest, RemovalReportsTheVaultAccountsOfSecretOptions) {
    // Only the options of type secret have vault accounts to report; beta, a password, must not
    // appear.
    const std::string options =
        "options:\n  - {identifier: alpha, type: secret}\n  - {identifier: beta, type: "
        "password}\n  - {identifier: w/o, type: secret}\nurl: x\n";
    writeFile(root / "Slash.zozuvidozi" / "Config.yaml", "identifier: a/b\\c\nname: Slash\n" + options);
    writeFile(root / "Broken.zozuvidozi" / "Config.yaml", "identifier: [\n");

    auto slash = library.remove(root / "Slash.zozuvidozi");
    ASSERT_TRUE(slash) << slash.error().description();
    // Slashes and backslashes inside a part are escaped with a backslash, so the bare slash only
    // separates parts. Otherwise option c of a/b and option b/c of a would share one account. The
    // last value is the prefix common to the extension's accounts.
    EXPECT_EQ(*slash, (RemovedExtension{
                          "a/b\\c", {"ext/a\\/b\\\\c/alpha", "ext/a\\/b\\\\c/w\\/o"}, "ext/a\\/b\\\\c/"}));

    auto broken = library.remove(root / "Broken.zozuvidozi");
    ASSERT_TRUE(broken) << broken.error().description();
    // Without a readable identifier the folder name without its ending is used, and no accounts
    // can be listed, only the prefix.
    EXPECT_EQ(*broken, (RemovedExtension{"Broken", {}, "ext/Broken/"}));
    EXPECT_TRUE(names(root).empty());
}

TEST_F(RemovalTest, ExtensionInTheCloudIsRequestedNotRemoved) {
    const fs::path tool = writePackage("Tool.zozuvidozi", "com.example.tool");
    // Only the configuration file is marked as not downloaded, but the request is made for the
    // whole folder.
    dataless = {tool / "Config.yaml"};
    auto removed = library.remove(tool);
    ASSERT_FALSE(removed);
    EXPECT_EQ(removed.error(), ExtensionLoadError::invalid("sync.extensionStillDownloading"));
    EXPECT_EQ(requested, std::vector<fs::path>{tool});
    EXPECT_TRUE(fs::exists(tool));
}

TEST_F(RemovalTest, StaleStagingFoldersGoAfterTheirAge) {
    const auto now = std::chrono::time_point_cast<std::chrono::seconds>(clock.now());
    const std::pair<const char*, int> items[] = {
        {".zub-install-young", 59 * 60}, {".zub-install-old", 61 * 60}, {".zub-store-old", 3601},
        {".zub-store-edge", 3600},       {"velmo-other-old", 100 * 60},
    };
    for (const auto& [name, age] : items) {
        writeFile(staging / name / "file", "x");
        // Comes after the file is written, because creating a file in a folder renews the folder's
        // modification date.
        setModified(staging / name, now.time_since_epoch() - std::chrono::seconds(age));
    }
    // 59 minutes are 3540 seconds and stay, 61 minutes are 3660 and go, as does 3601; exactly 3600
    // stays. The velmo folder is 6000 seconds old but has neither of the two prefixes, so it is
    // left alone.
    ExtensionLibrary::cleanupStaleStaging(staging, 3600, now, &log);
    // Only what is strictly older than the age goes.
    EXPECT_EQ(names(staging),
              (std::vector<std::string>{".zub-install-young", ".zub-store-edge", "velmo-other-old"}));
    // A staging folder that does not exist is nothing to report, and the log stays empty.
    ExtensionLibrary::cleanupStaleStaging(temporary.path() / "missing", 3600, now, &log);
    EXPECT_TRUE(logged().empty());
}

} // namespace

} // namespace velmo
