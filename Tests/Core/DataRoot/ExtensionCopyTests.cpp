/*
 * Tests how extension packages are copied from one Extensions folder to another without
 * overwriting or duplicating anything. A package is matched by its declared identifier first, and
 * a different package under a taken name gets a numbered one. Copies are read back afterwards, and
 * those that fail the check are reported by identifier. Further tests cover links, failures,
 * interrupted runs and retries, and the last one checks copyTree, which copies a single folder
 * tree.
 */
#include "DataRoot/DataRootMigrator.h"
#include "Support/DataRootFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace velmo {

namespace {

using DataRootMigrator::MigrationError;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ExtensionCopyTest : public DataRootFixture {
protected:
    // Both paths are built from the base class's temporary folder, which is ready because base
    // classes are constructed first. The folders themselves are not created here; the tests that
    // need them make them by writing files.
    fs::path from = temporary.path() / "from" / "Extensions";
    fs::path to = temporary.path() / "to" / "Extensions";

    DataRootMigrator::Result<> copy() { return DataRootMigrator::copyExtensions(from, to, context); }
};

TEST_F(ExtensionCopyTest, ATakenNameIsNumberedAndAKnownIdentifierIsLeftOut) {
    writePackage(from, "Foo.zozuvidozi", "a");
    writePackage(from, "Other.zozuvidozi", "b");
    // The destination already has identifier b, so Other is left out although its folder name is
    // free. Package a is new, but Foo and Foo-2 are both taken, so it becomes Foo-3.
    writePackage(to, "Foo.zozuvidozi", "b");
    writePackage(to, "Foo-2.zozuvidozi", "c");

    ASSERT_TRUE(copy());

    EXPECT_THAT(names(to), ElementsAre("Foo-2.zozuvidozi", "Foo-3.zozuvidozi", "Foo.zozuvidozi"));
    EXPECT_NE(Files::readAll(to / "Foo-3.zozuvidozi" / "Config.yaml")->find("identifier: a"),
              std::string::npos);
    // The message says that the same extension is already there and the destination's is kept,
    // followed by its identifier.
    EXPECT_THAT(logged(), Contains("[iCloud] 같은 확장이 이미 있어 대상 쪽을 유지합니다: b"));
}

// Neither package is at the destination beforehand, so the identifiers copied during the run must
// be remembered as well. The source is worked through in name order, which puts Alpha ahead of
// Beta.
TEST_F(ExtensionCopyTest, OfTwoSourcesWithOneIdentifierTheFirstWins) {
    writePackage(from, "Alpha.zozuvidozi", "same");
    writePackage(from, "Beta.zozuvidozi", "same");

    ASSERT_TRUE(copy());

    EXPECT_THAT(names(to), ElementsAre("Alpha.zozuvidozi"));
    EXPECT_THAT(logged(), ElementsAre("[iCloud] 같은 확장이 이미 있어 대상 쪽을 유지합니다: same"));
}

TEST_F(ExtensionCopyTest, UnreadablePackagesAreCopiedOnlyUnderAFreeName) {
    // The unclosed bracket makes the file invalid YAML, so no identifier can be read and just the
    // folder name is left to compare. Broken has a free name and is copied. Kept is taken and is
    // skipped instead of being numbered.
    writeFile(from / "Broken.zozuvidozi" / "Config.yaml", "identifier: [\n");
    writeFile(from / "Kept.zozuvidozi" / "Config.yaml", "identifier: [\n");
    writeFile(to / "Kept.zozuvidozi" / "Config.yaml", "identifier: theirs\n");

    ASSERT_TRUE(copy());

    EXPECT_THAT(names(to), ElementsAre("Broken.zozuvidozi", "Kept.zozuvidozi"));
    EXPECT_EQ(*Files::readAll(to / "Kept.zozuvidozi" / "Config.yaml"), "identifier: theirs\n");
}

TEST_F(ExtensionCopyTest, LinksAreLeftOutAndHiddenFilesAreNotCopied) {
    writePackage(from, "Plain.zozuvidozi", "plain");
    writeFile(from / "Plain.zozuvidozi" / ".DS_Store", "x");
    writeFile(from / "Plain.zozuvidozi" / "icons" / "a.svg", "<svg/>");
    ::chmod((from / "Plain.zozuvidozi" / "icons" / "a.svg").c_str(), 0640);
    writePackage(from, "Linked.zozuvidozi", "linked");
    // One link inside a package rules out the whole package, since copying the rest would leave it
    // incomplete. Pointer is itself a link to a valid package and is refused too.
    fs::create_symlink("/etc/passwd", from / "Linked.zozuvidozi" / "passwd");
    writePackage(temporary.path(), "Elsewhere.zozuvidozi", "elsewhere");
    fs::create_symlink(temporary.path() / "Elsewhere.zozuvidozi", from / "Pointer.zozuvidozi");

    ASSERT_TRUE(copy());

    EXPECT_THAT(names(to), ElementsAre("Plain.zozuvidozi"));
    EXPECT_THAT(names(to / "Plain.zozuvidozi"), ElementsAre("Config.yaml", "icons"));
    EXPECT_EQ(fs::status(to / "Plain.zozuvidozi" / "icons" / "a.svg").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_THAT(logged(), Contains("[iCloud] 심볼릭 링크가 있어 복사하지 않습니다: Linked.zozuvidozi"));
    EXPECT_THAT(logged(), Contains("[iCloud] 심볼릭 링크가 있어 복사하지 않습니다: Pointer.zozuvidozi"));
}

TEST_F(ExtensionCopyTest, CopiesThatDoNotReadBackAreNamedInOrder) {
    // The packages are written out of order on purpose, so that the sorted names in the error
    // cannot come from the order of creation.
    writePackage(from, "Zed.zozuvidozi", "zed");
    writePackage(from, "Ann.zozuvidozi", "ann");
    writePackage(from, "Ok.zozuvidozi", "ok");
    // Half-synced copies: the destination reads them as still downloading.
    ProcessWideOverride halfSynced(CloudFiles::datalessTest(), [this](const fs::path& item) {
        return item == to / "Zed.zozuvidozi" || item == to / "Ann.zozuvidozi";
    });

    auto result = copy();

    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(),
              MigrationError::copyFailedWith("error.migrate.verifyFailed", {std::string("ann, zed")}));
    // Copies that fail the check are not rolled back, and one bad package does not stop the others
    // from being copied.
    EXPECT_THAT(names(to), ElementsAre("Ann.zozuvidozi", "Ok.zozuvidozi", "Zed.zozuvidozi"));
}

TEST_F(ExtensionCopyTest, AMissingSourceCopiesNothingAndMakesTheDestination) {
    // Nothing creates the source folder in this test, so a missing source is treated as an empty
    // one and is no error.
    ASSERT_TRUE(copy());
    EXPECT_TRUE(fs::is_directory(to));
    EXPECT_THAT(names(to), IsEmpty());
}

TEST_F(ExtensionCopyTest, AFailedCopyLeavesNoTemporaryFolderAndKeepsEarlierCopies) {
    // A name of the longest length a folder may have: its numbered form cannot be made.
    const std::string longName = std::string(255 - 11, 'Z') + ".zozuvidozi";
    writePackage(from, "A.zozuvidozi", "a");
    writePackage(from, longName, "b");
    writePackage(to, longName, "c");

    auto result = copy();

    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, MigrationError::Kind::copyFailed);
    EXPECT_THAT(result.error().reason(), ::testing::StartsWith(longName + ": "));
    // Package A sorts first and is already complete when the second one fails, so it stays. The
    // exact list also rules out a leftover temporary folder.
    EXPECT_THAT(names(to), ElementsAre("A.zozuvidozi", longName));
}

