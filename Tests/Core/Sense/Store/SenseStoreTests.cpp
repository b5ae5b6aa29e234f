/*
 * Runs SenseStore against real SQLite files and checks its schema, case trimming, rule learning,
 * habits, proposals and daily figures. StoreFixture supplies the file path, a settable clock, a
 * fake rule engine, signal weights and an intent catalogue, and opens stores that share them. Peek
 * is a second connection to the same file, used to read stored rows and to plant states that the
 * store must cope with. Inserted cases are followed by flush() before Peek looks for them, because
 * the store works on a queue of its own.
 */
#include "Sense/Store/SenseStore.h"
#include "Support/TemporaryFolder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sqlite3.h>

namespace velmo {

namespace {

using namespace std::chrono_literals;

// Shared by the fake clock and caseRow, so stored timestamps can be compared as exact text.
const Time::SystemTime start = *Time::parseISO8601("2026-03-01T09:30:00Z");

// An evidence engine that keeps a list of rules and the states pushed to it.
class FakeEngine : public SenseRuleEngine {
public:
    std::vector<SenseRule> list;
    std::set<std::string> hypotheses{"phone", "parcel"};
    // Replaced as a whole by apply, so it holds the states of the latest push and not a running
    // merge.
    std::map<std::string, SenseRuleState> applied;

    std::vector<SenseRule> rules() const override { return list; }
    std::vector<SenseLocaleData> locales() const override {
        SenseLocaleData korea;
        korea.region = "KR";
        korea.phone = {{"mobile", "Mobile", std::vector<std::string>{"010"}, std::nullopt, {11}}};
        return {korea};
    }
    // The hypothesis "*" passes without being in the set. A cue rule needs words and a rule with
    // another check needs a pattern.
    bool wouldAccept(const SenseRule& rule) const override {
        if (rule.hypothesis != "*" && !hypotheses.count(rule.hypothesis)) return false;
        return rule.check == "cue" ? !rule.words.empty() : rule.pattern.has_value();
    }
    // Looks for the id in the list while the list grows, so a duplicate within one batch is
    // skipped too and the first one wins. Returns how many rules were added, not how many were
    // offered.
    std::size_t merge(const std::vector<SenseRule>& rules) override {
        std::size_t added = 0;
        for (const SenseRule& rule : rules) {
            bool known = false;
            for (const SenseRule& existing : list)
                known = known || existing.id == rule.id;
            if (!known && wouldAccept(rule)) {
                list.push_back(rule);
                ++added;
            }
        }
        return added;
    }
    void apply(const std::map<std::string, SenseRuleState>& states) override { applied = states; }
};

// Sets no pattern, so wouldAccept refuses this rule and merge would drop it. Tests therefore
// assign it straight to the engine's list.
SenseRule builtInRule(std::string id, double baseWeight) {
    SenseRule rule;
    rule.id = std::move(id);
    rule.hypothesis = "phone";
    rule.kind = SenseRuleKind::format;
    rule.check = "pattern";
    rule.description = "built in";
    rule.baseWeight = baseWeight;
    rule.weight = baseWeight;
    rule.source = "default";
    return rule;
}

// A rule that addRule accepts as it stands: the fake engine knows the hypothesis, the cue has
// words and the source is not "default". Tests change one field to get a refusal.
SenseRule userRule(std::string id) {
    SenseRule rule;
    rule.id = std::move(id);
    rule.hypothesis = "parcel";
    rule.kind = SenseRuleKind::cue;
    rule.check = "cue";
    rule.description = "parcel words";
    rule.baseWeight = 1.5;
    rule.weight = 1.5;
    rule.words = {"parcel"};
    rule.source = "user";
    return rule;
}

// The date defaults to start and does not follow the fixture's clock, so tests about days must
// pass their own. Cases may share a session, which is how outcomes and labels find them.
SenseCaseRow caseRow(std::string session, std::string decision = "suggest", Time::SystemTime date = start,
                     int evidence = 1) {
    SenseCaseRow row;
    row.date = date;
    row.app = "org.app";
    row.signature = "org.app|en|short|";
    row.decision = std::move(decision);
    row.ms = 12;
    row.hypothesesJSON = "[]";
    row.actions = {"a/b"};
    row.reason = "why";
    for (int i = 0; i < evidence; ++i)
        row.evidence.push_back({"phone", "r" + std::to_string(i), "t", 0.5});
    row.session = std::move(session);
    return row;
}

// A store in a private folder with a fake clock, its own catalogue and a fake engine.
struct StoreFixture {
    // Declared first, so it is ready when file is computed from it and is destroyed after the
    // other members.
    TemporaryFolder folder;
    Time::FakeClock clock{start};
    std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();
    SenseSignalWeights weights;
    // The first callback yields one intent, "plain", so a test can tell a built-in intent from one
    // added through the store. The second discards its arguments.
    SenseIntentCatalog::Catalog catalog{
        [] {
            return std::optional<std::vector<SenseIntentInfo>>(
                std::vector<SenseIntentInfo>{{"plain", "평문", "Plain", "basic", {}, {}, {}}});
        },
        [](std::string_view, std::string_view) {}};
    // Nothing in the fixture creates "data", so a store that opens here has made the folder
    // itself.
    std::filesystem::path file = folder.path() / "data" / "sense.db";

