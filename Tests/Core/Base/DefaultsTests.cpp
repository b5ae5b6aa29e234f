/*
 * Checks the key-value stores, one in memory and one that keeps each domain as a JSON file in a
 * folder. Typed readings run through one shared helper against both stores. The file tests use a
 * fresh temporary folder and often go behind the store's back, writing or reading its file
 * directly, to show that the file is the single truth between stores. The rest covers damaged
 * files, refused domain names, errors from failed writes and writers running in parallel.
 */
#include "Base/Defaults.h"
#include "Base/Environment.h"
#include "Base/Files.h"
#include "Base/JSON.h"
#include "Support/TemporaryFolder.h"

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace velmo {

namespace {

namespace fs = std::filesystem;
using Object = JSONValue::Object;
using Array = JSONValue::Array;

// A file that cannot be read gives an empty string, so a missing file and an empty one look alike
// here.
std::string readFile(const fs::path& file) {
    return Files::readAll(file).value_or(std::string());
}

// Rewrites the file in place, unlike Files::writeAtomically, which the renamed-over case uses to
// swap in a new one. The stream closes on return, so the bytes are written out before the caller's
// next read.
void writeFile(const fs::path& file, const std::string& bytes) {
    std::ofstream stream(file, std::ios::binary);
    stream << bytes;
}

// Typed readings are the same for every store; run them over both.
void checkTypedReadings(DefaultsStore& store) {
    // A failed ASSERT returns from this helper only; the calling test carries on.
    ASSERT_TRUE(store.set("flag", true));
    ASSERT_TRUE(store.set("one", 1));
    ASSERT_TRUE(store.set("text", "hello"));
    ASSERT_TRUE(store.set("list", Array{"a", "b"}));
    ASSERT_TRUE(store.set("mixed", Array{"a", 1}));
    ASSERT_TRUE(store.set("empty", Array{}));

    EXPECT_EQ(store.boolValue("flag"), true);
    EXPECT_TRUE(store.flag("flag"));
    EXPECT_EQ(store.boolValue("one"), std::nullopt); // a number is not a flag
    // flag() folds absent and wrongly typed values into false, where boolValue() returns nothing
    // for a value of another type.
    EXPECT_FALSE(store.flag("one"));
    EXPECT_FALSE(store.flag("absent"));
    EXPECT_EQ(store.stringValue("text"), "hello");
    EXPECT_EQ(store.stringValue("one"), std::nullopt);
    EXPECT_EQ(store.stringList("list"), (std::vector<std::string>{"a", "b"}));
    // An empty list is a value of its own, distinct from the nullopt given for a list with a
    // non-string in it or for a value that is no list.
    EXPECT_EQ(store.stringList("empty"), std::vector<std::string>{});
    EXPECT_EQ(store.stringList("mixed"), std::nullopt);
    EXPECT_EQ(store.stringList("text"), std::nullopt);

    ASSERT_TRUE(store.remove("text"));
    EXPECT_EQ(store.value("text"), std::nullopt);
    // Removing a key that was never set counts as success, and the other keys keep their values.
    ASSERT_TRUE(store.remove("never-set"));
    EXPECT_EQ(store.value("one"), JSONValue(1));
}

TEST(MemoryDefaults, StoresAndReadsValues) {
    MemoryDefaults store;
    checkTypedReadings(store);
}

TEST(MemoryDefaults, PersistentDomains) {
    MemoryDefaults store("app");
    // The store's own domain does not exist until something has been set in it.
    EXPECT_EQ(store.persistentDomain("app"), std::nullopt);
    ASSERT_TRUE(store.set("k", "v"));
    EXPECT_EQ(store.persistentDomain("app"), (Object{{"k", "v"}}));

    store.setPersistentDomain("other", Object{{"x", 1}});
    EXPECT_EQ(store.persistentDomain("other"), (Object{{"x", 1}}));
    EXPECT_EQ(store.value("x"), std::nullopt); // another domain's keys are not the store's own
    EXPECT_EQ(store.persistentDomain("missing"), std::nullopt);
}

class FileDefaultsTest : public ::testing::Test {
protected:
    // Must stay declared before folder_, which is initialised from it; members are built in
    // declaration order.
    TemporaryFolder temporary{"velmo-defaults-"};
    fs::path folder_ = temporary.path();
};

TEST_F(FileDefaultsTest, StoresAndReadsValues) {
    FileDefaults store(folder_, "app");
    checkTypedReadings(store);
}

TEST_F(FileDefaultsTest, ValuesSurviveInTheDomainFile) {
    {
        FileDefaults store(folder_ / "created", "app"); // the folder is made on first write
        ASSERT_TRUE(store.set("velmo.debug.sense", true));
        ASSERT_TRUE(store.set("velmo.store.submissions", "{\"a\":1}"));
    }
    // The first store is gone by now, so these values can only come from the file.
    FileDefaults reopened(folder_ / "created", "app");
    EXPECT_EQ(reopened.boolValue("velmo.debug.sense"), true);
    EXPECT_EQ(reopened.stringValue("velmo.store.submissions"), "{\"a\":1}");

    // One JSON object per domain, and nothing else left in the folder.
    auto onDisk = JSON::read(readFile(folder_ / "created" / "app.json"));
    ASSERT_TRUE(onDisk.has_value());
    EXPECT_EQ(*onDisk,
              JSONValue(Object{{"velmo.debug.sense", true}, {"velmo.store.submissions", "{\"a\":1}"}}));
    // Lists the whole folder, so a leftover temporary or lock file would fail the comparison.
    std::vector<fs::path> entries(fs::directory_iterator(folder_ / "created"), fs::directory_iterator{});
    EXPECT_EQ(entries, std::vector<fs::path>{folder_ / "created" / "app.json"});
}

TEST_F(FileDefaultsTest, ChangesThroughAnotherStoreAreSeen) {
    // Both stores are open at once on the same file, so neither may answer from what it read or
    // wrote earlier without noticing the other's change.
    FileDefaults first(folder_, "app");
    FileDefaults second(folder_, "app");
    ASSERT_TRUE(first.set("k", 1));
    EXPECT_EQ(second.value("k"), JSONValue(1));
    ASSERT_TRUE(second.remove("k"));
    EXPECT_EQ(first.value("k"), std::nullopt);
}

// The time the kernel stamps on a file changed now, and the moment that clock has moved past the
// stamps of `file`, so that a read then keeps what it read.
timespec coarseNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return now;
}

void awaitStampsPast(const fs::path& file) {
    struct stat status {};
    ASSERT_EQ(stat(file.c_str(), &status), 0);
    const auto later = [](const timespec& a, const timespec& b) {
        return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec);
    };
    // Waits until the clock is strictly later than both stamps. While it still equals one, another
    // write could receive the same stamp and look like no change.
    while (!later(coarseNow(), status.st_ctim) || !later(coarseNow(), status.st_mtim))
        std::this_thread::yield();
}

