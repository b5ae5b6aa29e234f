/*
 * Forks a child that keeps inserting cases through a SenseStore on a real file until SIGKILL ends
 * it, then reads that file from the parent with plain SQLite. The child sends F down a pipe after
 * its first flush and M after the flush at case 200, so the parent kills it while it is still
 * writing.
 */
#include "Sense/Store/SenseStore.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmo {

namespace {

constexpr std::int64_t cap = 100;
constexpr std::int64_t flushedCases = 150;

SenseCaseRow row(std::int64_t number) {
    SenseCaseRow item;
    item.date = Time::SystemTime{} + std::chrono::seconds(1'700'000'000 + number);
    item.app = "org.app";
    item.signature = "org.app|en|short|";
    item.decision = "suggest";
    item.hypothesesJSON = "[]";
    item.actions = {"a"};
    item.reason = "r";
    for (int i = 0; i < 10; ++i)
        item.evidence.push_back({"phone", "rule" + std::to_string(i), "", 0.1 * i});
    item.session = "s" + std::to_string(number);
    return item;
}

// Runs in the child: flushes a first batch, says so, then inserts and trims until it is killed.
[[noreturn]] void writeUntilKilled(const std::filesystem::path& file, int report) {
    {
        SenseStore store(file, nullptr, cap, nullptr, [] { return std::chrono::system_clock::now(); });
        for (std::int64_t i = 1; i <= flushedCases; ++i)
            store.insert(row(i));
        store.flush();
        (void)!write(report, "F", 1);
        for (std::int64_t i = flushedCases + 1;; ++i) {
            store.insert(row(i));
            // The mark needs flushedCases + 50 to be a multiple of 20, as 200 is. With 155 it
            // would be 205, M would not be sent and the parent would wait in read without end.
            if (i % 20 == 0) {
                store.flush();
                if (i == flushedCases + 50) (void)!write(report, "M", 1);
            }
        }
    }
}

std::int64_t number(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    // A failed prepare or an empty result gives -1, which no COUNT can equal.
    std::int64_t value =
        statement && sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
    sqlite3_finalize(statement);
    return value;
}

} // namespace

TEST(SenseStoreDurabilityTests, AKilledWriterLosesNoFlushedCase) {
    TemporaryFolder folder;
    auto file = folder.path() / "sense.db";
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeEnds[0]);
        writeUntilKilled(file, pipeEnds[1]);
    }
    // With the parent's own write end open, read would not report end of file if the child died
    // early.
    close(pipeEnds[1]);
    std::string said;
    char letter = 0;
    while (said != "FM" && read(pipeEnds[0], &letter, 1) == 1)
        said += letter;
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(pipeEnds[0]);
    // Checked after the kill and waitpid, so a failure here leaves no child behind.
    ASSERT_EQ(said, "FM");
    ASSERT_TRUE(WIFSIGNALED(status));

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* check = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
    sqlite3_finalize(check);

    std::int64_t newest = number(db, "SELECT MAX(id) FROM cases");
    EXPECT_GE(newest, flushedCases + 50);
    // Exactly the newest `cap` cases, with no gap, and ten evidence rows for each of them only.
    EXPECT_EQ(number(db, "SELECT COUNT(*) FROM cases"), cap);
    // With 100 distinct ids, a newest of 237 and an oldest of 138 leave no room for a gap.
    EXPECT_EQ(number(db, "SELECT MIN(id) FROM cases"), newest - cap + 1);
    EXPECT_EQ(number(db, "SELECT COUNT(*) FROM evidence WHERE case_id NOT IN (SELECT id FROM cases)"), 0);
    EXPECT_EQ(number(db, "SELECT COUNT(*) FROM evidence"), cap * 10);
    sqlite3_close(db);
}

} // namespace velmo