    // The store is given pointers to the fixture's weights and catalogue and a clock that captures
    // this, so the fixture must outlive it and stay in place. Calling open twice gives two stores
    // on one file that share the same engine, weights and catalogue.
    std::unique_ptr<SenseStore> open(std::int64_t maxCases = 10000, int busyMs = 2000) {
        SenseStoreOptions options;
        options.busyTimeoutMs = busyMs;
        // These two kinds become the states "signal.url" and "signal.email", next to the engine's
        // own rules.
        options.signalKinds = {"url", "email"};
        options.catalog = &catalog;
        options.isIntent = [](std::string_view id) { return id == "parcel" || id == "plain"; };
        return std::make_unique<SenseStore>(
            file, engine, maxCases, &weights, [this] { return clock.now(); }, options);
    }
};

// A second connection to the same file for looking at what the store wrote.
struct Peek {
    sqlite3* db = nullptr;
    // sqlite3_open creates a file that does not exist yet, which the schema test uses to build an
    // older database by hand.
    explicit Peek(const std::filesystem::path& file) { sqlite3_open(file.c_str(), &db); }
    ~Peek() { sqlite3_close(db); }
    // Reads the first column as text and turns an SQL NULL into "NULL". A statement that fails to
    // prepare gives an empty list, the same as a query without rows.
    std::vector<std::string> column(const std::string& sql) {
        std::vector<std::string> values;
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
        while (statement && sqlite3_step(statement) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(statement, 0);
            values.emplace_back(text ? reinterpret_cast<const char*>(text) : "NULL");
        }
        sqlite3_finalize(statement);
        return values;
    }
    // An empty string can mean no row, a failed statement or an empty value, so expectations
    // compare with text that is not empty.
    std::string one(const std::string& sql) {
        auto values = column(sql);
        return values.empty() ? "" : values.front();
    }
    // Runs several statements from one string and drops any error. A mistake in the SQL shows up
    // only through the checks that follow.
    void exec(const std::string& sql) { sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); }
};

} // namespace

TEST(SenseStoreSchemaTests, FreshAndOlderFilesReachVersionThree) {
    StoreFixture fixture;
    {
        auto store = fixture.open();
        ASSERT_TRUE(store->isOpen());
    }
    Peek peek(fixture.file);
    // SQLite adds sqlite_sequence by itself for AUTOINCREMENT, so it is left out of the count.
    EXPECT_EQ(
        peek.one("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name != 'sqlite_sequence'"),
        "12");
    // Names that start with sqlite_ belong to indexes SQLite makes for keys and unique columns.
    // The remaining three are created by name.
    EXPECT_EQ(peek.column("SELECT name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite_%' "
                          "ORDER BY name"),
              (std::vector<std::string>{"cases_session", "evidence_case", "runs_kind_day"}));
    EXPECT_EQ(peek.one("SELECT value FROM meta WHERE key = 'schema_version'"), "3");
    // The full schema text is kept so that a second open can be shown to change nothing, not even
    // the wording of a statement.
    std::string schema = peek.one("SELECT group_concat(sql, ';') FROM sqlite_master");
    { auto again = fixture.open(); }
    EXPECT_EQ(peek.one("SELECT group_concat(sql, ';') FROM sqlite_master"), schema);

    // An older file: cases without the outcome columns, intents without hidden, a newer version.
    TemporaryFolder older;
    auto file = older.path() / "sense.db";
    {
        Peek old(file);
        // The recorded version 7 is above the 3 expected afterwards, yet columns are missing. The
        // upgrade must therefore add what the tables lack whatever the number says, and then write
        // 3.
        old.exec(
            "CREATE TABLE cases (id INTEGER PRIMARY KEY AUTOINCREMENT, ts TEXT NOT NULL, app TEXT, text "
            "TEXT, "
            "signature TEXT, decision TEXT, intent TEXT, ms INTEGER, hypotheses_json TEXT, actions TEXT, "
            "reason TEXT);"
            "INSERT INTO cases (ts) VALUES ('2025-01-01T00:00:00Z');"
            "CREATE TABLE intents (id TEXT PRIMARY KEY, ko TEXT, en TEXT, grp TEXT, source TEXT NOT NULL "
            "DEFAULT 'default', enabled INTEGER NOT NULL DEFAULT 1, updated TEXT, symbol TEXT);"
            "INSERT INTO intents (id, source) VALUES ('mine', 'user');"
            "CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT);"
            "INSERT INTO meta VALUES ('schema_version', '7');");
    }
    SenseStore store(file, nullptr, 10, nullptr, [] { return start; });
    ASSERT_TRUE(store.isOpen());
    Peek upgraded(file);
    EXPECT_EQ(
        upgraded.one("SELECT COUNT(*) FROM pragma_table_info('cases') WHERE name IN ('session', 'outcome', "
                     "'outcome_action', 'outcome_ts')"),
        "4");
    // quote() turns SQL NULL into the text NULL. Without it, joining with || would give NULL as
    // soon as either column was NULL, and one filled column could go unnoticed.
    EXPECT_EQ(upgraded.one("SELECT quote(outcome) || quote(session) FROM cases"), "NULLNULL");
    // The intent row was there before the column, so this shows that old rows get 0 and not NULL.
    EXPECT_EQ(upgraded.one("SELECT hidden FROM intents"), "0");
    EXPECT_EQ(upgraded.one("SELECT value FROM meta"), "3");
    EXPECT_EQ(upgraded.one("SELECT COUNT(*) FROM sqlite_master WHERE name = 'cases_session'"), "1");
}

