#pragma once

// Runs one child process for the actions and the extension scripts: a program file with an
// argument vector (never a shell line), pipes on its three standard streams, output kept up to
// fixed caps, a time-out and an optional cancellation. Every run ends in a `ProcessResult`; a
// refusal or a launch failure is a result with exit code -1 and its message in `stderr`.
//
// The child leads a process group of its own, so a time-out or a cancellation reaches whatever it
// started: SIGTERM to the group, SIGKILL one second later when the child still runs, and SIGKILL
// to the group once the child has ended, for descendants that outlived it. Output is read with
// poll(2) while the child runs and for at most one second after it ended, so a descendant that
// keeps a pipe open cannot hold the run any longer.
//
// Thread contract: `execute` blocks its calling thread and may run on any number of threads at
// once; each run owns its pipes and buffers. `ProcessCancellation` is safe from any thread.

#include "Base/Mutex.h"
#include "Base/Queue.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

struct ProcessSpec {
    // The program file; PATH is not searched.
    std::string executable;
    std::vector<std::string> arguments;
    // The child's whole environment; absent: the program's own.
    std::optional<std::map<std::string, std::string>> environment;
    std::optional<std::string> currentDirectory;
    // Written to the child's standard input, which is then closed; absent: the null device.
    std::optional<std::string> stdin;
    friend bool operator==(const ProcessSpec&, const ProcessSpec&) = default;
};

struct ProcessResult {
    // The exit status, or the number of the signal that ended the child; -1 when no child ran.
    std::int32_t exitCode = -1;
    std::string stdout;
    std::string stderr;
    bool timedOut = false;
    bool truncated = false;
    friend bool operator==(const ProcessResult&, const ProcessResult&) = default;
};

// Shared between a caller and one run. Cancelled before the run starts, the run starts nothing;
// cancelled while the child runs, the child's group gets SIGTERM at once and SIGKILL a second
// later. It stays cancelled for good.
class ProcessCancellation {
public:
    ProcessCancellation() = default;
    ProcessCancellation(const ProcessCancellation&) = delete;
    ProcessCancellation& operator=(const ProcessCancellation&) = delete;

    void cancel() EXCLUDES(lock_);
    bool isCancelled() const EXCLUDES(lock_);

    // The run's wake-up descriptor while its child runs (-1 when none): a cancel writes to it, and
    // the run, which alone reaps the child, sends the signals. Gives whether it was cancelled.
    bool attach(int wakeDescriptor) EXCLUDES(lock_);
    void detach() EXCLUDES(lock_);

private:
    mutable Mutex lock_;
    bool cancelled_ GUARDED_BY(lock_) = false;
    int wakeDescriptor_ GUARDED_BY(lock_) = -1;
};

namespace ProcessRunner {

// Upper bound on the bytes of program path, arguments and environment together (decimal).
inline constexpr std::size_t argumentBudget = 900000;
// Upper bound on the bytes of each one of them, its terminator included: Linux refuses to start a
// program with a longer argument or environment entry ("name=value"), whatever the total
// (MAX_ARG_STRLEN, 32 pages of 4 KiB). A selection passed in a variable meets this one first.
inline constexpr std::size_t argumentStringLimit = 131072;
inline constexpr std::size_t stdoutCap = 4194304;
inline constexpr std::size_t stderrCap = 65536;
// How long a child has after SIGTERM, and how long output is read after the child ended.
inline constexpr std::chrono::seconds killGrace{1};
inline constexpr std::chrono::seconds drainGrace{1};

// The bytes of a run counted against `argumentBudget`: the UTF-8 lengths of the path and each
// argument plus one, of each environment name and value plus two; the program's own environment
// when the run sets none.
std::size_t argumentSize(const ProcessSpec& spec);

// Runs the child and waits for it on the calling thread. A run over `argumentBudget` or with a
// string over `argumentStringLimit` is refused with "error.process.inputTooLarge" before anything
// starts.
ProcessResult execute(const ProcessSpec& spec, std::chrono::nanoseconds timeout,
                      const std::shared_ptr<ProcessCancellation>& cancellation = nullptr);

// Sends SIGKILL to the process group of every child whose run has not reaped it yet: for a program
// that must end at once (its display went away) and leaves no child behind. The runs then end as
// after a kill from outside. Safe from any thread, also while runs start and end.
void stopAll();

// Runs `execute` on a thread of its own and hands the result to `completion` on `deliverOn`,
// which must outlive the run.
void run(ProcessSpec spec, std::chrono::nanoseconds timeout,
         std::shared_ptr<ProcessCancellation> cancellation, TaskQueue& deliverOn,
         std::function<void(ProcessResult)> completion);

} // namespace ProcessRunner

} // namespace velmo
