#include "Run/ProcessRunner.h"

#include "Base/Descriptor.h"
#include "Base/Expected.h"
#include "Base/Text.h"
#include "Locale/L10n.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <set>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace velmo {

void ProcessCancellation::cancel() {
    MutexLock held(lock_);
    cancelled_ = true;
    if (wakeDescriptor_ >= 0) {
        // Written under the lock so that the run cannot close the descriptor in between; the run
        // itself sends the signals, since only it knows whether the child was reaped.
        std::uint64_t one = 1;
        (void)!::write(wakeDescriptor_, &one, sizeof one);
    }
}

bool ProcessCancellation::isCancelled() const {
    MutexLock held(lock_);
    return cancelled_;
}

bool ProcessCancellation::attach(int wakeDescriptor) {
    MutexLock held(lock_);
    wakeDescriptor_ = wakeDescriptor;
    return cancelled_;
}

void ProcessCancellation::detach() {
    MutexLock held(lock_);
    wakeDescriptor_ = -1;
}

namespace ProcessRunner {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr std::size_t readChunk = 65536;

struct Pipe {
    Descriptor read;
    Descriptor write;
};

std::optional<Pipe> makePipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
    return Pipe{Descriptor(ends[0]), Descriptor(ends[1])};
}

void setNonBlocking(int fd) {
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// Output of one stream, kept up to its cap; reading goes on past the cap so the child never blocks
// on a full pipe, and the excess is dropped.
struct OutputSink {
    Descriptor fd;
    std::size_t cap = 0;
    std::string buffer;
    bool truncated = false;

    void append(const char* bytes, std::size_t count) {
        std::size_t room = buffer.size() < cap ? cap - buffer.size() : 0;
        if (count > room) truncated = true;
        buffer.append(bytes, std::min(count, room));
    }

    // Reads what the pipe holds now, a few chunks at most so that a child that writes without
    // pause cannot keep the run from its clock; closes the pipe at the end of the stream or on a
    // read error.
    void drain(char* scratch) {
        for (int chunks = 0; chunks < 16 && fd.get() >= 0; ++chunks) {
            ssize_t got = ::read(fd.get(), scratch, readChunk);
            if (got > 0) {
                append(scratch, static_cast<std::size_t>(got));
                continue;
            }
            if (got < 0 && errno == EINTR) continue;
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            fd.reset();
        }
    }
};

std::string withoutNul(const std::string& text) {
    std::string result = text;
    std::erase(result, '\0');
    return result;
}

// SIGTERM or SIGKILL to the child's group, to the child alone when the group cannot be signalled.
void signalGroup(pid_t child, int signal) {
    if (::kill(-child, signal) != 0) ::kill(child, signal);
}

// Whether the child has ended, without reaping it: while it is a zombie its identifier, which is
// also its group's, cannot be handed to another process.
bool hasEnded(pid_t child) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return errno == ECHILD;
    return info.si_pid == child;
}

int pidDescriptor(pid_t child) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
#else
    (void)child;
    return -1;
#endif
}

// Writes what the input pipe takes now; closes it when all is written or the child stopped reading
// (a failure of the write is no failure of the run).
void feedInput(Descriptor& end, const std::string& text, std::size_t& written) {
    while (written < text.size()) {
        ssize_t put = ::write(end.get(), text.data() + written, text.size() - written);
        if (put > 0) {
            written += static_cast<std::size_t>(put);
            continue;
        }
        if (put < 0 && errno == EINTR) continue;
        if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        break;
    }
    end.reset();
}