// A file read once is not read again while it stands unchanged; every change by another writer is
// still seen at the next read: in place with the same size, at once or after the clock that stamps
// files has moved on, through a new file renamed over it, or the file removed.
TEST_F(FileDefaultsTest, EveryChangeByAnotherWriterIsSeenAtTheNextRead) {
    const fs::path file = folder_ / "app.json";
    struct Change {
        const char* name;
        bool settled; // read first after the stamping clock moved past the file's stamps
        // Captures the file path by reference, so it must run within this test.
        std::function<void()> change;
        std::optional<JSONValue> expected;
    };
    // Each written text is 7 bytes long, like the starting one, so the size never gives a change
    // away.
    const std::vector<Change> changes = {
        {"in place, same size, at once", false, [&] { writeFile(file, R"({"k":2})"); }, JSONValue(2)},
        {"in place, same size, later", true, [&] { writeFile(file, R"({"k":3})"); }, JSONValue(3)},
        {"renamed over, same size", true, [&] { ASSERT_TRUE(Files::writeAtomically(file, R"({"k":4})")); },
         JSONValue(4)},
        {"removed", true, [&] { fs::remove(file); }, std::nullopt},
    };
    FileDefaults store(folder_, "app");
    for (const Change& change : changes) {
        writeFile(file, R"({"k":1})");
        // Without the wait, the change may fall in the same clock tick as the first write and
        // leave the stamps equal too.
        if (change.settled) awaitStampsPast(file);
        ASSERT_EQ(store.value("k"), JSONValue(1)) << change.name;
        // The second read gives the store a chance to answer from what it kept, which the change
        // below must then make stale.
        ASSERT_EQ(store.value("k"), JSONValue(1)) << change.name;
        change.change();
        EXPECT_EQ(store.value("k"), change.expected) << change.name;
        // A removed file means no domain at all, not an empty one.
        EXPECT_EQ(store.persistentDomain("app").has_value(), change.expected.has_value()) << change.name;
    }
}

TEST_F(FileDefaultsTest, MissingAndDamagedFiles) {
    FileDefaults store(folder_, "app");
    EXPECT_EQ(store.value("k"), std::nullopt);
    EXPECT_EQ(store.persistentDomain("app"), std::nullopt);

    // Cut-off JSON, valid JSON that is not an object, an empty file and unreadable bytes are
    // treated alike: the domain exists but is empty, whereas a missing file gives no domain.
    for (const char* damaged : {"{\"k\": tr", "[1,2]", "\"text\"", "", "\xff\xfe"}) {
        writeFile(folder_ / "app.json", damaged);
        EXPECT_EQ(store.value("k"), std::nullopt) << damaged;
        EXPECT_EQ(store.persistentDomain("app"), Object{}) << damaged;
    }
    // The next write replaces the damaged file with a readable one.
    ASSERT_TRUE(store.set("k", 2));
    // If the file were still unreadable, value_or would supply a default JSONValue and the
    // comparison would fail.
    EXPECT_EQ(JSON::read(readFile(folder_ / "app.json")).value_or(JSONValue()), JSONValue(Object{{"k", 2}}));
}

