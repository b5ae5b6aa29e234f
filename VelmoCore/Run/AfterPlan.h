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

// Where a run's effects arrive: the context token they were planned in and the one in effect now,
// the process that was in front when the run began (0: not known) and the one in front now.
struct Arrival {
    std::int64_t issuedIn = 0;
    std::int64_t current = 0;
    std::int32_t startPID = 0;
    std::optional<std::int32_t> frontPID;
};

// What of a plan is applied once it arrives.
struct Delivery {
    std::vector<AfterEffect> effects;
    std::size_t planned = 0;
    bool contextChanged = false;
    // Key presses still reach the application the run began in.
    bool keysStillValid = false;
    // Some planned effects are left out: a script that asked for them learns they were not applied.
    bool dropped() const { return effects.size() < planned; }
};

// The gated plan for an arrival. Keys stay valid only while the application that was in front
// when the run began, known by its process, is still in front.
Delivery deliver(const std::vector<AfterEffect>& planned, const Arrival& arrival);

// The outcome a run ends with: a step of the run that did not happen (`stepFailure`, its reason)
// turns a reported success into a failure with that reason, as the success would be a false claim;
// any other outcome stays as reported.
ActionOutcome settled(const ActionOutcome& reported, const std::optional<std::string>& stepFailure);

} // namespace AfterPlan

} // namespace velmo
