/*
 * Checks loading and saving of the settings file, above all that a file which may hold the user's
 * settings is not overwritten with defaults. The fixture supplies a temporary folder, a clock that
 * moves only when told and a list of requested downloads, and makeStore() builds stores on them.
 * Tests place bytes at the settings path, load, and then look at the folder and at whether save()
 * is accepted. A failed load leaves a mark in the store that later saves obey, so the order of
 * load and save within a test matters. Other tests cover files not yet downloaded, telling own
 * writes from outside ones, and loads after an outside change.
 */
#include "Base/Files.h"
#include "Base/JSON.h"
#include "Settings/SettingsStore.h"
#include "Settings/VelmoPaths.h"
#include "Support/TemporaryFolder.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmo {

namespace fs = std::filesystem;

namespace {

// The fallback path is relative, so without the environment variable the tests must start in the
// folder that contains Tests.
fs::path fixture(const std::string& name) {
    const char* data = std::getenv("VELMO_TEST_DATA");
    return fs::path(data ? data : "Tests/Data") / "Settings" / name;
}

// Reports an unreadable file with EXPECT because the fatal ASSERT macros need a function returning
// void. The test goes on with an empty text.
std::string contents(const fs::path& file) {
    auto bytes = Files::readAll(file);
    EXPECT_TRUE(bytes.has_value()) << file;
    return bytes ? *bytes : std::string();
}

// A failed ASSERT here leaves only this helper; the calling test is marked as failed but
// continues.
void put(const fs::path& file, const std::string& bytes) {
    ASSERT_TRUE(Files::writeAtomically(file, bytes));
}

// Sorted because a directory iterator promises no order, while the tests compare complete lists.
std::vector<std::string> names(const fs::path& folder) {
    std::vector<std::string> result;
    for (const auto& entry : fs::directory_iterator(folder))
        result.push_back(entry.path().filename().string());
    std::sort(result.begin(), result.end());
    return result;
}

// The save error is a variant. The result is true only if it holds a SettingsStoreError and that
// error is the expected one; a successful save or another kind of error gives false.
bool refusedWith(const Expected<void, SettingsSaveError>& saved, SettingsStoreError error) {
    if (saved) return false;
    const auto* refusal = std::get_if<SettingsStoreError>(&saved.error());
    return refusal && *refusal == error;
}

// Makes a folder or file refuse changes for as long as it lives: inode flags where the test runs
// as root (permissions do not stop root), permissions otherwise.
class Frozen {
public:
    // Does not throw or fail the test when the item cannot be frozen. It leaves active() false,
    // and the caller has to check that and skip.
    Frozen(const fs::path& item, int flag) : item_(item), flag_(flag) {
        if (::geteuid() != 0) {
            // Permissions can stand in only for the immutable flag, by taking write access away.
            // They have no match for append-only, so an ordinary user gets an inactive object for
            // that flag.
            if (flag == FS_IMMUTABLE_FL && ::chmod(item.c_str(), 0555) == 0) active_ = true;
            return;
        }
        int descriptor = ::open(item.c_str(), O_RDONLY);
        if (descriptor < 0) return;
        int flags = 0;
        if (::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0) {
            // Adds the flag to those read just before, since the set call replaces the whole flag
            // word and would otherwise clear the others.
            flags |= flag;
            // File systems without such flags refuse the call, which leaves the object inactive.
            active_ = ::ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(descriptor);
    }
    // The freeze has to end before the temporary folder is removed, because an immutable folder
    // refuses the deletion of its entries, even for root. Tests therefore put the object in an
    // inner block.
    ~Frozen() {
        // If nothing was frozen, nothing is undone, so the flags and mode of the item stay as they
        // were.
        if (!active_) return;
        if (::geteuid() != 0) {
            ::chmod(item_.c_str(), 0755);
            return;
        }
        int descriptor = ::open(item_.c_str(), O_RDONLY);
        int flags = 0;
        if (::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~flag_;
            ::ioctl(descriptor, FS_IOC_SETFLAGS, &flags);
        }
        ::close(descriptor);
    }
    // A copy would lift the freeze as soon as either object is destroyed, while the other still
    // counts as active.
    Frozen(const Frozen&) = delete;
    Frozen& operator=(const Frozen&) = delete;
    bool active() const { return active_; }

private:
    fs::path item_;
    int flag_;
    bool active_ = false;
};

class SettingsStoreTest : public ::testing::Test {
protected:
    TemporaryFolder temporary;
    // Only a path at first: the folder is not created here, so tests that need it make it
    // themselves and the first test can check that loading does not. The member order matters,
    // since each path is built from the one above.
    fs::path folder = temporary.path() / "Velmo";
    fs::path url = folder / "settings.json";
    // A fixed time makes the stamp in the names of files set aside predictable.
    Time::FakeClock clock{*Time::parseISO8601("2025-03-01T08:15:30Z")};
    std::vector<fs::path> downloads;

