/*
 * Exercises moving the data root between this computer and iCloud Drive on real temporary folders.
 * hasData tells whether a root holds anything worth keeping, enable moves to the cloud side by
 * merging or by taking the cloud as it is, and disable brings the data back. Much of the checking
 * concerns failure: items not yet downloaded or of the wrong kind must stop the move before either
 * side is changed. The fixture supplies the local and cloud roots, the list of items that count as
 * not downloaded, and the record of download requests.
 */
#include "DataRoot/DataRootMigrator.h"
#include "Locale/Localizer.h"
#include "Settings/SettingsMerge.h"
#include "Support/DataRootFixture.h"

#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velmo {

namespace {

using DataRootMigrator::MigrationError;
using DataRootMigrator::Mode;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Adds nothing to the fixture; the separate type only gives these tests their own suite name, as
// with the other two fixture classes below.
class HasDataTest : public DataRootFixture {};

TEST_F(HasDataTest, CountsSettingsPackagesAndTheirPlaceholdersOnly) {
    struct Case {
        const char* what;
        std::vector<std::string> items; // files below the root; a trailing "/" makes a folder
        bool expected;
    };
    // A placeholder is judged by the name it stands for. ".Foo.zozuvidozi.icloud" without its
    // leading dot and ".icloud" is "Foo.zozuvidozi", a package. "..zozuvidozi.icloud" gives
    // ".zozuvidozi", a hidden name, and does not count. The extension matches in any letter case,
    // and an empty Extensions folder is not data.
    const std::vector<Case> cases = {
        {"nothing", {}, false},
        {"settings placeholder", {".settings.json.icloud"}, true},
        {"settings file", {"settings.json"}, true},
        {"hidden files only", {"Extensions/.DS_Store"}, false},
        {"empty Extensions", {"Extensions/"}, false},
        {"package in upper case", {"Extensions/Foo.ZOZUVIDOZI/"}, true},
        {"package placeholder", {"Extensions/.Foo.zozuvidozi.icloud"}, true},
        {"placeholder of a hidden name", {"Extensions/..zozuvidozi.icloud"}, false},
        {"hidden package", {"Extensions/.Foo.zozuvidozi/"}, false},
        {"other file", {"Extensions/notes.txt"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each row keeps the files of one case from answering for the next.
        TemporaryFolder folder;
        const fs::path root = folder.path() / "Velmo";
        fs::create_directories(root);
        for (const std::string& item : c.items) {
            if (item.ends_with('/')) {
                fs::create_directories(root / item);
            } else {
                writeFile(root / item, "x");
            }
        }
        std::vector<fs::path> requested;
        EXPECT_EQ(DataRootMigrator::hasData(root, isDataless,
                                            [&](const fs::path& item) { requested.push_back(item); }),
                  c.expected);
        // Asking whether there is data must not start downloads here, not even for the rows with
        // placeholders.
        EXPECT_THAT(requested, IsEmpty());
    }
}

// A folder that is not downloaded cannot be trusted to list its contents, so it has to count as
// data; calling it empty could hide what the cloud holds. The one folder that blocks the answer is
// requested, and nothing else.
TEST_F(HasDataTest, ADatalessRootOrExtensionsFolderIsDataAndIsAskedFor) {
    for (const fs::path& pending : {cloud, cloudExtensions()}) {
        dataless = {pending};
        std::vector<fs::path> requested;
        EXPECT_TRUE(DataRootMigrator::hasData(cloud, isDataless,
                                              [&](const fs::path& item) { requested.push_back(item); }));
        EXPECT_THAT(requested, ElementsAre(pending));
    }
}

class EnableTest : public DataRootFixture {};

TEST_F(EnableTest, UseCloudOnADownloadedRootOnlyMakesItsExtensionsFolder) {
    writePackage(localExtensions(), "Local.zozuvidozi", "local.tool");
    VelmoSettings settings;
    // These options belong to an extension with no local package. A merge would set them aside in
    // the local-only settings file, so its absence at the end shows that useCloud skips the split.
    setOption(settings, "gone.tool", "key", "v");
    writeSettings(VelmoPaths::settingsURL(local), settings);
    const auto localBefore = names(local);

    ASSERT_TRUE(DataRootMigrator::enable(local, cloud, Mode::useCloud, isDataless, context));

    // The local package is not uploaded: using the cloud means taking its contents as they stand,
    // with just the missing Extensions folder added.
    EXPECT_THAT(names(cloud), ElementsAre("Extensions"));
    EXPECT_THAT(names(cloudExtensions()), IsEmpty());
    EXPECT_EQ(names(local), localBefore);
    EXPECT_FALSE(exists(local / DataRootMigrator::localOnlySettingsName));
}

TEST_F(EnableTest, PendingCloudItemsAreAskedForAndNothingIsWritten) {
    // Two kinds of pending item: a placeholder file in place of the settings, and a package folder
    // that exists but is reported as not downloaded.
    writeFile(cloud / ".settings.json.icloud", "");
    writeFile(cloudExtensions() / "Foo.zozuvidozi" / "Config.yaml", "identifier: foo\n");
    dataless = {cloudExtensions() / "Foo.zozuvidozi"};
    writePackage(localExtensions(), "Local.zozuvidozi", "local.tool");

    auto result = DataRootMigrator::enable(local, cloud, Mode::merge, isDataless, context);

    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), MigrationError::notDownloaded(2));
    // The request names the real file, settings.json, and not its placeholder. Both items are
    // requested in one go, so a retry does not uncover them one at a time; the order does not
    // matter.
    EXPECT_THAT(drive->requests(), ::testing::UnorderedElementsAre(cloudExtensions() / "Foo.zozuvidozi",
                                                                   cloud / "settings.json"));
    // The local package did not travel and no local-only file appeared, so the pending check has
    // to run before the first write.
    EXPECT_THAT(names(cloudExtensions()), ElementsAre("Foo.zozuvidozi"));
    EXPECT_FALSE(exists(local / DataRootMigrator::localOnlySettingsName));
}

TEST_F(EnableTest, MergeCarriesPackagesAndSplitsTheSettingsWithoutSecrets) {
    // The package's own option list decides what is secret. The token is marked as such and must
    // not be uploaded, while the user name may be.
    writePackage(localExtensions(), "Mail.zozuvidozi", "mail.tool",
                 "options:\n  - {identifier: token, type: secret}\n  - {identifier: user, type: string}\n");
    VelmoSettings localSettings;
    setOption(localSettings, "mail.tool", "token", "s3cret");
    setOption(localSettings, "mail.tool", "user", "kim");
    // No package on either side declares this identifier, so its options go to the local-only file
    // instead of the shared settings.
    setOption(localSettings, "elsewhere.tool", "key", "here");
    writeSettings(VelmoPaths::settingsURL(local), localSettings);
    VelmoSettings cloudSettings;
    setOption(cloudSettings, "mail.tool", "user", "lee");
    writeSettings(VelmoPaths::settingsURL(cloud), cloudSettings);

    ASSERT_TRUE(DataRootMigrator::enable(local, cloud, Mode::merge, isDataless, context));

    EXPECT_THAT(names(cloudExtensions()), ElementsAre("Mail.zozuvidozi"));
    const VelmoSettings uploaded = readSettings(VelmoPaths::settingsURL(cloud));
    // The cloud side wins, secrets never travel, this machine's unknown extension stays here.
    ASSERT_EQ(uploaded.extensionOptions.size(), 1U);
    EXPECT_EQ(uploaded.extensionOptions.at("mail.tool"),
              (VelmoSettings::OptionMap{{"user", OptionValue::string("lee")}}));
    const VelmoSettings kept = readSettings(local / DataRootMigrator::localOnlySettingsName);
    EXPECT_EQ(kept.extensionOptions, (std::map<std::string, VelmoSettings::OptionMap>{
                                         {"elsewhere.tool", {{"key", OptionValue::string("here")}}}}));
    // The local root stays as it was until the switch is finished.
    EXPECT_THAT(names(localExtensions()), ElementsAre("Mail.zozuvidozi"));
    EXPECT_EQ(readSettings(VelmoPaths::settingsURL(local)), localSettings);
}

TEST_F(EnableTest, ACloudSettingsFolderFailsBeforeAnythingLocalIsWritten) {
    // A folder sits where the settings file belongs, so reading the cloud settings has to fail.
    fs::create_directories(VelmoPaths::settingsURL(cloud));
    writeSettings(VelmoPaths::settingsURL(local), VelmoSettings{});

    auto result = DataRootMigrator::enable(local, cloud, Mode::merge, isDataless, context);

    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, MigrationError::Kind::copyFailed);
    // The local-only file is written during a merge, so its absence shows that the cloud settings
    // are read first. With the order reversed, a failed move would leave this file behind.
    EXPECT_FALSE(exists(local / DataRootMigrator::localOnlySettingsName));
    EXPECT_TRUE(fs::is_directory(VelmoPaths::settingsURL(cloud)));
}

