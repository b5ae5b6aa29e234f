#pragma once

// The general pasteboard for callers on other threads, such as extension scripts on their hosts'
// queues: every call is carried out on the main queue, where the desktop's pasteboard lives, and
// the caller waits for its answer. A call made on the main queue itself goes straight through. A
// main queue that does not answer within the time limit (it may be waiting for that very script)
// gives the caller an empty answer instead of a deadlock: a change count of -1, no types, no
// data, and writes left undone.
//
// Thread contract: safe from any thread; the wrapped pasteboard and the main queue must outlive it.

#include "Base/Queue.h"
#include "Platform/Pasteboard.h"

#include <chrono>
#include <functional>

namespace velmo {

class MainQueuePasteboard : public Platform::Pasteboard {
public:
    static constexpr std::chrono::milliseconds defaultLimit{2000};

    MainQueuePasteboard(Platform::Pasteboard& pasteboard, TaskQueue& main,
                        std::chrono::milliseconds limit = defaultLimit)
        : pasteboard_(pasteboard), main_(main), limit_(limit) {}

    std::int64_t changeCount() override;
    std::optional<std::int32_t> ownerProcessIdentifier() override;
    std::vector<std::vector<std::string>> itemTypes() override;
    std::optional<std::string> data(std::size_t item, const std::string& type) override;
    void clearContents() override;
    void writeItems(std::vector<Platform::PasteboardItemData> items) override;
    // Scripts read the pasteboard when they need it and never watch it: nothing is told here (the
    // wrapped pasteboard's own watcher stays as it is).
    void setOnChange(std::function<void()>) override {}

private:
    template <typename T> T onMain(std::function<T()> call, T fallback);

    Platform::Pasteboard& pasteboard_;
    TaskQueue& main_;
    std::chrono::milliseconds limit_;
};

} // namespace velmo
