#pragma once

// The local case database "sense.db": every decided case with its evidence (the newest `maxCases`
// kept), the rules and intents with their learned state, habit learning, labels, growth proposals
// and daily figures. The connection and its queue are a SenseDatabase, the rules and intents tables a
// SenseRuleTable (`rules()`); the store keeps the cases, habits, labels, growth and figures.
// Failures are silent: a store that could not open does nothing on
// writes, gives empty reads and false from the operations that answer with a truth value.
//
// Thread rule: any thread may call. Operations marked "queued" return at once; the others wait on
// the queue and must not be called from work running on it. pendingLearning_ and
// learningScheduled_ are guarded by lock_; the database is touched only by work on its queue.

#include "Base/Mutex.h"
#include "Base/Queue.h"
#include "Base/Time.h"
#include "Sense/Classifier/SenseIntentCatalog.h"
#include "Sense/Classifier/SenseSignalWeights.h"
#include "Sense/Facts/SenseRule.h"
#include "Sense/Store/SenseCaseRow.h"
#include "Sense/Store/SenseDatabase.h"
#include "Sense/Store/SenseGrowthSnapshot.h"
#include "Sense/Store/SenseLearning.h"
#include "Sense/Store/SenseProposals.h"
#include "Sense/Store/SenseRuleTable.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmo {

struct SenseDailyStat {
    std::string day; // YYYY-MM-DD, UTC
    std::int64_t cases = 0;
    std::int64_t suggested = 0;
    std::int64_t accepted = 0;
    std::int64_t quiet = 0;
    std::int64_t missed = 0;
    std::int64_t dismissed = 0;

    std::optional<double> acceptRate() const;
    std::optional<double> missRate() const;
    friend bool operator==(const SenseDailyStat&, const SenseDailyStat&) = default;
};

// How a store is set up beyond its file, cap, engine, weights and clock.
struct SenseStoreOptions {
    int busyTimeoutMs = 2000;
    // The learnable signal kinds, one "signal." rule each.
    std::vector<std::string> signalKinds;
    // The catalogue user intents are registered with; the shared one when absent.
    SenseIntentCatalog::Catalog* catalog = nullptr;
    // Whether a text names a built-in intent (the growth snapshot); the shared catalogue's
    // built-in list when absent.
    SenseIsIntent isIntent;
};

class SenseStore {
public:
    static constexpr std::int64_t defaultMaxCases = 10000;
    static constexpr int schemaVersion = 3;
    static constexpr int defaultBusyTimeoutMs = 2000;

    // Where the program keeps its one case database: sense.db in its own folder of the user's data
    // folder ($XDG_DATA_HOME/Velmo, default ~/.local/share/Velmo), on this machine whatever the
    // data root; it is never synced.
    static std::filesystem::path defaultURL();

    using Clock = std::function<Time::SystemTime()>;

    using Options = SenseStoreOptions;

    // Returns at once: the file is opened on the store's queue, ahead of every operation.
    SenseStore(std::filesystem::path url, std::shared_ptr<SenseRuleEngine> engine, std::int64_t maxCases,
               SenseSignalWeights* signals, Clock clock, Options options = {});
    // Runs every queued operation, then closes the connection.
    ~SenseStore();
    SenseStore(const SenseStore&) = delete;
    SenseStore& operator=(const SenseStore&) = delete;

    const std::filesystem::path& url() const { return database_.url(); }
    std::int64_t maxCases() const { return maxCases_; }
    bool isOpen() { return database_.isOpen(); }

    // Cases (queued, one transaction each).
    void insert(SenseCaseRow row);
    // Returns once everything queued before it has run.
    void flush();

    // The rules and intents tables.
    SenseRuleTable& rules() { return rules_; }

    // Outcomes, labels and habits.
    void setOutcome(const std::string& session, SenseCaseOutcome outcome,
                    const std::optional<std::string>& action); // queued
    void recordLabel(const std::optional<std::string>& session, const std::string& source,
                     const std::string& intent, double confidence,
                     const std::optional<std::string>& why); // queued
    SenseLearning loadLearning();
    // Queued; saves made before the write runs are coalesced into one write of the newest.
    void saveLearning(const SenseLearning& learning);
    bool migrateLegacyLearning(const std::filesystem::path& file);

    // Growth proposals.
    void recordProposal(SenseProposalKind kind, const std::string& key, const std::string& payload,
                        const std::string& source); // queued
    std::vector<SenseProposal> proposals(std::optional<SenseProposalKind> kind, SenseProposalStatus status,
                                         std::int64_t minCount);
    bool acceptProposal(std::int64_t id);
    void dismissProposal(std::int64_t id);

    // Daily figures.
    void rollupDaily(); // queued
    std::vector<SenseDailyStat> dailyStats();

    SenseGrowthSnapshot growthSnapshot(std::string_view languageCode);

private:
    using Statement = SenseDatabase::Statement;
    using Bind = SenseDatabase::Bind;

    // Creates the tables and adds the columns earlier versions lack.
    static bool prepareSchema(SenseDatabase& database);
    // On the database's queue.
    std::string nowText() const;
    std::vector<SenseProposal> proposalsOnQueue(std::optional<SenseProposalKind> kind,
                                                SenseProposalStatus status, std::int64_t minCount);
    void writeLearning(const SenseLearning& learning);
    std::vector<SenseDailyStat> liveDailyFigures();

    const std::int64_t maxCases_;
    Clock clock_;
    Options options_;
    Mutex lock_;
    std::optional<SenseLearning> pendingLearning_ GUARDED_BY(lock_);
    bool learningScheduled_ GUARDED_BY(lock_) = false;
    SenseRuleTable rules_;
    // Last: destroyed first, running what is queued while the rest of the store still stands.
    SenseDatabase database_;
};

} // namespace velmo