TEST_F(EnableTest, ACloudRootThatIsADanglingLinkFails) {
    fs::remove_all(cloud);
    fs::create_symlink(temporary.path() / "nowhere", cloud);

    auto result = DataRootMigrator::enable(local, cloud, Mode::merge, isDataless, context);

    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, MigrationError::Kind::copyFailed);
    // If the migrator had created folders through the link, its target would now exist outside the
    // cloud root.
    EXPECT_FALSE(exists(temporary.path() / "nowhere"));
}

TEST_F(EnableTest, ACloudExtensionsItemThatIsNoFolderFailsBeforeAnythingIsWritten) {
    const fs::path elsewhere = temporary.path() / "elsewhere";
    struct Case {
        const char* name;
        std::function<void()> place;
        Mode mode;
    };
    // A link is refused even when it leads to a real folder, and in both modes. Following it would
    // put packages somewhere other than the cloud root.
    const std::vector<Case> cases = {
        {"link to a folder", [&] { fs::create_directory_symlink(elsewhere, cloudExtensions()); },
         Mode::merge},
        {"link to a folder, cloud used", [&] { fs::create_directory_symlink(elsewhere, cloudExtensions()); },
         Mode::useCloud},
        {"dangling link",
         [&] { fs::create_directory_symlink(temporary.path() / "nowhere", cloudExtensions()); }, Mode::merge},
        {"file", [&] { writeFile(cloudExtensions(), ""); }, Mode::merge},
    };
    writePackage(localExtensions(), "Local.zozuvidozi", "local.tool");
    writeSettings(VelmoPaths::settingsURL(local), VelmoSettings{});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the cloud folder deletes a link inside it but not the link's target, so the
        // target folder is emptied separately before each case.
        fs::remove_all(cloud);
        fs::remove_all(elsewhere);
        fs::create_directories(cloud);
        fs::create_directories(elsewhere);
        c.place();

        auto result = DataRootMigrator::enable(local, cloud, c.mode, isDataless, context);

        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind, MigrationError::Kind::copyFailed);
        // The reason starts with the name of the offending item, so the message can tell the user
        // what to look at.
        EXPECT_THAT(result.error().reason(), ::testing::StartsWith("Extensions: "));
        // Local packages and settings were there to be moved, so an empty link target and a cloud
        // root with nothing but the planted item prove that no write came before the check.
        EXPECT_THAT(names(elsewhere), IsEmpty());
        EXPECT_THAT(names(cloud), ElementsAre("Extensions"));
        EXPECT_FALSE(exists(temporary.path() / "nowhere"));
        EXPECT_FALSE(exists(local / DataRootMigrator::localOnlySettingsName));
    }
}

