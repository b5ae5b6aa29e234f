#include "Sense/Store/SenseStore.h"

#include "Base/Environment.h"
#include "Base/JSON.h"
#include "Sense/Store/SenseStoreStatement.h"

#include <system_error>

namespace velmo {

namespace {

// Tables in creation order; an existing table is never rebuilt.
constexpr const char* senseCreationScript = R"sql(
CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT);
CREATE TABLE IF NOT EXISTS intents (
  id TEXT PRIMARY KEY, ko TEXT, en TEXT, grp TEXT,
  source TEXT NOT NULL DEFAULT 'default', enabled INTEGER NOT NULL DEFAULT 1, updated TEXT,
  symbol TEXT, hidden INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS rules (
  id TEXT PRIMARY KEY, hypothesis TEXT NOT NULL, kind TEXT NOT NULL, description TEXT,
  base_weight REAL NOT NULL, weight REAL NOT NULL, enabled INTEGER NOT NULL DEFAULT 1,
  source TEXT NOT NULL DEFAULT 'default', hits INTEGER NOT NULL DEFAULT 0,
  misses INTEGER NOT NULL DEFAULT 0, updated TEXT, params TEXT);
CREATE TABLE IF NOT EXISTS locale_phone (
  region TEXT NOT NULL, id TEXT NOT NULL, label TEXT, prefixes TEXT, prefix_pattern TEXT, lengths TEXT,
  PRIMARY KEY (region, id));
CREATE TABLE IF NOT EXISTS locale_account (
  region TEXT NOT NULL, id TEXT NOT NULL, bank TEXT, groups TEXT, prefixes TEXT, factor REAL,
  PRIMARY KEY (region, id));
CREATE TABLE IF NOT EXISTS cases (
  id INTEGER PRIMARY KEY AUTOINCREMENT, ts TEXT NOT NULL, app TEXT, text TEXT, signature TEXT,
  decision TEXT, intent TEXT, ms INTEGER, hypotheses_json TEXT, actions TEXT, reason TEXT,
  session TEXT, outcome TEXT, outcome_action TEXT, outcome_ts TEXT);
CREATE TABLE IF NOT EXISTS evidence (
  case_id INTEGER NOT NULL, hypothesis TEXT NOT NULL, rule_id TEXT NOT NULL, delta REAL NOT NULL);
CREATE INDEX IF NOT EXISTS evidence_case ON evidence (case_id);
CREATE TABLE IF NOT EXISTS labels (
  case_id INTEGER, source TEXT, intent TEXT, confidence REAL, why TEXT, ts TEXT, session TEXT);
CREATE TABLE IF NOT EXISTS habits (
  signature TEXT NOT NULL, app TEXT NOT NULL, action_id TEXT NOT NULL,
  shown REAL NOT NULL DEFAULT 0, accepted REAL NOT NULL DEFAULT 0, ignored REAL NOT NULL DEFAULT 0,
  missed REAL NOT NULL DEFAULT 0, updated TEXT, last_seen TEXT, skips INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (signature, action_id));
CREATE TABLE IF NOT EXISTS habit_apps (
  app TEXT PRIMARY KEY, threshold_offset REAL NOT NULL DEFAULT 0, ignored_streak INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS runs (
  id INTEGER PRIMARY KEY AUTOINCREMENT, ts TEXT, model TEXT, items INTEGER, agreement REAL,
  no_certain_rate REAL, note TEXT, kind TEXT, day TEXT, metrics TEXT);
CREATE TABLE IF NOT EXISTS proposals (
  id INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT NOT NULL, key TEXT NOT NULL, payload TEXT NOT NULL,
  source TEXT NOT NULL, count INTEGER NOT NULL DEFAULT 1, status TEXT NOT NULL DEFAULT 'open',
  first_ts TEXT, last_ts TEXT, UNIQUE (kind, key));
)sql";

struct SenseColumnUpgrade {
    const char* table;
    const char* column;
    const char* definition;
};

// Columns that files of earlier versions lack, in the order they are added.
constexpr SenseColumnUpgrade senseColumnUpgrades[] = {
    {"cases", "session", "TEXT"},
    {"cases", "outcome", "TEXT"},
    {"cases", "outcome_action", "TEXT"},
    {"cases", "outcome_ts", "TEXT"},
    {"labels", "session", "TEXT"},
    {"rules", "params", "TEXT"},
    {"intents", "symbol", "TEXT"},
    {"intents", "hidden", "INTEGER NOT NULL DEFAULT 0"},
    {"runs", "kind", "TEXT"},
    {"runs", "day", "TEXT"},
    {"runs", "metrics", "TEXT"},
};

} // namespace

std::optional<double> SenseDailyStat::acceptRate() const {
    if (suggested == 0) return std::nullopt;
    return static_cast<double>(accepted) / static_cast<double>(suggested);
}

std::optional<double> SenseDailyStat::missRate() const {
    if (quiet == 0) return std::nullopt;
    return static_cast<double>(missed) / static_cast<double>(quiet);
}

std::filesystem::path SenseStore::defaultURL() {
    return Environment::xdgFolder("XDG_DATA_HOME", ".local/share") / "Velmo" / "sense.db";
}

SenseStore::SenseStore(std::filesystem::path url, std::shared_ptr<SenseRuleEngine> engine,
                       std::int64_t maxCases, SenseSignalWeights* signals, Clock clock, Options options)
    : maxCases_(maxCases), clock_(clock), options_(std::move(options)),
      rules_(database_, std::move(engine), signals, std::move(clock), options_.signalKinds, options_.catalog),
      database_(std::move(url), options_.busyTimeoutMs, prepareSchema) {}

SenseStore::~SenseStore() = default;

bool SenseStore::prepareSchema(SenseDatabase& database) {
    if (sqlite3_exec(database.handle(), senseCreationScript, nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    for (const SenseColumnUpgrade& upgrade : senseColumnUpgrades) {
        bool present = false;
        {
            Statement columns = database.statement(std::string("SELECT name FROM pragma_table_info('") +
                                                   upgrade.table + "')");
            while (columns.step() == SQLITE_ROW)
                present = present || columns.text(0) == upgrade.column;
        }
        if (!present) {
            std::string alter = std::string("ALTER TABLE ") + upgrade.table + " ADD COLUMN " +
                                upgrade.column + " " + upgrade.definition;
            database.exec(alter.c_str());
        }
    }
    database.exec("CREATE INDEX IF NOT EXISTS cases_session ON cases (session)");
    database.exec("CREATE UNIQUE INDEX IF NOT EXISTS runs_kind_day ON runs (kind, day)");
    database
        .statement("INSERT OR REPLACE INTO meta (key, value) VALUES ('schema_version', ?)",
                   {std::int64_t{schemaVersion}})
        .step();
    return true;
}

std::string SenseStore::nowText() const {
    return Time::iso8601(clock_());
}

void SenseStore::flush() {
    database_.sync([] {});
}

void SenseStore::insert(SenseCaseRow row) {
    database_.async([this, row = std::move(row)] {
        if (!database_.handle()) return;
        database_.transaction([&] {
            JSONValue::Array actions;
            actions.reserve(row.actions.size());
            for (const std::string& action : row.actions)
                actions.emplace_back(action);
            std::string actionsJSON = JSON::write(
                JSONValue(std::move(actions)), {.pretty = false, .sortedKeys = true, .escapeSlashes = false});
            Statement insertCase =
                database_.statement("INSERT INTO cases (ts, app, text, signature, decision, intent, ms, "
                                    "hypotheses_json, actions, reason, "
                                    "session) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                                    {Time::iso8601(row.date), row.app, bindOptional(row.text), row.signature,
                                     row.decision, bindOptional(row.intent), row.ms, row.hypothesesJSON,
                                     actionsJSON, row.reason, bindOptional(row.session)});
            if (insertCase.step() != SQLITE_DONE) return;
            std::int64_t id = sqlite3_last_insert_rowid(database_.handle());
            for (const SenseEvidenceItem& item : row.evidence) {
                database_
                    .statement(
                        "INSERT INTO evidence (case_id, hypothesis, rule_id, delta) VALUES (?, ?, ?, ?)",
                        {id, item.hypothesis, item.ruleID, item.delta})
                    .step();
            }
            std::int64_t cut = id - maxCases_;
            if (cut > 0) {
                database_.statement("DELETE FROM cases WHERE id <= ?", {cut}).step();
                database_.statement("DELETE FROM evidence WHERE case_id <= ?", {cut}).step();
            }
        });
    });
}

} // namespace velmo
