/*
 * Follows icons through the store from a parsed spec to a decoded image or a failure mark, for
 * icons from the Iconify service, package files and inline data. A load starts in ensureLoaded,
 * uses a work queue and ends on the main queue, which the tests drain by hand, so results are read
 * only after settle. A loopback server answers per icon and counts requests. The cache folder
 * belongs to the fixture, so a second store finds what the first one saved.
 */
#include "Base/Files.h"
#include "Support/LoopbackServer.h"
#include "Support/OffscreenApplication.h"
#include "Support/TemporaryFolder.h"
#include "Velmo/Bar/IconImageStore.h"
#include "VelmoLogic/Bar/IconContent.h"

#include <atomic>
#include <fstream>
#include <gtest/gtest.h>
#include <map>

using namespace velmo;
namespace fs = std::filesystem;

namespace {

const std::string squareSVG =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\"><path d=\"M0 0h24v24H0z\"/></svg>";

// A store over a manual main queue and one work thread, its Iconify service on a loopback server
// whose answers the test chooses per icon.
class IconStoreTest : public ::testing::Test {
protected:
    // The store needs the server's address, so the server starts first. Its handler runs on the
    // server's own threads while the test sets answers, hence the lock around them.
    void SetUp() override {
        offscreenApplication();
        server = std::make_unique<LoopbackServer>([this](httplib::Server& http, const LoopbackServer&) {
            http.Get(R"(/(.+)/(.+)\.svg)",
                     [this](const httplib::Request& request, httplib::Response& response) {
                         const std::string key =
                             std::string(request.matches[1]) + ":" + std::string(request.matches[2]);
                         ++requests[key];
                         std::lock_guard<std::mutex> guard(answersLock);
                         const auto found = answers.find(key);
                         if (found == answers.end()) {
                             // An icon without a chosen answer is not found, which is how the
                             // retry test gets its first failure.
                             response.status = 404;
                             return;
                         }
                         response.status = found->second.first;
                         response.set_content(found->second.second, "image/svg+xml");
                     });
        });
        store = makeStore(server->url(""));
    }

    // The store holds a plain pointer to the work queue, so it has to go before the queue does.
    void TearDown() override {
        store.reset();
        work.reset();
    }

    // Every store made here shares the one work queue and the cache folder, as a restarted program
    // would find its files again. The bundled lookup finds nothing, so an icon cannot be served
    // from there.
    std::unique_ptr<IconImageStore> makeStore(const std::string& base) {
        IconImageStore::Options options;
        options.mainQueue = &main;
        if (!work) work = std::make_unique<SerialQueue>();
        options.workQueues = {work.get()};
        options.client = std::make_shared<HTTPClient>();
        options.iconifyBase = base;
        options.cacheFolder = cache.path() / "Velmo" / "iconify";
        options.bundled = [](std::string_view, std::string_view) { return std::optional<std::string>(); };
        return std::make_unique<IconImageStore>(std::move(options));
    }

    void answer(const std::string& key, int status, const std::string& body) {
        std::lock_guard<std::mutex> guard(answersLock);
        answers[key] = {status, body};
    }

    // Runs the main queue until the key's load has ended.
    void settle(const std::string& key) {
        // The main queue is manual, so a load could never end unless it is drained between the
        // checks. A failed assertion leaves only this helper, not the test that called it.
        ASSERT_TRUE(server->waitUntil(
            [&] {
                main.runAll();
                return !store->isLoading(key);
            },
            std::chrono::seconds(30)))
            << key;
    }

    std::string load(const std::string& icon, const std::optional<fs::path>& directory = std::nullopt) {
        const IconSpec spec = *IconSpec::parse(icon);
        store->ensureLoaded(spec, directory);
        const std::string key = IconContent::cacheKey(spec, directory);
        settle(key);
        return key;
    }

    TemporaryFolder cache;
    ManualQueue main;
    std::unique_ptr<SerialQueue> work;
    std::unique_ptr<LoopbackServer> server;
    std::unique_ptr<IconImageStore> store;
    std::map<std::string, std::atomic<int>> requests;
    std::mutex answersLock;
    std::map<std::string, std::pair<int, std::string>> answers;
};

} // namespace

// The second call joins the load that is under way, and the third finds the image already there.
// On disk the colon between set and name becomes two hyphens.
TEST_F(IconStoreTest, TwoViewsOfOneIconMakeOneRequest) {
    answer("test:square", 200, squareSVG);
    const IconSpec spec = *IconSpec::parse("iconify:test:square");
    store->ensureLoaded(spec, std::nullopt);
    store->ensureLoaded(spec, std::nullopt);
    settle("iconify:test:square");
    EXPECT_TRUE(store->image("iconify:test:square"));
    store->ensureLoaded(spec, std::nullopt);
    EXPECT_FALSE(store->isLoading("iconify:test:square")) << "a loaded image is never loaded again";
    EXPECT_EQ(requests["test:square"], 1);
    EXPECT_TRUE(fs::exists(cache.path() / "Velmo" / "iconify" / "test--square.svg"));
}

