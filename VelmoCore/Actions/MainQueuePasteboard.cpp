/*
 * Runs pasteboard calls on the main queue and hands their answers back to the waiting caller. Each
 * override wraps its call in a closure and passes it to one template, together with the value to
 * return once the time limit runs out. Calls without a result return a dummy true so that they can
 * take the same path.
 */
#include "Actions/MainQueuePasteboard.h"

#include <future>
#include <memory>

namespace velmo {

template <typename T> T MainQueuePasteboard::onMain(std::function<T()> call, T fallback) {
    // Queuing and then waiting here would block the very queue that has to run the task.
    if (main_.isCurrent()) return call();
    // Shared by the task and the caller, so a task that runs after the caller gave up still finds
    // a promise to fulfil.
    auto answer = std::make_shared<std::promise<T>>();
    auto future = answer->get_future();
    main_.async([answer, call = std::move(call)] { answer->set_value(call()); });
    if (future.wait_for(limit_) != std::future_status::ready) return fallback;
    return future.get();
}

std::int64_t MainQueuePasteboard::changeCount() {
    return onMain<std::int64_t>([this] { return pasteboard_.changeCount(); }, -1);
}

std::optional<std::int32_t> MainQueuePasteboard::ownerProcessIdentifier() {
    return onMain<std::optional<std::int32_t>>([this] { return pasteboard_.ownerProcessIdentifier(); },
                                               std::nullopt);
}

std::vector<std::vector<std::string>> MainQueuePasteboard::itemTypes() {
    return onMain<std::vector<std::vector<std::string>>>([this] { return pasteboard_.itemTypes(); }, {});
}

std::optional<std::string> MainQueuePasteboard::data(std::size_t item, const std::string& type) {
    // Item and type are captured by value, since the task may run after the caller's reference is
    // gone.
    return onMain<std::optional<std::string>>([this, item, type] { return pasteboard_.data(item, type); },
                                              std::nullopt);
}

void MainQueuePasteboard::clearContents() {
    (void)onMain<bool>(
        [this] {
            pasteboard_.clearContents();
            return true;
        },
        false);
}

void MainQueuePasteboard::writeItems(std::vector<Platform::PasteboardItemData> items) {
    (void)onMain<bool>(
        [this, items = std::move(items)] {
            pasteboard_.writeItems(items);
            return true;
        },
        false);
}

} // namespace velmo
