#pragma once

// A stream of changes below one folder, watched at every depth. Each batch names the changed paths
// in resolved form (symbolic links of the root resolved), says whether the watched folder itself
// was moved or deleted, and whether the system dropped events (then any item may have changed).
// Batches arrive on the queue given to `watch`, never on two threads at once.

#include "Base/Queue.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velmo {

namespace Platform {

struct FileEventBatch {
    std::vector<std::string> paths;
    bool rootChanged = false;
    bool overflow = false;
};

// A running watch; destroying it stops it, after which no batch is delivered.
class FileEventStream {
public:
    virtual ~FileEventStream() = default;
};

class FileEvents {
public:
    using Handler = std::function<void(FileEventBatch)>;

    virtual ~FileEvents() = default;
    // Starts watching `root` (a folder, already resolved) and every folder below it, delivering
    // batches through `queue`. Nothing when the watch cannot start (missing folder, the system's
    // watch limit reached).
    virtual std::unique_ptr<FileEventStream> watch(const std::filesystem::path& root, TaskQueue& queue,
                                                   Handler handler) = 0;
};

} // namespace Platform

} // namespace velmo