TEST(SenseStoreSchemaTests, UnusableFilesLeaveTheStoreClosedAndTheFileInPlace) {
    TemporaryFolder folder;
    auto notDatabase = folder.path() / "sense.db";
    {
        std::ofstream out(notDatabase);
        // Bytes without the SQLite header, so the file can be opened but not read as a database.
        out << std::string(4096, 'x');
    }
    // A plain file used as a parent folder, so creating "sub" below it must fail.
    auto blocker = folder.path() / "file";
    { std::ofstream out(blocker); }
    struct Case {
        const char* name;
        std::filesystem::path file;
    };
    for (const Case& c :
         {Case{"not a database", notDatabase}, Case{"folder cannot be made", blocker / "sub" / "sense.db"}}) {
        SenseStore store(c.file, nullptr, 10, nullptr, [] { return start; });
        EXPECT_FALSE(store.isOpen()) << c.name;
        // From here on the calls go to a closed store. Writes must return quietly, reads must come
        // back empty and addIntent must report false.
        store.insert(caseRow("s"));
        store.flush();
        EXPECT_TRUE(store.rules().allRuleStates().empty()) << c.name;
        EXPECT_TRUE(store.loadLearning().entries.empty()) << c.name;
        EXPECT_FALSE(store.rules().addIntent({"mine", "m", "m", "g", {}, {}, std::string("user")})) << c.name;
        EXPECT_TRUE(store.growthSnapshot("en").isEmpty()) << c.name;
    }
    // The unreadable file keeps its size, so the store has neither deleted it nor put a fresh
    // database in its place.
    EXPECT_EQ(std::filesystem::file_size(notDatabase), 4096u);

    // Root ignores the permission bits, so the file would still be writable and the check would
    // mean nothing.
    if (geteuid() != 0) {
        TemporaryFolder readOnly;
        auto file = readOnly.path() / "sense.db";
        {
            // Makes a valid database first, which leaves the missing write permission as the one
            // reason for the next open to fail.
            SenseStore made(file, nullptr, 10, nullptr, [] { return start; });
        }
        std::filesystem::permissions(file, std::filesystem::perms::owner_read);
        SenseStore store(file, nullptr, 10, nullptr, [] { return start; });
        EXPECT_FALSE(store.isOpen());
        EXPECT_TRUE(std::filesystem::exists(file));
    }
}

TEST(SenseStoreCaseTests, TrimKeepsTheNewestCasesAndTheirEvidence) {
    StoreFixture fixture;
    auto store = fixture.open(3);
    // A case with neither text nor session goes in first and must still take id 1. If it were
    // refused, the other four would get ids 1 to 4 and the trim to three would leave 2, 3, 4 and
    // not 3, 4, 5.
    SenseCaseRow bare = caseRow("s");
    bare.text = std::nullopt;
    bare.session = std::nullopt;
    for (int i = 0; i < 5; ++i)
        store->insert(i == 0 ? bare : caseRow("s" + std::to_string(i)));
    store->flush();
    Peek peek(fixture.file);
    EXPECT_EQ(peek.column("SELECT id FROM cases ORDER BY id"), (std::vector<std::string>{"3", "4", "5"}));
    EXPECT_EQ(peek.column("SELECT DISTINCT case_id FROM evidence ORDER BY case_id"),
              (std::vector<std::string>{"3", "4", "5"}));
    // Actions are stored as JSON with the slash unescaped, and the time as UTC text in whole
    // seconds.
    EXPECT_EQ(peek.one("SELECT actions || ts FROM cases WHERE id = 3"), "[\"a/b\"]2026-03-01T09:30:00Z");
}

