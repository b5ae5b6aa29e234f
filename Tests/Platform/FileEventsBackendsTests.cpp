// The simulated file events held to the ones over inotify: a change below the watched folder comes
// through the watch's queue, named by its path, and a batch still queued when the watch ends is
// never handed on.

#include "Base/Files.h"
#include "Base/Queue.h"
#include "Platform/Linux/LinuxFileEvents.h"
#include "Platform/Sim/SimFileEvents.h"
#include "Support/BackendTest.h"
#include "Support/TemporaryFolder.h"

#include <algorithm>
#include <thread>

namespace velmo {

namespace {

namespace fs = std::filesystem;
using Platform::FileEventBatch;

// Stands in for the other program without touching the disk: only the text of the path goes into
// the batch, so the file need not exist.
struct SimFileEventsBackend {
    static constexpr const char* name = "Sim";
    static std::unique_ptr<SimFileEventsBackend> start(std::string&) {
        return std::make_unique<SimFileEventsBackend>();
    }
    Platform::FileEvents& events() { return sim; }
    // Another program writes the file; its batch is queued.
    void write(const fs::path& root, const fs::path& file) {
        // One path with both flags false, which is what the first test asks of rootChanged and
        // overflow.
        sim.deliver(root, {{file.string()}, false, false});
    }
    // Nothing to wait for: the batch is in the queue by the time write() returns.
    void awaitQueued(ManualQueue&) {}

    Platform::SimFileEvents sim;
};

struct LinuxFileEventsBackend {
    static constexpr const char* name = "Linux";
    static std::unique_ptr<LinuxFileEventsBackend> start(std::string&) {
        return std::make_unique<LinuxFileEventsBackend>();
    }
    Platform::FileEvents& events() { return real; }
    void write(const fs::path&, const fs::path& file) { ASSERT_TRUE(Files::writeAtomically(file, "{}")); }
    // The watch's reader posts its batches to the queue on a thread of its own.
    void awaitQueued(ManualQueue& queue) {
        // Running out of time is not reported here, so callers check for themselves that a batch
        // came.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (queue.pendingCount() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    Platform::LinuxFileEvents real;
};

template <typename Backend> struct FileEventsBackends : BackendTest<Backend> {
    FileEventsBackends() {
        // The folders are made before the watch begins, and canonical() needs them to exist. It
        // resolves symbolic links in the temporary path, because named() compares paths as text
        // and would miss the same file under another spelling.
        fs::create_directories(folder.path() / "R" / "Extensions");
        root = fs::canonical(folder.path() / "R");
    }
    std::unique_ptr<Platform::FileEventStream> watch() {
        // The handler appends to the fixture without a lock, so it has to run on the test's own
        // thread, from the queue.
        return this->backend->events().watch(
            root, queue, [this](FileEventBatch batch) { batches.push_back(std::move(batch)); });
    }
    bool named(const fs::path& path) const {
        return std::any_of(batches.begin(), batches.end(), [&](const FileEventBatch& batch) {
            return std::find(batch.paths.begin(), batch.paths.end(), path.string()) != batch.paths.end();
        });
    }

    TemporaryFolder folder;
    fs::path root;
    ManualQueue queue;
    std::vector<FileEventBatch> batches;
};

using Backends = ::testing::Types<SimFileEventsBackend, LinuxFileEventsBackend>;
TYPED_TEST_SUITE(FileEventsBackends, Backends, BackendName);

TYPED_TEST(FileEventsBackends, AChangeBelowTheRootComesThroughTheQueueNamedByItsPath) {
    auto stream = this->watch();
    ASSERT_NE(stream, nullptr);
    const fs::path file = this->root / "Extensions" / "settings.json";
    this->backend->write(this->root, file);
    this->backend->awaitQueued(this->queue);
    EXPECT_TRUE(this->batches.empty()) << "batches arrive only through the queue";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // One write may come as several batches, and an early one may not name the file yet, so the
    // loop runs the queue and waits again until one does.
    while (!this->named(file) && std::chrono::steady_clock::now() < deadline) {
        this->queue.runAll();
        if (!this->named(file)) this->backend->awaitQueued(this->queue);
    }
    ASSERT_TRUE(this->named(file));
    for (const auto& batch : this->batches) {
        EXPECT_FALSE(batch.rootChanged);
        EXPECT_FALSE(batch.overflow);
    }
}

TYPED_TEST(FileEventsBackends, ABatchStillQueuedWhenTheWatchEndsIsNeverHandedOn) {
    auto stream = this->watch();
    ASSERT_NE(stream, nullptr);
    this->backend->write(this->root, this->root / "settings.json");
    this->backend->awaitQueued(this->queue);
    // Without this check the test would also pass when the change was never noticed.
    ASSERT_GT(this->queue.pendingCount(), 0u);
    // The watch must end before the queue runs; the other way round the batch would rightly be
    // handed on.
    stream.reset();
    this->queue.runAll();
    EXPECT_TRUE(this->batches.empty());
}

} // namespace

} // namespace velmo
