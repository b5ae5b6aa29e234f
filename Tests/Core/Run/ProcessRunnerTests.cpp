/*
 * Exercises ProcessRunner with real child processes, mostly short /bin/sh scripts, and compares
 * the whole ProcessResult or single fields of it. The shell() helper builds the spec and execute()
 * blocks until the run is over, so tests that act during a run put execute() on a std::async
 * thread and wait for a file the child creates. Such a marker file has a second use: where a run
 * must be refused, its absence proves that nothing started. Refused runs and failed launches give
 * exit code -1 with a localised message in stderr, while a child ended by a signal gives the
 * signal number. The checks on process state read /proc and so need Linux.
 */
#include "Locale/L10n.h"
#include "Run/ProcessRunner.h"
#include "Support/TemporaryFolder.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace velmo {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

// Time limit for runs that should end by themselves. It has to stay well above what a loaded
// machine needs, or ordinary runs would come back as timed out.
constexpr auto generous = 30s;

// The fields left empty are the environment, the current directory and the input text, in that
// order; tests fill them in afterwards where they matter.
ProcessSpec shell(const std::string& script) {
    return ProcessSpec{"/bin/sh", {"-c", script}, {}, {}, {}};
}

// Waits (briefly and repeatedly) until the child has left its mark, so a test acts while it runs.
bool waitForFile(const std::filesystem::path& file) {
    // 2000 rounds of 5 ms give the child at least 10 s before the caller sees false.
    for (int i = 0; i < 2000; ++i) {
        if (std::filesystem::exists(file)) return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

// Neither gone nor a zombie waiting for its new parent to reap it.
bool isRunning(pid_t pid) {
    // The file is gone once the process has been reaped, so a failed read below means "not
    // running".
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    // The line looks like "123 (sleep) S 1 ...". The name in brackets may itself contain a closing
    // bracket, so the last one is taken; the state letter stands two characters after it.
    auto close = line.rfind(')');
    // A line too short to hold a state counts as running, so a malformed read cannot make
    // hasStopped() succeed early.
    return close == std::string::npos || close + 2 >= line.size() || line[close + 2] != 'Z';
}

// Polls for about 2 s, because a killed process does not vanish at the moment the signal is sent.
bool hasStopped(pid_t pid) {
    for (int i = 0; i < 400; ++i) {
        if (!isRunning(pid)) return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

// A signal is reported as its bare number: "kill -TERM $$" gives 15, not the 143 a shell would
// show in $?. The number alone therefore does not tell "exit 15" from a SIGTERM.
TEST(ProcessRunnerTests, ExitCodesAndSignals) {
    struct Case {
        std::string script;
        std::int32_t exitCode;
    } cases[] = {
        {"exit 0", 0},
        {"exit 3", 3},
        {"exit 255", 255},
        {"kill -TERM $$", SIGTERM},
        {"kill -KILL $$", SIGKILL},
        {"kill -SEGV $$", SIGSEGV},
    };
    for (const auto& c : cases) {
        auto result = ProcessRunner::execute(shell(c.script), generous);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.script;
        EXPECT_FALSE(result.timedOut) << c.script;
    }
}

TEST(ProcessRunnerTests, StreamsInputEnvironmentAndFolder) {
    TemporaryFolder folder;
    auto spec = shell("printf 'out:%s' \"$GREETING\"; printf 'err:%s' \"$(pwd)\" >&2; cat");
    // The s suffix keeps the text after the NUL; a plain literal would end at "hel". The runner
    // drops the NUL, and the child prints "hello".
    spec.environment = std::map<std::string, std::string>{{"GREETING", "hel\0lo"s}};
    spec.currentDirectory = folder.path().string();
    spec.stdin = "in:ü";
    auto result = ProcessRunner::execute(spec, generous);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.stdout, "out:helloin:ü");
    // The temporary folder may be reached through a symbolic link while pwd prints the resolved
    // path, so the expected side is resolved as well.
    EXPECT_EQ(result.stderr, "err:" + std::filesystem::canonical(folder.path()).string());
    EXPECT_FALSE(result.truncated);

    // A NUL inside an argument is dropped, so the child sees the letters around it.
    auto printed = ProcessRunner::execute({"/usr/bin/printf", {"%s|%s", "a\0b"s, "c"}, {}, {}, {}}, generous);
    EXPECT_EQ(printed.stdout, "ab|c");

    // Without an input text the child reads the end of its input at once.
    EXPECT_EQ(ProcessRunner::execute({"/bin/cat", {}, {}, {}, {}}, generous).exitCode, 0);

    // An input the child never reads (far more than a pipe holds) changes nothing.
    auto unread = shell("exit 4");
    // 4 MiB cannot fit in the pipe, so the text is still partly unwritten when the child exits.
    // The broken pipe must neither end the test process nor replace the child's exit code 4.
    unread.stdin = std::string(4 << 20, 'x');
    EXPECT_EQ(ProcessRunner::execute(unread, generous).exitCode, 4);

    // Invalid UTF-8 becomes U+FFFD.
    EXPECT_EQ(ProcessRunner::execute(shell("printf 'a\\377b'"), generous).stdout, "a\xEF\xBF\xBD"
                                                                                  "b");
}

// Both caps are inclusive: output of exactly the cap is complete, and one byte more sets truncated
// while the kept text stays at the cap. The child still exits with 0, so reaching a cap must not
// end it or leave it blocked on a full pipe.
TEST(ProcessRunnerTests, OutputCapsAtExactByteCounts) {
    struct Case {
        const char* stream;
        std::size_t bytes;
        bool truncated;
    } cases[] = {
        {"out", ProcessRunner::stdoutCap, false},
        {"out", ProcessRunner::stdoutCap + 1, true},
        {"err", ProcessRunner::stderrCap, false},
        {"err", ProcessRunner::stderrCap + 1, true},
    };
    for (const auto& c : cases) {
        bool out = std::string(c.stream) == "out";
        // Zero bytes are valid UTF-8 of one byte each, so the decoded size equals the number of
        // bytes kept.
        auto spec =
            shell(std::string("head -c ") + std::to_string(c.bytes) + " /dev/zero" + (out ? "" : " >&2"));
        auto result = ProcessRunner::execute(spec, generous);
        const std::string& kept = out ? result.stdout : result.stderr;
        EXPECT_EQ(kept.size(), std::min(c.bytes, out ? ProcessRunner::stdoutCap : ProcessRunner::stderrCap))
            << c.stream << " " << c.bytes;
        EXPECT_EQ(result.truncated, c.truncated) << c.stream << " " << c.bytes;
        EXPECT_EQ(result.exitCode, 0);
    }

    // A character cut by the cap decodes as U+FFFD.
    auto cut =
        ProcessRunner::execute(shell("head -c 65535 /dev/zero >&2; printf '\\303\\274' >&2"), generous);
    // The child writes 65535 zeros and the two bytes C3 BC. The cap of 65536 keeps C3 alone, which
    // decodes to the three bytes EF BF BD, so the decoded text may be slightly longer than the
    // cap.
    EXPECT_TRUE(cut.truncated);
    EXPECT_EQ(cut.stderr.substr(65535), "\xEF\xBF\xBD");
}

TEST(ProcessRunnerTests, ArgumentBudgetCountsPathArgumentsAndEnvironment) {
    // Linux refuses any single argument over 128 KiB, so the budget is spread over several.
    ProcessSpec spec{"/bin/true", {}, std::map<std::string, std::string>{{"A", "bc"}}, {}, {}};
    // Each string counts with its terminator: "/bin/true" takes 9 + 1, and "A=bc" takes 1 for the
    // name, 2 for the value and 2 for the equals sign and the terminator, 15 in total.
    std::size_t fixed = spec.executable.size() + 1 + (1 + 2 + 2);
    std::size_t left = ProcessRunner::argumentBudget - fixed;
    const std::size_t pieces = 9;
    for (std::size_t i = 0; i < pieces; ++i) {
        // Each piece takes an even share of what is left, less one byte for its terminator. With
        // 100 bytes left and 9 pieces, eight take 11 bytes and the last takes 12, which uses up
        // the rounding remainder.
        std::size_t length = left / (pieces - i) - 1;
        spec.arguments.push_back(std::string(length, 'a'));
        left -= length + 1;
    }
    spec.arguments.back().append(left, 'a');
    ASSERT_EQ(ProcessRunner::argumentSize(spec), ProcessRunner::argumentBudget);
    auto exact = ProcessRunner::execute(spec, generous);
    EXPECT_EQ(exact.exitCode, 0) << exact.stderr;

    // The second half goes one byte over the budget and expects a refusal before launch.
    TemporaryFolder folder;
    auto marker = folder.path() / "started";
    auto over = shell("touch '" + marker.string() + "'");
    over.environment = std::map<std::string, std::string>{};
    // The size is taken before the new argument is added. Filling the whole gap with letters
    // leaves no room for the terminator, which makes the sum budget + 1. To sh -c this argument is
    // merely $0, so it would not change what the script does.
    over.arguments.push_back(
        std::string(ProcessRunner::argumentBudget - ProcessRunner::argumentSize(over), 'x'));
    ASSERT_EQ(ProcessRunner::argumentSize(over), ProcessRunner::argumentBudget + 1);
    auto refused = ProcessRunner::execute(over, generous);
    EXPECT_EQ(refused, (ProcessResult{-1, "", L10n::t("error.process.inputTooLarge"), false, false}));
    EXPECT_FALSE(std::filesystem::exists(marker));
}

// Under the budget, one argument or environment entry longer than Linux takes in one string is
// refused before anything starts, instead of failing to launch.
TEST(ProcessRunnerTests, EachArgumentAndEnvironmentEntryFitsTheSystemLimit) {
    // The limit includes the terminator, so the longest string that runs has limit - 1 bytes.
    const std::size_t limit = ProcessRunner::argumentStringLimit;
    struct Case {
        const char* name;
        bool inEnvironment;
        std::size_t bytes; // without the terminator
        bool runs;
    } cases[] = {
        {"argument at the limit", false, limit - 1, true},
        {"argument over the limit", false, limit, false},
        {"environment entry at the limit", true, limit - 1, true},
        {"environment entry over the limit", true, limit, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        const auto marker = folder.path() / "started";
        // The marker path is passed as $0 and the long argument, if there is one, follows as $1.
        // The script uses shell built-ins alone, so it works with an empty environment.
        ProcessSpec spec{
            "/bin/sh", {"-c", ": > \"$0\"", marker.string()}, std::map<std::string, std::string>{}, {}, {}};
        if (c.inEnvironment)
            spec.environment->emplace("V", std::string(c.bytes - 2, 'x')); // "V=" and the value
        else
            spec.arguments.push_back(std::string(c.bytes, 'x'));
        // Keeps the total within the budget, so a refusal below can come only from the limit on a
        // single string.
        ASSERT_LE(ProcessRunner::argumentSize(spec), ProcessRunner::argumentBudget);
        auto result = ProcessRunner::execute(spec, generous);
        if (c.runs) {
            EXPECT_EQ(result.exitCode, 0) << result.stderr;
        } else {
            EXPECT_EQ(result, (ProcessResult{-1, "", L10n::t("error.process.inputTooLarge"), false, false}));
        }
        EXPECT_EQ(std::filesystem::exists(marker), c.runs);
    }
}

TEST(ProcessRunnerTests, LaunchFailuresCarryTheSystemReason) {
    TemporaryFolder folder;
    auto plain = folder.path() / "not-executable";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // run. It gets no execute permission, which is what leads to EACCES.
    std::ofstream(plain) << "#!/bin/sh\n";
    struct Case {
        std::string executable;
        std::optional<std::string> directory;
        int error;
    } cases[] = {
        {(folder.path() / "missing").string(), {}, ENOENT},
        {plain.string(), {}, EACCES},
        {"/bin/true", (folder.path() / "no-folder").string(), ENOENT},
    };
    for (const auto& c : cases) {
        // A bad working directory is reported like a bad program: /bin/true exists, yet the
        // missing folder yields ENOENT.
        auto result = ProcessRunner::execute({c.executable, {}, {}, c.directory, {}}, generous);
        EXPECT_EQ(result,
                  (ProcessResult{-1, "",
                                 L10n::f("error.process.launchFailed", {std::string(std::strerror(c.error))}),
                                 false, false}))
            << c.executable;
    }
}

// SIGTERM comes first and SIGKILL follows if the child survives it. With exec the program takes
// the shell's place and receives SIGTERM itself; an ignored SIGTERM is inherited by the sleep, so
// that row ends with SIGKILL.
TEST(ProcessRunnerTests, TimeOutEndsEvenAChildThatIgnoresTerm) {
    struct Case {
        std::string script;
        std::int32_t exitCode;
    } cases[] = {
        {"exec sleep 30", SIGTERM},
        {"trap '' TERM; sleep 30", SIGKILL},
        {"exec yes", SIGTERM}, // never stops writing
    };
    for (const auto& c : cases) {
        auto started = std::chrono::steady_clock::now();
        auto result = ProcessRunner::execute(shell(c.script), 200ms);
        auto took = std::chrono::steady_clock::now() - started;
        EXPECT_TRUE(result.timedOut) << c.script;
        EXPECT_EQ(result.exitCode, c.exitCode) << c.script;
        // The 2 s on top of the limit leave room for the wait between the two signals.
        EXPECT_LT(took, 200ms + 2s) << c.script;
    }
}

TEST(ProcessRunnerTests, GrandchildHoldingTheOutputOpen) {
    // The child is gone at once; its background process keeps the pipe open. The run stops
    // reading a second later with what it had.
    auto result = ProcessRunner::execute(shell("sleep 20 & echo $!; echo done"), generous);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_FALSE(result.timedOut);
    // The first output line is the background process's id, so "1234\ndone\n" splits at index 4.
    auto newline = result.stdout.find('\n');
    ASSERT_NE(newline, std::string::npos);
    EXPECT_EQ(result.stdout.substr(newline), "\ndone\n");
    pid_t background = std::stoi(result.stdout.substr(0, newline));
    EXPECT_TRUE(isRunning(background)); // an ordinary end leaves it alone
    ::kill(background, SIGKILL);

    // After a time-out the whole group goes.
    auto timedOut = ProcessRunner::execute(shell("sleep 20 & echo $!; exec sleep 20"), 200ms);
    EXPECT_TRUE(timedOut.timedOut);
    // stoi stops at the newline after the id. The sleep was started by the shell, so its end shows
    // that the signal reached more than the direct child.
    EXPECT_TRUE(hasStopped(std::stoi(timedOut.stdout)));
}

TEST(ProcessRunnerTests, CancellationBeforeAndDuringARun) {
    TemporaryFolder folder;
    auto marker = folder.path() / "started";

    auto early = std::make_shared<ProcessCancellation>();
    // Cancelled before the call, the run is refused with a message of its own instead of being
    // started and then stopped.
    early->cancel();
    auto refused = ProcessRunner::execute(shell("touch '" + marker.string() + "'"), generous, early);
    EXPECT_EQ(refused, (ProcessResult{-1, "", L10n::t("error.process.cancelled"), false, false}));
    EXPECT_FALSE(std::filesystem::exists(marker));

    struct Case {
        std::string script;
        std::int32_t exitCode;
    } cases[] = {
        {"echo before; touch '" + marker.string() + "'; exec sleep 30", SIGTERM},
        {"trap '' TERM; echo before; touch '" + marker.string() + "'; sleep 30", SIGKILL},
    };
    for (const auto& c : cases) {
        // Both rows share the marker. A leftover from the first would let waitForFile() return
        // before the second child has set its trap.
        std::filesystem::remove(marker);
        // A cancelled object stays cancelled, so each run needs a new one.
        auto cancellation = std::make_shared<ProcessCancellation>();
        auto started = std::chrono::steady_clock::now();
        // The lambda refers to locals of this loop. That holds even if the assertion below returns
        // early, because the destructor of a std::async future waits for the run to finish.
        auto running = std::async(std::launch::async, [&] {
            return ProcessRunner::execute(shell(c.script), generous, cancellation);
        });
        ASSERT_TRUE(waitForFile(marker));
        cancellation->cancel();
        auto result = running.get();
        EXPECT_EQ(result.exitCode, c.exitCode) << c.script;
        // The script prints before it creates the marker, so this text was written before the
        // cancellation and must survive it.
        EXPECT_EQ(result.stdout, "before\n");
        EXPECT_FALSE(result.timedOut);
        EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
        EXPECT_TRUE(cancellation->isCancelled());
    }
}

// A program that must end at once takes its running children and what they started with it; a
// child that ignores SIGTERM goes too.
TEST(ProcessRunnerTests, StopAllEndsEveryRunningGroup) {
    TemporaryFolder folder;
    std::vector<std::filesystem::path> marks = {folder.path() / "first", folder.path() / "second"};
    std::vector<std::future<ProcessResult>> runs;
    for (const auto& mark : marks) {
        runs.push_back(std::async(std::launch::async, [mark] {
            // The id is written to a temporary name and then renamed, so a mark that exists
            // already holds the whole number. Creating the mark directly could let the test read
            // an empty file. The closing wait keeps the shell alive until it is stopped.
            return ProcessRunner::execute(shell("trap '' TERM; sleep 30 & echo $! > '" + mark.string() +
                                                ".tmp'; mv '" + mark.string() + ".tmp' '" + mark.string() +
                                                "'; wait"),
                                          generous);
        }));
    }
    for (const auto& mark : marks)
        ASSERT_TRUE(waitForFile(mark));
    const auto started = std::chrono::steady_clock::now();
    ProcessRunner::stopAll();
    for (std::size_t i = 0; i < runs.size(); ++i) {
        // The shells ignore SIGTERM, so SIGKILL is what ends them.
        EXPECT_EQ(runs[i].get().exitCode, SIGKILL);
        std::ifstream background(marks[i]);
        pid_t pid = 0;
        background >> pid;
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(hasStopped(pid)) << "the background process of run " << i << " still runs";
    }
    // Well below the 30 s of the sleeps, so the processes cannot simply have finished by
    // themselves.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

TEST(ProcessRunnerTests, RunDeliversOnTheGivenQueue) {
    ManualQueue queue;
    std::optional<ProcessResult> delivered;
    // run() returns without the result, which arrives through the callback; nullptr means the run
    // has no cancellation.
    ProcessRunner::run(shell("echo hi"), generous, nullptr, queue,
                       [&](ProcessResult result) { delivered = std::move(result); });
    for (int i = 0; i < 2000 && !delivered; ++i) {
        // The queue is pumped by hand, so the callback gets its turn here; without this call the
        // loop would wait in vain.
        queue.runAll();
        if (!delivered) std::this_thread::sleep_for(5ms);
    }
    ASSERT_TRUE(delivered);
    EXPECT_EQ(delivered->stdout, "hi\n");
}

} // namespace
} // namespace velmo