TEST(SenseStoreCaseTests, ALockedFileDropsTheInsertSilently) {
    StoreFixture fixture;
    // The 100 ms busy timeout keeps the wait for the held lock short.
    auto store = fixture.open(10, 100);
    // The store opens on its queue; the lock is taken once it is open.
    ASSERT_TRUE(store->isOpen());
    Peek holder(fixture.file);
    // Takes the write lock at once, where a plain BEGIN would wait for the first statement that
    // needs it.
    holder.exec("BEGIN IMMEDIATE");
    store->insert(caseRow("s"));
    // The flush has to come before the COMMIT. Otherwise the queued insert could run once the lock
    // is gone and would be stored.
    store->flush();
    holder.exec("COMMIT");
    store->insert(caseRow("t"));
    store->flush();
    // Finding "t" alone shows that the lost insert is not tried again later and that the store
    // still works after it.
    EXPECT_EQ(holder.column("SELECT session FROM cases"), std::vector<std::string>{"t"});
}

TEST(SenseStoreRuleTests, OutcomesDecayAndMoveTrackingWeights) {
    StoreFixture fixture;
    fixture.engine->list = {builtInRule("phone.kr", 2.0), builtInRule("phone.fixed", 2.0)};
    auto store = fixture.open();
    store->rules().bootstrap({{"plain", "평문", "Plain", "basic", {}, {}, {}}});
    auto states = store->rules().allRuleStates();
    // Two engine rules and two signal kinds make four states, and the engine receives all four.
    EXPECT_EQ(states.size(), 4u);
    EXPECT_TRUE(states.count("signal.url") && states.count("signal.email"));
    EXPECT_EQ(fixture.engine->applied.size(), 4u);

    // "phone.kr" is named twice but counts as one hit. "both" stands in both lists and is not a
    // rule of the engine.
    store->rules().recordOutcome({"phone.kr", "phone.kr", "both"}, {"both", "phone.fixed"});
    store->flush();
    // The expected weights in this test fit base * 2 * (hits + 10) / (hits + misses + 20). One hit
    // gives 2 * 22 / 21 = 2.0952, and one miss gives 2 * 20 / 21 = 1.9048.
    EXPECT_NEAR(store->rules().ruleState("phone.kr")->weight, 2.0952380952, 1e-9);
    EXPECT_EQ(store->rules().ruleState("phone.kr")->hits, 1.0);
    EXPECT_NEAR(store->rules().ruleState("phone.fixed")->weight, 1.9047619047, 1e-9);

    // Thirty days halve a count, so one hit becomes 0.5 and the weight falls to 2 * 21 / 20.5 =
    // 2.0488.
    fixture.clock.advance(std::chrono::hours(24 * 30));
    auto later = *store->rules().ruleState("phone.kr");
    EXPECT_NEAR(later.hits, 0.5, 1e-12);
    EXPECT_NEAR(later.weight, 2.0487804878, 1e-9);
    Peek peek(fixture.file);
    // Still 1 in the file: reading a state applies the decay without writing it back.
    EXPECT_EQ(peek.one("SELECT hits FROM rules WHERE id = 'phone.kr'"), "1");
    // The old count decays before the new hit is added, so 0.5 + 1 = 1.5 and the weight becomes 2
    // * 23 / 21.5 = 2.1395.
    store->rules().recordOutcome(std::vector<std::string>{"phone.kr"}, true);
    store->flush();
    EXPECT_NEAR(store->rules().ruleState("phone.kr")->hits, 1.5, 1e-12);
    EXPECT_NEAR(store->rules().ruleState("phone.kr")->weight, 2.1395348837, 1e-9);

    // A weight set by hand stays while the counts change, also through a bootstrap.
    peek.exec("UPDATE rules SET weight = 7 WHERE id = 'phone.fixed'");
    // The earlier miss has decayed to 0.5, so this one makes 1.5. Following the counts would give
    // a weight of about 1.86, but the 7 must stay.
    store->rules().recordOutcome(std::vector<std::string>{"phone.fixed"}, false);
    store->rules().bootstrap({});
    EXPECT_EQ(store->rules().ruleState("phone.fixed")->weight, 7.0);
    EXPECT_NEAR(store->rules().ruleState("phone.fixed")->misses, 1.5, 1e-12);

    store->rules().setRuleEnabled("signal.url", false);
    // Disabling a signal reaches the shared weights as a factor of 0, without a new bootstrap.
    EXPECT_EQ(fixture.weights.factor("url"), 0.0);
    // Clears the counts and returns the weight to its base. It leaves the enabled flag alone,
    // which the reopened store confirms for "signal.url".
    store->rules().resetRuleLearning();
    store->flush();
    EXPECT_EQ(store->rules().ruleState("phone.kr")->hits, 0.0);
    EXPECT_EQ(store->rules().ruleState("phone.kr")->weight, 2.0);
    auto reopened = fixture.open();
    reopened->rules().bootstrap({});
    EXPECT_FALSE(reopened->rules().ruleState("signal.url")->enabled);
}

