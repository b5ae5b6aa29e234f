/*
 * Runs the store page's state on the main thread and sends blocking client calls to the
 * background. Catalogue, record and package changes go through setters that recompute statuses,
 * then ticks, then the visible list and its counts, in that order because each step reads the one
 * before. Single and batch installs share one path: updates are first checked against a fresh
 * catalogue, then the package is downloaded, handed to the owner's install action and deleted.
 * Continuations carry a task, and a cancelled one leaves the state to whoever cancelled it.
 */
#include "Storefront/StoreModel.h"

#include "Base/Files.h"
#include "Base/VelmoLog.h"
#include "Locale/L10n.h"

#include <algorithm>
#include <thread>

namespace velmo {

namespace fs = std::filesystem;

namespace {

// Deletes everything beside the file too, so the file must sit in a folder of its own. A failed
// removal is ignored.
void removeFolderOf(const fs::path& file) {
    std::error_code ignored;
    fs::remove_all(file.parent_path(), ignored);
}

} // namespace

std::shared_ptr<StoreModel> StoreModel::make(Environment environment) {
    // The constructor is private, which rules out std::make_shared. The model must be owned by a
    // shared_ptr, or weak_from_this gives an empty pointer and no continuation ever runs.
    return std::shared_ptr<StoreModel>(new StoreModel(std::move(environment)));
}

StoreModel::StoreModel(Environment environment) : environment_(std::move(environment)) {}

StoreModel::Environment StoreModel::defaultEnvironment(TaskQueue& main) {
    Environment environment;
    environment.main = &main;
    // Nothing joins these threads, so the work must own, or be outlived by, everything it touches.
    environment.background = [](std::function<void()> work) { std::thread(std::move(work)).detach(); };
    environment.makeClient = [] { return StoreClient::makeDefault(); };
    environment.now = [] { return std::chrono::system_clock::now(); };
    environment.downloadFolder = Files::systemTemporaryFolder();
    environment.log = &VelmoLog::shared();
    return environment;
}

StoreService& StoreModel::client() {
    if (!client_) client_ = environment_.makeClient();
    return *client_;
}

template <typename Result>
void StoreModel::await(std::function<Result(StoreService&)> work,
                       std::function<void(StoreModel&, Result)> then) {
    // Creates the client on the calling thread, so the copy below is never null because of a
    // missing first use.
    client();
    std::shared_ptr<StoreService> service = client_;
    std::weak_ptr<StoreModel> weak = weak_from_this();
    TaskQueue* main = environment_.main;
    // The worker shares ownership of the service but holds the model weakly: a slow request keeps
    // its client alive without keeping the page's model alive. The queue is a plain pointer and
    // must outlive all pending work.
    environment_.background([service, weak, main, work = std::move(work), then = std::move(then)]() mutable {
        // Held through a pointer because the inner lambda is not mutable: a result captured by
        // value would be const there and the move into `then` would become a copy.
        auto result = std::make_shared<Result>(work(*service));
        main->async([weak, result, then = std::move(then)] {
            // The model is locked only on the main thread. If it has gone, `then` is dropped, and
            // with it any `done` callback inside it.
            if (auto self = weak.lock()) then(*self, std::move(*result));
        });
    });
}

// --- Assignments ---------------------------------------------------------------------------------

void StoreModel::setIndex(std::optional<StoreIndex> value) {
    // A copy, taken before the assignment replaces the value it is compared with.
    const auto old = index.get();
    index.set(std::move(value));
    indexDidChange(old);
}

void StoreModel::setRecords(StoreStatuses::Records value) {
    records.set(std::move(value));
    refreshStatuses();
}

void StoreModel::setInstalled(std::vector<ExtensionPackage> value) {
    installed.setAlways(std::move(value));
    refreshStatuses();
}

void StoreModel::setQuery(std::string value) {
    search.query.set(std::move(value));
    refreshVisible();
}

void StoreModel::setFilter(StoreFilter value) {
    search.filter.set(value);
    refreshVisible();
}

void StoreModel::setShowUnlisted(bool value) {
    search.showUnlisted.set(value);
    showUnlistedDidChange();
}

void StoreModel::setBatch(std::optional<StoreBatch> value) {
    batch.setAlways(std::move(value));
}

void StoreModel::indexDidChange(const std::optional<StoreIndex>& old) {
    const auto* oldEntries = old ? &old->entries : nullptr;
    const auto* newEntries = index.get() ? &index.get()->entries : nullptr;
    // Only entries are compared. A reload that brings the same entries with a newer fetch time
    // skips the rebuild and the owner's callback, but still refreshes statuses, which depend on
    // that time.
    const bool same =
        (!oldEntries && !newEntries) || (oldEntries && newEntries && *oldEntries == *newEntries);
    if (!same) {
        // Must be rebuilt before refreshStatuses, which ends by searching with them. The owner's
        // callback below still sees the old statuses and visible list.
        haystacks_ = newEntries ? StoreCatalog::haystacks(*newEntries) : StoreCatalog::Haystacks{};
        onIndexChanged();
    }
    refreshStatuses();
}

void StoreModel::showUnlistedDidChange() {
    if (!search.showUnlisted.get() && index.get()) {
        auto ticked = checked.get();
        const auto& entries = index.get()->entries;
        std::erase_if(ticked, [&](const std::string& shortcode) {
            const auto first = std::find_if(entries.begin(), entries.end(), [&](const StoreEntry& entry) {
                return entry.shortcode == shortcode;
            });
            // A shortcode that is not in the catalogue stays ticked here; refreshStatuses removes
            // it right after. With duplicate shortcodes the first entry decides.
            return first != entries.end() && first->unlisted;
        });
        if (ticked != checked.get()) setChecked(std::move(ticked));
    }
    refreshStatuses();
}

// --- Statuses and the list ---------------------------------------------------------------------

void StoreModel::refreshStatuses() {
    const auto& shown = index.get();
    const std::vector<StoreEntry> none;
    const auto& entries = shown ? shown->entries : none;
    const auto fetchedAt = shown ? std::optional(shown->fetchedAt) : std::nullopt;

    std::map<std::string, StoreStatus> newStatuses;
    std::map<std::string, std::string> newTileIDs;
    for (const auto& entry : entries) {
        // The first entry with a shortcode wins, for its status and its tile identifier alike.
        if (newStatuses.contains(entry.shortcode)) continue;
        newStatuses.emplace(entry.shortcode,
                            StoreStatuses::of(entry, installed.get(), records.get(), fetchedAt));
        if (auto id = StoreStatuses::installedIdentifier(entry, installed.get(), records.get()))
            newTileIDs.emplace(entry.shortcode, std::move(*id));
    }
    statuses.set(std::move(newStatuses));
    tileIDs.set(std::move(newTileIDs));

    auto ticked = checked.get();
    // Reads the statuses just set above. A tick survives only while its entry is in the catalogue
    // and can be installed or updated, so an entry that has become installed loses its tick here.
    std::erase_if(ticked, [&](const std::string& shortcode) {
        const auto found = statuses.get().find(shortcode);
        return found == statuses.get().end() || !StoreGallery::isSelectable(found->second);
    });
    if (ticked != checked.get()) setChecked(std::move(ticked));
    refreshVisible();
}

void StoreModel::refreshVisible() {
    const std::vector<StoreEntry> none;
    const auto& entries = index.get() ? index.get()->entries : none;
    auto list = StoreCatalog::visible(entries, search.query.get(), search.showUnlisted.get(), &haystacks_);
    const auto statusOf = [this](const StoreEntry& entry) { return status(entry); };
    // Counted after the search but before the gallery filter. If a query leaves 12 entries, 3 of
    // them with updates, choosing `updates` shows 3 while the count for `all` stays 12.
    counts.set(StoreGallery::counts(list, statusOf));
    visible.set(StoreGallery::filter(list, search.filter.get(), statusOf));
}

StoreStatus StoreModel::status(const StoreEntry& entry) const {
    const auto found = statuses.get().find(entry.shortcode);
    // An entry without a computed status counts as not installed, and is therefore selectable.
    return found == statuses.get().end() ? StoreStatus::notInstalled : found->second;
}

std::string StoreModel::tileID(const StoreEntry& entry) const {
    if (const auto found = tileIDs.get().find(entry.shortcode); found != tileIDs.get().end())
        return found->second;
    // Used when no installed package was matched: the catalogue's identifier, or the shortcode if
    // it has none.
    return entry.identifier.value_or(entry.shortcode);
}

// The selection itself is kept when its entry leaves the catalogue; this then gives nothing until
// the shortcode is back.
std::optional<StoreEntry> StoreModel::selectedEntry() const {
    if (!selected.get() || !index.get()) return std::nullopt;
    for (const auto& entry : index.get()->entries)
        if (entry.shortcode == *selected.get()) return entry;
    return std::nullopt;
}

// With a, b and c ticked and only a visible this gives 2. Those hidden ticks still matter, since
// startBatch goes through the whole catalogue and not the visible list.
std::size_t StoreModel::hiddenCheckedCount() const {
    std::size_t hidden = 0;
    for (const auto& shortcode : checked.get())
        if (std::none_of(visible.get().begin(), visible.get().end(),
                         [&](const StoreEntry& entry) { return entry.shortcode == shortcode; }))
            ++hidden;
    return hidden;
}

void StoreModel::toggleChecked(const StoreEntry& entry) {
    if (!StoreGallery::isSelectable(status(entry))) return;
    auto ticked = checked.get();
    // `erase` returns 0 when the shortcode was not ticked, and only then is it inserted.
    if (!ticked.erase(entry.shortcode)) ticked.insert(entry.shortcode);
    setChecked(std::move(ticked));
}

// Adds to the existing ticks, so those hidden by the search or filter remain.
void StoreModel::checkAllVisible() {
    auto ticked = checked.get();
    for (const auto& entry : visible.get())
        if (StoreGallery::isSelectable(status(entry))) ticked.insert(entry.shortcode);
    setChecked(std::move(ticked));
}

// --- Loading -----------------------------------------------------------------------------------

void StoreModel::load(bool force) {
    auto task = work_.startLoad();
    if (!task) return;
    loading.set(true);
    performLoad(force, std::move(task));
}

void StoreModel::performLoad(bool force, std::shared_ptr<Task> task) {
    auto fetch = [force, task](StoreModel& self) {
        self.await<StoreLoad>(
            [force, task](StoreService& service) {
                return service.index(force, StoreClient::autoRefreshAge, task->cancellation);
            },
            [force, task](StoreModel& self, StoreLoad load) {
                self.finishLoad(force, task, std::move(load));
            });
    };
    // With a catalogue already shown, the cache is not read. Otherwise the fetch is chained after
    // the cache read, so an older cached catalogue cannot arrive late and replace the loaded one.
    if (index.get()) {
        fetch(*this);
        return;
    }
    // The cached catalogue shows at once while the network load runs.
    await<std::optional<StoreIndex>>([](StoreService& service) { return service.cachedIndex(); },
                                     [task, fetch](StoreModel& self, std::optional<StoreIndex> cached) {
                                         // After a cancel the cached catalogue is dropped. The
                                         // fetch still starts with the cancelled task, and
                                         // finishLoad ignores its result.
                                         if (cached && !task->isCancelled()) self.setIndex(std::move(cached));
                                         fetch(self);
                                     });
}

void StoreModel::applyResolved(const StoreLoad& load) {
    // Resolves against the catalogue shown now, so this has to come before the assignment.
    auto resolved = StoreCatalog::resolve(load, index.get());
    setIndex(std::move(resolved.index));
    listMessage.set(std::move(resolved.message));
}

void StoreModel::finishLoad(bool force, std::shared_ptr<Task> task, StoreLoad load) {
    // Must come before any change: cancelAll has already cleared `loading`, and a newer load may
    // have set it again.
    if (task->isCancelled()) return;
    work_.finishLoad(task);
    loading.set(false);
    applyResolved(load);
    // A cache younger than a day hides a network failure of an automatic load; a forced reload
    // always shows it. A catalogue dated in the future counts as old, as it does for the client.
    if (!force && load.error && load.error->kind == StoreError::Kind::network && index.get()) {
        const auto age = environment_.now() - index.get()->fetchedAt;
        // A catalogue fetched three hours ago clears the message just set by applyResolved. One
        // dated five minutes ahead has a negative age and keeps it.
        if (age >= std::chrono::nanoseconds(0) && age < std::chrono::duration<double>(StoreClient::ttl))
            listMessage.set(std::nullopt);
    }
}

// --- Installing --------------------------------------------------------------------------------

void StoreModel::installEntry(const StoreEntry& entry, std::optional<StoreLoad> refreshed,
                              std::shared_ptr<Task> task, std::function<void(StoreBatch::Outcome)> done) {
    // Only an update needs a fresh catalogue; any other entry is downloaded as given, and
    // `refreshed` goes unused.
    if (status(entry) != StoreStatus::updateAvailable) {
        download(entry, entry, std::move(task), std::move(done));
        return;
    }
    auto decide = [entry, task, done](StoreModel& self, StoreLoad load) {
        // The empty text marks a cancel, which callers tell from a skip that has something to say.
        if (task->isCancelled()) return done(StoreBatch::Outcome::skipped(""));
        self.applyResolved(load);
        const auto name = entry.localizedName();
        // Comes after applyResolved so that the statuses on the page and this decision rest on the
        // same load.
        const auto decision =
            StoreStatuses::decideUpdate(entry.shortcode, load, self.installed.get(), self.records.get());
        switch (decision.kind) {
        case StoreStatuses::UpdateDecision::Kind::proceed:
            // Downloads the entry chosen by the decision, while the one the user picked still
            // supplies the name for messages. `decision.entry` is read only in this case.
            return self.download(entry, *decision.entry, task, done);
        case StoreStatuses::UpdateDecision::Kind::upToDate:
            return done(StoreBatch::Outcome::skipped(L10n::f("store.upToDate", {name})));
        case StoreStatuses::UpdateDecision::Kind::missing:
            return done(StoreBatch::Outcome::failed(L10n::f("store.missing", {name})));
        case StoreStatuses::UpdateDecision::Kind::refreshFailed:
            return done(StoreBatch::Outcome::failed(L10n::f("store.refreshFailed", {name})));
        }
    };
    // A batch passes the catalogue it has already fetched, so its updates make no further request.
    // `decide` then runs at once, and `done` may be called before this method returns.
    if (refreshed) {
        decide(*this, std::move(*refreshed));
        return;
    }
    await<StoreLoad>(
        [task](StoreService& service) { return service.index(true, std::nullopt, task->cancellation); },
        std::move(decide));
}

// `given` is the entry the caller asked for and names it in messages and the log; `entry` is the
// one requested from the service.
void StoreModel::download(const StoreEntry& given, const StoreEntry& entry, std::shared_ptr<Task> task,
                          std::function<void(StoreBatch::Outcome)> done) {
    const auto folder = environment_.downloadFolder;
    using Result = Expected<StoreDownload, StoreDownloadError>;
    await<Result>(
        [entry, folder, task](StoreService& service) {
            return service.downloadRefreshing(entry, folder, task->cancellation);
        },
        [given, task, done](StoreModel& self, Result result) {
            const auto name = given.localizedName();
            if (!result) {
                const auto& error = result.error();
                // A cancelled task wins over whatever error came back, so a network failure after
                // a cancel is neither logged nor shown.
                if (error.kind == StoreDownloadError::Kind::cancelled || task->isCancelled())
                    return done(StoreBatch::Outcome::skipped(""));
                const auto text = error.description();
                if (self.environment_.log)
                    self.environment_.log->write("스토어 다운로드 실패: " + text, given.shortcode);
                return done(StoreBatch::Outcome::failed(name + ": " + text));
            }
            // The download can succeed although the task was cancelled in the meantime; the
            // package is then on disk and has to be removed without being installed.
            if (task->isCancelled()) {
                removeFolderOf(result->file);
                return done(StoreBatch::Outcome::skipped(""));
            }
            // The install action gets the entry the service reports as used, not the one
            // requested. It must be finished with the file when it returns, because the folder is
            // deleted on the next line whatever the result.
            const auto installResult = self.install(result->file, result->used);
            removeFolderOf(result->file);
            switch (installResult.kind) {
            case StoreInstallResult::Kind::installed:
                return done(StoreBatch::Outcome::installed());
            case StoreInstallResult::Kind::cancelled:
                return done(StoreBatch::Outcome::skipped(""));
            case StoreInstallResult::Kind::failed:
                return done(StoreBatch::Outcome::failed(name + ": " + installResult.message));
            }
        });
}

void StoreModel::startInstall(StoreEntry entry) {
    // Different entries may download side by side, but the same one not twice, and none while a
    // batch runs. startBatch keeps the other half of this rule by refusing while downloads exist.
    if (blockedReason.get() || batchRunning.get() || work_.isDownloading(entry.shortcode)) return;
    actionMessage.set(std::nullopt);
    auto working = busy.get();
    working.insert(entry.shortcode);
    setBusy(std::move(working));
    auto download = work_.startDownload(entry.shortcode);
    runInstall(std::move(entry), download.serial, std::move(download.task));
}

void StoreModel::runInstall(StoreEntry entry, std::int64_t serial, std::shared_ptr<Task> task) {
    const auto shortcode = entry.shortcode;
    installEntry(entry, std::nullopt, task,
                 [weak = weak_from_this(), shortcode, serial](StoreBatch::Outcome outcome) {
                     auto self = weak.lock();
                     if (!self) return;
                     // A cancelled install has an empty text and leaves the message alone. A skip
                     // with a text, such as an entry already up to date, is shown like a failure.
                     if (outcome.kind != StoreBatch::Outcome::Kind::installed && !outcome.text.empty())
                         self->actionMessage.set(outcome.text);
                     self->finishDownload(shortcode, serial);
                 });
}

void StoreModel::finishDownload(const std::string& shortcode, std::int64_t serial) {
    // The busy mark is cleared only if work_ accepts this shortcode and serial. Otherwise the mark
    // may belong to a later download of the same entry, started after a cancel.
    if (!work_.finishDownload(shortcode, serial)) return;
    auto working = busy.get();
    working.erase(shortcode);
    setBusy(std::move(working));
}

void StoreModel::startBatch() {
    if (blockedReason.get() || batchRunning.get() || work_.downloadCount() != 0 || !index.get()) return;
    std::vector<StoreEntry> queue;
    // Goes through the whole catalogue, so ticked entries hidden by the search are installed too.
    // Status is checked again here in addition to the tick.
    for (const auto& entry : index.get()->entries)
        if (checked.get().contains(entry.shortcode) && !busy.get().contains(entry.shortcode) &&
            StoreGallery::isSelectable(status(entry)))
            queue.push_back(entry);
    if (queue.empty()) return;

    // Name order under the system locale, case ignored; the catalogue's rule for its list.
    std::vector<StoreEntry> sorted = StoreCatalog::visible(queue, "", true, nullptr);
    actionMessage.set(std::nullopt);
    // Must be set before runBatch, which reads the batch without checking that there is one.
    setBatch(StoreBatch(std::move(sorted)));
    batchRunning.set(true);
    runBatch(work_.startBatch());
}

void StoreModel::runBatch(std::shared_ptr<Task> task) {
    const auto& queue = batch.get()->queue();
    // A queue of new installs alone starts without asking for the catalogue.
    const bool hasUpdate = std::any_of(queue.begin(), queue.end(), [&](const StoreEntry& entry) {
        return status(entry) == StoreStatus::updateAvailable;
    });
    if (!hasUpdate) {
        batchLoop(std::move(task), std::nullopt);
        return;
    }
    // One fresh catalogue for the whole batch.
    await<StoreLoad>(
        [task](StoreService& service) { return service.index(true, std::nullopt, task->cancellation); },
        [task](StoreModel& self, StoreLoad load) {
            // Returns without resetting `batchRunning`, because cancelAll has done that and a new
            // batch may be running.
            if (task->isCancelled()) return;
            self.applyResolved(load);
            self.batchLoop(task, std::move(load));
        });
}

// Works through the queue one entry at a time. Entries that need no install are recorded in the
// loop itself; for an install the method returns, and the outcome callback calls it again for the
// next entry.
void StoreModel::batchLoop(std::shared_ptr<Task> task, std::optional<StoreLoad> refreshed) {
    while (batch.get() && batch.get()->current()) {
        // Checked between entries, so an install under way is not interrupted. If three entries
        // are queued and the block comes after the first, the batch ends with one result and two
        // remaining.
        if (const auto& reason = blockedReason.get()) {
            auto run = *batch.get();
            run.abort(*reason);
            setBatch(std::move(run));
            break;
        }
        // Copied, since `current` points into the batch that setBatch replaces below.
        const StoreEntry entry = *batch.get()->current();
        const auto entryStatus = status(entry);
        // The status may have changed since the queue was built, for instance through the
        // refreshed catalogue. Recording the skip moves `current` on, which is what lets the loop
        // advance.
        if (entryStatus == StoreStatus::installed || entryStatus == StoreStatus::installedManually) {
            auto run = *batch.get();
            run.record(StoreBatch::Outcome::skipped(L10n::f("store.upToDate", {entry.localizedName()})));
            setBatch(std::move(run));
            auto ticked = checked.get();
            ticked.erase(entry.shortcode);
            setChecked(std::move(ticked));
            continue;
        }
        auto working = busy.get();
        working.insert(entry.shortcode);
        setBusy(std::move(working));
        // `done` can run inside this call when the decision needs no download, so the busy mark is
        // set beforehand and nothing but the return follows.
        installEntry(entry, refreshed, task,
                     [weak = weak_from_this(), task, refreshed,
                      shortcode = entry.shortcode](StoreBatch::Outcome outcome) {
                         auto self = weak.lock();
                         // cancelAll has already dropped the batch and cleared every busy mark, so
                         // nothing here may be written back.
                         if (!self || task->isCancelled()) return;
                         auto working = self->busy.get();
                         working.erase(shortcode);
                         self->setBusy(std::move(working));
                         if (self->batch.get()) {
                             auto run = *self->batch.get();
                             // Recorded even if the page marked the batch cancelled during this
                             // install. The next batchLoop call then finds no current entry and
                             // ends the run.
                             run.record(outcome);
                             self->setBatch(std::move(run));
                         }
                         // A failed or skipped entry is not unticked here, so the next batch takes
                         // it up again while its status allows.
                         if (outcome.kind == StoreBatch::Outcome::Kind::installed) {
                             auto ticked = self->checked.get();
                             ticked.erase(shortcode);
                             self->setChecked(std::move(ticked));
                         }
                         self->batchLoop(task, refreshed);
                     });
        return;
    }
    // Reached when the run is complete, cancelled, aborted or dropped. A batch that is still set
    // stays in place, so its figures remain readable.
    batchRunning.set(false);
    work_.finishBatch();
}

// Has to reset the flags for all running work itself, since the cancelled steps return without
// touching them. Ticks, messages and the catalogue are kept.
void StoreModel::cancelAll() {
    work_.cancelAll();
    loading.set(false);
    setBatch(std::nullopt);
    batchRunning.set(false);
    setBusy({});
}

} // namespace velmo
