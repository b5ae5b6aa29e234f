// The rules and intents of the case store: bootstrap from the built-in lists, user rules and
// intents, and the learned hits and misses of every rule (decayed with a 30-day half-life).

#include "Base/JSON.h"
#include "Base/Text.h"
#include "Sense/Store/SenseRuleTable.h"
#include "Sense/Store/SenseStoreStatement.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace velmo {

namespace {

constexpr double ruleHalfLifeDays = 30;
constexpr double trackingTolerance = 1e-9;

JSONValue storeNumberArray(const std::vector<long long>& numbers) {
    JSONValue::Array array;
    for (long long number : numbers)
        array.emplace_back(number);
    return JSONValue(std::move(array));
}

double ruleAgeInDays(const std::optional<std::string>& updated, Time::SystemTime now) {
    if (!updated) return 0;
    auto time = Time::parseISO8601(*updated);
    if (!time) return 0;
    double days = std::chrono::duration<double>(now - *time).count() / 86400.0;
    return days > 0 ? days : 0;
}

double ruleDecay(double count, double days) {
    if (days > 0 && count > 0) return count * std::exp2(-days / ruleHalfLifeDays);
    return std::max(count, 0.0);
}

bool ruleTracks(double weight, double baseWeight, double hits, double misses) {
    return std::fabs(weight - baseWeight * SenseRule::factor(hits, misses)) < trackingTolerance;
}

} // namespace

SenseRuleTable::SenseRuleTable(SenseDatabase& database, std::shared_ptr<SenseRuleEngine> engine,
                               SenseSignalWeights* signals, Clock clock, std::vector<std::string> signalKinds,
                               SenseIntentCatalog::Catalog* catalog)
    : database_(database), engine_(std::move(engine)), signals_(signals), clock_(std::move(clock)),
      signalKinds_(std::move(signalKinds)), catalog_(catalog) {}

std::string SenseRuleTable::nowText() const {
    return Time::iso8601(clock_());
}

SenseIntentCatalog::Catalog& SenseRuleTable::catalog() {
    return catalog_ ? *catalog_ : SenseIntentCatalog::shared();
}

void SenseRuleTable::pushStates(const std::map<std::string, SenseRuleState>& states) {
    if (engine_) engine_->apply(states);
    if (signals_) signals_->apply(states);
}

std::map<std::string, SenseRuleState> SenseRuleTable::ruleStatesOnQueue() {
    std::map<std::string, SenseRuleState> states;
    Time::SystemTime now = clock_();
    Statement rows =
        database_.statement("SELECT id, base_weight, weight, enabled, hits, misses, updated FROM rules");
    while (rows.step() == SQLITE_ROW) {
        auto id = rows.text(0);
        if (!id) continue;
        double baseWeight = rows.real(1);
        double weight = rows.real(2);
        double hits = rows.real(4);
        double misses = rows.real(5);
        double days = ruleAgeInDays(rows.text(6), now);
        double decayedHits = ruleDecay(hits, days);
        double decayedMisses = ruleDecay(misses, days);
        double stateWeight = ruleTracks(weight, baseWeight, hits, misses)
                                 ? baseWeight * SenseRule::factor(decayedHits, decayedMisses)
                                 : weight;
        states[*id] = SenseRuleState{stateWeight, rows.integer(3) != 0, decayedHits, decayedMisses};
    }
    return states;
}

std::vector<std::pair<SenseIntentInfo, bool>> SenseRuleTable::intentRowsOnQueue() {
    std::vector<std::pair<SenseIntentInfo, bool>> result;
    Statement rows =
        database_.statement("SELECT id, ko, en, grp, source, enabled, symbol, hidden FROM intents "
                            "WHERE source != 'default' ORDER BY id");
    while (rows.step() == SQLITE_ROW) {
        auto id = rows.text(0);
        if (!id) continue;
        SenseIntentInfo info;
        info.id = *id;
        info.ko = rows.textOr(1, *id);
        info.en = rows.textOr(2, *id);
        info.group = rows.textOr(3, "learned");
        info.source = rows.text(4);
        info.symbol = rows.text(6);
        if (rows.integer(7) != 0) info.hidden = true;
        result.emplace_back(std::move(info), rows.integer(5) != 0);
    }
    return result;
}

