#pragma once

// Whether an automatic copy may replace what is on the pasteboard now: never for sensitive text,
// never over something the user copied recently; whether the content it replaces is kept for an
// undo, and for how long that undo is offered. Pure; the tracker changes only itself. Instants are
// nanoseconds of the monotonic clock, compared as integers.

#include "Base/Time.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace velmo {

namespace SmartCopy {

// A user copy younger than this is never overwritten.
inline constexpr std::chrono::seconds protectWindow{30};
// How long after an automatic copy its undo is possible.
inline constexpr std::chrono::seconds undoWindow{3};
// The longest text the sensitivity test inspects when asked to stop somewhere.
inline constexpr std::size_t maxInspectedLength = 20000;

// What the controller knows of the pasteboard's changes: the count last seen, when someone else
// last changed it, and the count the program's own last write produced.
struct Tracker {
    std::int64_t lastCount = 0;
    std::optional<Time::Nanoseconds> changedAt;
    std::optional<std::int64_t> ownCount;

    Tracker() = default;
    explicit Tracker(std::int64_t count) : lastCount(count) {}

    // A count read by the pasteboard watch.
    void observe(std::int64_t count, Time::Nanoseconds now);
    // The program's own automatic copy just wrote the pasteboard.
    void markOwn(std::int64_t count);
    // The program finished its own use of the pasteboard and the count moved because of it. A run of
    // own writes stays the program's own; a user copy seen in between is not absorbed.
    void absorb(std::int64_t count);
    // A restore done for the user (an undo) counts as a fresh user change.
    void noteUserRestore(std::int64_t count, Time::Nanoseconds now);

    friend bool operator==(const Tracker&, const Tracker&) = default;
};

struct Clipboard {
    bool isEmpty = false;
    bool concealed = false; // holds one of the hidden pasteboard types
    bool sensitive = false;
    friend bool operator==(const Clipboard&, const Clipboard&) = default;
};

struct Copy {
    bool keepUndo = false; // the current content is worth keeping so that the copy can be undone
    friend bool operator==(const Copy&, const Copy&) = default;
};
struct SkipSensitive {
    friend bool operator==(const SkipSensitive&, const SkipSensitive&) = default;
};
struct SkipRecentCopy {
    friend bool operator==(const SkipRecentCopy&, const SkipRecentCopy&) = default;
};
using Decision = std::variant<Copy, SkipSensitive, SkipRecentCopy>;

Decision decide(const Tracker& tracker, std::int64_t currentCount, Time::Nanoseconds now,
                bool selectionSensitive, const Clipboard& clipboard);

// False for no text or an empty one; true for a text of more characters than a given limit (too long
// to inspect counts as sensitive); otherwise whether the sense facts of the text find sensitive data.
bool isSensitive(const std::optional<std::string>& text, std::optional<std::size_t> inspectLimit);

// While less than `undoWindow` has passed since the copy.
bool canUndo(Time::Nanoseconds copiedAt, Time::Nanoseconds now);

} // namespace SmartCopy

} // namespace velmo
