#pragma once

// An in-memory pasteboard: items with typed data, a change count that moves on every change,
// types whose owner never answers, and a way for a test to copy as the user would.
// Main thread only, as the real one.

#include "Platform/Pasteboard.h"

#include <set>

namespace velmo {

namespace Platform {

class SimPasteboard : public Pasteboard {
public:
    std::int64_t changeCount() override { return changeCount_; }
    std::optional<std::int32_t> ownerProcessIdentifier() override { return owner_; }
    std::vector<std::vector<std::string>> itemTypes() override;
    std::optional<std::string> data(std::size_t item, const std::string& type) override;
    void clearContents() override;
    void writeItems(std::vector<PasteboardItemData> items) override;
    void setOnChange(std::function<void()> onChange) override { onChange_ = std::move(onChange); }

    // What the pasteboard holds, types in the order they were set.
    const std::vector<PasteboardItemData>& items() const { return items_; }
    // Another program's copy: clears and writes in one change, which is told.
    void copyFromElsewhere(std::vector<PasteboardItemData> items);
    // Declared types whose data the owner never gives.
    void setUnanswered(std::set<std::string> types) { unanswered_ = std::move(types); }
    int writeCount() const { return writeCount_; }
    // Whom the next changes are told to come from; the program's own writes leave it as it is.
    void setOwner(std::optional<std::int32_t> owner) { owner_ = owner; }

private:
    std::vector<PasteboardItemData> items_;
    std::set<std::string> unanswered_;
    std::int64_t changeCount_ = 0;
    std::optional<std::int32_t> owner_;
    int writeCount_ = 0;
    std::function<void()> onChange_;
};

} // namespace Platform

} // namespace velmo
