// Requests of extension JavaScript against the command-line curl, in the same run and against the
// same loopback server (connections kept alive): one 16 MiB body, and 100 small requests at once.
// The fetch side runs an action call on a host (the request checks, the per-host queue of eight,
// the transfer on the session's worker, the delivery to the host queue and the body handed to
// JavaScript as bytes or as text); the curl side starts /usr/bin/curl for each iteration, as a
// script of the same job would.

#include "JS/Engine/EngineHost.h"
#include "JS/Engine/EngineValues.h"
#include "JS/Natives/AllNatives.h"
#include "Support/LoopbackServer.h"

#include <JavaScriptCore/JavaScript.h>
#include <benchmark/benchmark.h>
#include <future>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

using namespace velmo;

namespace {

constexpr std::size_t largeBody = 16 * 1024 * 1024;

LoopbackServer& server() {
    static LoopbackServer shared(
        [](httplib::Server& http, const LoopbackServer&) {
            static const std::string large(largeBody, 'x');
            http.Get("/large", [](const httplib::Request&, httplib::Response& response) {
                response.set_content(large, "application/octet-stream");
            });
            http.Get("/small", [](const httplib::Request&, httplib::Response& response) {
                response.set_content("{\"ok\":true}", "application/json");
            });
        },
        true);
    return shared;
}

// A host in the action phase of a current run, with the network entitlement.
std::shared_ptr<EngineHost> networkHost() {
    auto host =
        EngineHost::make("/tmp/bench-extension", "com.example.bench", {"network"}, AllNatives::install);
    host->settings().setOnPrint([](const std::string&) {});
    auto ready = host->syncCall<int>(std::nullopt, [&host](JSContextRef) -> Expected<int, JSHostError> {
        host->setCurrentRun(std::make_shared<RunState>());
        return 0;
    });
    if (!ready) std::abort();
    return host;
}

std::optional<std::string> runAction(EngineHost& host, const std::string& source) {
    auto answered = std::make_shared<std::promise<JSCallResult>>();
    auto future = answered->get_future();
    host.asyncCalls().start(
        EnginePhase::action, std::chrono::seconds(60), false, nullptr,
        [source](JSContextRef context, JSValueRef* exception) {
            return Expected<JSValueRef, JSHostError>(EngineValues::evaluate(context, source, {}, exception));
        },
        [answered](JSCallResult result) { answered->set_value(std::move(result)); });
    JSCallResult result = future.get();
    if (result.kind != JSCallResult::Kind::value) return std::nullopt;
    return result.text;
}

void runCurl(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, "/usr/bin/curl", nullptr, nullptr, argv.data(), environ) != 0) std::abort();
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
}

// The body read as bytes, and read as text.
void fetchLarge(benchmark::State& state, const std::string& read) {
    auto host = networkHost();
    const std::string source = "fetch('" + server().url("/large") + "').then(r => r." + read + "())" +
                               ".then(b => String(b.byteLength ?? b.length))";
    for (auto _ : state) {
        auto length = runAction(*host, source);
        if (!length || *length != std::to_string(largeBody)) {
            state.SkipWithError("the body did not arrive whole");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * largeBody));
}

void BM_Network_Fetch16MiB(benchmark::State& state) {
    fetchLarge(state, "arrayBuffer");
}
BENCHMARK(BM_Network_Fetch16MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Network_Fetch16MiBText(benchmark::State& state) {
    fetchLarge(state, "text");
}
BENCHMARK(BM_Network_Fetch16MiBText)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Network_Curl16MiB(benchmark::State& state) {
    const std::string url = server().url("/large");
    for (auto _ : state)
        runCurl({"curl", "-s", "-o", "/dev/null", url});
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * largeBody));
}
BENCHMARK(BM_Network_Curl16MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Network_Fetch100Parallel(benchmark::State& state) {
    auto host = networkHost();
    const std::string source = "Promise.all(Array.from({length: 100}, () => fetch('" +
                               server().url("/small") +
                               "').then(r => r.json()))).then(all => String(all.length))";
    for (auto _ : state) {
        auto count = runAction(*host, source);
        if (!count || *count != "100") {
            state.SkipWithError("not every request answered");
            break;
        }
    }
}
BENCHMARK(BM_Network_Fetch100Parallel)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Network_Curl100Parallel(benchmark::State& state) {
    // At most eight at once, as the host's queue allows against one host.
    std::vector<std::string> arguments = {"curl",           "-s", "--no-progress-meter", "--parallel",
                                          "--parallel-max", "8"};
    for (int i = 0; i < 100; ++i) {
        arguments.push_back("-o");
        arguments.push_back("/dev/null");
        arguments.push_back(server().url("/small"));
    }
    for (auto _ : state)
        runCurl(arguments);
}
BENCHMARK(BM_Network_Curl100Parallel)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
