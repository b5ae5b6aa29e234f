/*
 * Exercises how data, cache and cloud drive locations are worked out and how folders are created
 * in them. A fixture points the home folder, the XDG folders and the drive root into a temporary
 * folder, so each test decides what exists on disk. Location tests compare paths only, while
 * creation tests also look at the disk and the returned error. The central rule is that ordinary
 * folders are made with all their parents, but a cloud drive root that does not exist is reported
 * and left uncreated.
 */
#include "Base/Environment.h"
#include "Base/Files.h"
#include "Locale/L10n.h"
#include "Sense/Store/SenseStore.h"
#include "Settings/VelmoPaths.h"
#include "Support/TemporaryFolder.h"

#include <fstream>
#include <gtest/gtest.h>

namespace velmo {

namespace fs = std::filesystem;

namespace {

// Member order matters: folder is taken from temporary, driveRoot from folder, and drive installs
// driveRoot as the override. Destruction runs the other way, so the drive override ends before the
// temporary folder object goes.
class VelmoPathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        home = folder / "home";
        fs::create_directories(home);
        // Set only after the home folder exists. The XDG folders are named but not created, so a
        // test that needs them on disk must have them made.
        environment.emplace(Environment::Variables{{"HOME", home.string()},
                                                   {"XDG_DATA_HOME", (folder / "data").string()},
                                                   {"XDG_CACHE_HOME", (folder / "cache").string()}});
    }
    void TearDown() override { environment.reset(); }
    TemporaryFolder temporary{"velmo-paths-"};
    fs::path folder = temporary.path();
    fs::path driveRoot = folder / "drive";
    // Only the override is set here; the folder itself is not created, so each test starts with an
    // unavailable drive.
    ProcessWideOverride<std::optional<fs::path>> drive{VelmoPaths::cloudDriveRootOverride(), driveRoot};
    // Every item below the test folder, relative to it.
    std::vector<std::string> tree() const {
        std::vector<std::string> items;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            items.push_back(entry.path().lexically_relative(folder).string());
        // Directory iteration has no specified order; sorting lets two snapshots of the same tree
        // compare equal.
        std::sort(items.begin(), items.end());
        return items;
    }

    fs::path home;
    std::optional<Environment::ScopedOverride> environment;
};

TEST_F(VelmoPathsTest, LocationsFollowTheUsersFolders) {
    EXPECT_EQ(VelmoPaths::defaultDataRoot(), folder / "data/Velmo");
    EXPECT_EQ(VelmoPaths::senseLearningURL(), folder / "data/Velmo/sense-learning.json");
    EXPECT_EQ(VelmoPaths::senseDBURL(), folder / "data/Velmo/sense.db");
    EXPECT_EQ(SenseStore::defaultURL(), folder / "data/Velmo/sense.db") << "the case store knows it itself";
    EXPECT_EQ(VelmoPaths::storeCacheURL(), folder / "cache/Velmo/store-index.json");

    // These helpers only append to the root they are given, so the root need not exist.
    const fs::path root = "/some/root";
    EXPECT_EQ(VelmoPaths::extensionsURL(root), "/some/root/Extensions");
    EXPECT_EQ(VelmoPaths::settingsURL(root), "/some/root/settings.json");
    EXPECT_EQ(VelmoPaths::preCloudDriveBackupURL(root), "/some/root/.velmo-before-icloud");

    // Unset or relative XDG folders fall back to the defaults below the home folder.
    Environment::ScopedOverride bare({{"HOME", home.string()}, {"XDG_DATA_HOME", "relative/data"}});
    // This override replaces the whole set of variables instead of adding to the fixture's:
    // XDG_CACHE_HOME is absent from it, and the cache location below falls back to the home folder
    // too.
    EXPECT_EQ(VelmoPaths::defaultDataRoot(), home / ".local/share/Velmo");
    EXPECT_EQ(VelmoPaths::senseDBURL(), home / ".local/share/Velmo/sense.db");
    EXPECT_EQ(SenseStore::defaultURL(), home / ".local/share/Velmo/sense.db");
    EXPECT_EQ(VelmoPaths::storeCacheURL(), home / ".cache/Velmo/store-index.json");
}

TEST_F(VelmoPathsTest, DriveRootOverride) {
    EXPECT_EQ(VelmoPaths::cloudDriveRoot(), driveRoot);
    EXPECT_EQ(VelmoPaths::cloudDriveDataRoot(), driveRoot / "Velmo");
    // Availability depends on the folder being on disk, not on the override being set.
    EXPECT_FALSE(VelmoPaths::isCloudDriveAvailable());
    fs::create_directory(driveRoot);
    EXPECT_TRUE(VelmoPaths::isCloudDriveAvailable());

    // Given back exactly as set, even when spelled oddly.
    {
        ProcessWideOverride odd(VelmoPaths::cloudDriveRootOverride(), folder / "x/../drive/");
        // Path equality compares element by element without resolving "..", so this would fail if
        // the override were normalised on the way.
        EXPECT_EQ(VelmoPaths::cloudDriveRoot(), folder / "x/../drive/");
    }

    // An empty optional means no override, and the location is then derived from HOME, which is
    // still the fixture's folder. Nothing was created below it, so the drive counts as
    // unavailable.
    ProcessWideOverride real(VelmoPaths::cloudDriveRootOverride(), std::nullopt);
    EXPECT_EQ(VelmoPaths::cloudDriveRoot(), home / "Library/Mobile Documents/com~apple~CloudDocs");
    EXPECT_EQ(VelmoPaths::cloudDriveDataRoot(), home / "Library/Mobile Documents/com~apple~CloudDocs/Velmo");
    EXPECT_FALSE(VelmoPaths::isCloudDriveAvailable());
}