TEST(SenseStoreRuleTests, AddingRulesAndIntents) {
    StoreFixture fixture;
    fixture.engine->list = {builtInRule("phone.kr", 2.0)};
    auto store = fixture.open();
    store->rules().bootstrap({});
    // Starts from a rule that would be accepted and changes one thing, so that each refusal below
    // has a single cause. The unchanged rule is added afterwards to prove that starting point.
    auto with = [](std::string id, auto change) {
        SenseRule rule = userRule(std::move(id));
        change(rule);
        return rule;
    };
    auto same = [](SenseRule&) {};
    struct Case {
        const char* name;
        SenseRule rule;
    };
    // The id with 65 characters is "p" plus 64 more. The check further down accepts "a" plus 63,
    // which puts the longest valid id at 64.
    const Case refused[] = {
        {"signal prefix", with("signal.url", same)},
        {"capital first", with("Parcel", same)},
        {"one letter", with("p", same)},
        {"65 characters", with("p" + std::string(64, 'a'), same)},
        {"default source", with("parcel.words", [](SenseRule& r) { r.source = "default"; })},
        {"other check", with("parcel.words", [](SenseRule& r) { r.check = "format"; })},
        {"engine has it", with("phone.kr", same)},
        {"cue without words", with("parcel.words", [](SenseRule& r) { r.words.clear(); })},
        {"unknown hypothesis", with("parcel.words", [](SenseRule& r) { r.hypothesis = "weather"; })},
    };
    for (const Case& c : refused)
        EXPECT_FALSE(store->rules().addRule(c.rule)) << c.name;
    EXPECT_TRUE(store->rules().addRule(userRule("parcel.words")));
    // The same rule again is refused because its id is already taken.
    EXPECT_FALSE(store->rules().addRule(userRule("parcel.words")));
    auto rules = store->rules().dataRules();
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0].words, std::vector<std::string>{"parcel"});
    EXPECT_EQ(rules[0].kind, SenseRuleKind::cue);
    EXPECT_EQ(SenseRuleTable::isValidRuleID("a" + std::string(63, 'b')), true);

    SenseIntentInfo mine{"trackParcel", "택배", "Track parcel", "learned", {}, true, std::string("learned")};
    EXPECT_TRUE(store->rules().addIntent(mine));
    EXPECT_FALSE(store->rules().addIntent(mine));
    // "plain" was not added through the store, but the fixture's catalogue already has it, so the
    // id is refused all the same.
    EXPECT_FALSE(store->rules().addIntent({"plain", "x", "x", "g", {}, {}, std::string("user")}));
    EXPECT_TRUE(fixture.catalog.info("trackParcel"));
    // Only intents the store holds as data can be switched. "plain" comes from the catalogue's own
    // loader and the call reports false.
    EXPECT_FALSE(store->rules().setIntentEnabled("plain", false));
    EXPECT_TRUE(store->rules().setIntentEnabled("trackParcel", false));
    // Disabling takes the intent out of the catalogue and out of dataIntents, but its row stays.
    // That is why it can be enabled again with its hidden flag intact.
    EXPECT_FALSE(fixture.catalog.info("trackParcel"));
    EXPECT_TRUE(store->rules().dataIntents().empty());
    EXPECT_TRUE(store->rules().setIntentEnabled("trackParcel", true));
    EXPECT_TRUE(fixture.catalog.info("trackParcel"));
    EXPECT_EQ(store->rules().dataIntentRows().at(0).first.hidden, std::optional<bool>(true));
}

