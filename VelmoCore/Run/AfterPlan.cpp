/*
 * Turns a finished run into an ordered list of effects and cuts that list down when the selection
 * it was planned for has changed. effects makes the plan from the outcome and the after step;
 * deliver later compares the context tokens and processes and passes the plan through gated. Both
 * gated and staleFiltered use one filter, which keeps, converts or drops each effect. Nothing is
 * applied here.
 */
#include "Run/AfterPlan.h"

#include "Base/Text.h"
#include "Locale/L10n.h"

namespace velmo {

namespace AfterPlan {

namespace {

// The result text is left on the pasteboard and the bar says so.
std::vector<AfterEffect> copiedNotice(const std::string& result) {
    return {AfterEffect::copyText(result), AfterEffect::showText(L10n::t("action.copied"))};
}

// A paste without a restore leaves its text on the pasteboard anyway, so it survives as a copy.
std::optional<AfterEffect> withoutSelection(const AfterEffect& effect, bool keepKeyPresses) {
    if (effect.isSafeWhenStale()) return effect;
    // Key presses act on whatever is in front, so they survive only when the caller vouches for
    // the application.
    if (keepKeyPresses && effect.get<AfterEffect::PressKeys>()) return effect;
    if (const auto* paste = effect.get<AfterEffect::PasteText>(); paste && !paste->restore)
        return AfterEffect::copyText(paste->text);
    // Whatever passed none of the tests is dropped, such as a paste that would put the old
    // pasteboard back.
    return std::nullopt;
}

// Keeps the order of the survivors, and may return an empty list although effects never does.
std::vector<AfterEffect> filtered(const std::vector<AfterEffect>& effects, bool keepKeyPresses) {
    std::vector<AfterEffect> kept;
    for (const AfterEffect& effect : effects) {
        if (auto survivor = withoutSelection(effect, keepKeyPresses)) kept.push_back(std::move(*survivor));
    }
    return kept;
}

} // namespace

std::vector<AfterEffect> effects(std::optional<AfterStep> after, const ActionOutcome& outcome,
                                 const std::string& fullText, bool canPaste, bool restorePasteboard) {
    // The failure message and the settings page of needs-settings are the controller's business.
    const auto* success = outcome.get<ActionOutcome::Succeeded>();
    if (!success) return {AfterEffect::failure()};
    // A missing result and an empty one are treated alike: the result steps below then only report
    // success and leave the pasteboard untouched.
    const std::string result = success->result.value_or(std::string());
    if (!after) return {AfterEffect::success()};

    switch (*after) {
    case AfterStep::cut:
        return {AfterEffect::pressCut(), AfterEffect::success()};
    case AfterStep::copy:
        return {AfterEffect::pressCopy(), AfterEffect::success()};
    case AfterStep::paste:
        return {AfterEffect::pressPaste(), AfterEffect::success()};
    case AfterStep::pastePlain:
        return {AfterEffect::pastePlain(), AfterEffect::success()};
    case AfterStep::duradorAppear:
        return {AfterEffect::reappear()};
    case AfterStep::copySelection:
        return {AfterEffect::copyText(fullText), AfterEffect::success()};
    case AfterStep::showStatus:
        return {AfterEffect::success()};
    case AfterStep::copyResult:
        if (result.empty()) return {AfterEffect::success()};
        return copiedNotice(result);
    case AfterStep::pasteResult:
        if (result.empty()) return {AfterEffect::success()};
        // Without an editable selection the result is copied and announced instead, so it is not
        // lost.
        if (canPaste) return {AfterEffect::pasteText(result, restorePasteboard), AfterEffect::success()};
        return copiedNotice(result);
    case AfterStep::showResult:
        if (result.empty()) return {AfterEffect::success()};
        return {AfterEffect::copyText(result), AfterEffect::showText(truncated(result))};
    case AfterStep::previewResult:
        if (result.empty()) return {AfterEffect::success()};
        // The preview gets both texts: the shortened one to show and the full one beside it.
        return {AfterEffect::copyText(result), AfterEffect::previewText(truncated(result), result, canPaste)};
    }
    return {AfterEffect::success()};
}

// For 5,000 characters the head holds 161, which is over 160, so the first 160 and the ellipsis
// are returned. Exactly 160 characters come back unchanged.
std::string truncated(const std::string& text) {
    // Counting stops one past the limit: a long result is not walked to its end.
    std::string head = Text::graphemePrefix(text, displayLimit + 1);
    if (Text::graphemeCount(head) <= displayLimit) return text;
    return Text::graphemePrefix(head, displayLimit) + "\u2026";
}

std::vector<AfterEffect> staleFiltered(const std::vector<AfterEffect>& effects) {
    return filtered(effects, false);
}

std::vector<AfterEffect> gated(const std::vector<AfterEffect>& effects, std::int64_t issuedIn,
                               std::int64_t current, bool keysStillValid) {
    // With an unchanged token keysStillValid has no say and the plan passes whole.
    if (issuedIn == current) return effects;
    return filtered(effects, keysStillValid);
}

Delivery deliver(const std::vector<AfterEffect>& planned, const Arrival& arrival) {
    Delivery delivery;
    // Counted before the filter so that dropped can compare. A paste turned into a copy still
    // counts as one effect and is not reported as dropped.
    delivery.planned = planned.size();
    delivery.contextChanged = arrival.issuedIn != arrival.current;
    // An unknown start process (0) never validates keys, and an absent frontPID never equals a
    // number.
    delivery.keysStillValid = arrival.startPID != 0 && arrival.frontPID == arrival.startPID;
    delivery.effects = gated(planned, arrival.issuedIn, arrival.current, delivery.keysStillValid);
    return delivery;
}

ActionOutcome settled(const ActionOutcome& reported, const std::optional<std::string>& stepFailure) {
    if (stepFailure && reported.get<ActionOutcome::Succeeded>()) return ActionOutcome::failure(*stepFailure);
    return reported;
}

} // namespace AfterPlan

} // namespace velmo
