#pragma once

// Records the events the key sender posts and the holds between them, with a scriptable front
// application and key codes that cannot be made into events. A code past the keyboard's virtual
// key codes is never made, as no key carries it. Main thread only.

#include "Platform/KeyEventPoster.h"

#include <optional>
#include <set>
#include <vector>

namespace velmo {

namespace Platform {

class SimKeyEventPoster : public KeyEventPoster {
public:
    struct Posted {
        KeyEventStep step;
        std::uint32_t marker = 0;
        KeyEventDestination destination = KeyEventDestination::session;
        std::int32_t processIdentifier = 0;
        friend bool operator==(const Posted&, const Posted&) = default;
    };
    // One entry per posted event or hold, in order; a hold has `holdMilliseconds` set.
    struct Entry {
        std::optional<Posted> posted;
        std::int64_t holdMilliseconds = 0;
    };

    // The highest of the program's virtual key codes.
    static constexpr std::uint16_t lastKeyCode = 127;

    std::int32_t frontProcessIdentifier() override { return front_; }
    bool post(const KeyEventStep& step, std::uint32_t marker, KeyEventDestination destination,
              std::int32_t processIdentifier) override;
    void hold(std::int64_t milliseconds) override { entries_.push_back({std::nullopt, milliseconds}); }

    void setFrontProcessIdentifier(std::int32_t pid) { front_ = pid; }
    void setUnmakeable(std::set<std::uint16_t> keyCodes) { unmakeable_ = std::move(keyCodes); }
    const std::vector<Entry>& entries() const { return entries_; }
    // The posted events only.
    std::vector<Posted> posted() const;

private:
    std::int32_t front_ = 0;
    std::set<std::uint16_t> unmakeable_;
    std::vector<Entry> entries_;
};

} // namespace Platform

} // namespace velmo