TEST(SenseStoreLearningTests, OutcomesLabelsAndHabits) {
    StoreFixture fixture;
    auto store = fixture.open();
    // Two cases share session "s1" and get ids 1 and 2, and "s2" gets 3. An outcome marks every
    // case of its session, while a label is tied to the newest one, id 2.
    store->insert(caseRow("s1"));
    store->insert(caseRow("s1"));
    store->insert(caseRow("s2"));
    store->setOutcome("s1", SenseCaseOutcome::accepted, std::string("act"));
    store->recordLabel(std::string("s1"), "user", "parcel", 1, std::nullopt);
    // A label for an unknown session is kept with a NULL case id and not thrown away.
    store->recordLabel(std::string("nobody"), "user", "parcel", 1, std::nullopt);
    store->flush();
    Peek peek(fixture.file);
    EXPECT_EQ(peek.column("SELECT quote(outcome) FROM cases ORDER BY id"),
              (std::vector<std::string>{"'accepted'", "'accepted'", "NULL"}));
    EXPECT_EQ(peek.column("SELECT quote(case_id) FROM labels ORDER BY rowid"),
              (std::vector<std::string>{"2", "NULL"}));

    SenseSignature situation("org.app", "org.app|en|short|");
    SenseLearning first;
    first.recordShown(situation, {"a"}, start);
    // A copy of the first state plus one acceptance. Saving both in turn must give exactly the
    // second, so a save may not add its counts to those already stored.
    SenseLearning second = first;
    second.recordAccepted(situation, "b", start);
    store->saveLearning(first);
    store->saveLearning(second);
    store->flush();
    EXPECT_EQ(store->loadLearning(), second);

    peek.exec("UPDATE habits SET updated = NULL WHERE action_id = 'a'");
    auto loaded = store->loadLearning();
    // A missing time loads as the epoch, and the habit is kept.
    EXPECT_EQ(loaded.entries.at(situation.key).stats.at("a").updated, Time::SystemTime{});

    // An entry without any action statistics does not come back. Saving it also clears the habits
    // saved before, which the migration below needs because it expects empty tables.
    SenseLearning emptyEntry;
    emptyEntry.entries["x"] = SenseLearning::Entry{"app", {}, start, 0};
    store->saveLearning(emptyEntry);
    EXPECT_TRUE(store->loadLearning().entries.empty());

    // The older learning file moves in once, when the habit tables are empty.
    auto legacy = fixture.folder.path() / "sense-learning.json";
    ASSERT_TRUE(second.save(legacy));
    EXPECT_TRUE(store->migrateLegacyLearning(legacy));
    EXPECT_EQ(store->loadLearning(), second);
    EXPECT_TRUE(std::filesystem::exists(fixture.folder.path() / "sense-learning.json.migrated"));
    // The first call renamed the file, so there is nothing left to move in.
    EXPECT_FALSE(store->migrateLegacyLearning(legacy));
    // Now the habit tables are filled. The file's content is ignored and the stored learning stays
    // as it was, yet the file is still moved out of the way.
    ASSERT_TRUE(first.save(legacy));
    EXPECT_FALSE(store->migrateLegacyLearning(legacy));
    EXPECT_EQ(store->loadLearning(), second);
    EXPECT_FALSE(std::filesystem::exists(legacy));
}