int millisecondsUntil(SteadyClock::time_point when) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(when - SteadyClock::now()).count();
    return static_cast<int>(std::clamp<std::int64_t>(left, 0, 60'000));
}

ProcessResult refused(const char* key) {
    ProcessResult result;
    result.stderr = L10n::t(key);
    return result;
}

ProcessResult launchFailure(int error) {
    ProcessResult result;
    result.stderr = L10n::f("error.process.launchFailed", {std::string(std::strerror(error))});
    return result;
}

// How a child starts: its standard streams on the given descriptors and no other descriptor open,
// the given current directory, a process group of its own it leads, every signal unblocked and at
// its default disposition.
class SpawnSetup {
public:
    SpawnSetup(int input, int output, int errors, const std::optional<std::string>& currentDirectory) {
        ::posix_spawn_file_actions_init(&actions_);
        ::posix_spawnattr_init(&attributes_);
        ::posix_spawn_file_actions_adddup2(&actions_, input, STDIN_FILENO);
        ::posix_spawn_file_actions_adddup2(&actions_, output, STDOUT_FILENO);
        ::posix_spawn_file_actions_adddup2(&actions_, errors, STDERR_FILENO);
        // Descriptors the program opened without close-on-exec must not keep the pipes of other
        // runs (or anything else) open in this child.
        ::posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
        if (currentDirectory) ::posix_spawn_file_actions_addchdir_np(&actions_, currentDirectory->c_str());
        sigset_t signals;
        sigemptyset(&signals);
        ::posix_spawnattr_setsigmask(&attributes_, &signals);
        // The program ignores SIGPIPE; an ignored signal would stay ignored in the child.
        sigfillset(&signals);
        ::posix_spawnattr_setsigdefault(&attributes_, &signals);
        ::posix_spawnattr_setpgroup(&attributes_, 0);
        ::posix_spawnattr_setflags(&attributes_,
                                   POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnSetup() {
        ::posix_spawn_file_actions_destroy(&actions_);
        ::posix_spawnattr_destroy(&attributes_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    const posix_spawn_file_actions_t* actions() const { return &actions_; }
    const posix_spawnattr_t* attributes() const { return &attributes_; }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

// A launched child and this side's ends of its streams, all non-blocking.
struct Child {
    pid_t pid = 0;
    // Standard output, then standard error.
    std::array<OutputSink, 2> sinks;
    // The write end of standard input while input is left to write; none without input text.
    Descriptor input;
    // What a cancellation writes to; none for a run that cannot be cancelled.
    Descriptor wake;
};

// Launches the program of `spec`: standard output and error on pipes, standard input on a pipe
// when `spec` has input text and on the null device otherwise, a process group of its own. With
// `cancellable`, also opens the descriptor that wakes the run on a cancellation. On success this
// side keeps only its own ends of the pipes. On failure nothing runs and the error number of the
// failed step is given.
Expected<Child, int> spawn(const ProcessSpec& spec, bool cancellable) {
    std::vector<std::string> argumentTexts{spec.executable};
    for (const auto& argument : spec.arguments)
        argumentTexts.push_back(withoutNul(argument));
    std::vector<char*> argv;
    for (auto& text : argumentTexts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    std::vector<std::string> environmentTexts;
    std::vector<char*> envp;
    if (spec.environment) {
        for (const auto& [name, value] : *spec.environment)
            environmentTexts.push_back(name + "=" + withoutNul(value));
        for (auto& text : environmentTexts)
            envp.push_back(text.data());
        envp.push_back(nullptr);
    }

    auto output = makePipe();
    auto errors = makePipe();
    std::optional<Pipe> input;
    Descriptor nullInput;
    if (spec.stdin) {
        input = makePipe();
        if (!input) return unexpected(errno);
    } else {
        nullInput = Descriptor(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    }
    if (!output || !errors || (!input && nullInput.get() < 0)) return unexpected(errno);

    SpawnSetup setup(input ? input->read.get() : nullInput.get(), output->write.get(), errors->write.get(),
                     spec.currentDirectory);

    Child child;
    // A cancellation wakes the run through this descriptor; without one it could not be heard.
    if (cancellable) {
        child.wake = Descriptor(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
        if (child.wake.get() < 0) return unexpected(errno);
    }

    int spawnError = ::posix_spawn(&child.pid, spec.executable.c_str(), setup.actions(), setup.attributes(),
                                   argv.data(), spec.environment ? envp.data() : environ);
    if (spawnError != 0) return unexpected(spawnError);

    // Only the child may hold the write ends now, so the reads see the end of each stream.
    output->write.reset();
    errors->write.reset();
    if (input) input->read.reset();
    nullInput.reset();

    child.sinks[0].fd = std::move(output->read);
    child.sinks[0].cap = stdoutCap;
    child.sinks[1].fd = std::move(errors->read);
    child.sinks[1].cap = stderrCap;
    // The buffers grow as output comes, never past their caps: reserving room up front would
    // cost every silent child an allocation that returning it to the system makes expensive.
    for (auto& sink : child.sinks)
        setNonBlocking(sink.fd.get());

    if (input) {
        child.input = std::move(input->write);
        setNonBlocking(child.input.get());
    }
    return child;
}

// Watches a launched child until it has ended and both output streams are closed, or until
// `drainGrace` after its end: writes its input text, reads its output into the sinks, and on the
// time-out or a cancellation sends SIGTERM to its group, SIGKILL `killGrace` later while it still
// runs, and SIGKILL to the group once it ended. When poll(2) fails it kills a running child and
// stops watching. Leaves the child unreaped and the cancellation detached.
class Supervision {
public:
    Supervision(Child& child, const std::optional<std::string>& inputText, std::chrono::nanoseconds timeout,
                const std::shared_ptr<ProcessCancellation>& cancellation)
        : child_(child), inputText_(inputText), timeout_(timeout), cancellation_(cancellation) {}

    // Gives whether the run timed out.
    bool run() {
        childEnded_ = Descriptor(pidDescriptor(child_.pid));
        const bool cancelled = cancellation_ && cancellation_->attach(child_.wake.get());
        // A year stands for "no time-out" and keeps the sum inside the clock's range.
        timeoutAt_ =
            SteadyClock::now() + std::clamp<std::chrono::nanoseconds>(timeout_, std::chrono::nanoseconds(0),
                                                                      std::chrono::hours(24 * 365));
        if (cancelled) terminate();

        while (true) {
            if (!endedAt_ && hasEnded(child_.pid)) noticeEnd();
            if (endedAt_ && (!streamsOpen() || SteadyClock::now() >= *endedAt_ + drainGrace)) break;
            if (!endedAt_) enforceDeadlines();
            if (!waitForEvents()) {
                // Nothing can be watched any more: end the child rather than wait for it unbounded.
                if (!endedAt_) signalGroup(child_.pid, SIGKILL);
                break;
            }
            serviceDescriptors();
        }
        if (cancellation_) cancellation_->detach();
        return timedOut_;
    }

private:
    bool streamsOpen() const { return child_.sinks[0].fd.get() >= 0 || child_.sinks[1].fd.get() >= 0; }

    void noticeEnd() {
        endedAt_ = SteadyClock::now();
        if (cancellation_) cancellation_->detach();
        // Descendants that outlived a child stopped on purpose go with it.
        if (timedOut_ || (cancellation_ && cancellation_->isCancelled())) ::kill(-child_.pid, SIGKILL);
        child_.input.reset();
    }

    // SIGTERM now and SIGKILL after the grace; once per run.
    void terminate() {
        if (terminating_) return;
        terminating_ = true;
        signalGroup(child_.pid, SIGTERM);
        killAt_ = SteadyClock::now() + killGrace;
    }

    void enforceDeadlines() {
        auto now = SteadyClock::now();
        if (!timedOut_ && now >= timeoutAt_) {
            timedOut_ = true;
            terminate();
        }
        if (killAt_ && now >= *killAt_) {
            signalGroup(child_.pid, SIGKILL);
            killAt_.reset();
        }
    }

    // Waits until a watched descriptor is ready or the next deadline comes; false when poll(2)
    // failed for good.
    bool waitForEvents() {
        std::array<pollfd, 5> watched{};
        std::size_t count = 0;
        auto watch = [&](int fd, short events) {
            if (fd >= 0) watched[count++] = pollfd{fd, events, 0};
        };
        watch(child_.sinks[0].fd.get(), POLLIN);
        watch(child_.sinks[1].fd.get(), POLLIN);
        if (!endedAt_) {
            watch(child_.input.get(), POLLOUT);
            watch(childEnded_.get(), POLLIN);
            watch(child_.wake.get(), POLLIN);
        }

        SteadyClock::time_point next;
        if (endedAt_) {
            next = *endedAt_ + drainGrace;
        } else {
            next = timedOut_ ? SteadyClock::time_point::max() : timeoutAt_;
            if (killAt_) next = std::min(next, *killAt_);
            // Without a process descriptor the end of the child is noticed by looking now and then.
            if (childEnded_.get() < 0)
                next = std::min(next, SteadyClock::now() + std::chrono::milliseconds(5));
        }
        int waitMs = next == SteadyClock::time_point::max() ? 60'000 : millisecondsUntil(next);
        int ready = ::poll(watched.data(), count, waitMs);
        return ready >= 0 || errno == EINTR;
    }

    void serviceDescriptors() {
        for (auto& sink : child_.sinks)
            sink.drain(scratch_);
        if (child_.input.get() >= 0) feedInput(child_.input, *inputText_, inputWritten_);
        if (child_.wake.get() >= 0 && !endedAt_) {
            std::uint64_t wakes = 0;
            if (::read(child_.wake.get(), &wakes, sizeof wakes) > 0 && cancellation_ &&
                cancellation_->isCancelled())
                terminate();
        }
    }

    Child& child_;
    const std::optional<std::string>& inputText_;
    const std::chrono::nanoseconds timeout_;
    const std::shared_ptr<ProcessCancellation>& cancellation_;
    // Readable once the child has ended; none where the system gives no process descriptors.
    Descriptor childEnded_;
    std::size_t inputWritten_ = 0;
    SteadyClock::time_point timeoutAt_;
    std::optional<SteadyClock::time_point> killAt_;
    std::optional<SteadyClock::time_point> endedAt_;
    bool timedOut_ = false;
    bool terminating_ = false;
    char scratch_[readChunk];
};

// The children launched and not yet reaped, for `stopAll`. A child leaves before it is reaped, so
// its process group cannot have been handed to another program while it is listed.
struct RunningChildren {
    Mutex lock;
    std::set<pid_t> groups GUARDED_BY(lock);
};

RunningChildren& runningChildren() {
    static RunningChildren running;
    return running;
}

void listChild(pid_t pid) {
    auto& running = runningChildren();
    MutexLock locked(running.lock);
    running.groups.insert(pid);
}

void unlistChild(pid_t pid) {
    auto& running = runningChildren();
    MutexLock locked(running.lock);
    running.groups.erase(pid);
}

// Waits for the child, which has ended or been sent SIGKILL, and makes the run's result: the exit
// status or the number of the ending signal (-1 when the child cannot be reaped) and the kept
// output with invalid UTF-8 repaired.
ProcessResult reap(Child& child, bool timedOut) {
    int status = 0;
    pid_t reaped;
    do {
        reaped = ::waitpid(child.pid, &status, 0);
    } while (reaped < 0 && errno == EINTR);

    ProcessResult result;
    if (reaped == child.pid) {
        if (WIFEXITED(status))
            result.exitCode = WEXITSTATUS(status);
        else if (WIFSIGNALED(status))
            result.exitCode = WTERMSIG(status);
    }
    result.stdout = Text::repairUTF8(child.sinks[0].buffer);
    result.stderr = Text::repairUTF8(child.sinks[1].buffer);
    result.timedOut = timedOut;
    result.truncated = child.sinks[0].truncated || child.sinks[1].truncated;
    return result;
}

// Whether the path, each argument and each environment entry (the program's own when the run sets
// none) fit `argumentStringLimit`, counted as `argumentSize` counts them.
bool eachStringFits(const ProcessSpec& spec) {
    const auto fits = [](std::size_t bytes) { return bytes + 1 <= argumentStringLimit; };
    if (!fits(spec.executable.size())) return false;
    for (const auto& argument : spec.arguments)
        if (!fits(argument.size())) return false;
    if (spec.environment) {
        for (const auto& [name, value] : *spec.environment)
            if (!fits(name.size() + 1 + value.size())) return false;
    } else {
        for (char** entry = environ; entry && *entry; ++entry)
            if (!fits(std::strlen(*entry))) return false;
    }
    return true;
}

} // namespace

std::size_t argumentSize(const ProcessSpec& spec) {
    std::size_t size = spec.executable.size() + 1;
    for (const auto& argument : spec.arguments)
        size += argument.size() + 1;
    if (spec.environment) {
        for (const auto& [name, value] : *spec.environment)
            size += name.size() + value.size() + 2;
    } else {
        // An entry of the process environment is "name=value": its length plus its terminator
        // counts the same as name and value plus two.
        for (char** entry = environ; entry && *entry; ++entry)
            size += std::strlen(*entry) + 1;
    }
    return size;
}

ProcessResult execute(const ProcessSpec& spec, std::chrono::nanoseconds timeout,
                      const std::shared_ptr<ProcessCancellation>& cancellation) {
    // A child that closes its input before reading it must cost the program an error, not its life.
    static std::once_flag ignoreBrokenPipes;
    std::call_once(ignoreBrokenPipes, [] { std::signal(SIGPIPE, SIG_IGN); });

    if (cancellation && cancellation->isCancelled()) return refused("error.process.cancelled");
    if (argumentSize(spec) > argumentBudget || !eachStringFits(spec))
        return refused("error.process.inputTooLarge");

    auto child = spawn(spec, cancellation != nullptr);
    if (!child) return launchFailure(child.error());
    listChild(child->pid);
    const bool timedOut = Supervision(*child, spec.stdin, timeout, cancellation).run();
    unlistChild(child->pid);
    return reap(*child, timedOut);
}

void stopAll() {
    auto& running = runningChildren();
    MutexLock locked(running.lock);
    for (pid_t group : running.groups)
        ::kill(-group, SIGKILL);
}

void run(ProcessSpec spec, std::chrono::nanoseconds timeout,
         std::shared_ptr<ProcessCancellation> cancellation, TaskQueue& deliverOn,
         std::function<void(ProcessResult)> completion) {
    std::thread([spec = std::move(spec), timeout, cancellation = std::move(cancellation), &deliverOn,
                 completion = std::move(completion)]() mutable {
        auto result = execute(spec, timeout, cancellation);
        deliverOn.async(
            [completion = std::move(completion), result = std::move(result)] { completion(result); });
    }).detach();
}

} // namespace ProcessRunner

} // namespace velmo
