/*
 * Runs the store model against a scripted store, with both of its threads replaced by queues that
 * the test empties by hand. A call on the model leaves jobs in the background queue; step() runs
 * one of them and then the main queue, where its result reaches the model, and settle() repeats
 * this until nothing waits. Stopping between steps lets a test block, cancel or change things
 * while a download is pending. The fake store and the install callback note what they were asked,
 * so tests can check calls that did not happen as well as those that did.
 */
#include "Base/Files.h"
#include "Base/VelmoLog.h"
#include "Locale/AppLanguage.h"
#include "Locale/L10n.h"
#include "Locale/Localizer.h"
#include "Storefront/StoreModel.h"
#include "Support/StoreTesting.h"
#include "Support/TemporaryFolder.h"

#include <deque>
#include <gtest/gtest.h>

namespace velmo {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A store whose answers the test scripts; downloads write real files so that their removal shows.
class FakeStore : public StoreService {
public:
    std::optional<StoreIndex> cached;
    std::deque<StoreLoad> loads;                        // answered in order; the last one repeats
    std::map<std::string, StoreDownloadError> failures; // by shortcode
    std::map<std::string, StoreEntry> replacements;     // the entry actually downloaded
    // Pairs of force and maximum age, in call order. Mutable because the overridden methods that
    // fill these logs are const.
    mutable std::vector<std::pair<bool, std::optional<double>>> indexCalls;
    mutable std::vector<std::string> downloads;
    fs::path folder;

    std::optional<StoreIndex> cachedIndex() const override { return cached; }
    StoreLoad index(bool force, std::optional<double> maxAge, const Cancellation&) const override {
        indexCalls.emplace_back(force, maxAge);
        // With no script the answer holds neither an index nor an error.
        if (loads.empty()) return {};
        auto load = loads.front();
        // The interface makes index() const, yet the script has to advance. The cast is valid
        // because the fixture creates the fake as a non-const object.
        if (loads.size() > 1) const_cast<FakeStore*>(this)->loads.pop_front();
        return load;
    }
    Expected<fs::path, StoreDownloadError> download(const StoreEntry&, const fs::path&,
                                                    const Cancellation&) const override {
        // Refuses every call: the model's installs in these tests go through downloadRefreshing()
        // below.
        return unexpected(StoreDownloadError::cancelled());
    }
    Expected<StoreDownload, StoreDownloadError>
    downloadRefreshing(const StoreEntry& entry, const fs::path&,
                       const Cancellation& cancellation) const override {
        // Noted before the cancellation and failure checks, so the list holds attempts, not
        // successes.
        downloads.push_back(entry.shortcode);
        if (cancellation && cancellation->isCancelled()) return unexpected(StoreDownloadError::cancelled());
        if (const auto found = failures.find(entry.shortcode); found != failures.end())
            return unexpected(found->second);
        // The number of attempts so far is part of the name, so a second download of the same
        // entry gets a folder of its own: the first one of "a" uses .zub-store-a1.
        const auto work = folder / (".zub-store-" + entry.shortcode + std::to_string(downloads.size()));
        fs::create_directories(work);
        const auto file = work / (entry.shortcode + ".vizivaruzov");
        (void)Files::writeAtomically(file, "package");
        // Lets a test return another entry than the one asked for, as when a refresh finds a newer
        // one.
        const auto used = replacements.contains(entry.shortcode) ? replacements.at(entry.shortcode) : entry;
        return StoreDownload{file, used};
    }
};

StoreEntry entry(const std::string& shortcode, const std::string& name, const std::string& version = "1.0") {
    auto made = listedPackage(shortcode, version, "bytes");
    made.name = name;
    // installRecord() builds the same "id." identifier; if the two differed, the model could not
    // link an installed package to its entry.
    made.identifier = "id." + shortcode;
    return made;
}

class StoreModelTest : public ::testing::Test {
protected:
    // The localizer is shared by the whole process, so the earlier choice is saved here and put
    // back in the destructor. English is set because tests compare message texts.
    StoreModelTest() : previous_(Localizer::shared().choice()) {
        Localizer::shared().setChoice(AppLanguage::en);
        fake->folder = downloads.path();
        StoreModel::Environment environment;
        environment.main = &main;
        // Jobs are only stored, so nothing runs until a test calls step() or settle().
        environment.background = [this](std::function<void()> work) {
            background.push_back(std::move(work));
        };
        environment.makeClient = [this] { return fake; };
        environment.now = [this] { return now; };
        environment.downloadFolder = downloads.path();
        environment.log = &log;
        model = StoreModel::make(environment);
        model->onIndexChanged = [this] { ++indexChanges; };
        model->install = [this](const fs::path& file, const StoreEntry& used) {
            installedFiles.push_back(file);
            installs.push_back(used.shortcode);
            // Runs before the result goes back, so a test can change the installed packages while
            // the model is still busy with this entry.
            if (afterInstall) afterInstall(used);
            return installResult;
        };
    }
    ~StoreModelTest() override { Localizer::shared().setChoice(previous_); }