class DisableTest : public DataRootFixture {};

TEST_F(DisableTest, WithoutCloudSettingsTheLocalSettingsGoIntoTheSnapshotAndPackagesComeBack) {
    // The cloud has no settings of its own here. The local file must not be left in place as if it
    // were current, nor be lost: it moves into the snapshot.
    writeSettings(VelmoPaths::settingsURL(local), VelmoSettings{});
    VelmoSettings deviceOnly;
    setOption(deviceOnly, "here.tool", "key", "v");
    writeSettings(local / DataRootMigrator::localOnlySettingsName, deviceOnly);
    writePackage(cloudExtensions(), "Foo.zozuvidozi", "foo");
    // Another machine's conflict copy of the package stays behind while its original is there.
    writePackage(cloudExtensions(), "Foo 2.zozuvidozi", "foo.other");

    ASSERT_TRUE(DataRootMigrator::disable(cloud, local, isDataless, context));

    EXPECT_FALSE(exists(VelmoPaths::settingsURL(local)));
    EXPECT_THAT(names(localExtensions()), ElementsAre("Foo.zozuvidozi"));
    EXPECT_THAT(names(snapshots()), ElementsAre("disable-1700000000123"));
    EXPECT_THAT(names(snapshots() / "disable-1700000000123"), ElementsAre("settings.json"));
    // The local-only file survives, since there were no cloud settings to put it back into.
    EXPECT_TRUE(exists(local / DataRootMigrator::localOnlySettingsName));
}