// The capital H is what rules the name out. The key is marked as failed without a request, and a
// letter is left to draw in the icon's place.
TEST_F(IconStoreTest, NamesOutsideTheAllowedLettersNeverReachTheNetwork) {
    const std::string key = load("iconify:mdi:Home");
    EXPECT_TRUE(store->hasFailed(key));
    EXPECT_EQ(IconContent::fallbackLetter(*IconSpec::parse("iconify:mdi:Home")), "H");
    EXPECT_TRUE(requests.empty());
}

// Each answer breaks one condition only: the first has a proper SVG body under status 404, the
// second has status 200 but a body that is no SVG.
TEST_F(IconStoreTest, OnlyASuccessfulSVGAnswerIsCached) {
    answer("test:gone", 404, squareSVG);
    answer("test:page", 200, "<html>not an icon</html>");
    for (const std::string name : {"gone", "page"}) {
        const std::string key = load("iconify:test:" + name);
        EXPECT_TRUE(store->hasFailed(key)) << name;
        EXPECT_FALSE(fs::exists(cache.path() / "Velmo" / "iconify" / ("test--" + name + ".svg"))) << name;
    }
}

TEST_F(IconStoreTest, TheCacheServesAfterARestartWithoutTheNetwork) {
    answer("test:square", 200, squareSVG);
    load("iconify:test:square");
    server.reset();
    // Nothing is expected to answer at this address, so an image can come only from the cache
    // folder.
    store = makeStore("http://127.0.0.1:1");
    // This server has no routes and is not the store's. It is here because settle waits through
    // the server object.
    server = std::make_unique<LoopbackServer>([](httplib::Server&, const LoopbackServer&) {});
    const std::string key = load("iconify:test:square");
    EXPECT_TRUE(store->image(key));
}

// A failure must not be remembered as final: the second load asks the service again, and its
// success clears the mark.
TEST_F(IconStoreTest, AFailedKeyIsTriedAgain) {
    const std::string key = load("iconify:test:late");
    EXPECT_TRUE(store->hasFailed(key));
    answer("test:late", 200, squareSVG);
    load("iconify:test:late");
    EXPECT_TRUE(store->image(key));
    EXPECT_FALSE(store->hasFailed(key));
    EXPECT_EQ(requests["test:late"], 2);
}

TEST_F(IconStoreTest, PackageFilesLoadOnlyFromInsideThePackage) {
    const fs::path package = cache.path() / "package";
    fs::create_directories(package / "icons");
    ASSERT_TRUE(Files::writeAtomically(package / "icons" / "square.svg", squareSVG));
    // This is the same valid SVG as the one inside, so a refusal can only be due to where the file
    // lies. The link gives it a path within the package, which must be judged by its target.
    ASSERT_TRUE(Files::writeAtomically(cache.path() / "outside.svg", squareSVG));
    fs::create_symlink(cache.path() / "outside.svg", package / "icons" / "link.svg");
    struct Case {
        std::string icon;
        std::optional<fs::path> directory;
        bool loads;
    };
    // The first icon path appears twice, and without a package directory it has nothing to be
    // resolved against and fails.
    const std::vector<Case> cases = {
        {"file:icons/square.svg", package, true},   {"file:../outside.svg", package, false},
        {"file:/etc/hostname", package, false},     {"file:~/x.svg", package, false},
        {"file:icons/link.svg", package, false},    {"file:icons/square.svg", std::nullopt, false},
        {"file:icons/missing.svg", package, false},
    };
    for (const Case& c : cases) {
        const std::string key = load(c.icon, c.directory);
        // Image and failure mark are checked as opposites, so a refused file cannot end with
        // neither.
        EXPECT_EQ(store->image(key) != nullptr, c.loads) << c.icon;
        EXPECT_EQ(store->hasFailed(key), !c.loads) << c.icon;
    }
}

// The failing cases stop at different stages: markup that breaks off, base64 that holds no PNG,
// and text that is not base64 at all.
TEST_F(IconStoreTest, InlineIconsThatDoNotDecodeFail) {
    struct Case {
        std::string icon;
        bool loads;
    };
    const std::vector<Case> cases = {
        {"svg:" + squareSVG, true},
        {"svg:<svg", false},
        {"data:image/"
         "svg+xml;base64,PHN2ZyB4bWxucz0iaHR0cDovL3d3dy53My5vcmcvMjAwMC9zdmciIHZpZXdCb3g9IjAgMCAyNCAyNCI+"
         "PHBhdGggZD0iTTAgMGgyNHYyNEgweiIvPjwvc3ZnPg==",
         true},
        {"data:image/png;base64,AAAA", false},
        {"data:image/png;base64,%%%", false},
    };
    for (const Case& c : cases) {
        const std::string key = load(c.icon);
        EXPECT_EQ(store->image(key) != nullptr, c.loads) << c.icon.substr(0, 40);
    }
}
