// Writing JSON: a settings-sized object the way the settings file is saved (pretty, sorted keys),
// and a long array of numbers, which stresses number formatting.

#include "Base/JSON.h"
#include "Base/JSONValue.h"

#include <benchmark/benchmark.h>
#include <string>

using namespace velmo;

namespace {

// Builds one object of 34 members: 30 numbered ones whose kind follows i % 5, so each kind occurs
// six times, then four named ones that add nesting. Both settings benchmarks use it, so the write
// and read figures describe the same content.
JSONValue settingsLike() {
    JSONValue::Object root;
    for (int i = 0; i < 30; ++i) {
        std::string name = "member" + std::to_string(i);
        switch (i % 5) {
        case 0:
            root[name] = i % 2 == 0;
            break;
        case 1:
            root[name] = i * 17;
            break;
        case 2:
            // Gives fractions rather than whole numbers: i = 2 yields 0.6 and i = 7 yields 1.85.
            root[name] = 0.25 * i + 0.1;
            break;
        case 3:
            // The quotes around x have to be escaped in JSON, so these strings can't be copied
            // through unchanged.
            root[name] = "https://example.org/path/" + std::to_string(i) + "?q=\"x\"";
            break;
        default:
            root[name] = JSONValue();
            break;
        }
    }
    JSONValue::Array order;
    for (int i = 0; i < 40; ++i)
        order.push_back("kr.velmo.extension." + std::to_string(i) + ".action");
    root["actionOrder"] = order;
    JSONValue::Object installed;
    for (int i = 0; i < 15; ++i) {
        installed["kr.velmo.store." + std::to_string(i)] = JSONValue::Object{
            {"version", "1." + std::to_string(i)},
            {"installedAt", "2025-03-01T08:15:30Z"},
            {"enabled", true},
            {"options",
             JSONValue::Object{{"token", "abc/def"}, {"limit", 10}, {"tags", JSONValue::Array{"a", "b"}}}},
        };
    }
    root["installed"] = installed;
    // The theme holds UTF-8 bytes outside ASCII, so the writer and the reader also meet multi-byte
    // text.
    root["appearance"] =
        JSONValue::Object{{"hover", true}, {"scale", 1.25}, {"theme", "\xed\x95\x9c\xea\xb8\x80"}};
    root["recentSearches"] = JSONValue::Array{"one", "two", "three/four", "tab\there"};
    return root;
}

void BM_JSONWriteSettingsPrettySorted(benchmark::State& state) {
    JSONValue value = settingsLike();
    JSON::WriteOptions options;
    options.pretty = true;
    options.sortedKeys = true;
    // Kept outside the loop because the throughput is computed after it; the value never changes,
    // so the last size holds for every iteration.
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = JSON::write(value, options);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_JSONWriteSettingsPrettySorted);

void BM_JSONWriteNumberArray(benchmark::State& state) {
    JSONValue::Array numbers;
    // Every third number is a whole double, the rest are fractions: 0, 0.371, 0.741, 3, 1.111.
    // Both branches are doubles, so no element is stored as an integer.
    for (int i = 0; i < state.range(0); ++i)
        numbers.emplace_back(i % 3 == 0 ? i * 1.0 : i * 0.37 + 1e-3);
    JSONValue value(numbers);
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = JSON::write(value);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_JSONWriteNumberArray)->Arg(100000);

void BM_JSONReadSettings(benchmark::State& state) {
    JSON::WriteOptions options;
    options.pretty = true;
    options.sortedKeys = true;
    // Written once before timing with the same options as the write benchmark, so the reader gets
    // the indented, sorted form and the rate counts input bytes.
    std::string text = JSON::write(settingsLike(), options);
    for (auto _ : state) {
        auto value = JSON::read(text);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JSONReadSettings);

} // namespace