TEST_F(ExtensionCopyTest, AnUndeclaredPackageUnderANumberedNameIsCheckedByItsFolderAndNotCopiedAgain) {
    // Without an identifier the folder contents have to tell whether a package was copied before.
    // Its plain name belongs to another package, so the first run stores it as Foo-2, and later
    // runs must compare against that numbered copy or they would add another each time.
    writePackage(from, "Foo.zozuvidozi", std::nullopt);
    writePackage(to, "Foo.zozuvidozi", "b");

    ASSERT_TRUE(copy());
    EXPECT_THAT(names(to), ElementsAre("Foo-2.zozuvidozi", "Foo.zozuvidozi"));

    // Retries find the earlier copy and leave it alone.
    ASSERT_TRUE(copy());
    ASSERT_TRUE(copy());
    EXPECT_THAT(names(to), ElementsAre("Foo-2.zozuvidozi", "Foo.zozuvidozi"));

    // A changed package is a different one and travels again.
    writeFile(from / "Foo.zozuvidozi" / "notes.txt", "new");
    ASSERT_TRUE(copy());
    EXPECT_THAT(names(to), ElementsAre("Foo-2.zozuvidozi", "Foo-3.zozuvidozi", "Foo.zozuvidozi"));
}

TEST_F(ExtensionCopyTest, ACopyCutShortLeavesNoHiddenCopyAfterTheNextRun) {
    writePackage(from, "A.zozuvidozi", "a", "notes: one\n");
    writeFile(from / "A.zozuvidozi" / "lib" / "helper.js", "export {}\n");
    writePackage(from, "B.zozuvidozi", "b");
    // Another machine's copy in progress is its own to finish.
    const std::string foreign = ".zub-commit-1-9F9F9F9F-1111-4222-8333-444455556666-AAAAAAAA-1111-4222-8333-"
                                "444455556666";
    fs::create_directories(to / foreign);

    bool killed = true;
    bool leftAPartialCopy = false;
    // Stops the copy at step 1, then 2, and so on, until a run gets through without being killed.
    // This way the number of steps need not be known, and a new step is covered automatically.
    for (int killAt = 1; killed; ++killAt) {
        SCOPED_TRACE(killAt);
        // Each round starts from an empty destination except for the foreign folder, so that a
        // finished copy from the round before does not hide a problem.
        for (const std::string& name : names(to))
            if (name != foreign) fs::remove_all(to / name);
        killed = runKilledAt(
            killAt, [&](const auto& dying) { (void)DataRootMigrator::copyExtensions(from, to, dying); });
        for (const std::string& name : names(to))
            if (name != foreign && name.starts_with(".zub-commit-")) leftAPartialCopy = true;

        // The next normal run must clear the partial copy and finish both packages, whatever the
        // step at which the earlier run stopped.
        ASSERT_TRUE(copy());

        EXPECT_THAT(names(to), ElementsAre(foreign, "A.zozuvidozi", "B.zozuvidozi"));
    }
    // Guards the test itself: if no round had left a partial folder behind, the cleanup would
    // never have been exercised.
    EXPECT_TRUE(leftAPartialCopy);
}