std::vector<SenseRule> SenseRuleTable::userRulesOnQueue() {
    std::vector<SenseRule> result;
    Statement rows = database_.statement(
        "SELECT id, hypothesis, description, base_weight, weight, enabled, source, params "
        "FROM rules WHERE source != 'default' AND params IS NOT NULL ORDER BY id");
    while (rows.step() == SQLITE_ROW) {
        auto id = rows.text(0);
        auto hypothesis = rows.text(1);
        auto params = rows.text(7);
        if (!id || !hypothesis || !params) continue;
        auto object = JSON::read(*params);
        if (!object || !object->objectPayload()) continue;
        const JSONValue* check = object->member("check");
        if (!check || !check->stringPayload()) continue;
        SenseRule rule;
        rule.id = *id;
        rule.hypothesis = *hypothesis;
        rule.check = *check->stringPayload();
        rule.kind = rule.check == "cue" ? SenseRuleKind::cue : SenseRuleKind::format;
        rule.description = rows.textOr(2, *id);
        rule.baseWeight = rows.real(3);
        rule.weight = rows.real(4);
        rule.enabled = rows.integer(5) != 0;
        rule.source = rows.textOr(6, "");
        rule.readOptionalParameters(*object);
        result.push_back(std::move(rule));
    }
    return result;
}

void SenseRuleTable::bootstrap(const std::vector<SenseIntentInfo>& intents,
                               std::shared_ptr<SenseRuleEngine> engine) {
    std::shared_ptr<SenseRuleEngine> source = engine ? std::move(engine) : engine_;
    std::vector<SenseRule> rules = source ? source->rules() : std::vector<SenseRule>{};
    std::vector<SenseLocaleData> locales = source ? source->locales() : std::vector<SenseLocaleData>{};
    std::vector<std::string> kinds = signalKinds_;
    std::sort(kinds.begin(), kinds.end());

    database_.sync([&] {
        std::string now = nowText();
        database_.transaction([&] {
            for (const SenseIntentInfo& info : intents) {
                database_
                    .statement("INSERT INTO intents (id, ko, en, grp, source, enabled, updated) "
                               "VALUES (?, ?, ?, ?, 'default', 1, ?) ON CONFLICT(id) DO UPDATE SET ko = "
                               "excluded.ko, "
                               "en = excluded.en, grp = excluded.grp, source = 'default', updated = "
                               "excluded.updated",
                               {info.id, info.ko, info.en, info.group, now})
                    .step();
            }
            for (const SenseRule& rule : rules) {
                std::optional<double> newWeight;
                {
                    Statement row = database_.statement(
                        "SELECT base_weight, weight, hits, misses FROM rules WHERE id = ?", {rule.id});
                    if (row.step() == SQLITE_ROW) {
                        double baseWeight = row.real(0);
                        double weight = row.real(1);
                        double hits = row.real(2);
                        double misses = row.real(3);
                        newWeight = ruleTracks(weight, baseWeight, hits, misses)
                                        ? SenseRule::factor(hits, misses) * rule.baseWeight
                                        : weight;
                    }
                }
                if (newWeight) {
                    database_
                        .statement(
                            "UPDATE rules SET hypothesis = ?, kind = ?, description = ?, base_weight = ?, "
                            "weight = ? WHERE id = ?",
                            {rule.hypothesis, std::string(rawValue(rule.kind)), rule.description,
                             rule.baseWeight, *newWeight, rule.id})
                        .step();
                } else {
                    database_
                        .statement(
                            "INSERT INTO rules (id, hypothesis, kind, description, base_weight, weight, "
                            "enabled, "
                            "source, hits, misses, updated) VALUES (?, ?, ?, ?, ?, ?, ?, 'default', 0, 0, ?)",
                            {rule.id, rule.hypothesis, std::string(rawValue(rule.kind)), rule.description,
                             rule.baseWeight, rule.baseWeight, std::int64_t{rule.enabled ? 1 : 0}, now})
                        .step();
                }
            }
            for (const std::string& kind : kinds) {
                database_
                    .statement("INSERT OR IGNORE INTO rules (id, hypothesis, kind, description, base_weight, "
                               "weight, "
                               "enabled, source, hits, misses, updated) "
                               "VALUES (?, 'signal', 'format', ?, 1.0, 1.0, 1, 'default', 0, 0, ?)",
                               {SenseSignalWeights::ruleID(kind), "signal coverage: " + kind, now})
                    .step();
            }
            for (const SenseLocaleData& locale : locales) {
                for (const SensePhoneEntry& entry : locale.phone) {
                    database_
                        .statement("INSERT OR REPLACE INTO locale_phone (region, id, label, prefixes, "
                                   "prefix_pattern, "
                                   "lengths) VALUES (?, ?, ?, ?, ?, ?)",
                                   {locale.region, entry.id, entry.label,
                                    storeJSON(JSONValue::strings(
                                        entry.prefixes.value_or(std::vector<std::string>{}))),
                                    entry.prefixPattern ? Bind(*entry.prefixPattern) : Bind(std::monostate{}),
                                    storeJSON(storeNumberArray(entry.lengths))})
                        .step();
                }
                for (const SenseAccountEntry& entry : locale.account) {
                    database_
                        .statement(
                            "INSERT OR REPLACE INTO locale_account (region, id, bank, groups, prefixes, "
                            "factor) "
                            "VALUES (?, ?, ?, ?, ?, ?)",
                            {locale.region, entry.id, entry.bank, storeJSON(storeNumberArray(entry.groups)),
                             storeJSON(
                                 JSONValue::strings(entry.prefixes.value_or(std::vector<std::string>{}))),
                             entry.factor.value_or(1.0)})
                        .step();
                }
            }
        });
    });

    catalog().registerIntents(dataIntents());
    if (source) source->merge(dataRules());
    std::map<std::string, SenseRuleState> states = allRuleStates();
    if (source) source->apply(states);
    if (signals_) signals_->apply(states);
}