TEST_F(DisableTest, CloudSettingsComeBackWithTheDeviceLocalPartPutBack) {
    // This package exists only on the local side. Disabling replaces the local Extensions with the
    // cloud's, so it should end up in the snapshot.
    writePackage(localExtensions(), "Old.zozuvidozi", "old");
    VelmoSettings shared;
    setOption(shared, "foo", "key", "cloud");
    writeSettings(VelmoPaths::settingsURL(cloud), shared);
    VelmoSettings deviceOnly;
    setOption(deviceOnly, "foo", "key", "device");
    setOption(deviceOnly, "here.tool", "key", "v");
    writeSettings(local / DataRootMigrator::localOnlySettingsName, deviceOnly);

    ASSERT_TRUE(DataRootMigrator::disable(cloud, local, isDataless, context));

    // The expected value comes from the same merge function, so this shows that both parts are
    // combined. Which value wins for the key that both sides set is up to SettingsMerge.
    EXPECT_EQ(readSettings(VelmoPaths::settingsURL(local)), SettingsMerge::merge(shared, deviceOnly));
    // No temporary settings file may be left in the local root once the merged one is in place.
    EXPECT_THAT(names(local), ::testing::Not(::testing::Contains(::testing::StartsWith(".settings-"))));
    EXPECT_THAT(names(snapshots() / "disable-1700000000123" / "Extensions"), ElementsAre("Old.zozuvidozi"));
    // The cloud holds no packages, so the local folder ends up empty while the old package remains
    // in the snapshot.
    EXPECT_THAT(names(localExtensions()), IsEmpty());
}

TEST_F(DisableTest, PendingCloudOrUnreadableCloudSettingsLeaveTheLocalRootAlone) {
    writePackage(localExtensions(), "Old.zozuvidozi", "old");
    writeSettings(VelmoPaths::settingsURL(local), VelmoSettings{});
    const auto before = names(local);

    // First failure: the settings exist only as a placeholder, which counts as one pending item.
    writeFile(cloud / ".settings.json.icloud", "");
    auto pending = DataRootMigrator::disable(cloud, local, isDataless, context);
    ASSERT_FALSE(pending);
    EXPECT_EQ(pending.error(), MigrationError::notDownloaded(1));

    // The placeholder has to go first, or the second call would again stop at the pending check
    // and never try to read the folder that now takes the place of the settings file.
    fs::remove(cloud / ".settings.json.icloud");
    fs::create_directories(VelmoPaths::settingsURL(cloud));
    auto folder = DataRootMigrator::disable(cloud, local, isDataless, context);
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().kind, MigrationError::Kind::copyFailed);

    // The names cover just the top level, so the Extensions folder is checked as well. Two failed
    // attempts in a row must leave both as they were, without even a snapshot folder.
    EXPECT_EQ(names(local), before);
    EXPECT_THAT(names(localExtensions()), ElementsAre("Old.zozuvidozi"));
}

TEST(MigrationErrorTest, DescriptionsFillTheirTexts) {
    // The language is shared by the whole process. It is fixed to English for the text comparisons
    // and put back at the end, so that other tests do not depend on the order they run in. EXPECT
    // checks carry on after a failure, so the restoring line is still reached.
    const AppLanguage previous = Localizer::shared().choice();
    Localizer::shared().setChoice(AppLanguage::en);
    EXPECT_EQ(MigrationError::notDownloaded(3).description(),
              "3 items in iCloud Drive are not downloaded yet. Try again when they are on this computer.");
    EXPECT_EQ(MigrationError::copyFailed("Foo.zozuvidozi: No space left on device").description(),
              "The data could not be moved: Foo.zozuvidozi: No space left on device");
    // copyFailed takes a finished reason, while copyFailedWith takes a text key and its arguments.
    // The key is looked up and filled first, and the result then goes into the same outer
    // sentence.
    EXPECT_EQ(
        MigrationError::copyFailedWith("error.migrate.verifyFailed", {std::string("a, b")}).description(),
        "The data could not be moved: These extensions did not arrive intact: a, b");
    Localizer::shared().setChoice(previous);
}

} // namespace

} // namespace velmo
