#include "Base/Files.h"
#include "Base/Time.h"
#include "Base/VelmoLog.h"
#include "Support/TemporaryFolder.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <thread>
#include <unistd.h>
#include <vector>

namespace velmo {

namespace fs = std::filesystem;

namespace {

const std::string kReturn = "\u23CE";
const std::string kEllipsis = "\u2026";
const std::string kReplacement = "\uFFFD";

std::string readAll(const fs::path& path) {
    return Files::readAll(path).value_or(std::string());
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

class LogFolder : public ::testing::Test {
protected:
    void SetUp() override { url = root / "Logs" / "Velmo" / "zub.log"; }
    void writeFile(const fs::path& path, const std::string& content) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }

    TemporaryFolder temporary{"velmo-log-"};
    fs::path root = temporary.path();
    fs::path url;
};

} // namespace

TEST(VelmoLogSwitch, TestRunnerAndDisableVariable) {
    struct Case {
        Environment::Variables environment;
        std::string processName;
        bool testRunner;
        bool enabled;
    };
    const std::vector<Case> cases = {
        {{}, "velmo", false, true},
        {{}, "velmo-settings-tests", true, false},
        {{}, "velmo-Settings-TESTS", true, false},
        {{}, "velmotests", false, true},
        {{}, "velmo-tests-helper", false, true},
        {{{"VELMO_UNDER_TEST", ""}}, "velmo", true, false},
        {{{"VELMO_LOG_DISABLE", "1"}}, "velmo", false, false},
        {{{"VELMO_LOG_DISABLE", "yes"}}, "velmo", false, false},
        {{{"VELMO_LOG_DISABLE", "00"}}, "velmo", false, false},
        {{{"VELMO_LOG_DISABLE", "0"}}, "velmo", false, true},
        {{{"VELMO_LOG_DISABLE", ""}}, "velmo", false, true},
        {{{"VELMO_LOG_DISABLE", "0"}}, "velmo-app-tests", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.processName);
        EXPECT_EQ(VelmoLog::isTestRunner(c.environment, c.processName), c.testRunner);
        EXPECT_EQ(VelmoLog::isEnabled(c.environment, c.processName), c.enabled);
    }
}

TEST(VelmoLogCleaning, LineBreaksBecomeReturnSymbols) {
    struct Case {
        std::string message;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"ab\r\ncd\nef\rgh", "ab" + kReturn + "cd" + kReturn + "ef" + kReturn + "gh"},
        {"\n\r", kReturn + kReturn},
        {"\r\r\n", kReturn + kReturn},
        {"plain", "plain"},
        {"", ""},
        {"bad \xFF byte", "bad " + kReplacement + " byte"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VelmoLog::cleaned(c.message), c.expected) << c.message;
}

TEST(VelmoLogCleaning, LongMessagesAreCutAtTheByteLimit) {
    const std::string exact(2048, 'a');
    EXPECT_EQ(VelmoLog::cleaned(exact), exact);
    EXPECT_EQ(VelmoLog::cleaned(exact + "b"), exact + kEllipsis);

    // "가" is three bytes: 2047 ASCII bytes leave one byte of it inside the limit.
    const std::string straddling = std::string(2047, 'a') + "가가";
    EXPECT_EQ(VelmoLog::cleaned(straddling), std::string(2047, 'a') + kReplacement + kEllipsis);

    // The limit counts the cleaned text: a line feed grows to three bytes.
    const std::string breaks = std::string(2046, 'a') + "\n";
    EXPECT_EQ(VelmoLog::cleaned(breaks), std::string(2046, 'a') + kReplacement + kEllipsis)
        << "cut inside the return symbol";
}

TEST_F(LogFolder, WritesOneLineWithTimeSourceAndMessage) {
    VelmoLog log(url, 1 << 20, true);
    auto before = std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
    log.write("first\nsecond", "Store");
    auto after = std::chrono::system_clock::now();

    auto lines = linesOf(readAll(url));
    ASSERT_EQ(lines.size(), 1u);
    const std::string& line = lines[0];
    ASSERT_GE(line.size(), 21u);
    EXPECT_EQ(line[19], 'Z');
    auto stamp = Time::parseISO8601(line.substr(0, 20));
    ASSERT_TRUE(stamp.has_value());
    EXPECT_GE(*stamp, before);
    EXPECT_LE(*stamp, after);
    EXPECT_EQ(line.substr(20), " [Store] first" + kReturn + "second");
    EXPECT_EQ(readAll(url).back(), '\n');
}

TEST_F(LogFolder, SourceTagCannotStartALineAndIsNeverCut) {
    VelmoLog log(url, 1 << 20, true);
    const std::string longSource(3000, 's');
    log.write("m", "evil\n2025-01-01T00:00:00Z [L10n] forged");
    log.write("m", longSource);

    auto lines = linesOf(readAll(url));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(20), " [evil" + kReturn + "2025-01-01T00:00:00Z [L10n] forged] m");
    EXPECT_EQ(lines[1].substr(20), " [" + longSource + "] m");
}

