#pragma once

// A primary selection whose owner a test changes. Main thread only.

#include "Platform/PrimarySelection.h"

namespace velmo {

namespace Platform {

class SimPrimarySelection : public PrimarySelection {
public:
    std::int64_t changeCount() override { return count_; }
    // Another application took the selection.
    void select() { ++count_; }

private:
    std::int64_t count_ = 0;
};

} // namespace Platform

} // namespace velmo
