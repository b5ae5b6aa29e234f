/*
 * Drives InstallOpener with install links, file paths and file URLs, and checks what is
 * downloaded, confirmed, installed, alerted and logged. A link goes through the scripted store's
 * catalogue and a download before the user is asked; an opened file needs no store. A valid link
 * is still busy when the call returns, so settle() has to run before its results are read, while
 * refused links and opened files are checked at once. The fixture supplies the log, alerts,
 * confirmation and controller that the tests inspect.
 */
#include "Locale/L10n.h"
#include "Support/UpkeepFixture.h"
#include "Velmo/Shell/InstallOpener.h"
#include "Velmo/Shell/InstanceChannel.h"

#include <algorithm>

namespace velmo {

namespace {

std::string yamlSnippet(const std::string& identifier) {
    return "# #durador\nidentifier: " + identifier + "\nname: " + identifier +
           "\nurl: https://x.org/{text}\n";
}

// The identifier is derived from the shortcode, so "abc" is listed as "com.example.abc" with the
// name "Name abc". downloadRefreshing() writes a snippet with the same identifier; keep the two in
// step, because the link test looks the install up under it.
StoreEntry listing(const std::string& shortcode) {
    StoreEntry::Fields fields;
    fields.shortcode = shortcode;
    fields.identifier = "com.example." + shortcode;
    fields.name = "Name " + shortcode;
    fields.version = "1";
    return StoreEntry::make(std::move(fields));
}

// With an error given, the load carries both a catalogue and the reason it could not be refreshed,
// as when offline with a cache. A load without any catalogue is built directly from StoreLoad
// instead.
StoreLoad loaded(std::vector<std::string> codes, std::optional<StoreError> error = std::nullopt) {
    StoreIndex index;
    for (const auto& code : codes)
        index.entries.push_back(listing(code));
    return StoreLoad{std::move(index), std::move(error)};
}

// A store whose catalogue loads are scripted in order and whose downloads write a snippet file.
struct ScriptedStore : StoreService {
    std::optional<StoreIndex> cachedIndex() const override { return std::nullopt; }
    StoreLoad index(bool forceRefresh, std::optional<double> maxAge, const Cancellation&) const override {
        forces.push_back(forceRefresh);
        ages.push_back(maxAge);
        if (loads.empty()) return StoreLoad{};
        auto load = loads.front();
        // The last load stays and is repeated. With {x, abc} the first call gets x and each later
        // one abc, so a surplus call shows up as an extra entry in `forces`, not as an empty load.
        if (loads.size() > 1) loads.erase(loads.begin());
        return load;
    }
    Expected<std::filesystem::path, StoreDownloadError>
    download(const StoreEntry&, const std::filesystem::path&, const Cancellation&) const override {
        // This plain download always refuses, so a link can install only through
        // downloadRefreshing().
        return unexpected(StoreDownloadError::cancelled());
    }
    Expected<StoreDownload, StoreDownloadError> downloadRefreshing(const StoreEntry& entry,
                                                                   const std::filesystem::path& folder,
                                                                   const Cancellation&) const override {
        downloads.push_back(entry.shortcode);
        // The attempt is already recorded, but no work folder exists yet on this path.
        if (failDownload) return unexpected(StoreDownloadError::of(StoreError::integrity()));
        // Nothing here removes this folder. The link test expects it to be gone once the install
        // has settled.
        const auto work = folder / (".zub-store-" + entry.shortcode);
        std::filesystem::create_directories(work);
        const auto file = work / (entry.shortcode + ".yaml");
        (void)Files::writeAtomically(file, yamlSnippet("com.example." + entry.shortcode));
        return StoreDownload{file, entry};
    }
    // Mutable because the overrides that use up the loads and record the calls are const.
    mutable std::vector<StoreLoad> loads;
    mutable std::vector<bool> forces;
    mutable std::vector<std::optional<double>> ages;
    mutable std::vector<std::string> downloads;
    bool failDownload = false;
};

} // namespace

class InstallOpenerTest : public UpkeepFixture {
protected:
    // Builds the upkeep first, then an opener over it, replacing any earlier opener. The returned
    // reference is good only until `opener` is reset or makeOpener() is called again.
    InstallOpener& makeOpener() {
        makeUpkeep();
        opener = std::make_unique<InstallOpener>(InstallOpenerEnvironment{
            .main = main,
            .background = background,
            .log = log,
            .alerts = alerts,
            .makeStore =
                [this] {
                    // Runs when the opener asks for a store, so it hands out whatever `store`
                    // holds then, and the count tells whether a store was needed at all.
                    ++storesMade;
                    return store;
                },
            .controller = [this] { return controller.get(); },
            .refreshSettingsModel = [this] { ++refreshes; },
            .temporaryFolder = folder.path() / "downloads",
        });
        return *opener;
    }
    // Drops the opener while the controller its callback reads still exists.
    void TearDown() override { opener.reset(); }
    std::shared_ptr<ScriptedStore> store = std::make_shared<ScriptedStore>();
    std::unique_ptr<InstallOpener> opener;
    int storesMade = 0;
    int refreshes = 0;
};

TEST_F(InstallOpenerTest, LinksAreLookedUpOnceRefreshedAtMostAndInstalledWithTheirListing) {
    struct Case {
        const char* name;
        std::string url;
        std::vector<StoreLoad> loads;
        bool failDownload;
        // The forceRefresh value expected for each catalogue load, in order. {false, true} is a
        // normal look followed by one forced refresh; a load that came with an error is not
        // followed by a second.
        std::vector<bool> forces;
        std::optional<std::pair<std::string, std::string>> alert;
        bool installed;
    };
    const auto offline = StoreError::network("offline");
    const Case cases[] = {
        {"capitals in scheme and host",
         "VELMO://INSTALL?shortcode=abc",
         {loaded({"abc"})},
         false,
         {false},
         std::nullopt,
         true},
        {"found after the forced refresh",
         "velmo://install?shortcode=abc",
         {loaded({"x"}), loaded({"abc"})},
         false,
         {false, true},
         std::nullopt,
         true},
        {"unknown to a fresh catalogue",
         "velmo://install?shortcode=abc",
         {loaded({"x"}), loaded({"x"})},
         false,
         {false, true},
         std::make_pair(L10n::t("installLink.unknown.title"),
                        L10n::f("installLink.unknown.message", {"abc"})),
         false},
        {"offline with a cache that lacks it",
         "velmo://install?shortcode=abc",
         {loaded({"x"}, offline)},
         false,
         {false},
         std::make_pair(L10n::t("installLink.unknown.title"),
                        L10n::f("installLink.unknown.message", {"abc"})),
         false},
        {"offline without a cache",
         "velmo://install?shortcode=abc",
         {StoreLoad{std::nullopt, offline}},
         false,
         {false},
         std::make_pair(L10n::t("installLink.loadFailed.title"),
                        L10n::f("installLink.loadFailed.message", {offline.description()})),
         false},
        {"download fails its check",
         "velmo://install?shortcode=abc",
         {loaded({"abc"})},
         true,
         {false},
         std::make_pair(L10n::t("alert.installFailed"), "Name abc: " + StoreError::integrity().description()),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new store for each case, so that its recorded loads start out empty.
        store = std::make_shared<ScriptedStore>();
        store->loads = c.loads;
        store->failDownload = c.failDownload;
        alerts.shown.clear();
        confirmation.asked.clear();
        auto& links = makeOpener();
        links.handleInstallLink(c.url);
        EXPECT_TRUE(links.installLinkBusy());
        settle();
        EXPECT_FALSE(links.installLinkBusy());
        EXPECT_EQ(store->forces, c.forces);
        // No load may set a maximum age. An empty list would pass too, but the comparison with
        // `forces` above rules that out.
        EXPECT_TRUE(std::all_of(store->ages.begin(), store->ages.end(), [](auto age) { return !age; }));
        if (c.alert) {
            EXPECT_EQ(alerts.shown, (std::vector<std::pair<std::string, std::string>>{*c.alert}));
        } else {
            EXPECT_TRUE(alerts.shown.empty());
        }
        // The question comes only after a successful download, so failed lookups and downloads ask
        // nothing.
        EXPECT_EQ(confirmation.asked.size(), c.installed ? 1u : 0u);
        EXPECT_EQ(controller->session().settings().storeInstalls.count("com.example.abc"),
                  c.installed ? 1u : 0u);
        EXPECT_FALSE(std::filesystem::exists(folder.path() / "downloads" / ".zub-store-abc"));
        // The opener goes before the controller it reaches through its callback. Emptying `local`
        // then keeps an extension installed by one case from being there in the next.
        opener.reset();
        controller.reset();
        std::filesystem::remove_all(local);
        std::filesystem::create_directories(local);
    }
}

TEST_F(InstallOpenerTest, MalformedLinksAreRefusedWithAShortLogLineAndTheSecondOfTwoIsDropped) {
    auto& links = makeOpener();
    const std::string longCode = "velmo://install?shortcode=" + std::string(101, 'a');
    const std::vector<std::string> malformed = {"velmo://install?shortcode=Abc", longCode,
                                                "velmo://install?shortcode=a&shortcode=b", "velmo://install",
                                                "velmo://other?shortcode=abc"};
    for (const auto& url : malformed) {
        SCOPED_TRACE(url);
        alerts.shown.clear();
        links.handleInstallLink(url);
        ASSERT_EQ(alerts.shown.size(), 1u);
        EXPECT_EQ(alerts.shown.front().first, L10n::t("installLink.invalid.title"));
        // No settle() is needed: a malformed link is refused within the call and leaves nothing
        // running.
        EXPECT_FALSE(links.installLinkBusy());
    }
    const auto lines = logged();
    const std::string prefix = "[velmo://] 설치 링크를 거부했습니다(형식이 올바르지 않음): ";
    EXPECT_TRUE(std::find(lines.begin(), lines.end(), prefix + longCode.substr(0, 80)) != lines.end());
    EXPECT_EQ(storesMade, 0);

    // Both codes are in the catalogue, so "def" can be missing from the downloads only because its
    // link was dropped while the first was busy.
    store->loads = {loaded({"abc", "def"})};
    links.openURLs({"velmo://install?shortcode=abc", "velmo://install?shortcode=def"});
    settle();
    EXPECT_EQ(storesMade, 1);
    EXPECT_EQ(store->downloads, (std::vector<std::string>{"abc"}));
    // Only links: the opening road leaves the settings model alone; the link road refreshed it.
    EXPECT_EQ(refreshes, 1);
}

TEST_F(InstallOpenerTest, OpenedFilesEachGetTheirQuestionAndAFileOfAnotherKindIsRefused) {
    auto& links = makeOpener();
    const auto offer = folder.path() / "offer";
    writeFile(offer / "one.yaml", yamlSnippet("com.example.one"));
    writeFile(offer / "two tools.yaml", yamlSnippet("com.example.two"));
    writeFile(offer / "picture.png", "PNG");
    // One file comes as a plain path and one as a file URL, whose %20 must be decoded to find "two
    // tools.yaml".
    links.openURLs({(offer / "one.yaml").string(), "file://" + (offer / "two%20tools.yaml").string(),
                    (offer / "picture.png").string()});
    EXPECT_EQ(confirmation.asked.size(), 2u);
    EXPECT_EQ(controller->session().extensions().size(), 2u);
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown.front().first, L10n::t("alert.installFailed"));
    // One refresh for the whole batch of three, not one per file.
    EXPECT_EQ(refreshes, 1);
}

// A second start in another folder names its file relative to that folder; the running instance,
// working elsewhere, installs it all the same.
TEST_F(InstallOpenerTest, ARelativePathHandedOverInstalls) {
    auto& links = makeOpener();
    const auto offer = folder.path() / "offer";
    writeFile(offer / "one.yaml", yamlSnippet("com.example.one"));
    // If the test ran inside `offer`, the bare name would be found even without being made
    // absolute.
    ASSERT_NE(std::filesystem::current_path(), offer);
    links.openURLs(InstanceChannel::handedArguments({"velmo", "one.yaml"}, offer));
    EXPECT_EQ(confirmation.asked.size(), 1u);
    EXPECT_EQ(controller->session().extensions().size(), 1u);
    EXPECT_TRUE(alerts.shown.empty());
}

TEST_F(InstallOpenerTest, FilesOpenedWhileEditsAreBlockedLogOnceAndAreEachRefused) {
    // makeOpener() calls makeUpkeep() without arguments, so the opener is built by hand here to
    // keep this gate in place.
    makeUpkeep(local, SyncEditGate{true, false});
    InstallOpener links({main, background, log, alerts, [this] { return store; },
                         [this] { return controller.get(); }, [this] { ++refreshes; }, folder.path()});
    writeFile(folder.path() / "a.yaml", yamlSnippet("com.example.a"));
    writeFile(folder.path() / "b.yaml", yamlSnippet("com.example.b"));
    links.openURLs({(folder.path() / "a.yaml").string(), (folder.path() / "b.yaml").string()});
    const auto lines = logged();
    EXPECT_EQ(std::count_if(
                  lines.begin(), lines.end(),
                  [](const std::string& line) { return line.rfind("[iCloud] Finder로 연 파일", 0) == 0; }),
              1);
    EXPECT_EQ(alerts.shown.size(), 2u);
    EXPECT_TRUE(confirmation.asked.empty());
    // The settings model is refreshed once even though neither file was installed.
    EXPECT_EQ(refreshes, 1);
}

} // namespace velmo
