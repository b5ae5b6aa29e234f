// The store's two hot paths. Downloading and verifying a 10 MB package with the store client
// against the command-line curl followed by sha256sum, in the same run and against the same
// loopback HTTPS store (the client's side includes writing the file into its private work folder;
// curl's side writes it too). And one keystroke of the store page's search over 2,000 entries:
// the haystacks built once, the query folded, matched against every entry, and the result sorted.

#include "Storefront/StoreClient.h"
#include "Storefront/StoreSearch.h"
#include "Support/StoreTesting.h"
#include "Support/TemporaryFolder.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

using namespace velmo;

namespace {

constexpr std::size_t kPackageSize = 10'000'000;

struct BenchStore {
    BenchStore() {
        // The loopback store answers for a name of its own, never a real host.
        ::setenv("VELMO_STORE_HOST", "store.test", 0);
        bytes = packageBytes(kPackageSize, 'v');
        for (std::size_t i = 0; i < bytes.size(); i += 97)
            bytes[i] = static_cast<char>(i * 31);
        entry = listedPackage("big", "1.0", bytes);
        store = std::make_unique<LoopbackStore>();
        store->set(packagePath("big", "1.0"), LoopbackStore::Reply::ok(bytes));
    }
    std::string bytes;
    StoreEntry entry;
    std::unique_ptr<LoopbackStore> store;
    TemporaryFolder folder{"velmo-store-bench-"};
};

BenchStore& benchStore() {
    static BenchStore shared;
    return shared;
}

void run(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // The tools' own output goes nowhere, so that it does not mix with the report.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int started = posix_spawnp(&child, argv.front(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) std::abort();
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
}

void BM_StoreDownloadVerified(benchmark::State& state) {
    auto& bench = benchStore();
    StoreClient client(
        bench.store->configuration(), bench.folder.path() / "cache.json", {},
        [] { return std::chrono::system_clock::now(); }, StoreEndpoint::indexURL());
    for (auto _ : state) {
        auto file = client.download(bench.entry, bench.folder.path());
        if (!file) std::abort();
        std::filesystem::remove_all(file->parent_path());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPackageSize));
}
BENCHMARK(BM_StoreDownloadVerified)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CurlAndSha256sum(benchmark::State& state) {
    auto& bench = benchStore();
    const auto configuration = bench.store->configuration();
    const auto file = (bench.folder.path() / "curl.vizivaruzov").string();
    for (auto _ : state) {
        run({"curl", "-sf", "--connect-to", configuration.connectTo.front(), "--cacert",
             *configuration.certificateAuthorities, "-o", file, bench.entry.downloadURL});
        run({"sha256sum", file});
        std::filesystem::remove(file);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPackageSize));
}
BENCHMARK(BM_CurlAndSha256sum)->Unit(benchmark::kMillisecond)->UseRealTime();

std::vector<StoreEntry> catalogue() {
    static const std::vector<StoreEntry> entries = [] {
        const std::vector<std::string> words{"Word",   "Count", "Upper",  "Translate", "Google",
                                             "Search", "번역",  "맞춤법", "검사",      "요약",
                                             "Format", "JSON",  "Clean",  "Link",      "Mail"};
        std::vector<StoreEntry> made;
        for (int i = 0; i < 2000; ++i) {
            auto entry = listedPackage("e" + std::to_string(i), "1.0", "x");
            entry.name =
                words[i % words.size()] + " " + words[(i * 7) % words.size()] + " " + std::to_string(i);
            entry.description = "Does " + words[(i * 3) % words.size()] + " with the selected text, " +
                                words[(i * 11) % words.size()] + " and more.";
            entry.names = StoreEntry::LanguageTexts{{"ko", words[(i * 5) % words.size()] + " 도구"},
                                                    {"ja", "ツール " + std::to_string(i)}};
            entry.category = i % 4 == 0 ? "durador contrib" : "Text";
            entry.origin = i % 3 == 0 ? std::optional<std::string>("durador") : std::nullopt;
            made.push_back(std::move(entry));
        }
        return made;
    }();
    return entries;
}

void BM_StoreSearchKeystroke(benchmark::State& state, const char* query) {
    const auto entries = catalogue();
    const auto haystacks = StoreCatalog::haystacks(entries);
    for (auto _ : state)
        benchmark::DoNotOptimize(StoreCatalog::visible(entries, query, false, &haystacks));
}
BENCHMARK_CAPTURE(BM_StoreSearchKeystroke, latin, "tra")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StoreSearchKeystroke, initialConsonants, "ㅂㅇ")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StoreSearchKeystroke, composing, "맞추")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StoreSearchKeystroke, everything, "")->Unit(benchmark::kMillisecond);

} // namespace
