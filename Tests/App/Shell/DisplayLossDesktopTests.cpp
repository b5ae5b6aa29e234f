// The built program when its X server dies under it: it ends with status 1 and one log line, its
// settings and case store stay whole, and nothing it started runs on.

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <sstream>

// X11 last: its macros (None, Bool, Status) clash with ordinary names.
#include "Support/ProgramDesktop.h"

namespace velmo {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The processes below `root` now, found through their parents in /proc.
std::vector<pid_t> descendants(pid_t root) {
    std::vector<std::pair<pid_t, pid_t>> parents;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const auto name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        parents.emplace_back(std::stoi(name), parent);
    }
    std::vector<pid_t> found{root};
    for (std::size_t i = 0; i < found.size(); ++i)
        for (const auto& [pid, parent] : parents)
            if (parent == found[i]) found.push_back(pid);
    found.erase(found.begin());
    return found;
}

// Neither gone nor a zombie waiting for its new parent to reap it.
bool isRunning(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    auto close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() || line[close + 2] != 'Z';
}

std::string fileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string integrity(const fs::path& database) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return "cannot open";
    }
    std::string answer;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        answer = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return answer;
}

// No connection of the test's own: it would end the test with the server.
struct DisplayLossDesktopTest : velmo::testing::ProgramDesktopTest {
    DisplayLossDesktopTest() : ProgramDesktopTest({.windows = false}) {}
};

TEST_F(DisplayLossDesktopTest, AKilledXServerEndsTheProgramWithStatusOneAndItsFilesWhole) {
    // A sanitizer's report ends a program with status 1 too: under the sanitizer build it ends with
    // a status of its own instead.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    // Sense mode on: the case store is open when the server goes.
    std::vector<std::string> variables = userFolders(R"({"sense": {"enabled": true}})");
    variables.push_back("ASAN_OPTIONS=" + std::string(sanitizer ? sanitizer : "") + ":exitcode=86");
    // The program keeps its log only outside a test run: it starts as the user would start it.
    const char* underTest = std::getenv("VELMO_UNDER_TEST");
    const std::string underTestValue = underTest ? underTest : "";
    ::unsetenv("VELMO_UNDER_TEST");
    auto pid = session->spawn({program.string()}, variables);
    if (underTest) ::setenv("VELMO_UNDER_TEST", underTestValue.c_str(), 1);
    ASSERT_TRUE(pid);
    auto item = watcher->waitForItem(60s);
    ASSERT_TRUE(item) << "no tray item registered";

    // A settings write under way when the server goes: the tray's Enabled switch.
    std::optional<int> enabledID;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!enabledID && std::chrono::steady_clock::now() < deadline) {
        if (auto menu = watcher->menu(item->service)) {
            for (const auto& entry : *menu)
                if (entry.label == "Enabled") enabledID = entry.id;
        }
        if (!enabledID) std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(enabledID) << "the tray menu has no Enabled item";
    const auto started = descendants(*pid);
    ASSERT_TRUE(watcher->click(item->service, *enabledID));
    session->killXServer();

    EXPECT_EQ(PrivateDesktopSession::waitForExit(*pid, 30s), 1) << "not the orderly end (128+n: signal n)";
    for (pid_t child : started)
        EXPECT_FALSE(isRunning(child)) << "child " << child << " outlived the program";

    const fs::path root = userFolder() / "data" / "Velmo";
    ASSERT_TRUE(fs::exists(root / "settings.json"));
    EXPECT_TRUE(nlohmann::json::accept(fileText(root / "settings.json"))) << fileText(root / "settings.json");
    ASSERT_TRUE(fs::exists(root / "sense.db"));
    EXPECT_EQ(integrity(root / "sense.db"), "ok");

    const std::string log = fileText(userFolder() / "state" / "Velmo" / "zub.log");
    std::size_t lines = 0;
    for (std::size_t at = log.find("X 서버"); at != std::string::npos; at = log.find("X 서버", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << log;
}

} // namespace

} // namespace velmo