TEST(SenseStoreGrowthTests, ProposalsCountAcceptAndDismiss) {
    StoreFixture fixture;
    auto store = fixture.open();
    SenseSignature situation("org.app", "org.app|en|short|");
    std::string key = SenseProposals::habitKey(situation, "act");
    // The same kind and key recorded five times make one proposal with a count of 5.
    for (int i = 0; i < 5; ++i)
        store->recordProposal(SenseProposalKind::habit, key, SenseProposals::habitPayload(situation, "act"),
                              "learning");
    // The same key under another kind is a separate proposal, which brings the open ones to two.
    store->recordProposal(SenseProposalKind::rule, key, "{}", "learning");
    // A key of 201 characters and a payload of 4001 leave no row, so the total stays at two.
    store->recordProposal(SenseProposalKind::habit, std::string(201, 'k'), "{}", "learning");
    store->recordProposal(SenseProposalKind::habit, "big", std::string(4001, ' '), "learning");
    auto open = store->proposals(SenseProposalKind::habit, SenseProposalStatus::open, 1);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].count, 5);
    EXPECT_EQ(store->proposals(std::nullopt, SenseProposalStatus::open, 1).size(), 2u);

    store->dismissProposal(open[0].id);
    // A dismissed proposal goes on counting, here from 5 to 6, but it does not open again and it
    // keeps its first payload.
    store->recordProposal(SenseProposalKind::habit, key, "{\"changed\":1}", "learning");
    auto dismissed = store->proposals(std::nullopt, SenseProposalStatus::dismissed, 1);
    ASSERT_EQ(dismissed.size(), 1u);
    EXPECT_EQ(dismissed[0].count, 6);
    EXPECT_EQ(dismissed[0].payload, SenseProposals::habitPayload(situation, "act"));
    EXPECT_FALSE(store->acceptProposal(open[0].id));

    std::string intentPayload =
        SenseProposals::intentPayload("trackParcel", "택배", "Track parcel", std::nullopt);
    store->recordProposal(SenseProposalKind::intent, "track", intentPayload, "chatgpt");
    // This payload has no "en" field. It is stored like any other, and the failure comes when it
    // is accepted.
    store->recordProposal(SenseProposalKind::intent, "broken", "{\"id\":\"x\",\"ko\":\"y\"}", "chatgpt");
    auto intents = store->proposals(SenseProposalKind::intent, SenseProposalStatus::open, 1);
    ASSERT_EQ(intents.size(), 2u);
    EXPECT_FALSE(store->acceptProposal(intents[1].id));
    EXPECT_TRUE(store->acceptProposal(intents[0].id));
    EXPECT_TRUE(fixture.catalog.info("trackParcel"));
    EXPECT_FALSE(store->acceptProposal(intents[0].id));

    // An intent already added by an accept whose status update was lost is accepted again.
    store->recordProposal(SenseProposalKind::intent, "track again", intentPayload, "chatgpt");
    // Same id as the stored intent but other names. This must be refused, whereas "track again"
    // matches the stored intent and passes.
    store->recordProposal(SenseProposalKind::intent, "clash",
                          SenseProposals::intentPayload("trackParcel", "x", "y", {}), "chatgpt");
    auto again = store->proposals(SenseProposalKind::intent, SenseProposalStatus::open, 1);
    // "broken" is still open from before and comes first, so the two new proposals are at 1 and 2.
    ASSERT_EQ(again.size(), 3u);
    EXPECT_TRUE(store->acceptProposal(again[1].id));
    EXPECT_FALSE(store->acceptProposal(again[2].id));

    fixture.engine->hypotheses.insert("*");
    SenseRule proposed = userRule("parcel.words");
    // addRule refuses the source "default". Accepting the proposal works because the rule is
    // stored with the source "learned".
    proposed.source = "default";
    store->recordProposal(SenseProposalKind::rule, "parcel", SenseProposals::rulePayload(proposed),
                          "default");
    auto rules = store->proposals(SenseProposalKind::rule, SenseProposalStatus::open, 1);
    // The "{}" rule proposal from the start of the test is still open and takes index 0.
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_TRUE(store->acceptProposal(rules[1].id));
    EXPECT_EQ(store->rules().dataRules().at(0).source, "learned");

    // Words are joined in camel case with a small first letter, and spaces, "_" and "-" separate
    // them. A single letter or a dot gives no id.
    EXPECT_EQ(SenseProposals::intentID("  hello world "), std::optional<std::string>("helloWorld"));
    EXPECT_EQ(SenseProposals::intentID("Ab_c"), std::optional<std::string>("abC"));
    EXPECT_EQ(SenseProposals::intentID("track-parcel"), std::optional<std::string>("trackParcel"));
    EXPECT_EQ(SenseProposals::intentID("a"), std::nullopt);
    EXPECT_EQ(SenseProposals::intentID("dot.name"), std::nullopt);
}

