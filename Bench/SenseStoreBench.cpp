// The case store at its full size: 100,000 cases with ten evidence rows each. Measures the session
// lookups behind setting a case outcome and recording a label, one insert with its trimming at the
// cap, and what `insert` costs its caller, each beside the same statements run on a bare SQLite
// connection to the same file (the store should stay within 1.5 times of them; `insert` should
// cost its caller a few microseconds).

#include "Base/Files.h"
#include "Sense/Store/SenseStore.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sqlite3.h>
#include <string>

using namespace velmo;

namespace {

// Serves at once as the number of cases written, the store's cap, the distance used for trimming
// and the range of session numbers. These must agree: with a larger cap, for instance, an insert
// would not reach the trimming.
constexpr std::int64_t fullSize = 100'000;

// Only the session name depends on the number; the date is the current time and the rest is
// constant. The ten evidence rows are rule.0 to rule.9 with deltas from 0 to 0.9, and text and
// intent are left unset.
SenseCaseRow benchRow(std::int64_t number) {
    SenseCaseRow row;
    row.date = std::chrono::system_clock::now();
    row.app = "org.app";
    row.signature = "org.app|en|short|url";
    row.decision = "suggest";
    row.ms = 12;
    row.hypothesesJSON = "[{\"id\":\"url\",\"score\":0.9}]";
    row.actions = {"builtin.open", "org.ext/open"};
    row.reason = "Judge suggested builtin.open";
    for (int i = 0; i < 10; ++i)
        row.evidence.push_back({"url", "rule." + std::to_string(i), "", 0.1 * i});
    row.session = "session-" + std::to_string(number);
    return row;
}

// A private copy of the full-size file, made once per process.
struct BenchFile {
    std::filesystem::path folder;
    std::filesystem::path file;

