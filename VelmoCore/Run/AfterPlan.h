#pragma once

// How a finished action ends: its outcome, and the plan of effects the controller then applies in
// order (pasteboard, bar texts, key presses, feedback). Runners never decide effects themselves;
// the plan does, and a plan for a selection that is gone by the time the run ends is cut down to
// what is still safe.
//
// Thread contract: plain values and pure functions (the "copied" notice is looked up through the
// shared localiser each time); safe from any thread.

#include "Extension/ActionOutcome.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

namespace AfterPlan {

// Characters of a result shown in the bar before it is cut.
inline constexpr std::size_t displayLimit = 160;

// The effects of a finished run, never empty. `canPaste`: the selection is editable;
// `restorePasteboard`: the action's own flag for pastes made for it.
std::vector<AfterEffect> effects(std::optional<AfterStep> after, const ActionOutcome& outcome,
                                 const std::string& fullText, bool canPaste, bool restorePasteboard);

// More than displayLimit characters: the first displayLimit and "…".
std::string truncated(const std::string& text);

// What may still be applied without the selection and the application the run began in.
std::vector<AfterEffect> staleFiltered(const std::vector<AfterEffect>& effects);

// The effects to apply: all of them while the context token is unchanged; otherwise the stale
// subset, keeping key presses while they still reach the application that was in front.
std::vector<AfterEffect> gated(const std::vector<AfterEffect>& effects, std::int64_t issuedIn,
                               std::int64_t current, bool keysStillValid);

} // namespace AfterPlan

} // namespace velmo
