// Loading and saving settings.json the way the controller does on start and after every edit, with
// the options of 200 extensions, each with a few texts, flags and a kept unreadable value, plus
// store records for half of them. Both should stay far below one frame (16 ms).

#include "Base/Files.h"
#include "Settings/SettingsStore.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace velmo;

namespace {

// Builds the same settings on each call, so loading and saving are measured over equal content.
// Two calls differ in nothing, as every value comes from the loop counters or a fixed time.
VelmoSettings manyExtensions() {
    VelmoSettings settings;
    // Dereferenced without a check because the text is a constant; one parsed time serves all
    // records.
    const auto installed = *Time::parseISO8601("2025-03-01T08:15:30Z");
    for (int extension = 0; extension < 200; ++extension) {
        const std::string identifier = "kr.velmo.extension." + std::to_string(extension);
        auto& options = settings.extensionOptions[identifier];
        for (int option = 0; option < 6; ++option) {
            const std::string name = "option" + std::to_string(option);
            // Even options become texts and odd ones flags: 0, 2 and 4 hold addresses, 1 and 5
            // hold false, and 3 holds true, being divisible by 3.
            options.insert_or_assign(name, option % 2 == 0
                                               ? OptionValue::string("https://example.org/" + name)
                                               : OptionValue::boolean(option % 3 == 0));
        }
        settings.preservedOptionValues[identifier]["future"] = JSONValue::Array{1, "two", JSONValue()};
        if (extension % 2 == 0) {
            settings.storeInstalls.insert_or_assign(
                identifier,
                StoreInstallRecord("code" + std::to_string(extension), "file/" + identifier, installed));
        }
        settings.actionOrder.push_back(identifier + "/action");
        // Disables 20 of the 200 actions: extensions 0, 10, 20 and so on up to 190.
        if (extension % 10 == 0) settings.disabledActionIDs.insert(identifier + "/action");
    }
    return settings;
}

struct Folder {
    std::filesystem::path path;
    // Dereferencing assumes the folder could be made; nothing here handles a failure.
    Folder() : path(*Files::makePrivateTemporaryFolder("velmo-bench-")) {}
    // Uses the overload that reports through an error code, since an exception leaving a
    // destructor would end the program. Both benchmarks declare the folder before the store, so
    // the store is gone by then.
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

void BM_SettingsLoad(benchmark::State& state) {
    Folder folder;
    SettingsStore store(folder.path / "settings.json");
    // Written once before the timed loop, so the loop measures loading alone.
    if (!store.save(manyExtensions())) {
        state.SkipWithError("could not write the settings file");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(store.load());
}
BENCHMARK(BM_SettingsLoad)->Unit(benchmark::kMillisecond);

void BM_SettingsSave(benchmark::State& state) {
    Folder folder;
    SettingsStore store(folder.path / "settings.json");
    // Built outside the loop to keep the cost of making the settings out of the time.
    const VelmoSettings settings = manyExtensions();
    for (auto _ : state) {
        if (!store.save(settings)) {
            state.SkipWithError("could not write the settings file");
            return;
        }
    }
}
BENCHMARK(BM_SettingsSave)->Unit(benchmark::kMillisecond);

} // namespace