TEST_F(LogFolder, DisabledLogTouchesNothing) {
    VelmoLog log(url, 1 << 20, false);
    log.write("hello", "test");
    EXPECT_FALSE(fs::exists(url.parent_path()));
}

TEST_F(LogFolder, RotatesOnlyOnceTheLimitIsReached) {
    const fs::path old = url.string() + ".1";
    const std::int64_t limit = 64;
    struct Case {
        std::size_t existingSize;
        bool rotates;
    };
    for (const Case c : {Case{63, false}, Case{64, true}, Case{200, true}}) {
        SCOPED_TRACE(c.existingSize);
        const std::string existing(c.existingSize, 'x');
        writeFile(url, existing);
        writeFile(old, "previous generation");
        VelmoLog log(url, limit, true);
        log.write("next", "test");

        auto current = readAll(url);
        if (c.rotates) {
            EXPECT_EQ(readAll(old), existing);
            ASSERT_EQ(linesOf(current).size(), 1u);
            EXPECT_EQ(current.substr(20), " [test] next\n");
        } else {
            EXPECT_EQ(readAll(old), "previous generation");
            EXPECT_EQ(current.substr(0, existing.size()), existing);
            EXPECT_EQ(current.substr(existing.size() + 20), " [test] next\n");
        }
    }
}

TEST_F(LogFolder, FailedRotationKeepsAppendingAndRetries) {
    const fs::path old = url.string() + ".1";
    writeFile(url, std::string(100, 'x'));
    // A non-empty folder at the old generation's path can be neither removed nor replaced.
    writeFile(old / "blocker", "");
    VelmoLog log(url, 50, true);

    log.write("kept", "test");
    auto big = readAll(url);
    EXPECT_EQ(big.substr(0, 100), std::string(100, 'x'));
    EXPECT_EQ(big.substr(120), " [test] kept\n");

    fs::remove_all(old);
    log.write("after", "test");
    EXPECT_EQ(readAll(old), big);
    EXPECT_EQ(readAll(url).substr(20), " [test] after\n");
}

TEST_F(LogFolder, RemovedFolderIsMadeAgain) {
    VelmoLog log(url, 1 << 20, true);
    log.write("one", "test");
    fs::remove_all(url.parent_path().parent_path());
    log.write("two", "test");
    auto lines = linesOf(readAll(url));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(20), " [test] two");
}

TEST_F(LogFolder, ConcurrentWritersNeverInterleaveOrLoseLines) {
    VelmoLog log(url, 1 << 30, true);
    constexpr int kThreads = 8;
    constexpr int kLines = 150;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&log, t] {
            for (int i = 0; i < kLines; ++i) {
                // Lengths vary so that torn writes would show as broken lines.
                std::string message =
                    std::to_string(t) + ":" + std::to_string(i) + ":" + std::string(i * 7 % 3000, 'm');
                log.write(message, "T" + std::to_string(t));
            }
        });
    }
    for (auto& thread : threads)
        thread.join();

    std::set<std::string> seen;
    for (const auto& line : linesOf(readAll(url))) {
        ASSERT_GE(line.size(), 24u);
        auto close = line.find("] ", 20);
        ASSERT_NE(close, std::string::npos) << line.substr(0, 80);
        std::string source = line.substr(22, close - 22);
        std::string message = line.substr(close + 2);
        auto colon = message.find(':');
        ASSERT_EQ(source, "T" + message.substr(0, colon));
        auto second = message.find(':', colon + 1);
        int index = std::stoi(message.substr(colon + 1, second - colon - 1));
        std::string body = message.substr(second + 1);
        std::string expected(index * 7 % 3000, 'm');
        if (message.size() > 2048) {
            EXPECT_EQ(message.size(), 2048 + kEllipsis.size());
        } else {
            EXPECT_EQ(body, expected);
        }
        EXPECT_TRUE(seen.insert(source + ":" + std::to_string(index)).second) << "duplicate line";
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kLines));
}

TEST(VelmoLogShared, LivesInTheStateFolderAndIsOffUnderTests) {
    const char* state = std::getenv("XDG_STATE_HOME");
    ASSERT_NE(state, nullptr);
    auto& log = VelmoLog::shared();
    EXPECT_EQ(log.url(), fs::path(state) / "Velmo" / "zub.log");
    EXPECT_EQ(log.maxBytes(), 5'242'880);
    EXPECT_FALSE(log.enabled());
    log.write("never written", "test");
    EXPECT_FALSE(fs::exists(log.url()));
}

} // namespace velmo
