#pragma once

// An in-memory hot-key table: registrations, combinations another program holds, scriptable
// installation failure, and a press a test makes. As the real backends, it refuses a key code no
// key carries: one past the program's virtual key codes (0 to 127). Main thread only.

#include "Platform/GlobalHotKeys.h"

#include <map>
#include <utility>
#include <vector>

namespace velmo {

namespace Platform {

class SimGlobalHotKeys : public GlobalHotKeys {
public:
    using Combination = std::pair<std::uint32_t, Modifiers>; // key code, modifiers

    int installPressHandler(std::function<void()> handler) override;
    Expected<std::uint64_t, int> registerHotKey(std::uint32_t keyCode, Modifiers modifiers) override;
    void unregisterHotKey(std::uint64_t registration) override;

    // The status of a registration refused because another program holds the combination.
    static constexpr int alreadyHeld = -9878;
    // The status of a registration refused because no key carries the key code.
    static constexpr int noSuchKey = -50;
    static constexpr std::uint32_t lastKeyCode = 127;

    void setHeldElsewhere(std::vector<Combination> combinations) { heldElsewhere_ = std::move(combinations); }
    void setInstallStatus(int status) { installStatus_ = status; }
    // The user presses the combination: the handler runs when it is registered. True when it ran.
    bool press(std::uint32_t keyCode, Modifiers modifiers);
    std::size_t registrationCount() const { return registrations_.size(); }

private:
    std::function<void()> handler_;
    std::map<std::uint64_t, Combination> registrations_;
    std::vector<Combination> heldElsewhere_;
    std::uint64_t nextRegistration_ = 1;
    int installStatus_ = 0;
};

} // namespace Platform

} // namespace velmo
