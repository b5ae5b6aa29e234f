/*
 * Holds typed items in memory and moves the change count on each clear, write or outside copy.
 * Only the outside copy calls the change callback.
 */
#include "Platform/Sim/SimPasteboard.h"

namespace velmo {

namespace Platform {

std::vector<std::vector<std::string>> SimPasteboard::itemTypes() {
    std::vector<std::vector<std::string>> types;
    for (const auto& item : items_) {
        auto& list = types.emplace_back();
        for (const auto& [type, bytes] : item)
            list.push_back(type);
    }
    return types;
}

std::optional<std::string> SimPasteboard::data(std::size_t item, const std::string& type) {
    // Unanswered types still appear among the item types; only their data is missing.
    if (item >= items_.size() || unanswered_.count(type) != 0) return std::nullopt;
    for (const auto& [itemType, bytes] : items_[item]) {
        if (itemType == type) return bytes;
    }
    return std::nullopt;
}

void SimPasteboard::clearContents() {
    items_.clear();
    ++changeCount_;
}

void SimPasteboard::writeItems(std::vector<PasteboardItemData> items) {
    // Appends, so replacing the contents takes a clear first, and the pair moves the change count
    // by 2.
    items_.insert(items_.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    ++writeCount_;
    ++changeCount_;
}

void SimPasteboard::copyFromElsewhere(std::vector<PasteboardItemData> items) {
    items_ = std::move(items);
    ++changeCount_;
    // Called last, so the callback sees the new items and count.
    if (onChange_) onChange_();
}

} // namespace Platform

} // namespace velmo
