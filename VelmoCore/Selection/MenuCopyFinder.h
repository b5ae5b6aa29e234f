#pragma once

// Which item of an application's menus is its Copy command. The menu that holds both a Command-V
// or Command-X item and the Command-C item (the "fingerprint" of an Edit menu) is trusted first: a
// Command-C item elsewhere is taken only when no menu bears the fingerprint and every menu was
// read. Pure; safe from any thread.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmo {

namespace MenuCopyFinder {

// One menu item as the menu walk read it.
struct Candidate {
    // The shortcut's key character; nothing when the item has none.
    std::optional<std::string> cmdChar;
    // 0 is the command modifier alone; -1 when unreadable.
    int modifiers = -1;
    bool enabled = false;

    friend bool operator==(const Candidate&, const Candidate&) = default;
};

struct FingerprintOutcome {
    enum class Kind { matched, noFingerprint };
    Kind kind = Kind::noFingerprint;
    // With `matched`: the menu's Copy item, nothing when it has no usable one.
    std::optional<std::size_t> index;

    static FingerprintOutcome noFingerprint() { return {}; }
    static FingerprintOutcome matched(std::optional<std::size_t> index) { return {Kind::matched, index}; }
    friend bool operator==(const FingerprintOutcome&, const FingerprintOutcome&) = default;
};

// Enabled, the command modifier alone, the character "c" in either case.
bool isCopyCandidate(const Candidate& candidate);
// Some item, enabled or not, is Command-V or Command-X.
bool hasFingerprint(const std::vector<Candidate>& menu);

std::optional<std::size_t> indexOfCopyItem(const std::vector<Candidate>& menu);
FingerprintOutcome fingerprintOutcome(const std::vector<Candidate>& menu);
// (menu index, item index) of the item to press over menus in menu-bar order; `exhausted` says the
// walk was cut short before the end of the menu bar.
std::optional<std::pair<std::size_t, std::size_t>> copyItem(const std::vector<std::vector<Candidate>>& menus,
                                                            bool exhausted);

} // namespace MenuCopyFinder

} // namespace velmo