    BenchFile() {
        folder = *Files::makePrivateTemporaryFolder("velmo-bench-sense-");
        file = folder / "sense.db";
        {
            // Opening the store once creates the tables that the statements below need. The inner
            // block closes it again before the bare connection starts writing.
            SenseStore schema(file, nullptr, fullSize, nullptr,
                              [] { return std::chrono::system_clock::now(); });
        }
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        // One transaction around all 1.1 million inserts. Without it each insert would be a commit
        // of its own, and filling the file would take far longer.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insertCase = nullptr;
        sqlite3_stmt* insertEvidence = nullptr;
        // Only the session is a parameter; the other columns are literals. The statement is
        // compiled once and reused for each case.
        sqlite3_prepare_v2(
            db,
            "INSERT INTO cases (ts, app, signature, decision, ms, hypotheses_json, actions, reason, "
            "session) VALUES ('2026-03-01T09:30:00Z', 'org.app', 'org.app|en|short|url', 'suggest', "
            "12, '[]', '[\"builtin.open\"]', 'r', ?)",
            -1, &insertCase, nullptr);
        sqlite3_prepare_v2(
            db, "INSERT INTO evidence (case_id, hypothesis, rule_id, delta) VALUES (?, 'url', ?, 0.1)", -1,
            &insertEvidence, nullptr);
        // Counts from 1 so that session numbers match the row ids SQLite gives out in an empty
        // table: session-1 is case 1, session-100000 is case 100,000.
        for (std::int64_t i = 1; i <= fullSize; ++i) {
            std::string session = "session-" + std::to_string(i);
            // SQLITE_TRANSIENT makes SQLite copy the text while binding, so the local string may
            // go away afterwards.
            sqlite3_bind_text(insertCase, 1, session.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(insertCase);
            sqlite3_reset(insertCase);
            // Read before the evidence goes in, because each evidence insert changes the last row
            // id.
            std::int64_t id = sqlite3_last_insert_rowid(db);
            for (int rule = 0; rule < 10; ++rule) {
                std::string ruleID = "rule." + std::to_string(rule);
                sqlite3_bind_int64(insertEvidence, 1, id);
                sqlite3_bind_text(insertEvidence, 2, ruleID.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_step(insertEvidence);
                sqlite3_reset(insertEvidence);
            }
        }
        // Statements have to be finalized before the connection closes; sqlite3_close refuses
        // while one is still open.
        sqlite3_finalize(insertCase);
        sqlite3_finalize(insertEvidence);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    // Runs at process exit, since the object is a function's static. Removing the whole folder
    // also takes SQLite's side files, and the error code keeps a failed removal from throwing out
    // of the destructor.
    ~BenchFile() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

// Built on the first call, which the benchmarks make while opening their connection, before their
// timed loop. A run that selects none of them does not pay for the file.
BenchFile& benchFile() {
    static BenchFile file;
    return file;
}

// The cap equals the number of cases already in the file, so inserting even one case goes over it.
std::unique_ptr<SenseStore> openStore() {
    return std::make_unique<SenseStore>(benchFile().file, nullptr, fullSize, nullptr,
                                        [] { return std::chrono::system_clock::now(); });
}

// The bare connection with the store's settings.
sqlite3* openBare() {
    sqlite3* db = nullptr;
    // Opened without the create flag: the file must exist already, which the call to benchFile()
    // ensures.
    sqlite3_open_v2(benchFile().file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
    sqlite3_busy_timeout(db, 2000);
    // The WAL mode is stored in the file, while the synchronous setting below holds for this
    // connection alone and has to be set on each opening.
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    return db;
}

// Spreads the lookups over the table instead of walking neighbouring rows. 7919 shares no factor
// with 100,000, so a session comes back only after 100,000 rounds. Iteration 0 gives session-1,
// iteration 1 gives session-7920, and iteration 13 wraps round to session-2948.
std::string sessionAt(std::int64_t iteration) {
    return "session-" + std::to_string(1 + (iteration * 7919) % fullSize);
}

void senseStoreSessionLookups(benchmark::State& state) {
    auto store = openStore();
    std::int64_t iteration = 0;
    for (auto _ : state) {
        std::string session = sessionAt(iteration++);
        store->setOutcome(session, SenseCaseOutcome::accepted, std::string("builtin.open"));
        store->recordLabel(session, "user", "openLink", 1, std::nullopt);
        // The flush is inside the timing, so the figure covers the finished writes and not just
        // handing them over.
        store->flush();
    }
}
// Registered ahead of the insert benchmarks on the same file. Trimming there deletes the lowest
// case ids, and with them sessions that sessionAt would name.
BENCHMARK(senseStoreSessionLookups)->Unit(benchmark::kMicrosecond);

void bareSessionLookups(benchmark::State& state) {
    sqlite3* db = openBare();
    sqlite3_stmt* outcome = nullptr;
    sqlite3_stmt* label = nullptr;
    // Both statements find their case by session, which is the lookup being measured. No
    // transaction is opened around them, so each one commits by itself.
    sqlite3_prepare_v2(db,
                       "UPDATE cases SET outcome = ?, outcome_action = ?, outcome_ts = ? WHERE session = ?",
                       -1, &outcome, nullptr);
    // The session is bound twice: parameter 1 finds the case and parameter 7 is stored in the
    // label. MAX(id) picks the newest case when a session has several, and gives NULL when it has
    // none.
    sqlite3_prepare_v2(db,
                       "INSERT INTO labels (case_id, source, intent, confidence, why, ts, session) VALUES "
                       "((SELECT MAX(id) FROM cases WHERE session = ?), ?, ?, ?, ?, ?, ?)",
                       -1, &label, nullptr);
    std::int64_t iteration = 0;
    for (auto _ : state) {
        std::string session = sessionAt(iteration++);
        std::string now = Time::iso8601(std::chrono::system_clock::now());
        sqlite3_bind_text(outcome, 1, "accepted", -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(outcome, 2, "builtin.open", -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(outcome, 3, now.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(outcome, 4, session.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(outcome);
        sqlite3_reset(outcome);
        sqlite3_bind_text(label, 1, session.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(label, 2, "user", -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(label, 3, "openLink", -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(label, 4, 1);
        sqlite3_bind_null(label, 5);
        sqlite3_bind_text(label, 6, now.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(label, 7, session.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(label);
        sqlite3_reset(label);
    }
    sqlite3_finalize(outcome);
    sqlite3_finalize(label);
    sqlite3_close(db);
}
BENCHMARK(bareSessionLookups)->Unit(benchmark::kMicrosecond);

void senseStoreInsertAndTrim(benchmark::State& state) {
    auto store = openStore();
    std::int64_t iteration = 0;
    for (auto _ : state) {
        // The file starts at the cap, so each insert brings trimming with it, and the flush makes
        // both count in the time.
        store->insert(benchRow(iteration++));
        store->flush();
    }
}
BENCHMARK(senseStoreInsertAndTrim)->Unit(benchmark::kMicrosecond);

void bareInsertAndTrim(benchmark::State& state) {
    sqlite3* db = openBare();
    sqlite3_stmt* insertCase = nullptr;
    sqlite3_stmt* insertEvidence = nullptr;
    sqlite3_stmt* trimCases = nullptr;
    sqlite3_stmt* trimEvidence = nullptr;
    sqlite3_prepare_v2(
        db,
        "INSERT INTO cases (ts, app, text, signature, decision, intent, ms, hypotheses_json, actions, "
        "reason, session) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        -1, &insertCase, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO evidence (case_id, hypothesis, rule_id, delta) VALUES (?, ?, ?, ?)",
                       -1, &insertEvidence, nullptr);
    sqlite3_prepare_v2(db, "DELETE FROM cases WHERE id <= ?", -1, &trimCases, nullptr);
    sqlite3_prepare_v2(db, "DELETE FROM evidence WHERE case_id <= ?", -1, &trimEvidence, nullptr);
    std::int64_t iteration = 0;
    for (auto _ : state) {
        SenseCaseRow row = benchRow(iteration++);
        std::string ts = Time::iso8601(row.date);
        // Takes the write lock at once and puts the case, its ten evidence rows and both deletions
        // into a single commit.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_bind_text(insertCase, 1, ts.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insertCase, 2, row.app.c_str(), -1, SQLITE_TRANSIENT);
        // Text and intent are bound as NULL because benchRow leaves them unset.
        sqlite3_bind_null(insertCase, 3);
        sqlite3_bind_text(insertCase, 4, row.signature.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insertCase, 5, row.decision.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_null(insertCase, 6);
        sqlite3_bind_int64(insertCase, 7, row.ms);
        sqlite3_bind_text(insertCase, 8, row.hypothesesJSON.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insertCase, 9, "[\"builtin.open\",\"org.ext/open\"]", -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insertCase, 10, row.reason.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insertCase, 11, row.session->c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insertCase);
        sqlite3_reset(insertCase);
        // Kept in a variable because the evidence inserts below change the last row id, and the
        // trimming still needs the id of the case.
        std::int64_t id = sqlite3_last_insert_rowid(db);
        for (const SenseEvidenceItem& item : row.evidence) {
            sqlite3_bind_int64(insertEvidence, 1, id);
            sqlite3_bind_text(insertEvidence, 2, item.hypothesis.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insertEvidence, 3, item.ruleID.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(insertEvidence, 4, item.delta);
            sqlite3_step(insertEvidence);
            sqlite3_reset(insertEvidence);
        }
        // Keeps the newest 100,000 ids. After the first insert into the fresh file the id is
        // 100,001, so the limit is 1: case 1 goes and cases 2 to 100,001 stay. The evidence is
        // trimmed with the same limit, so no rows are left behind for a deleted case.
        sqlite3_bind_int64(trimCases, 1, id - fullSize);
        sqlite3_step(trimCases);
        sqlite3_reset(trimCases);
        sqlite3_bind_int64(trimEvidence, 1, id - fullSize);
        sqlite3_step(trimEvidence);
        sqlite3_reset(trimEvidence);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    for (sqlite3_stmt* statement : {insertCase, insertEvidence, trimCases, trimEvidence})
        sqlite3_finalize(statement);
    sqlite3_close(db);
}
BENCHMARK(bareInsertAndTrim)->Unit(benchmark::kMicrosecond);

// What the session pays: copying the row onto the queue. The queue's own work runs beside it and
// is drained outside the timing; a fixed count keeps the untimed draining short.
void senseStoreInsertCallerCost(benchmark::State& state) {
    auto store = openStore();
    std::int64_t iteration = 0;
    // Built once before the loop, so making the strings and evidence is not charged to the caller.
    SenseCaseRow row = benchRow(0);
    for (auto _ : state) {
        store->insert(row);
        // Drains after each 256 inserts, 16 times in 4,096 iterations, which bounds the backlog
        // waiting on the queue. The timer is stopped meanwhile.
        if (++iteration % 256 == 0) {
            state.PauseTiming();
            store->flush();
            state.ResumeTiming();
        }
    }
    // Finishes whatever is still queued when the iteration count is not a multiple of 256; the
    // timing has ended by then.
    store->flush();
}
BENCHMARK(senseStoreInsertCallerCost)->Unit(benchmark::kMicrosecond)->Iterations(4096);

} // namespace
