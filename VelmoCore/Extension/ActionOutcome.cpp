/*
 * Builds each ending of a run by wrapping the matching alternative in the outcome's variant,
 * moving texts in.
 */
#include "Extension/ActionOutcome.h"

namespace velmo {

ActionOutcome ActionOutcome::success(std::optional<std::string> result) {
    return {Succeeded{std::move(result)}};
}

ActionOutcome ActionOutcome::failure(std::string message) {
    return {Failed{std::move(message)}};
}

ActionOutcome ActionOutcome::needsSettings() {
    return {NeedsSettings{}};
}

} // namespace velmo