std::vector<std::pair<SenseIntentInfo, bool>> SenseRuleTable::dataIntentRows() {
    return database_.sync([this] { return intentRowsOnQueue(); });
}

std::vector<SenseIntentInfo> SenseRuleTable::dataIntents() {
    std::vector<SenseIntentInfo> result;
    for (auto& [info, enabled] : dataIntentRows())
        if (enabled) result.push_back(std::move(info));
    return result;
}

std::vector<SenseRule> SenseRuleTable::dataRules() {
    return database_.sync([this] { return userRulesOnQueue(); });
}

std::map<std::string, SenseRuleState> SenseRuleTable::allRuleStates() {
    return database_.sync([this] { return ruleStatesOnQueue(); });
}

std::optional<SenseRuleState> SenseRuleTable::ruleState(const std::string& id) {
    auto states = allRuleStates();
    auto found = states.find(id);
    if (found == states.end()) return std::nullopt;
    return found->second;
}

void SenseRuleTable::recordOutcome(const std::vector<std::string>& hits,
                                   const std::vector<std::string>& misses) {
    std::set<std::string> hitSet(hits.begin(), hits.end());
    std::set<std::string> missSet(misses.begin(), misses.end());
    std::vector<std::pair<std::string, bool>> pairs;
    for (const std::string& id : hits)
        if (!missSet.count(id)) pairs.emplace_back(id, true);
    for (const std::string& id : misses)
        if (!hitSet.count(id)) pairs.emplace_back(id, false);
    if (pairs.empty()) return;
    database_.async([this, pairs = std::move(pairs)] {
        if (!database_.handle()) return;
        Time::SystemTime nowTime = clock_();
        std::string now = Time::iso8601(nowTime);
        database_.transaction([&] {
            std::set<std::pair<std::string, bool>> done;
            for (const auto& pair : pairs) {
                if (!done.insert(pair).second) continue;
                double baseWeight = 0, weight = 0, hitCount = 0, missCount = 0;
                std::optional<std::string> updated;
                {
                    Statement row = database_.statement(
                        "SELECT base_weight, weight, hits, misses, updated FROM rules WHERE id = ?",
                        {pair.first});
                    if (row.step() != SQLITE_ROW) continue;
                    baseWeight = row.real(0);
                    weight = row.real(1);
                    hitCount = row.real(2);
                    missCount = row.real(3);
                    updated = row.text(4);
                }
                double days = ruleAgeInDays(updated, nowTime);
                double newHits = ruleDecay(hitCount, days) + (pair.second ? 1 : 0);
                double newMisses = ruleDecay(missCount, days) + (pair.second ? 0 : 1);
                double newWeight = ruleTracks(weight, baseWeight, hitCount, missCount)
                                       ? baseWeight * SenseRule::factor(newHits, newMisses)
                                       : weight;
                database_
                    .statement("UPDATE rules SET hits = ?, misses = ?, weight = ?, updated = ? WHERE id = ?",
                               {newHits, newMisses, newWeight, now, pair.first})
                    .step();
            }
        });
        pushStates(ruleStatesOnQueue());
    });
}

