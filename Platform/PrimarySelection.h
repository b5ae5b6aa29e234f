#pragma once

// A count that moves each time the session's primary selection (what is selected anywhere, as
// opposed to what was copied) gets a new owner. Some applications keep offering the old text after
// the user deselects, so only a change of the count says that a new selection was made. Main thread
// only.

#include <cstdint>

namespace velmo {

namespace Platform {

class PrimarySelection {
public:
    virtual ~PrimarySelection() = default;
    virtual std::int64_t changeCount() = 0;
};

} // namespace Platform

} // namespace velmo
