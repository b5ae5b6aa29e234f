#pragma once
// Writes each finished sense case to the case store and, in debug mode, to the live debug file
// "sense-live.js": "window.SENSE_LIVE = " and one JSON object with the last 200 debug cases, the
// evidence rules and the time of writing. The selected text reaches the store only in debug mode,
// and then masked when it holds sensitive data.
//
// Thread contract: `record` runs on the caller's thread and never waits for the disk; the live
// list and the live file are touched only on the recorder's own serial queue, one case after
// another in the order recorded. `flush` must not run on that queue or the store's.
#include "Base/JSONValue.h"
#include "Base/Queue.h"
#include "Sense/Facts/SenseRule.h"
#include "Sense/Store/SenseCaseRecord.h"
#include "Sense/Store/SenseCaseRow.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace velmo {

class SenseStore;

class SenseCaseRecorder {
public:
    static constexpr std::size_t liveCount = 200;
    static constexpr std::string_view liveFile = "sense-live.js";
    static std::filesystem::path defaultDirectory(const std::filesystem::path& root) {
        return root / "debug";
    }

    // `store` gives the case store at each case and at `flush`; without one, or when it gives
    // null, cases go only to the live file, in debug mode.
    using StoreSource = std::function<SenseStore*()>;
    // `rules` gives the engine whose rules the live file lists, asked for only when a live file is
    // written (loading the engine costs more than a program that never writes one should pay);
    // without one, or when it gives null, the file lists no rules. Called on the recorder's queue.
    using RulesSource = std::function<std::shared_ptr<SenseRuleEngine>()>;
    SenseCaseRecorder(std::filesystem::path directory, StoreSource store, RulesSource rules);
    ~SenseCaseRecorder();
    SenseCaseRecorder(const SenseCaseRecorder&) = delete;
    SenseCaseRecorder& operator=(const SenseCaseRecorder&) = delete;

    void record(const SenseCaseRecord& record, bool debug);
    // Waits for every live-file write queued so far, then for the store's queue.
    void flush();

    // The store row of a case.
    static SenseCaseRow row(const SenseCaseRecord& record, bool debug);
    // The cases of a live file's text; empty for anything unreadable.
    static std::vector<JSONValue> readLive(std::string_view text);

private:
    void update(JSONValue caseObject);

    const std::filesystem::path directory_;
    const StoreSource store_;
    const RulesSource rules_;
    std::optional<std::vector<JSONValue>> live_; // only on queue_
    SerialQueue queue_;                          // last: stops before the rest goes
};

} // namespace velmo
