/*
 * Runs the store client against a loopback server and checks what it fetches, what it keeps and
 * which error it reports. An index request first weighs the age of the cache file, then asks the
 * server, and falls back to the cached index with an error beside it if that fails. A download is
 * checked for address, size and digest before the caller gets a file, and the refreshing variant
 * adds one retry through a new index. Request counters on the server show what was asked for, and
 * a fixed clock makes ages exact.
 */
#include "Base/Files.h"
#include "Store/StoreIndexParser.h"
#include "Storefront/StoreClient.h"
#include "Support/StoreTesting.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace velmo {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kIndexPath = "/velmo-extensions/index.json";

// Gives each test its own server, cache location, download folder and clock. The members depend on
// each other in order of declaration: the cache path needs its folder, and the listed entry is
// made from the package bytes, so reordering them would read members that are not yet built.
class StoreClientTest : public ::testing::Test {
protected:
    // The clock reads the fixture's member at the time of the call, so the client must not outlive
    // the fixture.
    StoreClient makeClient(StoreClient::Configuration configuration) {
        return StoreClient(
            std::move(configuration), cacheFile, {}, [this] { return now; }, StoreEndpoint::indexURL());
    }
    // Builds a new client for each call, so what one request leaves for the next passes through
    // the cache file and not through memory.
    StoreClient client() { return makeClient(store.configuration()); }

    void serveIndex(const std::vector<StoreEntry>& entries) {
        store.set(kIndexPath, LoopbackStore::Reply::ok(indexJSON(entries)));
    }
    // The bytes are given apart from the entry, which lets a test serve a body that does not match
    // its listing.
    void serve(const StoreEntry& entry, const std::string& bytes) {
        store.set(packagePath(entry.shortcode, entry.version), LoopbackStore::Reply::ok(bytes));
    }
    // A fatal check inside a helper leaves just the helper, so the calling test goes on even if
    // the write failed.
    void writeCache(Time::SystemTime fetchedAt, std::vector<StoreEntry> entries) {
        fs::create_directories(cacheFile.parent_path());
        ASSERT_TRUE(
            Files::writeAtomically(cacheFile, StoreIndex{fetchedAt, std::move(entries)}.cacheBytes()));
    }
    // Lists what lies directly in the download folder; an empty result means that a failed
    // download cleaned up after itself.
    std::vector<fs::path> leftovers() const {
        std::vector<fs::path> items;
        for (const auto& item : fs::directory_iterator(downloads.path()))
            items.push_back(item.path());
        return items;
    }

    LoopbackStore store;
    TemporaryFolder folder;
    TemporaryFolder downloads;
    fs::path cacheFile = folder.path() / "Velmo" / "store-index.json";
    // Cut to whole seconds because the cache stores its date that way; a fraction would be lost on
    // the round trip and spoil the comparisons with this value.
    Time::SystemTime now =
        std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
    std::string bytes = packageBytes(1000);
    StoreEntry entry = listedPackage("upper", "1.0", bytes);
};