TEST(CopyTreeTest, CopiesLinksAsLinksAndSkipsPipes) {
    TemporaryFolder folder;
    const fs::path source = folder.path() / "source";
    fs::create_directories(source / "sub");
    ASSERT_TRUE(Files::writeAtomically(source / "sub" / "file", "bytes"));
    // The link points nowhere that exists here, and its text must arrive unchanged. Resolving it
    // while copying would fail or bring in data from outside the tree.
    fs::create_symlink("../outside", source / "link");
    // Opening a pipe for reading can block until a writer appears, so the copy has to skip it by
    // type instead of trying to read it.
    ASSERT_EQ(::mkfifo((source / "pipe").c_str(), 0600), 0);
    ASSERT_TRUE(Files::writeAtomically(source / ".hidden", "h"));

    ASSERT_TRUE(DataRootMigrator::copyTree(source, folder.path() / "copy"));

    // The pipe and the hidden file are both missing from the copy, and neither makes it fail.
    EXPECT_EQ(Files::names(folder.path() / "copy").value(), (std::vector<std::string>{"link", "sub"}));
    EXPECT_EQ(fs::read_symlink(folder.path() / "copy" / "link"), "../outside");
    EXPECT_EQ(*Files::readAll(folder.path() / "copy" / "sub" / "file"), "bytes");
    // The target must not exist yet.
    auto again = DataRootMigrator::copyTree(source, folder.path() / "copy");
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().code, EEXIST);
}

} // namespace

} // namespace velmo
