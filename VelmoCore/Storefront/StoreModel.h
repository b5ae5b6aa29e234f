#pragma once

// The state and logic behind the store page: the catalogue shown, the search text and gallery
// filter, every entry's install status, the entries ticked for a batch, a message over the list
// and one about the last single install. It loads the catalogue through a store client, installs
// one entry or a batch by downloading each package and handing the file to its owner's install
// action, and stops all of its work on request.
//
// Thread contract: main thread only. Blocking client calls run through `Environment::background`
// and come back as items of `Environment::main`; every step that follows a wait first checks its
// task's cancellation and from then on changes nothing. Make it with `make` (steps that come back
// hold it weakly).

#include "Base/HTTPClient.h"
#include "Base/Observable.h"
#include "Base/Queue.h"
#include "Base/Time.h"
#include "Extension/ExtensionPackage.h"
#include "Settings/StoreInstallRecord.h"
#include "Store/StoreEntry.h"
#include "Store/StoreIndex.h"
#include "Storefront/StoreClient.h"
#include "Storefront/StoreGallery.h"
#include "Storefront/StoreSearch.h"
#include "Storefront/StoreStatus.h"
#include "Storefront/StoreWork.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace velmo {

class VelmoLog;

class StoreModel : public std::enable_shared_from_this<StoreModel> {
public:
    struct Environment {
        TaskQueue* main = nullptr;                                 // the model's thread
        std::function<void(std::function<void()>)> background;     // runs blocking work elsewhere
        std::function<std::shared_ptr<StoreService>()> makeClient; // called once, on first use
        std::function<Time::SystemTime()> now;                     // the system clock
        std::filesystem::path downloadFolder;                      // the system temporary folder
        VelmoLog* log = nullptr;                                   // the program's log
    };
    using InstallAction =
        std::function<StoreInstallResult(const std::filesystem::path& file, const StoreEntry& entry)>;
    using RemoveAction = std::function<void(const std::string& identifier)>;

    static std::shared_ptr<StoreModel> make(Environment environment);
    // The environment of the running program: background threads, the default client, the
    // system clock, the system temporary folder and the shared log.
    static Environment defaultEnvironment(TaskQueue& main);

    // --- Observed state -------------------------------------------------------------------------
    Observable<std::optional<StoreIndex>> index;
    Observable<std::optional<std::string>> listMessage;
    Observable<std::optional<std::string>> actionMessage;
    Observable<bool> loading{false};
    // What the page's search bar edits; changed through the setters below.
    struct Search {
        Observable<std::string> query;
        Observable<bool> showUnlisted{false};
        Observable<StoreFilter> filter{StoreFilter::all};
    };
    Search search;
    Observable<std::optional<std::string>> selected;
    Observable<std::set<std::string>> checked;
    Observable<std::set<std::string>> busy;
    Observable<std::optional<std::string>> blockedReason;
    Observable<std::vector<ExtensionPackage>> installed;
    Observable<StoreStatuses::Records> records;
    Observable<std::optional<StoreBatch>> batch;
    Observable<bool> batchRunning{false};
    Observable<std::map<std::string, StoreStatus>> statuses;
    Observable<std::map<std::string, std::string>> tileIDs;
    Observable<std::vector<StoreEntry>> visible;
    Observable<std::map<StoreFilter, int>> counts;

    // Set by the owner.
    std::function<void()> onIndexChanged = [] {};
    InstallAction install = [](const std::filesystem::path&, const StoreEntry&) {
        return StoreInstallResult::cancelled();
    };
    RemoveAction remove = [](const std::string&) {};

    // --- Assignments with their follow-ups --------------------------------------------------------
    void setIndex(std::optional<StoreIndex> value);
    void setRecords(StoreStatuses::Records value);
    void setInstalled(std::vector<ExtensionPackage> value);
    void setQuery(std::string value);
    void setFilter(StoreFilter value);
    void setShowUnlisted(bool value);
    // The page marks a running batch cancelled or drops a finished one through this.
    void setBatch(std::optional<StoreBatch> value);

    // --- Operations -------------------------------------------------------------------------------
    void load(bool force);
    void cancelAll();
    // Takes its own copy of `entry`: the caller's may go while the busy state is announced (a view
    // that rebuilds its cards drops the closure that held it).
    void startInstall(StoreEntry entry);
    void startBatch();
    void toggleChecked(const StoreEntry& entry);
    void checkAllVisible();
    void refreshStatuses();
    void refreshVisible();
    // Downloads and installs one entry; `done` gets the outcome on the main thread (a skipped
    // outcome with an empty text for a cancelled install).
    using Task = StoreWork::Task;
    void installEntry(const StoreEntry& entry, std::optional<StoreLoad> refreshed, std::shared_ptr<Task> task,
                      std::function<void(StoreBatch::Outcome)> done);

    // --- Derived values ---------------------------------------------------------------------------
    StoreStatus status(const StoreEntry& entry) const;
    std::string tileID(const StoreEntry& entry) const;
    std::optional<StoreEntry> selectedEntry() const;
    std::size_t hiddenCheckedCount() const;
    const StoreCatalog::Haystacks& haystacks() const { return haystacks_; }
    // The load, batch and downloads running now.
    const StoreWork& work() const { return work_; }

private:
    explicit StoreModel(Environment environment);

    StoreService& client();
    // Runs `work` in the background and `then` with its result on the main thread, while the
    // model lives.
    template <typename Result>
    void await(std::function<Result(StoreService&)> work, std::function<void(StoreModel&, Result)> then);

    void performLoad(bool force, std::shared_ptr<Task> task);
    void finishLoad(bool force, std::shared_ptr<Task> task, StoreLoad load);
    void indexDidChange(const std::optional<StoreIndex>& old);
    void showUnlistedDidChange();
    void runInstall(StoreEntry entry, std::int64_t serial, std::shared_ptr<Task> task);
    void finishDownload(const std::string& shortcode, std::int64_t serial);
    void download(const StoreEntry& given, const StoreEntry& entry, std::shared_ptr<Task> task,
                  std::function<void(StoreBatch::Outcome)> done);
    void runBatch(std::shared_ptr<Task> task);
    void batchLoop(std::shared_ptr<Task> task, std::optional<StoreLoad> refreshed);
    void applyResolved(const StoreLoad& load);
    void setChecked(std::set<std::string> value) { checked.setAlways(std::move(value)); }
    void setBusy(std::set<std::string> value) { busy.setAlways(std::move(value)); }

    Environment environment_;
    StoreCatalog::Haystacks haystacks_;
    std::shared_ptr<StoreService> client_;
    StoreWork work_;
};

} // namespace velmo