TEST(SenseStoreGrowthTests, DailyFiguresRollUpFinishedUTCDays) {
    StoreFixture fixture;
    // Noon on the 3rd: the 1st and 2nd are finished days, and the 3rd is still running and must
    // not get a row yet.
    fixture.clock.setNow(*Time::parseISO8601("2026-03-03T12:00:00Z"));
    auto store = fixture.open();
    auto at = [](const char* text) { return *Time::parseISO8601(text); };
    for (int i = 0; i < 4; ++i)
        store->insert(caseRow("d1-" + std::to_string(i), "suggest", at("2026-03-01T10:00:00Z")));
    store->insert(caseRow("d1-q", "certainNoAction", at("2026-03-01T11:00:00Z")));
    // 01:30 at UTC+9 on the 2nd is 16:30 UTC on the 1st.
    store->insert(caseRow("d1-k", "quiet", at("2026-03-02T01:30:00+09:00")));
    store->insert(caseRow("d2", "quiet", at("2026-03-02T10:00:00Z")));
    store->insert(caseRow("d3", "quiet", at("2026-03-03T10:00:00Z")));
    store->setOutcome("d1-0", SenseCaseOutcome::accepted, std::nullopt);
    store->setOutcome("d1-q", SenseCaseOutcome::missed, std::nullopt);
    store->rollupDaily();
    store->flush();
    Peek peek(fixture.file);
    EXPECT_EQ(peek.column("SELECT day FROM runs ORDER BY day"),
              (std::vector<std::string>{"2026-03-01", "2026-03-02"}));
    // One accepted out of four suggestions is 0.25. The case marked as missed was not a suggestion
    // and stays out of the rate.
    EXPECT_EQ(peek.one("SELECT agreement FROM runs WHERE day = '2026-03-01'"), "0.25");
    // Six cases are four suggestions plus two quiet ones, since "certainNoAction" is counted as
    // quiet together with the case written at UTC+9.
    EXPECT_EQ(peek.one("SELECT metrics FROM runs WHERE day = '2026-03-01'"),
              "{\"accepted\":1,\"cases\":6,\"dismissed\":0,\"missed\":1,\"quiet\":2,\"suggested\":4}");
    std::string written = peek.one("SELECT group_concat(ts) FROM runs");
    // An hour later it is still the 3rd. Rows that exist must not be written again, which
    // unchanged timestamps show.
    fixture.clock.advance(1h);
    store->rollupDaily();
    store->flush();
    EXPECT_EQ(peek.one("SELECT group_concat(ts) FROM runs"), written);

    // Trimming took the day's suggestions away; the rolled-up row still counts them.
    peek.exec("DELETE FROM cases WHERE ts LIKE '2026-03-01%' AND decision = 'suggest'");
    auto stats = store->dailyStats();
    // Two days come from the stored rows, and the running day is worked out from its cases.
    ASSERT_EQ(stats.size(), 3u);
    EXPECT_EQ(stats[0].cases, 6);
    EXPECT_EQ(stats[0].acceptRate(), std::optional<double>(0.25));
    // A day without suggestions has no rate at all, which is different from a rate of 0.
    EXPECT_EQ(stats[1].acceptRate(), std::nullopt);
    EXPECT_EQ(stats[2].day, "2026-03-03");
}

TEST(SenseStoreGrowthTests, SnapshotListsOpenIntentAndRuleProposals) {
    std::vector<SenseProposal> proposals;
    for (int i = 0; i < 40; ++i) {
        proposals.push_back(
            {i + 1, SenseProposalKind::intent, "k" + std::to_string(i),
             SenseProposals::intentPayload("intent" + std::to_string(i), "의도", "Intent", {}), "user",
             100 - i, SenseProposalStatus::open});
    }
    // The habit has the highest count and stands first, so it would lead the list if habits were
    // let in.
    proposals.insert(proposals.begin(),
                     {99, SenseProposalKind::habit, "h", "{}", "learning", 500, SenseProposalStatus::open});
    auto snapshot = SenseGrowthSnapshot::make(proposals, {}, {}, {}, {}, "ko-KR", {});
    // Of 40 intents with counts falling from 100, the 30 highest remain, ids 1 to 30.
    ASSERT_EQ(snapshot.proposals.size(), 30u);
    EXPECT_EQ(snapshot.proposals.front().id, 1);
    EXPECT_EQ(snapshot.proposals.back().id, 30);
    EXPECT_EQ(snapshot.proposals.front().title, "의도");

    SenseRule rule = userRule("parcel.words");
    SenseRule any = userRule("any.words");
    any.hypothesis = "*";
    auto isIntent = [](std::string_view id) { return id == "parcel"; };
    // The counts are rounded for display: 2.5 hits become 3 and 2.4999 misses become 2.
    // "any.words" comes out first although it was passed second, and its "*" is not an intent, so
    // it has no intentID.
    auto rules = SenseGrowthSnapshot::make({}, {rule, any}, {{"parcel.words", {1, false, 2.5, 2.4999}}}, {},
                                           {}, "en", isIntent)
                     .rules;
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[0].id, "any.words");
    EXPECT_EQ(rules[0].intentID, std::nullopt);
    EXPECT_EQ(rules[1].intentID, std::optional<std::string>("parcel"));
    EXPECT_EQ(rules[1].hits, 3);
    EXPECT_EQ(rules[1].misses, 2);
    EXPECT_FALSE(rules[1].enabled);

    SenseIntentInfo noEnglish{"mine", "내 것", "", "g", {}, {}, {}};
    // An empty English name falls back to the Korean one, and with both empty the id is shown.
    EXPECT_EQ(displayName(noEnglish, "en"), "내 것");
    EXPECT_EQ(displayName({"bare", "", "", "g", {}, {}, {}}, "ko"), "bare");
}

} // namespace velmo