void SenseRuleTable::recordOutcome(const std::vector<std::string>& ruleIDs, bool hit) {
    const std::vector<std::string> none;
    if (hit)
        recordOutcome(ruleIDs, none);
    else
        recordOutcome(none, ruleIDs);
}

void SenseRuleTable::resetRuleLearning() {
    database_.async([this] {
        if (!database_.handle()) return;
        database_
            .statement("UPDATE rules SET hits = 0, misses = 0, weight = base_weight, updated = ?",
                       {nowText()})
            .step();
        pushStates(ruleStatesOnQueue());
    });
}

void SenseRuleTable::setRuleEnabled(const std::string& id, bool enabled) {
    database_.sync([&] {
        if (!database_.handle()) return;
        database_.statement("UPDATE rules SET enabled = ? WHERE id = ?", {std::int64_t{enabled ? 1 : 0}, id})
            .step();
        pushStates(ruleStatesOnQueue());
    });
}

bool SenseRuleTable::isValidRuleID(std::string_view id) {
    if (id.substr(0, SenseSignalWeights::prefix.size()) == SenseSignalWeights::prefix) return false;
    if (id.size() < 2 || id.size() > 64) return false;
    if (!(id[0] >= 'a' && id[0] <= 'z')) return false;
    for (char c : id.substr(1))
        if (!Text::isASCIILetter(c) && !Text::isASCIIDigit(c) && c != '.' && c != '_' && c != '-')
            return false;
    return true;
}

bool SenseRuleTable::addRule(const SenseRule& rule) {
    if (!isValidRuleID(rule.id) || rule.source == "default" || !isSenseDataCheck(rule.check)) return false;
    if (engine_) {
        for (const SenseRule& existing : engine_->rules())
            if (existing.id == rule.id) return false;
        if (!engine_->wouldAccept(rule)) return false;
    }
    JSONValue::Object params{{"check", rule.check}};
    if (!rule.words.empty()) params["words"] = JSONValue::strings(rule.words);
    if (rule.pattern) params["pattern"] = *rule.pattern;
    std::string paramsJSON = storeJSON(JSONValue(std::move(params)));
    bool added = database_.sync([&] {
        if (!database_.handle()) return false;
        Statement insert = database_.statement(
            "INSERT OR IGNORE INTO rules (id, hypothesis, kind, description, base_weight, weight, enabled, "
            "source, "
            "hits, misses, updated, params) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, 0, ?, ?)",
            {rule.id, rule.hypothesis, std::string(rawValue(rule.kind)), rule.description, rule.baseWeight,
             rule.baseWeight, std::int64_t{rule.enabled ? 1 : 0}, rule.source, nowText(), paramsJSON});
        return insert.step() == SQLITE_DONE && sqlite3_changes(database_.handle()) == 1;
    });
    if (added && engine_) engine_->merge({rule});
    return added;
}

bool SenseRuleTable::setIntentEnabled(const std::string& id, bool enabled) {
    bool changed = database_.sync([&] {
        if (!database_.handle()) return false;
        Statement update = database_.statement(
            "UPDATE intents SET enabled = ?, updated = ? WHERE id = ? AND source != 'default'",
            {std::int64_t{enabled ? 1 : 0}, nowText(), id});
        return update.step() == SQLITE_DONE && sqlite3_changes(database_.handle()) == 1;
    });
    if (!changed) return false;
    if (!enabled) {
        catalog().unregister(id);
    } else {
        for (const auto& [info, isEnabled] : dataIntentRows()) {
            if (info.id != id) continue;
            catalog().registerIntents({info});
            break;
        }
    }
    return true;
}

bool SenseRuleTable::addIntent(const SenseIntentInfo& info) {
    if (!SenseIntentCatalog::isValidID(info.id)) return false;
    if (!info.source || *info.source == "default") return false;
    if (catalog().info(info.id)) return false;
    bool added = database_.sync([&] {
        if (!database_.handle()) return false;
        Statement insert = database_.statement(
            "INSERT OR IGNORE INTO intents (id, ko, en, grp, source, enabled, updated, symbol, hidden) "
            "VALUES (?, ?, ?, ?, ?, 1, ?, ?, ?)",
            {info.id, info.ko, info.en, info.group, *info.source, nowText(),
             info.symbol ? Bind(*info.symbol) : Bind(std::monostate{}),
             std::int64_t{info.hidden.value_or(false) ? 1 : 0}});
        return insert.step() == SQLITE_DONE && sqlite3_changes(database_.handle()) == 1;
    });
    if (added) catalog().registerIntents({info});
    return added;
}

} // namespace velmo
