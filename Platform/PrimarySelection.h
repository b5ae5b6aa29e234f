#pragma once

// A count that moves each time the session's primary selection (what is selected anywhere, as
// opposed to what was copied) gets a new owner. Some applications keep offering the old text after
// the user deselects, so only a change of the count says that a new selection was made. Main thread
// only.

#include "Base/Expected.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace velmo {

namespace Platform {

// Why the selection gave no text.
enum class SelectionTextFailure {
    unreadable, // no owner, no text, or no answer in time
    tooLarge,   // more bytes than the reader takes
};

class PrimarySelection {
public:
    virtual ~PrimarySelection() = default;
    virtual std::int64_t changeCount() = 0;
    // The process that owns the selection now; nothing when nobody does or it cannot be told.
    virtual std::optional<std::int32_t> ownerProcessIdentifier() = 0;
    // The selected text as UTF-8, waiting at most `timeout` for the owner's answer (and for each
    // part of an answer sent in parts). An owner sending more than `largest` bytes is too large,
    // told as soon as they have come, not after the rest.
    virtual Expected<std::string, SelectionTextFailure> text(std::chrono::milliseconds timeout,
                                                             std::size_t largest) = 0;
};

} // namespace Platform

} // namespace velmo