TEST_F(FileDefaultsTest, OtherDomainsAreReadByName) {
    // The file name is the domain name with .json added; dots in the domain stay as they are.
    writeFile(folder_ / "dev.local.zub.json", R"({"zub.appLanguage":"ko","AppleLanguages":["ko"]})");
    FileDefaults store(folder_, "app");
    EXPECT_EQ(store.persistentDomain("dev.local.zub"),
              (Object{{"zub.appLanguage", "ko"}, {"AppleLanguages", Array{"ko"}}}));
    EXPECT_EQ(store.persistentDomain("dev.local.other"), std::nullopt);
}

TEST_F(FileDefaultsTest, DomainNamesCannotLeaveTheFolder) {
    fs::create_directories(folder_ / "inner");
    // This is the file that "../outside" would reach from the inner folder. Since it exists and
    // holds "k", the empty answers below come from the name being refused, not from a missing
    // file.
    writeFile(folder_ / "outside.json", R"({"k":1})");
    FileDefaults store(folder_ / "inner", "../outside");
    EXPECT_EQ(store.persistentDomain("../outside"), std::nullopt);
    EXPECT_EQ(store.value("k"), std::nullopt);
    // A store that can hold nothing says so instead of dropping the change.
    auto written = store.set("k", 2);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().code, EINVAL);
    auto removed = store.remove("k");
    ASSERT_FALSE(removed);
    EXPECT_EQ(removed.error().code, EINVAL);
    // The refused set and remove left the outside file as it was.
    EXPECT_EQ(readFile(folder_ / "outside.json"), R"({"k":1})");
    EXPECT_EQ(FileDefaults(folder_, "").persistentDomain(""), std::nullopt);
}

TEST_F(FileDefaultsTest, AWriteThatCannotBeStoredGivesTheFilesError) {
    writeFile(folder_ / "file", "a file where the store wants its folder");
    struct Case {
        const char* label;
        fs::path folder;
        std::string domain;
        int code;
    };
    // A path that runs through a regular file gives ENOTDIR, whether the file is the folder itself
    // or lies above it. The 300-character name exceeds the 255 bytes that common Linux file
    // systems allow.
    const Case cases[] = {
        {"folder is a file", folder_ / "file", "app", ENOTDIR},
        {"folder below a file", folder_ / "file" / "defaults", "app", ENOTDIR},
        {"domain name too long for a file name", folder_, std::string(300, 'd'), ENAMETOOLONG},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FileDefaults store(c.folder, c.domain);
        auto written = store.set("k", 2);
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().code, c.code) << written.error().description;
        // The value that could not be stored is not kept in memory either, so reads do not claim a
        // success that set() denied.
        EXPECT_EQ(store.value("k"), std::nullopt);
    }
}

TEST_F(FileDefaultsTest, ConcurrentWritersThroughSeparateStoresLoseNothing) {
    constexpr int threads = 4;
    constexpr int perThread = 8;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([this, t] {
            // One store per thread, so a lock inside a single object would not be enough. Each set
            // changes one key of a shared file; two writers starting from the same contents would
            // otherwise overwrite each other's key.
            FileDefaults store(folder_, "app");
            for (int i = 0; i < perThread; ++i)
                ASSERT_TRUE(store.set("k" + std::to_string(t) + "-" + std::to_string(i), i));
        });
    }
    // Every writer must have finished before the keys are counted.
    for (auto& worker : workers)
        worker.join();
    auto domain = FileDefaults(folder_, "app").persistentDomain("app");
    ASSERT_TRUE(domain);
    // The keys run from k0-0 to k3-7, all different, so 4 × 8 = 32 must remain and a lower count
    // means a lost write.
    EXPECT_EQ(domain->size(), static_cast<std::size_t>(threads * perThread));
}

TEST(FileDefaultsStandard, LivesInTheConfigFolder) {
    // The test run has to set this variable; the test fails here without it.
    auto config = Environment::value("XDG_CONFIG_HOME");
    ASSERT_TRUE(config);
    ASSERT_TRUE(FileDefaults::standard().set("velmo.test.standard", true));
    auto file = fs::path(*config) / "velmo" / "velmo.json";
    auto onDisk = JSON::read(readFile(file));
    ASSERT_TRUE(onDisk.has_value()) << file;
    // Looks for the one key instead of comparing the whole object, so other keys in the standard
    // store do not matter.
    EXPECT_NE(onDisk->member("velmo.test.standard"), nullptr);
    ASSERT_TRUE(FileDefaults::standard().remove("velmo.test.standard"));
}

} // namespace

} // namespace velmo
