#pragma once

// The rules and intents tables of the case database: their bootstrap from the built-in lists, the
// rules and intents the user or growth added, and the learned hits and misses of every rule
// (decayed with a 30-day half-life), which it hands to the rule engine and the signal weights
// whenever they change. Failures are silent, as for the whole store: a closed database changes
// nothing, reads give nothing and the operations that answer with a truth value give false.
//
// Thread rule: any thread may call. Operations marked "queued" return at once; the others wait on
// the database's queue and must not be called from work running on it.

#include "Base/Time.h"
#include "Sense/Classifier/SenseIntentCatalog.h"
#include "Sense/Classifier/SenseSignalWeights.h"
#include "Sense/Facts/SenseRule.h"
#include "Sense/Store/SenseDatabase.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmo {

class SenseRuleTable {
public:
    using Clock = std::function<Time::SystemTime()>;

    // `signalKinds` are the learnable signal kinds, one "signal." rule each; user intents are
    // registered with `catalog` (the shared catalogue when null).
    SenseRuleTable(SenseDatabase& database, std::shared_ptr<SenseRuleEngine> engine,
                   SenseSignalWeights* signals, Clock clock, std::vector<std::string> signalKinds,
                   SenseIntentCatalog::Catalog* catalog);

    void bootstrap(const std::vector<SenseIntentInfo>& intents,
                   std::shared_ptr<SenseRuleEngine> engine = nullptr);
    std::vector<std::pair<SenseIntentInfo, bool>> dataIntentRows();
    std::vector<SenseIntentInfo> dataIntents();
    std::vector<SenseRule> dataRules();
    std::map<std::string, SenseRuleState> allRuleStates();
    std::optional<SenseRuleState> ruleState(const std::string& id);
    void recordOutcome(const std::vector<std::string>& hits,
                       const std::vector<std::string>& misses);            // queued
    void recordOutcome(const std::vector<std::string>& ruleIDs, bool hit); // queued
    void resetRuleLearning();                                              // queued
    void setRuleEnabled(const std::string& id, bool enabled);
    static bool isValidRuleID(std::string_view id);
    bool addRule(const SenseRule& rule);
    bool setIntentEnabled(const std::string& id, bool enabled);
    bool addIntent(const SenseIntentInfo& info);

private:
    using Statement = SenseDatabase::Statement;
    using Bind = SenseDatabase::Bind;

    // On the database's queue.
    std::map<std::string, SenseRuleState> ruleStatesOnQueue();
    std::vector<std::pair<SenseIntentInfo, bool>> intentRowsOnQueue();
    std::vector<SenseRule> userRulesOnQueue();
    void pushStates(const std::map<std::string, SenseRuleState>& states);
    std::string nowText() const;
    SenseIntentCatalog::Catalog& catalog();

    SenseDatabase& database_;
    std::shared_ptr<SenseRuleEngine> engine_;
    SenseSignalWeights* signals_;
    Clock clock_;
    const std::vector<std::string> signalKinds_;
    SenseIntentCatalog::Catalog* catalog_;
};

} // namespace velmo
