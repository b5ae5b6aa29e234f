#pragma once

// A primary selection whose owner a test changes. Main thread only.

#include "Platform/PrimarySelection.h"

#include <utility>

namespace velmo {

namespace Platform {

class SimPrimarySelection : public PrimarySelection {
public:
    std::int64_t changeCount() override { return count_; }
    std::optional<std::int32_t> ownerProcessIdentifier() override { return owner_; }
    std::optional<std::string> text(std::chrono::milliseconds) override {
        ++textReads_;
        return text_;
    }

    // Another application took the selection.
    void select() { ++count_; }
    // A process selected the text.
    void select(std::int32_t owner, std::optional<std::string> text) {
        ++count_;
        owner_ = owner;
        text_ = std::move(text);
    }
    int textReads() const { return textReads_; }

private:
    std::int64_t count_ = 0;
    std::optional<std::int32_t> owner_;
    std::optional<std::string> text_;
    int textReads_ = 0;
};

} // namespace Platform

} // namespace velmo
