// What the runner adds to starting a child: its pipes, the poll loop and the process descriptor,
// measured against a bare posix_spawn and waitpid of the same program in the same run.

#include "Run/ProcessRunner.h"

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

using namespace velmo;

namespace {

void ProcessRunnerTrue(benchmark::State& state) {
    const ProcessSpec spec{"/bin/true", {}, {}, {}, {}};
    for (auto _ : state) {
        auto result = ProcessRunner::execute(spec, std::chrono::seconds(30));
        if (result.exitCode != 0) state.SkipWithError("/bin/true failed through the runner");
    }
}
BENCHMARK(ProcessRunnerTrue)->Iterations(1000)->Unit(benchmark::kMicrosecond);

void BareSpawnTrue(benchmark::State& state) {
    char program[] = "/bin/true";
    char* argv[] = {program, nullptr};
    for (auto _ : state) {
        pid_t child = 0;
        int status = 0;
        if (::posix_spawn(&child, program, nullptr, nullptr, argv, environ) != 0 ||
            ::waitpid(child, &status, 0) != child || status != 0)
            state.SkipWithError("/bin/true failed");
    }
}
BENCHMARK(BareSpawnTrue)->Iterations(1000)->Unit(benchmark::kMicrosecond);

} // namespace
