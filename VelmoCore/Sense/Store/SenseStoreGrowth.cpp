// Growth proposals, daily figures and the growth snapshot of the case store.

#include "Base/JSON.h"
#include "Base/Text.h"
#include "Sense/Store/SenseStore.h"
#include "Sense/Store/SenseStoreStatement.h"

#include <cmath>

namespace velmo {

namespace {

constexpr std::size_t maxProposalKeyCharacters = 200;
constexpr std::size_t maxProposalPayloadBytes = 4000;

} // namespace

void SenseStore::recordProposal(SenseProposalKind kind, const std::string& key, const std::string& payload,
                                const std::string& source) {
    if (key.empty() || payload.size() > maxProposalPayloadBytes ||
        Text::graphemeCount(key) > maxProposalKeyCharacters)
        return;
    database_.async([this, kind, key, payload, source] {
        if (!database_.handle()) return;
        std::string now = nowText();
        database_
            .statement("INSERT INTO proposals (kind, key, payload, source, count, status, first_ts, last_ts) "
                       "VALUES (?, ?, ?, ?, 1, 'open', ?, ?) "
                       "ON CONFLICT(kind, key) DO UPDATE SET count = count + 1, last_ts = excluded.last_ts, "
                       "payload = CASE WHEN status = 'open' THEN excluded.payload ELSE payload END",
                       {std::string(rawValue(kind)), key, payload, source, now, now})
            .step();
    });
}

std::vector<SenseProposal> SenseStore::proposalsOnQueue(std::optional<SenseProposalKind> kind,
                                                        SenseProposalStatus status, std::int64_t minCount) {
    std::vector<SenseProposal> result;
    std::string sql =
        "SELECT id, kind, key, payload, source, count, status FROM proposals WHERE status = ? AND "
        "count >= ?";
    std::vector<Bind> binds{std::string(rawValue(status)), minCount};
    if (kind) {
        sql += " AND kind = ?";
        binds.emplace_back(std::string(rawValue(*kind)));
    }
    sql += " ORDER BY count DESC, id";
    Statement rows = database_.statement(sql, binds);
    while (rows.step() == SQLITE_ROW) {
        auto rowKind = senseProposalKindFromRaw(rows.textOr(1, ""));
        auto rowStatus = senseProposalStatusFromRaw(rows.textOr(6, ""));
        if (!rowKind || !rowStatus) continue;
        result.push_back(SenseProposal{rows.integer(0), *rowKind, rows.textOr(2, ""), rows.textOr(3, "{}"),
                                       rows.textOr(4, ""), rows.integer(5), *rowStatus});
    }
    return result;
}

std::vector<SenseProposal> SenseStore::proposals(std::optional<SenseProposalKind> kind,
                                                 SenseProposalStatus status, std::int64_t minCount) {
    return database_.sync([&] { return proposalsOnQueue(kind, status, minCount); });
}

bool SenseStore::acceptProposal(std::int64_t id) {
    std::optional<SenseProposal> found;
    for (SenseProposalStatus status :
         {SenseProposalStatus::open, SenseProposalStatus::accepted, SenseProposalStatus::dismissed}) {
        for (SenseProposal& proposal : proposals(std::nullopt, status, 1)) {
            if (proposal.id == id) {
                found = std::move(proposal);
                break;
            }
        }
        if (found) break;
    }
    if (!found || found->status != SenseProposalStatus::open) return false;

    switch (found->kind) {
    case SenseProposalKind::intent: {
        auto info = SenseProposals::intent(found->payload);
        if (!info) return false;
        if (!rules_.addIntent(*info)) {
            // An earlier accept may have added the intent and then failed to mark the proposal; the
            // proposal is done when the store already holds the intent it describes.
            bool present = false;
            for (const auto& [stored, enabled] : rules_.dataIntentRows()) {
                present = present || (stored.id == info->id && stored.ko == info->ko &&
                                      stored.en == info->en && stored.group == info->group &&
                                      stored.symbol == info->symbol && stored.source == info->source);
            }
            if (!present) return false;
        }
        break;
    }
    case SenseProposalKind::rule: {
        auto rule = SenseProposals::rule(found->payload, found->source);
        if (!rule) return false;
        if (!rules_.addRule(*rule)) {
            bool present = false;
            for (const SenseRule& stored : rules_.dataRules()) {
                present =
                    present || (stored.id == rule->id && stored.hypothesis == rule->hypothesis &&
                                stored.check == rule->check && stored.description == rule->description &&
                                stored.baseWeight == rule->baseWeight && stored.words == rule->words &&
                                stored.pattern == rule->pattern && stored.source == rule->source);
            }
            if (!present) return false;
        }
        break;
    }
    case SenseProposalKind::habit:
        break;
    }
    database_.sync([&] {
        database_
            .statement("UPDATE proposals SET status = ?, last_ts = ? WHERE id = ?",
                       {std::string("accepted"), nowText(), id})
            .step();
    });
    return true;
}

void SenseStore::dismissProposal(std::int64_t id) {
    database_.sync([&] {
        database_
            .statement("UPDATE proposals SET status = ?, last_ts = ? WHERE id = ?",
                       {std::string("dismissed"), nowText(), id})
            .step();
    });
}

std::vector<SenseDailyStat> SenseStore::liveDailyFigures() {
    std::vector<SenseDailyStat> days;
    Statement rows = database_.statement(
        "SELECT substr(ts, 1, 10) AS day, COUNT(*), SUM(decision = 'suggest'), SUM(outcome = 'accepted'), "
        "SUM(decision = 'quiet' OR decision = 'certainNoAction'), SUM(outcome = 'missed'), "
        "SUM(outcome = 'dismissed') FROM cases GROUP BY day ORDER BY day");
    while (rows.step() == SQLITE_ROW) {
        if (rows.isNull(0)) continue;
        days.push_back(SenseDailyStat{*rows.text(0), rows.integer(1), rows.integer(2), rows.integer(3),
                                      rows.integer(4), rows.integer(5), rows.integer(6)});
    }
    return days;
}

void SenseStore::rollupDaily() {
    database_.async([this] {
        if (!database_.handle()) return;
        std::string now = nowText();
        std::string today = now.substr(0, 10);
        database_.transaction([&] {
            for (const SenseDailyStat& day : liveDailyFigures()) {
                if (!(day.day < today)) continue;
                std::int64_t stored = -1;
                {
                    Statement row = database_.statement(
                        "SELECT items FROM runs WHERE kind = 'daily' AND day = ?", {day.day});
                    if (row.step() == SQLITE_ROW) stored = row.integer(0);
                }
                if (stored >= day.cases) continue;
                std::string metrics = storeJSON(JSONValue::Object{{"accepted", day.accepted},
                                                                  {"cases", day.cases},
                                                                  {"dismissed", day.dismissed},
                                                                  {"missed", day.missed},
                                                                  {"quiet", day.quiet},
                                                                  {"suggested", day.suggested}});
                auto rate = [](std::optional<double> value) -> Bind {
                    if (value) return *value;
                    return std::monostate{};
                };
                database_
                    .statement(
                        "INSERT INTO runs (ts, model, items, agreement, no_certain_rate, note, kind, day, "
                        "metrics) "
                        "VALUES (?, 'local', ?, ?, ?, NULL, 'daily', ?, ?) "
                        "ON CONFLICT(kind, day) DO UPDATE SET ts = excluded.ts, items = excluded.items, "
                        "agreement = excluded.agreement, no_certain_rate = excluded.no_certain_rate, "
                        "metrics = excluded.metrics",
                        {now, day.cases, rate(day.acceptRate()), rate(day.missRate()), day.day, metrics})
                    .step();
            }
        });
    });
}

std::vector<SenseDailyStat> SenseStore::dailyStats() {
    return database_.sync([this] {
        std::map<std::string, SenseDailyStat> byDay;
        if (!database_.handle()) return std::vector<SenseDailyStat>{};
        {
            Statement rows =
                database_.statement("SELECT day, metrics FROM runs WHERE kind = 'daily' AND day IS NOT NULL");
            while (rows.step() == SQLITE_ROW) {
                auto metrics = rows.text(1);
                if (!metrics) continue;
                auto object = JSON::read(*metrics);
                if (!object || !object->objectPayload()) continue;
                auto figure = [&](const char* name) -> std::int64_t {
                    const JSONValue* member = object->member(name);
                    if (!member || !member->numberPayload()) return 0;
                    double value = *member->numberPayload();
                    if (std::trunc(value) != value || std::fabs(value) > 9.0e18) return 0;
                    return static_cast<std::int64_t>(value);
                };
                std::string day = rows.textOr(0, "");
                byDay[day] = SenseDailyStat{day,
                                            figure("cases"),
                                            figure("suggested"),
                                            figure("accepted"),
                                            figure("quiet"),
                                            figure("missed"),
                                            figure("dismissed")};
            }
        }
        for (SenseDailyStat& live : liveDailyFigures()) {
            auto found = byDay.find(live.day);
            if (found == byDay.end() || found->second.cases < live.cases) byDay[live.day] = live;
        }
        std::vector<SenseDailyStat> result;
        for (auto& [day, stat] : byDay)
            result.push_back(std::move(stat));
        return result;
    });
}

SenseGrowthSnapshot SenseStore::growthSnapshot(std::string_view languageCode) {
    auto intentRows = rules_.dataIntentRows();
    auto open = proposals(std::nullopt, SenseProposalStatus::open, 1);
    auto rules = rules_.dataRules();
    auto states = rules_.allRuleStates();
    std::vector<SenseIntentInfo> intents;
    std::set<std::string> disabled;
    for (auto& [info, enabled] : intentRows) {
        if (!enabled) disabled.insert(info.id);
        intents.push_back(std::move(info));
    }
    SenseIsIntent isIntent = options_.isIntent ? options_.isIntent : SenseIsIntent(isBundledSenseIntent);
    return SenseGrowthSnapshot::make(open, rules, states, intents, disabled, languageCode, isIntent);
}

} // namespace velmo