TEST_F(VelmoPathsTest, InsideCloudDrive) {
    const std::string root = driveRoot.string();
    struct Case {
        std::string location;
        bool inside;
    };
    // The drive folder is not created in this test, so the answers come from the path's spelling.
    // Dots are resolved first: root + "/../elsewhere" is outside, while "other/../drive/Velmo" is
    // inside. Matching goes by whole components, which keeps "drive-sibling" out. Below "Mobile
    // Documents" a container name must follow, and letter case counts.
    const Case cases[] = {
        {root, true},
        {root + "/", true},
        {root + "/Velmo/Extensions/x.zozuvidozi", true},
        {root + "/./Velmo/../Velmo", true},
        {folder.string() + "/other/../drive/Velmo", true},
        {"/Users/a/Library/Mobile Documents/Other~Container/Documents/f.txt", true},
        {"/Users/a/Library/Mobile Documents/Other~Container", true},
        {"/Users/a/Library/Mobile Documents//Other~Container/", true},
        {"/Users/a/Library/Mobile Documents", false},
        {"/Users/a/Library/Mobile Documents/", false},
        {"/Users/a/Library/Mobile Documents//", false},
        {"/Users/a/Library/mobile documents/Other~Container", false},
        {root + "-sibling/Velmo", false},
        {root + "/../elsewhere", false},
        {folder.string(), false},
        {"/", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VelmoPaths::isInsideCloudDrive(c.location), c.inside) << c.location;
    }
}

TEST_F(VelmoPathsTest, EnsureLocalFolders) {
    auto existing = folder / "existing";
    fs::create_directory(existing);
    std::ofstream(existing / "kept") << "x";
    ASSERT_TRUE(VelmoPaths::ensureDirectory(existing).has_value());
    // Ensuring a folder that already exists succeeds and leaves its content alone.
    EXPECT_TRUE(fs::exists(existing / "kept"));

    auto deep = VelmoPaths::extensionsURL(VelmoPaths::defaultDataRoot());
    ASSERT_TRUE(VelmoPaths::ensureDirectory(deep).has_value());
    EXPECT_TRUE(fs::is_directory(deep));

    std::ofstream(folder / "blocker") << "file";
    // The parent is a regular file, so creation has to fail with a real error code and must not
    // replace that file.
    auto blocked = VelmoPaths::ensureDirectory(folder / "blocker" / "child");
    ASSERT_FALSE(blocked.has_value());
    EXPECT_NE(blocked.error().code, 0);
    EXPECT_TRUE(fs::is_regular_file(folder / "blocker"));
}

TEST_F(VelmoPathsTest, MissingDriveIsReportedAndNeverCreated) {
    // The snapshot is compared after the failed call, so even a partly created chain of folders
    // would show.
    const auto before = tree();
    auto result = VelmoPaths::ensureDirectory(VelmoPaths::extensionsURL(VelmoPaths::cloudDriveDataRoot()));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code, ENOENT);
    // The error names the absent drive root and not the deeper Extensions folder that was asked
    // for.
    EXPECT_EQ(result.error().path, driveRoot);
    EXPECT_EQ(result.error().description, L10n::t("error.cloudDrive.unavailable"));
    EXPECT_EQ(tree(), before);

    // The root itself is not made either.
    EXPECT_FALSE(VelmoPaths::ensureDirectory(driveRoot).has_value());
    EXPECT_FALSE(fs::exists(driveRoot));

    // Another application's container is judged the same way.
    auto container = folder / "Mobile Documents" / "Other~Container";
    fs::create_directory(folder / "Mobile Documents");
    // This path lies outside the overridden drive root; the "Mobile Documents" folder above it is
    // what marks it. That folder exists but the container below it does not, so the container is
    // the path reported.
    auto other = VelmoPaths::ensureDirectory(container / "Documents");
    ASSERT_FALSE(other.has_value());
    EXPECT_EQ(other.error().path, container);
    EXPECT_FALSE(fs::exists(container));
}

TEST_F(VelmoPathsTest, InsideAnExistingDriveEachMissingLevelIsMade) {
    fs::create_directory(driveRoot);
    auto extensions = VelmoPaths::extensionsURL(VelmoPaths::cloudDriveDataRoot());
    // With the root present, both Velmo and Extensions are created in a single call.
    ASSERT_TRUE(VelmoPaths::ensureDirectory(extensions).has_value());
    EXPECT_TRUE(fs::is_directory(driveRoot / "Velmo"));
    EXPECT_TRUE(fs::is_directory(extensions));

    // Reached through an odd spelling, the same folders are meant.
    ASSERT_TRUE(VelmoPaths::ensureDirectory(driveRoot / "Velmo/../Velmo/Extensions/./Sub/").has_value());
    EXPECT_TRUE(fs::is_directory(extensions / "Sub"));

    // A file standing where a folder belongs is left alone and the level below cannot be made.
    std::ofstream(driveRoot / "Velmo" / "Blocked") << "file";
    auto blocked = VelmoPaths::ensureDirectory(driveRoot / "Velmo" / "Blocked" / "Inner");
    ASSERT_FALSE(blocked.has_value());
    // Inside the drive the exact code is expected: ENOTDIR for a file in the way, as against
    // ENOENT for an absent root.
    EXPECT_EQ(blocked.error().code, ENOTDIR);
    EXPECT_TRUE(fs::is_regular_file(driveRoot / "Velmo" / "Blocked"));
}

} // namespace

} // namespace velmo