    // Runs one background job and what it hands back to the main thread.
    bool step() {
        if (background.empty()) return false;
        // Taken off the queue first, so that while it runs the queue holds only waiting jobs and
        // can take new ones.
        auto work = std::move(background.front());
        background.pop_front();
        work();
        main.runAll();
        return true;
    }
    void settle() {
        // The main queue goes first because a batch queues its first download from there; with an
        // empty background queue step() would return false and the loop would end at once.
        main.runAll();
        while (step()) {
        }
    }
    void show(std::vector<StoreEntry> entries) {
        // A single answer repeats, so later refreshes in the same test see this catalogue too
        // unless the test replaces it. Its age of ten seconds is well below the one-day limit for
        // messages.
        fake->loads = {StoreLoad{StoreIndex{now - 10s, std::move(entries)}, std::nullopt}};
        model->load(false);
        settle();
    }
    // Marks `shortcode` installed from the store at `fileID`.
    void installRecord(const std::string& shortcode, const std::string& fileID) {
        auto records = model->records.get();
        StoreStatuses::record(records, "id." + shortcode, shortcode, fileID, now - 100s);
        auto packages = model->installed.get();
        packages.emplace_back("id." + shortcode, shortcode, "/x");
        model->setInstalled(std::move(packages));
        model->setRecords(std::move(records));
    }

