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
    Expected<std::string, SelectionTextFailure> text(std::chrono::milliseconds,
                                                     std::size_t largest) override {
        ++textReads_;
        if (!text_) return unexpected(failure_);
        if (text_->size() > largest) return unexpected(SelectionTextFailure::tooLarge);
        return *text_;
    }

    // Another application took the selection.
    void select() { ++count_; }
    // A process selected the text.
    void select(std::int32_t owner, std::string text) {
        ++count_;
        owner_ = owner;
        text_ = std::move(text);
    }
    // A process selected text that cannot be read.
    void select(std::int32_t owner, SelectionTextFailure failure) {
        ++count_;
        owner_ = owner;
        text_.reset();
        failure_ = failure;
    }
    int textReads() const { return textReads_; }

private:
    std::int64_t count_ = 0;
    std::optional<std::int32_t> owner_;
    std::optional<std::string> text_;
    SelectionTextFailure failure_ = SelectionTextFailure::unreadable;
    int textReads_ = 0;
};

} // namespace Platform

} // namespace velmo