    SettingsStore makeStore() {
        SettingsStore store(url, clock);
        // The callback writes into the fixture, so requests are collected in one list whichever
        // store or copy of a store makes them.
        store.requestDownload = [this](const fs::path& file) { downloads.push_back(file); };
        return store;
    }
    // Uses the clock at the moment of the call, so the same call names another file once the clock
    // has advanced. In a UTC time zone the start time gives settings.corrupt-20250301-081530.json,
    // and the suffix "-1" goes in front of .json.
    std::string corruptName(const std::string& suffix = "") const {
        return "settings.corrupt-" + Time::localStamp(clock.now(), "yyyyMMdd-HHmmss") + suffix + ".json";
    }
};

TEST_F(SettingsStoreTest, AMissingFileIsTheDefaultRecordAndSavingMakesFolderAndFile) {
    SettingsStore store = makeStore();
    EXPECT_EQ(store.load(), VelmoSettings());
    // Loading must leave no trace on disk; the folder appears only with the first save.
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_FALSE(store.isOwnWrite());
    EXPECT_EQ(store.lastSavedModificationDate(), std::nullopt);

    VelmoSettings settings;
    settings.showLabels = true;
    ASSERT_TRUE(store.save(settings));
    EXPECT_EQ(store.load(), settings);
    EXPECT_EQ(contents(url), SettingsStore::encode(settings));
    // The remembered date is that of the file on disk and not of the fake clock, which stands at a
    // fixed time.
    EXPECT_EQ(store.lastSavedModificationDate(), *Files::modificationTime(url));
}

// A file written by another version and by hand loses nothing: saved back unchanged it is the
// reviewed text below, and that text loads and saves to itself.
TEST_F(SettingsStoreTest, ARichFileRoundTripsWithNothingLost) {
    fs::create_directories(folder);
    put(url, contents(fixture("rich-settings.json")));
    SettingsStore store = makeStore();
    const VelmoSettings settings = store.load();
    EXPECT_TRUE(settings.enabled);
    // The text "yes" is no boolean, so the setting falls back to true and the original value is
    // kept beside it, ready to be written back by the save.
    EXPECT_EQ(settings.preservedInvalid.at("enabled"), JSONValue("yes"));
    EXPECT_EQ(settings.snippetInstall, SnippetInstallMode::card);
    EXPECT_EQ(settings.appearance.hover, BarAppearance::Hover::push);
    EXPECT_EQ(settings.sense.consent, SenseConsent::granted);
    EXPECT_EQ(settings.storeInstalls.size(), 2u);
    ASSERT_TRUE(store.save(settings));

    const std::string saved = contents(url);
    EXPECT_EQ(saved, contents(fixture("rich-settings.saved.json")));
    EXPECT_EQ(store.load(), settings);
    // Saves what was loaded from the saved file: the text must have settled after the first save,
    // or each further save would change the file.
    ASSERT_TRUE(store.save(store.load()));
    EXPECT_EQ(contents(url), saved);

    // The text form of the platform: escaped slashes, " : " and two-space indents, UTC dates with Z.
    EXPECT_NE(saved.find(R"("endpoint" : "https:\/\/api.example.test\/v1\/")"), std::string::npos);
    EXPECT_NE(saved.find(R"("installedAt" : "2025-03-01T08:15:30Z")"), std::string::npos);
    EXPECT_EQ(saved.find("+02:00"), std::string::npos);
}

TEST_F(SettingsStoreTest, UndecodableFilesAreSetAsideWithCountersWithinOneSecond) {
    fs::create_directories(folder);
    SettingsStore store = makeStore();
    const std::string corrupt = contents(fixture("corrupt.json"));
    const std::string notAnObject = contents(fixture("top-level-array.json"));
    // Three files are set aside while the clock stands still, so they all want the same name. The
    // one in the middle has other bytes, which shows later which file got which counter.
    const std::string bytes[] = {corrupt, notAnObject, corrupt};
    for (const std::string& file : bytes) {
        put(url, file);
        EXPECT_EQ(store.load(), VelmoSettings());
        EXPECT_FALSE(fs::exists(url));
    }
    // The counted names come first because '-' sorts before '.'. The first file has no counter,
    // the second "-1" and the third "-2".
    EXPECT_EQ(names(folder), (std::vector<std::string>{corruptName("-1"), corruptName("-2"), corruptName()}));
    EXPECT_EQ(contents(folder / corruptName("-1")), notAnObject);

    // One second later the stamp is new, so the next file set aside needs no counter again.
    clock.advance(std::chrono::seconds(1));
    put(url, corrupt);
    EXPECT_EQ(store.load(), VelmoSettings());
    EXPECT_TRUE(fs::exists(folder / corruptName()));
    // Once the undecodable file has been moved away, nothing at the settings path needs protection
    // and saving works.
    ASSERT_TRUE(store.save(VelmoSettings()));
}

TEST_F(SettingsStoreTest, ACorruptFileThatCannotBeSetAsideIsNeverOverwritten) {
    fs::create_directories(folder);
    const std::string corrupt = contents(fixture("corrupt.json"));
    put(url, corrupt);
    SettingsStore store = makeStore();
    {
        // An immutable folder accepts neither a rename nor a new file, so the store can neither
        // move the file aside nor copy it. The block ends the freeze before the saves below, so
        // their refusal comes from the store and not from the file system.
        Frozen frozen(folder, FS_IMMUTABLE_FL);
        if (!frozen.active()) GTEST_SKIP() << "cannot make a folder refuse changes here";
        EXPECT_EQ(store.load(), VelmoSettings());
    }
    EXPECT_EQ(names(folder), std::vector<std::string>{"settings.json"});
    // Copied after the failed load, so the refusal has to hold for the copy too.
    SettingsStore copy = store;
    EXPECT_TRUE(refusedWith(store.save(VelmoSettings()), SettingsStoreError::corruptOriginalPreserved));
    EXPECT_TRUE(refusedWith(copy.save(VelmoSettings()), SettingsStoreError::corruptOriginalPreserved));

    // A later load that succeeds does not lift the refusal; a new store starts clear.
    put(url, "{}");
    EXPECT_EQ(store.load(), VelmoSettings());
    EXPECT_TRUE(refusedWith(store.save(VelmoSettings()), SettingsStoreError::corruptOriginalPreserved));
    // The refused save left the readable file untouched, although its contents had loaded without
    // trouble.
    EXPECT_EQ(contents(url), "{}");
    SettingsStore fresh = makeStore();
    EXPECT_TRUE(fresh.save(VelmoSettings()));
}

TEST_F(SettingsStoreTest, ACorruptFileThatCannotMoveIsCopiedAside) {
    fs::create_directories(folder);
    const std::string corrupt = contents(fixture("corrupt.json"));
    put(url, corrupt);
    SettingsStore store = makeStore();
    {
        // An append-only file can be read but not renamed or deleted, while its folder still
        // accepts new files. That leaves copying as the only way to set it aside.
        Frozen frozen(url, FS_APPEND_FL);
        if (!frozen.active()) GTEST_SKIP() << "cannot pin a file in place here (needs root)";
        EXPECT_EQ(store.load(), VelmoSettings());
    }
    EXPECT_EQ(contents(url), corrupt);
    EXPECT_EQ(contents(folder / corruptName()), corrupt);
    // The bytes exist in the copy, so the original may now be replaced, unlike in the test above
    // where no copy could be made.
    ASSERT_TRUE(store.save(VelmoSettings()));
    EXPECT_EQ(contents(url), SettingsStore::encode(VelmoSettings()));
}

// A file that is there but cannot be read may be the user's settings: the first edit must not
// write defaults over it.
TEST_F(SettingsStoreTest, AnUnreadableFileBlocksSavingUntilAReadSucceeds) {
    // A folder in place of the settings file gives a path that exists but cannot be read as a
    // file. This works for root as well, whom missing read permission would not stop.
    fs::create_directories(url / "inside");
    SettingsStore store = makeStore();
    EXPECT_EQ(store.load(), VelmoSettings());
    SettingsStore copy = store;
    EXPECT_TRUE(refusedWith(store.save(VelmoSettings()), SettingsStoreError::unreadableOriginal));
    EXPECT_TRUE(refusedWith(copy.save(VelmoSettings()), SettingsStoreError::unreadableOriginal));
    EXPECT_TRUE(fs::is_directory(url / "inside"));

    auto external = store.loadExternal();
    ASSERT_TRUE(std::holds_alternative<SettingsStore::Failed>(external));
    EXPECT_EQ(std::get<SettingsStore::Failed>(external).key, "error.settings.readFailed");
    // An external load that fails must not clear the block left by the first load.
    EXPECT_TRUE(refusedWith(store.save(VelmoSettings()), SettingsStoreError::unreadableOriginal));

    fs::remove_all(url);
    put(url, R"({"showLabels": true})");
    // A successful external load is enough to lift the block, so the save that follows goes
    // through.
    auto loaded = store.loadExternal();
    ASSERT_TRUE(std::holds_alternative<SettingsStore::Loaded>(loaded));
    EXPECT_TRUE(std::get<SettingsStore::Loaded>(loaded).settings.showLabels);
    EXPECT_TRUE(store.save(VelmoSettings()));

    // A file that vanished leaves nothing to protect.
    fs::remove(url);
    // Left empty this time, so that fs::remove can delete it; the earlier one had a folder inside
    // and needed remove_all.
    fs::create_directories(url);
    EXPECT_EQ(store.load(), VelmoSettings());
    fs::remove(url);
    // This load finds no file at all and thereby clears the block set by the load two steps
    // before. Without it the save would still be refused.
    EXPECT_EQ(store.load(), VelmoSettings());
    EXPECT_TRUE(store.save(VelmoSettings()));
}

TEST_F(SettingsStoreTest, APlaceholderMeansNotDownloadedYet) {
    fs::create_directories(folder);
    // The placeholder is the file name with a dot in front and .icloud behind, in the same folder.
    // Its presence without the real file makes the settings count as pending.
    put(folder / ".settings.json.icloud", "");
    SettingsStore store = makeStore();
    EXPECT_TRUE(store.isPending());
    // Writing defaults now could compete with the real file that is still to arrive, so the save
    // is refused and creates nothing.
    EXPECT_TRUE(refusedWith(store.save(VelmoSettings()), SettingsStoreError::pendingCloudDownload));
    EXPECT_FALSE(fs::exists(url));

    auto requested = store.loadRequestingDownload();
    EXPECT_TRUE(requested.pending);
    EXPECT_EQ(requested.settings, VelmoSettings());
    EXPECT_TRUE(std::holds_alternative<SettingsStore::Pending>(store.loadExternal()));
    // One request comes from loadRequestingDownload and one from loadExternal; isPending and the
    // refused save ask for none. The requested path is that of the real file, not of the
    // placeholder.
    EXPECT_EQ(downloads, (std::vector<fs::path>{url, url}));

    fs::remove(folder / ".settings.json.icloud");
    put(url, R"({"showLabels": true})");
    EXPECT_FALSE(store.isPending());
    auto loaded = store.loadRequestingDownload();
    EXPECT_FALSE(loaded.pending);
    EXPECT_TRUE(loaded.settings.showLabels);

    // Another check can be installed: the file is pending whatever the folder shows.
    store.pendingCheck = [](const fs::path&) { return true; };
    EXPECT_TRUE(refusedWith(store.save(VelmoSettings()), SettingsStoreError::pendingCloudDownload));
}

TEST_F(SettingsStoreTest, OwnWritesAreToldFromOutsideChanges) {
    SettingsStore store = makeStore();
    EXPECT_FALSE(store.isOwnWrite());
    VelmoSettings settings;
    settings.actionOrder = {"a"};
    ASSERT_TRUE(store.save(settings));
    const std::string saved = contents(url);
    // Taken after the save, so it has to know what was written just as the original store does.
    SettingsStore copy = store;
    EXPECT_TRUE(store.isOwnWrite());
    EXPECT_TRUE(copy.isOwnWrite());

    // File times tick coarsely, so an outside write right after ours could keep our time: each
    // outside write below gets a clearly different one.
    const timespec older[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
    // The extra space leaves the settings themselves the same but changes the bytes, and that is
    // enough to make it an outside change.
    put(url, saved + " ");
    ASSERT_EQ(::utimensat(AT_FDCWD, url.c_str(), older, 0), 0);
    EXPECT_FALSE(store.isOwnWrite());
    // The same bytes written again by someone else: a new modification time, still our contents.
    put(url, saved);
    ASSERT_EQ(::utimensat(AT_FDCWD, url.c_str(), older, 0), 0);
    // Contents decide when the time differs: the file carries a date from 2001, but its bytes
    // match the last save.
    EXPECT_TRUE(store.isOwnWrite());
    // Whether they are the same cannot be told while the file is not on this device.
    store.pendingCheck = [](const fs::path&) { return true; };
    EXPECT_FALSE(store.isOwnWrite());

    SettingsStore other = makeStore();
    // A store that has saved nothing claims no file as its own, even one that holds exactly what
    // another store wrote.
    EXPECT_FALSE(other.isOwnWrite());
}

TEST_F(SettingsStoreTest, ExternalLoadsReportUndecodableFilesAndLeaveThemInPlace) {
    fs::create_directories(folder);
    SettingsStore store = makeStore();
    struct Case {
        const char* fixtureName;
        const char* descriptionPart;
    };
    // The second fixture is valid JSON with an array at the top, so its error has to come from the
    // check for an object and mention a dictionary.
    const Case cases[] = {{"corrupt.json", ""}, {"top-level-array.json", "dictionary"}};
    for (const auto& c : cases) {
        put(url, contents(fixture(c.fixtureName)));
        auto external = store.loadExternal();
        ASSERT_TRUE(std::holds_alternative<SettingsStore::Failed>(external)) << c.fixtureName;
        const auto& failed = std::get<SettingsStore::Failed>(external);
        EXPECT_EQ(failed.key, "error.settings.parseFailed");
        // Must be fatal, because the next step reads the first argument.
        ASSERT_EQ(failed.args.size(), 1u);
        const std::string description = std::get<std::string>(failed.args[0]);
        EXPECT_NE(description.find(c.descriptionPart), std::string::npos);
        EXPECT_NE(failed.message().find(description), std::string::npos);
        // Unlike load(), an external load moves nothing aside: the file keeps its name and no
        // other file appears.
        EXPECT_EQ(names(folder), std::vector<std::string>{"settings.json"});
    }
    fs::remove(url);
    // A missing file is a read failure here, whereas load() answers the same state with the
    // default record.
    auto missing = store.loadExternal();
    ASSERT_TRUE(std::holds_alternative<SettingsStore::Failed>(missing));
    EXPECT_EQ(std::get<SettingsStore::Failed>(missing).key, "error.settings.readFailed");
}

TEST(SettingsStoreDefaultsTest, TheDefaultFileIsInTheLocalDataRoot) {
    // Ties the default path to the data root chosen by VelmoPaths, so the two cannot drift apart
    // unnoticed.
    EXPECT_EQ(SettingsStore::defaultURL(), VelmoPaths::settingsURL(VelmoPaths::defaultDataRoot()));
    EXPECT_EQ(SettingsStore::defaultURL().filename(), "settings.json");
}

} // namespace

} // namespace velmo
