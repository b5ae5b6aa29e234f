#pragma once
// What sense mode could suggest for a selection: the nineteen fixed everyday tasks (each backed by
// a built-in action where one exists) and every runnable extension action, each described in one
// line for the remote judge; the pool cut for the action question; the few candidates that get a
// yes-or-no question of their own. And which actions send the selected text out of the machine,
// which a guarded selection must not run. Pure.
#include "Actions/ActionItem.h"
#include "Sense/Classifier/SenseCandidate.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace velmo {

namespace SensePool {
inline constexpr std::size_t maxQuestionPool = 254;

// Tasks first, then the extension actions in list order. The three maps are keyed by extension
// package identifier and come from the store's cached index.
std::vector<SenseCandidate> candidates(const std::vector<ActionItem>& actions,
                                       const std::set<std::string>& disabledIDs,
                                       const std::map<std::string, std::string>& storeCategories,
                                       const std::map<std::string, std::string>& storeDescriptions,
                                       const std::map<std::string, std::vector<std::string>>& storeIntents);
// Candidates with an action first, then the rest; at most 254.
std::vector<SenseCandidate> questionPool(const std::vector<SenseCandidate>& candidates);
// At most three keys of candidates with an action, recently run actions first.
std::vector<std::string> noulKeys(const std::vector<SenseCandidate>& candidates,
                                  const std::vector<std::string>& recentActions);
} // namespace SensePool

namespace SenseGuard {
// Whether running the action sends the selected text out: search, links and every extension kind
// but key presses and no-ops.
bool isOutbound(const ActionKind& kind);
} // namespace SenseGuard

} // namespace velmo
