#include "Run/ProcessRunner.h"

#include "Base/Descriptor.h"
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

class SpawnSetup {
public:
    SpawnSetup() {
        ::posix_spawn_file_actions_init(&actions_);
        ::posix_spawnattr_init(&attributes_);
    }
    ~SpawnSetup() {
        ::posix_spawn_file_actions_destroy(&actions_);
        ::posix_spawnattr_destroy(&attributes_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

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
    if (argumentSize(spec) > argumentBudget) return refused("error.process.inputTooLarge");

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

    auto launchFailure = [](int error) {
        ProcessResult result;
        result.stderr = L10n::f("error.process.launchFailed", {std::string(std::strerror(error))});
        return result;
    };

    auto output = makePipe();
    auto errors = makePipe();
    std::optional<Pipe> input;
    Descriptor nullInput;
    if (spec.stdin) {
        input = makePipe();
        if (!input) return launchFailure(errno);
    } else {
        nullInput = Descriptor(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    }
    if (!output || !errors || (!input && nullInput.get() < 0)) return launchFailure(errno);

    SpawnSetup setup;
    int inputEnd = input ? input->read.get() : nullInput.get();
    ::posix_spawn_file_actions_adddup2(&setup.actions_, inputEnd, STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2(&setup.actions_, output->write.get(), STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&setup.actions_, errors->write.get(), STDERR_FILENO);
    // Descriptors the program opened without close-on-exec must not keep the pipes of other runs
    // (or anything else) open in this child.
    ::posix_spawn_file_actions_addclosefrom_np(&setup.actions_, 3);
    if (spec.currentDirectory)
        ::posix_spawn_file_actions_addchdir_np(&setup.actions_, spec.currentDirectory->c_str());
    sigset_t signals;
    sigemptyset(&signals);
    ::posix_spawnattr_setsigmask(&setup.attributes_, &signals);
    // The program ignores SIGPIPE; an ignored signal would stay ignored in the child.
    sigfillset(&signals);
    ::posix_spawnattr_setsigdefault(&setup.attributes_, &signals);
    ::posix_spawnattr_setpgroup(&setup.attributes_, 0);
    ::posix_spawnattr_setflags(&setup.attributes_,
                               POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // A cancellation wakes the run through this descriptor; without one it could not be heard.
    Descriptor wake;
    if (cancellation) {
        wake = Descriptor(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
        if (wake.get() < 0) return launchFailure(errno);
    }

    pid_t child = 0;
    int spawnError = ::posix_spawn(&child, spec.executable.c_str(), &setup.actions_, &setup.attributes_,
                                   argv.data(), spec.environment ? envp.data() : environ);
    if (spawnError != 0) return launchFailure(spawnError);

    // Only the child may hold the write ends now, so the reads see the end of each stream.
    output->write.reset();
    errors->write.reset();
    if (input) input->read.reset();
    nullInput.reset();

    OutputSink sinks[2];
    sinks[0].fd = std::move(output->read);
    sinks[0].cap = stdoutCap;
    sinks[1].fd = std::move(errors->read);
    sinks[1].cap = stderrCap;
    // The buffers grow as output comes, never past their caps: reserving room up front would
    // cost every silent child an allocation that returning it to the system makes expensive.
    for (auto& sink : sinks)
        setNonBlocking(sink.fd.get());

    Descriptor stdinEnd;
    std::size_t stdinWritten = 0;
    if (input) {
        stdinEnd = std::move(input->write);
        setNonBlocking(stdinEnd.get());
    }

    Descriptor childEnded(pidDescriptor(child));
    bool cancelled = cancellation && cancellation->attach(wake.get());

    const auto launched = SteadyClock::now();
    // A year stands for "no time-out" and keeps the sum inside the clock's range.
    const auto timeoutAt = launched + std::clamp<std::chrono::nanoseconds>(
                                          timeout, std::chrono::nanoseconds(0), std::chrono::hours(24 * 365));
    std::optional<SteadyClock::time_point> killAt;
    std::optional<SteadyClock::time_point> endedAt;
    bool timedOut = false;
    bool terminating = false;
    char scratch[readChunk];

    auto terminate = [&] {
        if (terminating) return;
        terminating = true;
        signalGroup(child, SIGTERM);
        killAt = SteadyClock::now() + killGrace;
    };
    if (cancelled) terminate();

    while (true) {
        if (!endedAt && hasEnded(child)) {
            endedAt = SteadyClock::now();
            if (cancellation) cancellation->detach();
            // Descendants that outlived a child stopped on purpose go with it.
            if (timedOut || (cancellation && cancellation->isCancelled())) ::kill(-child, SIGKILL);
            stdinEnd.reset();
        }
        bool streamsOpen = sinks[0].fd.get() >= 0 || sinks[1].fd.get() >= 0;
        if (endedAt && (!streamsOpen || SteadyClock::now() >= *endedAt + drainGrace)) break;

        if (!endedAt) {
            auto now = SteadyClock::now();
            if (!timedOut && now >= timeoutAt) {
                timedOut = true;
                terminate();
            }
            if (killAt && now >= *killAt) {
                signalGroup(child, SIGKILL);
                killAt.reset();
            }
        }

        std::array<pollfd, 5> watched{};
        std::size_t count = 0;
        auto watch = [&](int fd, short events) {
            if (fd >= 0) watched[count++] = pollfd{fd, events, 0};
        };
        watch(sinks[0].fd.get(), POLLIN);
        watch(sinks[1].fd.get(), POLLIN);
        if (!endedAt) {
            watch(stdinEnd.get(), POLLOUT);
            watch(childEnded.get(), POLLIN);
            watch(wake.get(), POLLIN);
        }

        SteadyClock::time_point next;
        if (endedAt) {
            next = *endedAt + drainGrace;
        } else {
            next = timedOut ? SteadyClock::time_point::max() : timeoutAt;
            if (killAt) next = std::min(next, *killAt);
            // Without a process descriptor the end of the child is noticed by looking now and then.
            if (childEnded.get() < 0)
                next = std::min(next, SteadyClock::now() + std::chrono::milliseconds(5));
        }
        int waitMs = next == SteadyClock::time_point::max() ? 60'000 : millisecondsUntil(next);
        int ready = ::poll(watched.data(), count, waitMs);
        if (ready < 0 && errno != EINTR) {
            // Nothing can be watched any more: end the child rather than wait for it unbounded.
            if (!endedAt) signalGroup(child, SIGKILL);
            break;
        }

        for (auto& sink : sinks)
            sink.drain(scratch);
        if (stdinEnd.get() >= 0) feedInput(stdinEnd, *spec.stdin, stdinWritten);
        if (wake.get() >= 0 && !endedAt) {
            std::uint64_t wakes = 0;
            if (::read(wake.get(), &wakes, sizeof wakes) > 0 && cancellation && cancellation->isCancelled())
                terminate();
        }
    }
    if (cancellation) cancellation->detach();

    int status = 0;
    pid_t reaped;
    do {
        reaped = ::waitpid(child, &status, 0);
    } while (reaped < 0 && errno == EINTR);

    ProcessResult result;
    if (reaped == child) {
        if (WIFEXITED(status))
            result.exitCode = WEXITSTATUS(status);
        else if (WIFSIGNALED(status))
            result.exitCode = WTERMSIG(status);
    }
    result.stdout = Text::repairUTF8(sinks[0].buffer);
    result.stderr = Text::repairUTF8(sinks[1].buffer);
    result.timedOut = timedOut;
    result.truncated = sinks[0].truncated || sinks[1].truncated;
    return result;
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
