#include "Selection/MenuCopyFinder.h"

namespace velmo {

namespace MenuCopyFinder {

namespace {

bool isCommandKey(const Candidate& candidate, char lower) {
    if (candidate.modifiers != 0 || !candidate.cmdChar || candidate.cmdChar->size() != 1) return false;
    char key = (*candidate.cmdChar)[0];
    return key == lower || key == lower - 'a' + 'A';
}

} // namespace

bool isCopyCandidate(const Candidate& candidate) {
    return candidate.enabled && isCommandKey(candidate, 'c');
}

bool hasFingerprint(const std::vector<Candidate>& menu) {
    for (const auto& candidate : menu) {
        if (isCommandKey(candidate, 'v') || isCommandKey(candidate, 'x')) return true;
    }
    return false;
}

std::optional<std::size_t> indexOfCopyItem(const std::vector<Candidate>& menu) {
    for (std::size_t index = 0; index < menu.size(); ++index) {
        if (isCopyCandidate(menu[index])) return index;
    }
    return std::nullopt;
}

FingerprintOutcome fingerprintOutcome(const std::vector<Candidate>& menu) {
    if (!hasFingerprint(menu)) return FingerprintOutcome::noFingerprint();
    return FingerprintOutcome::matched(indexOfCopyItem(menu));
}

std::optional<std::pair<std::size_t, std::size_t>> copyItem(const std::vector<std::vector<Candidate>>& menus,
                                                            bool exhausted) {
    for (std::size_t menu = 0; menu < menus.size(); ++menu) {
        if (!hasFingerprint(menus[menu])) continue;
        // The Edit menu decides, even when its Copy item is unusable.
        if (auto item = indexOfCopyItem(menus[menu])) return std::make_pair(menu, *item);
        return std::nullopt;
    }
    // An unmarked Command-C item is trusted only once every menu was seen.
    if (exhausted) return std::nullopt;
    for (std::size_t menu = 0; menu < menus.size(); ++menu) {
        if (auto item = indexOfCopyItem(menus[menu])) return std::make_pair(menu, *item);
    }
    return std::nullopt;
}

} // namespace MenuCopyFinder

} // namespace velmo