    AppLanguage previous_;
    Time::SystemTime now = Time::SystemTime(std::chrono::seconds(1'700'000'000));
    TemporaryFolder downloads;
    TemporaryFolder logs;
    VelmoLog log{logs.path() / "zub.log", VelmoLog::defaultMaxBytes, true};
    ManualQueue main;
    std::deque<std::function<void()>> background;
    std::shared_ptr<FakeStore> fake = std::make_shared<FakeStore>();
    // Declared after the log and the queues, so it is released before them; the environment holds
    // plain pointers to the log and the main queue.
    std::shared_ptr<StoreModel> model;
    int indexChanges = 0;
    std::vector<fs::path> installedFiles;
    std::vector<std::string> installs;
    StoreInstallResult installResult = StoreInstallResult::installed();
    std::function<void(const StoreEntry&)> afterInstall;
};

TEST_F(StoreModelTest, ALoadShowsTheCacheFirstThenTheCatalogue) {
    // The cached index is 50'000 s old, past the maximum age of 21'600 s asked for below, and is
    // shown all the same until the catalogue arrives.
    const StoreIndex cached{now - 50'000s, {entry("a", "Old")}};
    const StoreIndex loaded{now, {entry("a", "New"), entry("b", "Bee")}};
    fake->cached = cached;
    fake->loads = {StoreLoad{loaded, std::nullopt}};
    model->load(false);
    EXPECT_TRUE(model->loading.get());
    model->load(true); // a running load is never restarted
    // The load takes two background jobs: the first publishes the cached index, the second asks
    // the store. Each brings one change notice.
    ASSERT_TRUE(step());
    EXPECT_EQ(model->index.get(), cached);
    EXPECT_EQ(indexChanges, 1);
    ASSERT_TRUE(step());
    EXPECT_EQ(model->index.get(), loaded);
    EXPECT_EQ(indexChanges, 2);
    EXPECT_FALSE(model->loading.get());
    EXPECT_FALSE(model->work().hasLoad());
    // One call with force false shows that the forced load made in between was dropped, not
    // queued.
    ASSERT_EQ(fake->indexCalls.size(), 1u);
    EXPECT_EQ(fake->indexCalls.front(), std::make_pair(false, std::optional<double>(21'600)));
    EXPECT_EQ(model->visible.get().size(), 2u);

    // The same entries again: no change is announced.
    model->load(false);
    settle();
    EXPECT_EQ(indexChanges, 2);
}

TEST_F(StoreModelTest, AnOldCatalogueShowsItsNetworkFailure) {
    struct Case {
        std::chrono::seconds age;
        bool force;
        bool message;
    };
    // The limit is one day: at 86'399 s the failure stays silent, at 86'400 s it shows. A forced
    // load shows it at any age, and a catalogue dated 60 s in the future is treated like an old
    // one.
    const std::vector<Case> cases{{86'399s, false, false},
                                  {86'400s, false, true},
                                  {86'399s, true, true},
                                  {86'400s, true, true},
                                  {-60s, false, true}};
    for (const auto& c : cases) {
        fake->loads = {StoreLoad{StoreIndex{now - c.age, {entry("a", "A")}}, StoreError::network("offline")}};
        model->load(c.force);
        settle();
        EXPECT_EQ(model->listMessage.get().has_value(), c.message) << c.age.count() << " forced " << c.force;
    }
}

TEST_F(StoreModelTest, ABatchRunsInNameOrderAndSkipsWhatIsInstalledMeanwhile) {
    show({entry("c", "cherry"), entry("a", "Apple"), entry("b", "banana"), entry("d", "Date")});
    // Date stays unticked, so it must not turn up among the installs or the results.
    for (const auto& e : model->index.get()->entries)
        if (e.shortcode != "d") model->toggleChecked(e);
    ASSERT_EQ(model->checked.get(), (std::set<std::string>{"a", "b", "c"}));
    // Installing Apple also brings banana in.
    afterInstall = [this](const StoreEntry& used) {
        if (used.shortcode == "a") installRecord("b", "b@1.0");
    };
    model->startBatch();
    EXPECT_TRUE(model->batchRunning.get());
    settle();
    // The status of banana is looked at again when its turn comes. By then it has a record, so it
    // is neither downloaded nor installed but still gets a result.
    EXPECT_EQ(installs, (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(fake->downloads, (std::vector<std::string>{"a", "c"}));
    ASSERT_TRUE(model->batch.get());
    const auto& results = model->batch.get()->results();
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0], (StoreBatch::Result{"a", "Apple", StoreBatch::Outcome::installed()}));
    EXPECT_EQ(results[1],
              (StoreBatch::Result{"b", "banana",
                                  StoreBatch::Outcome::skipped(L10n::f("store.upToDate", {"banana"}))}));
    EXPECT_EQ(results[2].outcome, StoreBatch::Outcome::installed());
    EXPECT_FALSE(model->batchRunning.get());
    EXPECT_FALSE(model->work().hasBatch());
    EXPECT_TRUE(model->busy.get().empty());
    // Its tick went when the record made it up to date, since such an entry is not selectable.
    EXPECT_FALSE(model->checked.get().contains("b"));
    // No refresh without updates; every downloaded folder is gone.
    EXPECT_EQ(fake->indexCalls.size(), 1u);
    // The parent is the folder made for that one download, so this checks that the whole folder is
    // removed and not just the package.
    for (const auto& file : installedFiles)
        EXPECT_FALSE(fs::exists(file.parent_path()));
}

TEST_F(StoreModelTest, ABatchWithUpdatesRefreshesTheCatalogueOnce) {
    const auto a2 = entry("a", "A", "2.0");
    const auto b2 = entry("b", "B", "2.0");
    show({a2, b2});
    installRecord("a", "a@1.0");
    installRecord("b", "b@1.0");
    ASSERT_EQ(model->status(a2), StoreStatus::updateAvailable);
    model->checkAllVisible();
    // Set after show(), so the refresh made by the batch is the one that receives it.
    fake->loads = {StoreLoad{StoreIndex{now, {a2, b2}}, std::nullopt}};
    model->startBatch();
    settle();
    EXPECT_EQ(installs, (std::vector<std::string>{"a", "b"}));
    // One call came from show() and one from the batch, although two entries needed an update. The
    // refresh is forced and passes no maximum age.
    ASSERT_EQ(fake->indexCalls.size(), 2u);
    EXPECT_EQ(fake->indexCalls.back(), std::make_pair(true, std::optional<double>()));
}

TEST_F(StoreModelTest, BlockingLetsTheRunningEntryFinish) {
    show({entry("a", "A"), entry("b", "B")});
    model->checkAllVisible();
    model->startBatch();
    // Moves the batch just far enough to queue the first download without running it.
    main.runAll();
    ASSERT_EQ(background.size(), 1u); // A's download
    // Set while the download of A is pending. A still goes through to its install, then the run
    // aborts with this text as the reason and B gets no result.
    model->blockedReason.set("Sync is switching");
    settle();
    EXPECT_EQ(installs, std::vector<std::string>{"a"});
    ASSERT_TRUE(model->batch.get());
    EXPECT_EQ(model->batch.get()->abortReason(), "Sync is switching");
    EXPECT_EQ(model->batch.get()->results().size(), 1u);
    EXPECT_FALSE(model->batchRunning.get());
    // Nothing starts while blocked.
    model->startInstall(entry("b", "B"));
    model->startBatch();
    EXPECT_TRUE(background.empty());
}

TEST_F(StoreModelTest, CancelAllDropsTheRunningResult) {
    show({entry("a", "A"), entry("b", "B")});
    model->checkAllVisible();
    model->startBatch();
    main.runAll();
    // The batch and the busy marks go at once, but the queued job is still there. It runs in
    // settle() with its cancellation set, and its result must not bring the batch back or reach
    // the install callback.
    model->cancelAll();
    EXPECT_FALSE(model->batch.get());
    EXPECT_TRUE(model->busy.get().empty());
    settle();
    EXPECT_TRUE(installs.empty());
    EXPECT_FALSE(model->batch.get());
    // The entry was not installed, so it stays ticked for another try.
    EXPECT_TRUE(model->checked.get().contains("a"));
}

TEST_F(StoreModelTest, ACancelledBatchRecordsTheRunningEntry) {
    show({entry("a", "A"), entry("b", "B")});
    model->checkAllVisible();
    model->startBatch();
    main.runAll();
    // The run is copied out, cancelled and set back. Unlike cancelAll(), this lets the entry under
    // way finish: A is installed and recorded, and B is not started.
    auto run = *model->batch.get();
    run.cancel();
    model->setBatch(run);
    settle();
    EXPECT_EQ(installs, std::vector<std::string>{"a"});
    EXPECT_EQ(model->batch.get()->results().size(), 1u);
    EXPECT_FALSE(model->batchRunning.get());
}

TEST_F(StoreModelTest, SingleInstallsAndTheirMessages) {
    const auto a = entry("a", "Alpha");
    const auto b = entry("b", "Beta");
    show({a, b});
    fake->failures["a"] = StoreDownloadError::of(StoreError::http(500));
    model->startInstall(a);
    model->startInstall(a); // already running
    model->startInstall(b); // another entry runs beside it
    model->startBatch();    // not while single installs run
    // The repeated start of Alpha adds nothing, while Beta runs beside it. Both are busy before
    // any download has run.
    EXPECT_EQ(model->busy.get(), (std::set<std::string>{"a", "b"}));
    EXPECT_EQ(model->work().downloadCount(), 2u);
    settle();
    EXPECT_EQ(fake->downloads, (std::vector<std::string>{"a", "b"}));
    // Alpha's job runs first and fails; the success of Beta after it does not clear the message.
    EXPECT_EQ(model->actionMessage.get(), "Alpha: The store answered with HTTP status 500.");
    EXPECT_TRUE(model->busy.get().empty());
    EXPECT_FALSE(model->batch.get());
    const auto logged = Files::readAll(logs.path() / "zub.log");
    ASSERT_TRUE(logged);
    // The fixed part of the log line is Korean even with an English interface, while the error
    // inside it follows the interface language.
    EXPECT_NE(logged->find("[a] 스토어 다운로드 실패: The store answered with HTTP status 500."),
              std::string::npos);

    // A declined confirmation shows nothing; neither does a cancelled download.
    installResult = StoreInstallResult::cancelled();
    model->startInstall(b);
    settle();
    EXPECT_EQ(model->actionMessage.get(), std::nullopt);
    installResult = StoreInstallResult::failed("disk full");
    model->startInstall(b);
    settle();
    EXPECT_EQ(model->actionMessage.get(), "Beta: disk full");
    model->startInstall(b);
    model->cancelAll();
    settle();
    // The install result is still the disk failure, so a missing message also shows that the
    // cancelled download did not get as far as installing.
    EXPECT_EQ(model->actionMessage.get(), std::nullopt);
    EXPECT_EQ(model->work().downloadCount(), 0u);
    EXPECT_TRUE(model->busy.get().empty());
}

TEST_F(StoreModelTest, UpdatesAreCheckedAgainstAFreshCatalogue) {
    const auto a2 = entry("a", "Alpha", "2.0");
    show({a2});
    installRecord("a", "a@1.0");
    struct Case {
        std::string name;
        StoreLoad fresh;
        std::optional<std::string> message;
        bool downloads;
    };
    const std::vector<Case> cases{
        {"gone", {StoreIndex{now, {}}, std::nullopt}, L10n::f("store.missing", {"Alpha"}), false},
        {"refresh failed",
         {std::nullopt, StoreError::network("x")},
         L10n::f("store.refreshFailed", {"Alpha"}),
         false},
        {"already current",
         {StoreIndex{now - 200s, {entry("a", "Alpha", "1.0")}}, std::nullopt},
         L10n::f("store.upToDate", {"Alpha"}),
         false},
        {"newer", {StoreIndex{now, {a2}}, std::nullopt}, std::nullopt, true},
    };
    for (const auto& c : cases) {
        // Puts the update back for each round, since a refresh can leave another index behind. The
        // record stays at 1.0 because the install callback does not touch it.
        model->setIndex(StoreIndex{now - 10s, {a2}});
        ASSERT_EQ(model->status(a2), StoreStatus::updateAvailable) << c.name;
        fake->downloads.clear();
        fake->loads = {c.fresh};
        model->startInstall(a2);
        settle();
        EXPECT_EQ(model->actionMessage.get(), c.message) << c.name;
        EXPECT_EQ(!fake->downloads.empty(), c.downloads) << c.name;
    }
}

TEST_F(StoreModelTest, TicksFollowStatusesAndTheUnlistedRule) {
    auto hidden = entry("h", "Hidden");
    hidden.unlisted = true;
    show({entry("a", "A"), entry("b", "B"), hidden});
    model->setShowUnlisted(true);
    model->checkAllVisible();
    EXPECT_EQ(model->checked.get(), (std::set<std::string>{"a", "b", "h"}));
    model->setShowUnlisted(false);
    // Switching unlisted entries off drops the tick of the hidden one, so it cannot be installed
    // unseen.
    EXPECT_EQ(model->checked.get(), (std::set<std::string>{"a", "b"}));
    model->setQuery("A");
    // A search hides B but keeps its tick, and this count is how the model reports it.
    EXPECT_EQ(model->hiddenCheckedCount(), 1u);
    installRecord("a", "a@1.0");
    EXPECT_EQ(model->checked.get(), std::set<std::string>{"b"});
    model->toggleChecked(entry("a", "A")); // installed: not selectable
    EXPECT_EQ(model->checked.get(), std::set<std::string>{"b"});
    EXPECT_EQ(model->counts.get().at(StoreFilter::installed), 1);
    EXPECT_EQ(model->tileID(entry("a", "A")), "id.a");
    model->setFilter(StoreFilter::installed);
    ASSERT_EQ(model->visible.get().size(), 1u);
    model->selected.set("b");
    // The selection is looked up beyond the visible list: the installed filter shows one entry, A,
    // yet B is still found.
    EXPECT_EQ(model->selectedEntry()->shortcode, "b");
}

} // namespace

} // namespace velmo
