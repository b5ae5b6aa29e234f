#include "Base/Files.h"
#include "Base/Queue.h"
#include "Platform/Linux/LinuxFileEvents.h"
#include "Support/TemporaryFolder.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <thread>

namespace velmo {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class LinuxFileEventsTest : public ::testing::Test {
protected:
    LinuxFileEventsTest() {
        fs::create_directories(folder.path() / "R" / "Extensions");
        root = fs::canonical(folder.path() / "R");
    }
    std::unique_ptr<Platform::FileEventStream> watch() {
        return events.watch(root, queue,
                            [this](Platform::FileEventBatch batch) { batches.push_back(std::move(batch)); });
    }
    // Runs the queue until a batch satisfies `wanted`, for at most a generous while.
    bool waitFor(const std::function<bool(const Platform::FileEventBatch&)>& wanted) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < deadline) {
            queue.runAll();
            if (std::any_of(batches.begin(), batches.end(), wanted)) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
    static std::function<bool(const Platform::FileEventBatch&)> names(const fs::path& path) {
        return [path](const Platform::FileEventBatch& batch) {
            return std::find(batch.paths.begin(), batch.paths.end(), path.string()) != batch.paths.end();
        };
    }

    TemporaryFolder folder;
    fs::path root;
    ManualQueue queue;
    Platform::LinuxFileEvents events;
    std::vector<Platform::FileEventBatch> batches;
};

TEST_F(LinuxFileEventsTest, ReportsChangesAtEveryDepthAndInFoldersMadeLater) {
    auto stream = watch();
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(Files::writeAtomically(root / "settings.json", "{}"));
    EXPECT_TRUE(waitFor(names(root / "settings.json")));
    fs::create_directories(root / "Extensions" / "Foo.zozuvidozi");
    EXPECT_TRUE(waitFor(names(root / "Extensions" / "Foo.zozuvidozi")));
    // The new folder is watched too.
    std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(Files::writeAtomically(root / "Extensions" / "Foo.zozuvidozi" / "Config.yaml", "x: 1\n"));
    EXPECT_TRUE(waitFor(names(root / "Extensions" / "Foo.zozuvidozi" / "Config.yaml")));
}

TEST_F(LinuxFileEventsTest, ARemovedRootIsReportedAndAMissingOneDoesNotStart) {
    auto stream = watch();
    ASSERT_NE(stream, nullptr);
    fs::rename(root, folder.path() / "moved");
    EXPECT_TRUE(waitFor([](const Platform::FileEventBatch& batch) { return batch.rootChanged; }));
    EXPECT_EQ(events.watch(root, queue, [](Platform::FileEventBatch) {}), nullptr);
}

TEST_F(LinuxFileEventsTest, NothingIsDeliveredAfterTheStreamEnds) {
    auto stream = watch();
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(Files::writeAtomically(root / "settings.json", "{}"));
    // Until the reader has posted the batch.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (queue.pendingCount() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    ASSERT_GT(queue.pendingCount(), 0u) << "the write was not reported";
    stream.reset();
    queue.runAll();
    EXPECT_TRUE(batches.empty());
}

} // namespace

} // namespace velmo
