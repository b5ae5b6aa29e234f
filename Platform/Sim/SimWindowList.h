#pragma once

// A window list and a front application that a test sets; counts the listings. Main thread only.

#include "Platform/WindowList.h"

#include <utility>

namespace velmo {

namespace Platform {

class SimWindowList : public WindowList {
public:
    std::vector<ListedWindow> onScreenWindows() override {
        ++listings_;
        return windows_;
    }

    void setWindows(std::vector<ListedWindow> windows) { windows_ = std::move(windows); }
    int listings() const { return listings_; }

private:
    std::vector<ListedWindow> windows_;
    int listings_ = 0;
};

} // namespace Platform

} // namespace velmo