// A cache is fresh while its age is below the maximum: 21,599 s passes against 21,600 s, and
// exactly 21,600 s does not. Without a maximum the limit is one day, so 86,400 s is stale. A date
// in the future gives a negative age and counts as stale too, or a wrong clock could hold back
// updates for long.
TEST_F(StoreClientTest, CacheAgeDecidesWhetherTheNetworkIsAsked) {
    serveIndex({entry});
    struct Case {
        std::string name;
        std::chrono::seconds age;
        std::optional<double> maxAge;
        bool fetches;
    };
    const std::vector<Case> cases{
        {"exactly the maximum age is stale", 21'600s, 21'600.0, true},
        {"within a day without a maximum", 21'600s, std::nullopt, false},
        {"just under the maximum", 21'599s, 21'600.0, false},
        {"a day old", 86'400s, std::nullopt, true},
        {"fetched in the future", -3'600s, std::nullopt, true},
    };
    for (const auto& c : cases) {
        // The cached list is empty while the server lists one entry, so the number of entries
        // tells which source answered. The cache is written anew each time because a fetch in an
        // earlier case replaces it.
        writeCache(now - c.age, {});
        const int before = store.hits(kIndexPath);
        const auto load = client().index(false, c.maxAge);
        EXPECT_EQ(store.hits(kIndexPath) - before, c.fetches ? 1 : 0) << c.name;
        ASSERT_TRUE(load.index) << c.name;
        EXPECT_FALSE(load.error) << c.name;
        EXPECT_EQ(load.index->entries.size(), c.fetches ? 1u : 0u) << c.name;
        if (c.fetches) {
            EXPECT_EQ(load.index->fetchedAt, now) << c.name;
        }
    }
    // The fresh index was cached; the request asked for the bytes as sent.
    EXPECT_EQ(client().cachedIndex()->entries, std::vector{entry});
    EXPECT_EQ(store.lastHeader("Accept-Encoding"), std::nullopt);
    EXPECT_EQ(store.lastHeader("User-Agent"), "Velmo/0.9.46 (+personal)");
}

TEST_F(StoreClientTest, AFailedRequestKeepsTheCachedIndex) {
    writeCache(now, {entry});
    // A server that is gone.
    auto configuration = store.configuration();
    // Sends connections meant for the store host to port 1 of the local machine, where no server
    // is expected, so the request fails before any HTTP reply.
    configuration.connectTo = {StoreEndpoint::host() + ":443:127.0.0.1:1"};
    auto offline = makeClient(configuration);
    // The forced request skips the age check; otherwise the cache written a moment ago would
    // answer without touching the network.
    auto load = offline.index(true, std::nullopt);
    ASSERT_TRUE(load.index);
    EXPECT_EQ(load.index->entries, std::vector{entry});
    ASSERT_TRUE(load.error);
    EXPECT_EQ(load.error->kind, StoreError::Kind::network);

    // A number is not the date form the cache uses, so this file reads as no cache and the error
    // comes back without an index.
    ASSERT_TRUE(Files::writeAtomically(cacheFile, "{\"fetchedAt\":3}"));
    load = offline.index(true, std::nullopt);
    EXPECT_FALSE(load.index);
    ASSERT_TRUE(load.error);
    EXPECT_EQ(load.error->kind, StoreError::Kind::network);

    // A parse failure keeps the old cache file as it was.
    writeCache(now - 100'000s, {entry});
    const auto before = *Files::readAll(cacheFile);
    store.set(kIndexPath, LoopbackStore::Reply::ok(R"({"schema":2,"extensions":[]})"));
    load = client().index(false, std::nullopt);
    EXPECT_EQ(load.error, StoreError::unsupportedSchema(2));
    ASSERT_TRUE(load.index);
    EXPECT_EQ(*Files::readAll(cacheFile), before);
}

// Even 304 is an error here, since just a delivered body counts as success. A refused redirect
// reports the address first asked for, not its target.
TEST_F(StoreClientTest, StatusesRedirectsAndSizesOfTheIndex) {
    using Reply = LoopbackStore::Reply;
    const std::string index = StoreEndpoint::indexURL();
    // Spaces after a JSON document are valid, so the padding changes the size alone. The text has
    // 28 bytes; with 4,999,973 spaces it reaches 5,000,001, one past the limit. The rows without a
    // length make the client count the bytes as they arrive instead of relying on the header.
    const std::string padded = R"({"schema":1,"extensions":[]})";
    struct Case {
        std::string name;
        Reply reply;
        std::optional<StoreError> error;
    };
    const std::vector<Case> cases{
        {"304", Reply::withStatus(304), StoreError::http(304)},
        {"404", Reply::withStatus(404), StoreError::http(404)},
        {"500", Reply::withStatus(500), StoreError::http(500)},
        {"to plain http", Reply::redirect(302, "http://store.test/velmo-extensions/moved.json"),
         StoreError::insecure(index)},
        {"to a port", Reply::redirect(301, "https://store.test:8443/velmo-extensions/moved.json"),
         StoreError::insecure(index)},
        {"to another host", Reply::redirect(307, "https://other.test/velmo-extensions/moved.json"),
         StoreError::insecure(index)},
        {"within the store", Reply::redirect(302, "/velmo-extensions/moved.json"), std::nullopt},
        {"one byte too many", Reply::ok(padded + std::string(5'000'001 - padded.size(), ' ')),
         StoreError::tooLarge(5'000'000)},
        {"one byte too many, no length",
         Reply::ok(padded + std::string(5'000'001 - padded.size(), ' '), true),
         StoreError::tooLarge(5'000'000)},
        {"exactly the limit", Reply::ok(padded + std::string(5'000'000 - padded.size(), ' ')), std::nullopt},
        {"exactly the limit, no length",
         Reply::ok(padded + std::string(5'000'000 - padded.size(), ' '), true), std::nullopt},
    };
    store.set("/velmo-extensions/moved.json", Reply::ok(indexJSON({entry})));
    for (const auto& c : cases) {
        store.set(kIndexPath, c.reply);
        // Forced, because an earlier successful case leaves a fresh cache that would otherwise
        // answer the later ones.
        const auto load = client().index(true, std::nullopt);
        EXPECT_EQ(load.error, c.error) << c.name;
        if (!c.error) {
            EXPECT_TRUE(load.index && load.index->fetchedAt == now) << c.name;
        }
    }
    // Just the redirect within the store was followed; the three refused ones stopped before the
    // target was requested.
    EXPECT_EQ(store.hits("/velmo-extensions/moved.json"), 1);
}

// The listed size acts as the limit while reading, so a body one byte longer fails as too large,
// whereas one that ends a byte early fails as an integrity error. The digest is compared without
// regard to case. A listed size over 10,000,000 or a foreign host is refused before any request,
// hence the count of 0.
TEST_F(StoreClientTest, PackagesAreVerifiedBeforeTheCallerSeesThem) {
    serve(entry, bytes);
    auto upperDigest = entry;
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    std::transform(upperDigest.sha256.begin(), upperDigest.sha256.end(), upperDigest.sha256.begin(),
                   [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
    auto longer = entry;
    longer.size = entry.size - 1; // the body is one byte longer than listed
    auto shorter = entry;
    shorter.size = entry.size + 1;
    auto otherDigest = entry;
    otherDigest.sha256 = hexDigest("other");
    auto huge = entry;
    huge.size = 10'000'001;
    auto offHost = entry;
    offHost.downloadURL = "https://other.test" + packagePath("upper", "1.0");

    struct Case {
        std::string name;
        StoreEntry entry;
        std::optional<StoreError> error;
        int requests;
    };
    const std::vector<Case> cases{
        {"as listed", entry, std::nullopt, 1},
        {"digest in upper case", upperDigest, std::nullopt, 1},
        {"longer than listed", longer, StoreError::tooLarge(entry.size - 1), 1},
        {"shorter than listed", shorter, StoreError::integrity(), 1},
        {"another digest", otherDigest, StoreError::integrity(), 1},
        {"over the package limit", huge, StoreError::tooLarge(10'000'000), 0},
        {"not the store", offHost, StoreError::insecure(offHost.downloadURL), 0},
    };
    for (const auto& c : cases) {
        const int before = store.totalHits();
        const auto file = client().download(c.entry, downloads.path());
        EXPECT_EQ(store.totalHits() - before, c.requests) << c.name;
        if (c.error) {
            ASSERT_FALSE(file) << c.name;
            EXPECT_EQ(file.error(), StoreDownloadError::of(*c.error)) << c.name;
            EXPECT_TRUE(leftovers().empty()) << c.name;
            continue;
        }
        ASSERT_TRUE(file) << c.name;
        EXPECT_EQ(file->filename(), "upper.vizivaruzov");
        // The file lies in a folder of its own inside the target, and the mode check below expects
        // that folder to be open to its owner alone.
        EXPECT_TRUE(file->parent_path().filename().string().starts_with(".zub-store-"));
        EXPECT_EQ(*Files::readAll(*file), bytes);
        struct stat status {};
        ASSERT_EQ(::stat(file->parent_path().c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0700u);
        // The caller owns the folder after a success and has to remove it. Left in place, it would
        // make the later cases find leftovers.
        fs::remove_all(file->parent_path());
    }
}

// The leading hyphen and the trailing dot of the shortcode are stripped, so the file name can be
// neither taken for an option nor hidden.
TEST_F(StoreClientTest, TheFileNameIsSafeForAnyShortcode) {
    auto dotted = listedPackage("-upper.", "1.0", bytes);
    // Points at the package served below; the bytes are the same, so size and digest still match
    // and just the shortcode differs.
    dotted.downloadURL = entry.downloadURL;
    serve(entry, bytes);
    const auto file = client().download(dotted, downloads.path());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->filename(), "upper.vizivaruzov");
}

TEST_F(StoreClientTest, DownloadRefreshingRetriesOnceWithTheNewListing) {
    const std::string newBytes = packageBytes(1200, 'n');
    const auto newer = listedPackage("upper", "2.0", newBytes);
    const auto oldPath = packagePath("upper", "1.0");
    const auto newPath = packagePath("upper", "2.0");

    // The old package is gone and the catalogue lists a new one.
    serveIndex({newer});
    serve(newer, newBytes);
    // The package of version 1.0 was never served, so the first attempt gets a 404. That leads to
    // one index request and one download of 2.0, which the three counters below confirm. The
    // result names the entry in fact used, since it differs from the one passed in.
    auto result = client().downloadRefreshing(entry, downloads.path());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->used, newer);
    EXPECT_EQ(*Files::readAll(result->file), newBytes);
    EXPECT_EQ(store.hits(oldPath), 1);
    EXPECT_EQ(store.hits(kIndexPath), 1);
    EXPECT_EQ(store.hits(newPath), 1);
    fs::remove_all(result->file.parent_path());

    // The new one fails too: its error, and no third attempt.
    store.set(newPath, LoopbackStore::Reply::withStatus(404));
    result = client().downloadRefreshing(entry, downloads.path());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), StoreDownloadError::of(StoreError::http(404)));
    // The counters run on from the first round: one more request for each package makes 2, and a
    // third attempt would show as 3.
    EXPECT_EQ(store.hits(oldPath), 2);
    EXPECT_EQ(store.hits(newPath), 2);

    // An unchanged listing or a shortcode no longer listed gives the first error.
    for (const auto& listing : {std::vector{entry}, std::vector<StoreEntry>{}}) {
        serveIndex(listing);
        result = client().downloadRefreshing(entry, downloads.path());
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), StoreDownloadError::of(StoreError::http(404)));
    }
    EXPECT_EQ(store.hits(newPath), 2);
    EXPECT_TRUE(leftovers().empty());
}

// A newer version is listed and would be found by a refresh, yet neither a 403 nor a broken
// connection asks for the index. Of the failures tried here, just the 404 above suggests that the
// listing is out of date.
TEST_F(StoreClientTest, DownloadRefreshingLeavesOtherFailuresAlone) {
    const int indexHits = store.hits(kIndexPath);
    serveIndex({listedPackage("upper", "2.0", bytes)});
    for (const auto& reply : {LoopbackStore::Reply::withStatus(403), LoopbackStore::Reply::aborted()}) {
        store.set(packagePath("upper", "1.0"), reply);
        const auto result = client().downloadRefreshing(entry, downloads.path());
        ASSERT_FALSE(result);
        if (reply.status == 403)
            EXPECT_EQ(result.error(), StoreDownloadError::of(StoreError::http(403)));
        else
            EXPECT_EQ(result.error().store.kind, StoreError::Kind::network);
    }
    EXPECT_EQ(store.hits(kIndexPath), indexHits);
}

TEST_F(StoreClientTest, ACancelledDownloadEndsAsCancelled) {
    serve(entry, bytes);
    auto cancellation = std::make_shared<HTTPCancellation>();
    // Cancelled before the request starts, so the outcome does not depend on timing.
    cancellation->cancel();
    const auto file = client().download(entry, downloads.path(), cancellation);
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error().kind, StoreDownloadError::Kind::cancelled);
    // The two calls report a cancellation differently: a download has a kind of its own for it,
    // while the index call returns it as a network error.
    const auto load = client().index(true, std::nullopt, cancellation);
    ASSERT_TRUE(load.error);
    EXPECT_EQ(load.error->kind, StoreError::Kind::network);
}

} // namespace

} // namespace velmo
