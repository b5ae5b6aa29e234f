#pragma once

// Watches one data root and tells its owner what kind of thing changed in it: the settings file,
// or something in the "Extensions" folder. Paths that do not matter (the program's hidden working
// files, desktop metadata, the cloud drive's conflict copies) are dropped. Changes are collected and handed
// over together once nothing relevant arrived for `debounce` (a trailing debounce); an overflow of
// the system's event queue counts as both kinds. When the watched folder itself is moved or
// deleted, `onRootLost` is called at once, before the changes of that batch are collected.
//
// Thread contract: created, started, stopped and destroyed on the thread that runs `queue`; every
// callback runs on `queue`. After destruction nothing is handed over any more.

#include "Base/Queue.h"
#include "Platform/FileEvents.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string_view>

namespace velmo {

class DirectoryWatcher {
public:
    enum class Change { settings, extensions };
    using Changes = std::set<Change>;
    using ExistenceTest = std::function<bool(std::string_view originalName)>;

    // The root is resolved (symbolic links) when it can be.
    DirectoryWatcher(std::filesystem::path root, std::chrono::nanoseconds debounce, TaskQueue& queue,
                     std::function<void(const Changes&)> onChange, Platform::FileEvents& events);
    ~DirectoryWatcher();
    DirectoryWatcher(const DirectoryWatcher&) = delete;
    DirectoryWatcher& operator=(const DirectoryWatcher&) = delete;

    // True when the watch runs (also when it already ran).
    bool start();
    // Cancels a scheduled hand-over and ends the watch; collected changes are kept for the next
    // start. Safe when stopped.
    void stop();
    bool isRunning() const;

    const std::filesystem::path& root() const { return root_; }
    std::function<void()> onRootLost;

    // The kind of change one path stands for, relative to `root` (no trailing separator). Without
    // an existence test, a conflict copy's original is looked for in root/Extensions.
    static std::optional<Change> classify(std::string_view path, std::string_view root,
                                          const ExistenceTest& originalExists = {});

private:
    struct State;
    void receive(const Platform::FileEventBatch& batch);

    std::filesystem::path root_;
    TaskQueue& queue_;
    Platform::FileEvents& events_;
    std::shared_ptr<State> state_;
};

} // namespace velmo
