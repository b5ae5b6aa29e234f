// A session's start, the presentation of its outcome (the merged bar, the finder dot, the basic
// bar or the summon dot), what it records (case, log, learning, the session record) and the
// learning from the user's first reaction.

#include "VelmoLogic/Controller/SenseSessionPresenter.h"

#include "Base/UUID.h"
#include "Locale/L10n.h"
#include "Locale/Localizer.h"
#include "Sense/Classifier/IntentName.h"
#include "Sense/Classifier/SenseIntentClassifier.h"
#include "Sense/Store/SenseProposals.h"
#include "Sense/Store/SenseStore.h"

#include <algorithm>

namespace velmo {

namespace {

// Builds the reason's display text by recording one entry in a throwaway log and reading it back,
// so the host's decision log gains nothing. The entry's outcome is quiet even when the session has
// suggestions, because just the wording of the reason is wanted.
std::string resultText(const SenseReason& reason, Time::SystemTime now) {
    SenseLog log;
    log.record(std::nullopt, SenseOutcome::quiet(), reason, std::nullopt, now);
    return log.entries.front().resultText(Localizer::shared(),
                                          [](const std::string& id) { return IntentName::sentence(id); });
}

SenseChipKind chipKind(SenseChip::Kind kind) {
    switch (kind) {
    case SenseChip::Kind::math:
        return SenseChipKind::math;
    case SenseChip::Kind::color:
        return SenseChipKind::color;
    case SenseChip::Kind::unit:
        return SenseChipKind::unit;
    case SenseChip::Kind::timeZone:
        return SenseChipKind::timeZone;
    case SenseChip::Kind::count:
        return SenseChipKind::count;
    }
    // Reached when no case matched. Each case above returns by itself, so a new chip kind without
    // its own case would end up here as math.
    return SenseChipKind::math;
}

} // namespace

// Keeps references, not copies: the link, the decision and the circles must outlive the presenter,
// and the destructor still reaches through the link.
SenseSessionPresenter::SenseSessionPresenter(SenseRoadLink& link, SenseSessionDecision& decision,
                                             SenseSessionCircles& circles)
    : link_(link), decision_(decision), circles_(circles) {}

SenseSessionPresenter::~SenseSessionPresenter() {
    // The dot's handler captures `this`. Its weak check follows the link's alive flag, not this
    // object's lifetime, so the handler is cleared here before the presenter goes.
    link_.services().summonDot.onSummon = nullptr;
}

// Clears the two flags and leaves `look_` in place. A stale look does no harm to another text,
// since `firstLook` compares the text before handing it out.
void SenseSessionPresenter::resetForSelection() {
    basicShown_ = false;
    basicOffered_ = false;
}

// MARK: Session

void SenseSessionPresenter::startSession(const SenseSessionStart& start) {
    auto* c = link_.host();
    if (!c || c->state.contextToken() != start.contextToken) return;
    const auto* first = firstLook(start.context);
    if (c->settings().sense.enabled && !start.guarded && first) {
        std::weak_ptr<bool> alive = link_.alive();
        // The facts are copied because `first` points into `look_`, which the next `look`
        // replaces, while the decision may answer after that.
        const auto facts = first->facts;
        decision_.decide(start.context, facts, start.matches,
                         [this, alive, start](SenseSessionDecision::Result result) {
                             if (!alive.expired()) presentSenseOutcome(result, start);
                         });
        return;
    }
    // Sense switched off, a guarded selection or no look at this text: the outcome is presented
    // without a decision, which leaves the basic bar or the summon dot unless the decision object
    // still reports a missing intent.
    presentSenseOutcome(std::nullopt, start);
}

void SenseSessionPresenter::presentSenseOutcome(const std::optional<SenseSessionDecision::Result>& result,
                                                const SenseSessionStart& start) {
    auto* c = link_.host();
    // Checked again although `startSession` did so: the selection may have changed while the
    // decision was running.
    if (!c || c->state.contextToken() != start.contextToken) return;
    const auto& sense = c->settings().sense;
    const auto* first = firstLook(start.context);
    const auto& context = start.context;

    if (sense.enabled && !start.guarded && first) {
        std::weak_ptr<bool> alive = link_.alive();
        // Handed over before anything is shown; the branches below run it after their bar is up,
        // and the summon dot leaves it for `showBarFromSummonDot`. It captures copies of
        // everything it needs, since `first` and `result` may be gone by then.
        circles_.setPendingCircles([this, alive, context, facts = first->facts,
                                    report = result ? result->report : std::nullopt, matches = start.matches,
                                    appearance = start.appearance] {
            if (!alive.expired()) circles_.showIntentCircles(context, facts, report, matches, appearance);
        });
    }

    std::vector<BarItem> basic;
    if (start.basicBar) {
        basic = c->settings().appearance.startExpanded ? c->state.shown().fullItems
                                                       : basicBarItems(start.matches, context);
        const auto* chip = first ? std::get_if<SenseChip>(&first->s0) : nullptr;
        // A count answer goes in front of a basic bar that already has items. If the bar is empty
        // it stays empty, so a count alone does not open one.
        if (!basic.empty() && chip && chip->kind == SenseChip::Kind::count)
            basic.insert(basic.begin(), answerChipItem(*chip, context));
    }
    // Differs from `basicShown_` later on: expanding the bar clears `basicShown_`, while this one
    // stays true until the next selection or outcome.
    basicOffered_ = !basic.empty();

    const std::vector<std::string> ids = result ? result->ids : std::vector<std::string>{};
    std::vector<ActionRegistry::AvailableMatch> picks;
    // Picks follow the order of the matches, not of the ids, and an id without a match drops out.
    // With ids {b, x, a} and matches a, b, c the picks are a, b.
    for (const auto& entry : start.matches)
        if (std::find(ids.begin(), ids.end(), entry.item.id) != ids.end()) picks.push_back(entry);
    std::vector<BarItem> pickItems;
    std::vector<std::string> pickIDs;
    std::vector<std::string> pickTitles;
    for (const auto& entry : picks) {
        auto item = c->clicks.makeBarItem(entry.item, entry.match, context, true);
        item.isShining = true;
        // A pick counts as recommended when the basic bar does not hold the same action already.
        // With picks a, b and a basic bar holding a, just b is marked.
        item.isRecommended = std::none_of(
            basic.begin(), basic.end(), [&entry](const BarItem& other) { return other.id == entry.item.id; });
        pickIDs.push_back(entry.item.id);
        pickTitles.push_back(entry.item.title);
        pickItems.push_back(std::move(item));
    }

    // Everything recorded below needs a reason. A session that skipped the decision passes through
    // here without a case, a log entry or anything to learn from.
    if (result && result->reason) {
        const auto now = c->desk.clock.now();
        const auto& reason = *result->reason;
        const auto text = resultText(reason, now);
        if (c->debug.enabled()) {
            SenseTexts::Outcome outcome{
                text, result->ms, pickTitles, !basic.empty(), decision_.stoppedAtJudge(), false, {}};
            if (const auto& info = circles_.circlesInfo())
                outcome.circleLines = {SenseSessionCircles::circlesDebugLine(*info)};
            c->debug.logOutcome(outcome);
        }
        const std::string sessionKey = LibraryUUID::make();
        // The word follows `ids`, the decision's own answer, and is tested before the reason's
        // kind. The log entry further down follows `pickIDs`, the ones that became items.
        std::string decision = !ids.empty()                                       ? "suggest"
                               : reason.kind == SenseReason::Kind::localNoAction  ? "certainNoAction"
                               : reason.kind == SenseReason::Kind::localUndecided ? "pass"
                                                                                  : "quiet";
        std::string reasonText = text;
        // An offered basic bar takes over the decision word, and the first word moves into the
        // reason so it is not lost: "quiet" with text T becomes decision "basicBar" and reason
        // "quiet · T".
        if (basicOffered_) {
            reasonText = decision + " · " + text;
            decision = "basicBar";
        }
        SenseCaseRecord record;
        record.date = now;
        record.app = context.appName.value_or("?");
        record.text = context.text;
        if (result->report) {
            record.signals = result->report->signals;
            record.intents = result->report->intents;
            record.verdicts = result->report->verdicts;
            if (result->report->certain) record.intent = std::string(rawValue(*result->report->certain));
        }
        record.decision = decision;
        record.actions = ids;
        record.reason = reasonText;
        record.ms = result->ms;
        record.signature = result->signature ? result->signature->key : "";
        record.chatgpt = decision_.chatGPTInfo();
        record.actionPick = decision_.actionPick();
        record.circles = circles_.circlesInfo();
        // The same key goes to `rememberPresented` below, which ties the stored case to what is
        // remembered of this presentation.
        record.session = sessionKey;
        if (first) record.sensitive = first->facts.sensitive;
        if (link_.services().cases) link_.services().cases->record(record, c->debug.enabled());

        c->decisionLog.record(context.appName,
                              pickIDs.empty() ? SenseOutcome::quiet() : SenseOutcome::suggested(pickIDs),
                              reason, result->ms, now);

        decision_.rememberPresented(*result, pickIDs, sessionKey, now);
    }

    const auto& appearance = start.appearance;
    // The branches are tried in order of weight: picks, then a missing intent, then the basic bar,
    // then the summon dot. One at most is taken, so picks win even when the decision also reports
    // something missing.
    if (!pickItems.empty()) {
        c->state.shown().level = SenseLevel::chip;
        basicShown_ = !basic.empty();
        auto items = pickItems;
        // Adds the basic items that are not picks already, so an action appears once and keeps its
        // shining version. Picks {b} and basic {a, b, more} give b, a, more before sorting.
        for (auto& item : basic)
            if (std::find(pickIDs.begin(), pickIDs.end(), item.id) == pickIDs.end()) items.push_back(item);
        std::vector<std::string> itemIDs;
        std::vector<std::string> matchIDs;
        for (const auto& item : items)
            itemIDs.push_back(item.id);
        for (const auto& entry : start.matches)
            matchIDs.push_back(entry.item.id);
        std::vector<BarItem> sorted;
        // Each position is an index into `items`, because `itemIDs` was filled from it in the same
        // order. Changing `items` between the two steps would break that match.
        for (auto position : SenseTexts::matchOrder(itemIDs, matchIDs))
            sorted.push_back(items[position]);
        c->bar.show(std::move(sorted), c->settings().showLabels, appearance, start.rect);
        circles_.runPendingCircles();
    } else if (decision_.missing()) {
        const auto missing = *decision_.missing();
        // Read before `basic` is moved into the call below; afterwards its contents can no longer
        // be relied on.
        const bool hasBasic = !basic.empty();
        basicShown_ = hasBasic;
        circles_.showFinderDot(missing.intentID, missing.alsoPossible, context, appearance, std::move(basic),
                               start.rect);
        // Without a basic bar there is just the finder dot, and the pending circles are not
        // started from here.
        if (hasBasic) circles_.runPendingCircles();
    } else if (!basic.empty()) {
        c->state.shown().level = SenseLevel::chip;
        basicShown_ = true;
        c->bar.show(std::move(basic), c->settings().showLabels, appearance, start.rect);
        circles_.runPendingCircles();
    } else if (sense.enabled && sense.showDot) {
        showSummonDot(start);
    }
}

void SenseSessionPresenter::showSummonDot(const SenseSessionStart& start) {
    auto* c = link_.host();
    if (!c) return;
    // The wait is measured from the session's start, so time spent deciding counts towards it.
    // With a delay of 600 ms, a decision that took 250 ms leaves 350 ms to wait, and one that took
    // 700 ms shows the dot at once.
    const auto elapsed = std::chrono::nanoseconds(c->desk.clock.continuousNow() - start.instant);
    auto show = [this, start](SenseRoadHost& host) {
        // The wait may outlast the selection, so the token is compared when the dot is due, not
        // when it was planned.
        if (host.state.contextToken() != start.contextToken) return;
        auto& summonDot = link_.services().summonDot;
        summonDot.onSummon = [this, alive = link_.alive()] {
            if (!alive.expired()) showBarFromSummonDot();
        };
        summonDot.show(start.rect, host.desk.screens.visibleFrame({start.rect.midX(), start.rect.midY()}));
    };
    if (elapsed < dotDelay) {
        link_.later(dotDelay - elapsed, show);
    } else {
        show(*c);
    }
}

// MARK: First look and chips

SenseFirstLook SenseSessionPresenter::look(const SelectionContext& context) {
    auto* c = link_.host();
    // The first sense selection opens the case store: the rules and habits it holds are in place
    // before anything is judged.
    if (c) (void)c->desk.store();
    // Without a host the look is still taken, with the clock's zero time as now.
    const auto now = c ? c->desk.clock.now() : Time::SystemTime{};
    // The undecided value is a placeholder: the stage-zero decision needs the facts, so they are
    // stored first and the result is filled in next.
    FirstLook first{context.text, SenseFacts::analyze(context.text, now), SenseUndecided{}};
    first.s0 = SenseDecider::decide(context.text, first.facts,
                                    SenseOptions{L10n::locale(), link_.services().timeZone(), now});
    SenseFirstLook result;
    result.hasFacts = true;
    if (const auto* chip = std::get_if<SenseChip>(&first.s0)) {
        result.stage = SenseFirstLook::Stage::chip;
        result.chipKind = chipKind(chip->kind);
    } else if (std::holds_alternative<SenseGuardInfo>(first.s0)) {
        result.stage = SenseFirstLook::Stage::guardData;
    }
    // Replaces the previous look, so a pointer obtained from `firstLook` must not be kept across a
    // call to `look`.
    look_ = std::move(first);
    return result;
}

const SenseSessionPresenter::FirstLook*
SenseSessionPresenter::firstLook(const SelectionContext& context) const {
    // Compares the text alone: the same text selected in another app still finds this look. The
    // pointer leads into `look_` and is not owned by the caller.
    return look_ && look_->text == context.text ? &*look_ : nullptr;
}

BarItem SenseSessionPresenter::maskChip(const SelectionContext& context) {
    const auto* first = firstLook(context);
    const auto* guard = first ? std::get_if<SenseGuardInfo>(&first->s0) : nullptr;
    return maskChipItem(guard ? *guard : SenseGuardInfo{}, context);
}

BarItem SenseSessionPresenter::answerChip(const SelectionContext& context) {
    const auto* first = firstLook(context);
    const auto* chip = first ? std::get_if<SenseChip>(&first->s0) : nullptr;
    return answerChipItem(chip ? *chip : SenseChip{}, context);
}

BarItem SenseSessionPresenter::maskChipItem(const SenseGuardInfo& guard, const SelectionContext& context) {
    // Exactly one kind gets its own title key; none or several share the "multi" key.
    const std::string key = guard.kinds.size() == 1
                                ? "sense.guard.mask." + std::string(rawValue(guard.kinds.front()))
                                : std::string("sense.guard.mask.multi");
    BarItem item;
    item.id = "sense.guard";
    item.title = L10n::t(key);
    item.icon = IconSpec::symbol("eye.slash");
    item.isChip = true;
    item.tooltip = L10n::t("sense.guard.tooltip");
    std::weak_ptr<bool> alive = link_.alive();
    item.perform = [this, alive, context, masked = guard.masked] {
        if (!alive.expired()) useMaskChip(context, masked);
    };
    return item;
}

BarItem SenseSessionPresenter::answerChipItem(const SenseChip& chip, const SelectionContext& context) {
    // The same test as in `useAnswerChip`. The two must stay alike, or the tooltip would promise a
    // replacement where the click copies.
    const bool replaces = chip.replacement && context.isEditable;
    BarItem item;
    item.id = "sense.chip";
    item.title = chip.text;
    if (!chip.swatch) item.icon = IconSpec::symbol("sparkles");
    item.isChip = true;
    if (chip.swatch) item.swatch = std::vector<std::int64_t>(chip.swatch->begin(), chip.swatch->end());
    item.tooltip =
        chip.detail + " — " + L10n::t(replaces ? "sense.chip.clickReplace" : "sense.chip.clickCopy");
    std::weak_ptr<bool> alive = link_.alive();
    item.perform = [this, alive, chip, context] {
        if (!alive.expired()) useAnswerChip(chip, context);
    };
    return item;
}

void SenseSessionPresenter::useAnswerChip(const SenseChip& chip, const SelectionContext& context) {
    if (chip.replacement && context.isEditable) {
        runChipEffect(true, *chip.replacement);
    } else {
        runChipEffect(false, chip.copyText);
    }
}

void SenseSessionPresenter::useMaskChip(const SelectionContext& context, const std::string& masked) {
    runChipEffect(context.isEditable, masked);
}

void SenseSessionPresenter::runChipEffect(bool paste, const std::string& text) {
    auto* c = link_.host();
    auto* keys = c ? c->desk.keys : nullptr;
    if (!keys) return;
    if (paste) {
        keys->pasteText(text, true);
    } else {
        // The pasteboard is restored before the new text is written. In the other order a restore
        // could put the earlier contents over the text just copied.
        keys->restorePasteboardNow();
        c->runs.writePlainText(text);
        c->clicks.showCopyNotice(false);
    }
    finishChipFeedback();
}

void SenseSessionPresenter::finishChipFeedback() {
    auto* c = link_.host();
    if (!c) return;
    // Remembered so that the delayed finish names the bar it was meant for, even if another has
    // been shown in between.
    const auto generation = c->bar.generation();
    c->bar.showFeedback(BarFeedback::success);
    link_.later(std::chrono::nanoseconds::zero(),
                [generation](SenseRoadHost& host) { host.bar.finishFeedback(generation, true); });
}

// MARK: Basic bar and expansion

std::vector<BarItem> SenseSessionPresenter::basicBarItems(const Matches& matches,
                                                          const SelectionContext& context) {
    auto* c = link_.host();
    if (!c) return {};
    // Just the number of these items is used: it caps how many matches go into the bar. With a cap
    // of 3 and matches filler, a, b, c, d the result is a, b, c and the "more" item.
    const auto basic =
        SenseBasicBar::items(context.isEditable, context.pasteboardHasText, c->settings().disabledActionIDs);
    std::vector<BarItem> items;
    for (const auto& entry : matches) {
        if (items.size() >= basic.size()) break;
        if (entry.item.isFiller()) continue;
        items.push_back(c->clicks.makeBarItem(entry.item, entry.match, context, false));
    }
    // Returning before the "more" item is added keeps an empty basic bar truly empty, which
    // callers test to decide whether there is a bar to show.
    if (items.empty()) return {};
    BarItem more;
    more.id = "sense.more";
    more.title = L10n::t("sense.basic.more");
    more.icon = IconSpec::symbol("ellipsis");
    more.expandsOnHover = true;
    more.tooltip = more.title;
    std::weak_ptr<bool> alive = link_.alive();
    more.perform = [this, alive] {
        if (!alive.expired()) senseMoreItem();
    };
    items.push_back(std::move(more));
    return items;
}

void SenseSessionPresenter::senseMoreItem() {
    auto* c = link_.host();
    // Hover and click can both lead here; once the level is full, further calls do nothing.
    if (!c || c->state.shown().level == SenseLevel::full) return;
    c->state.shown().level = SenseLevel::full;
    // Taken before `updateItems` replaces the contents, because the collapse button brings exactly
    // these items back.
    auto old = c->bar.items();
    const bool hadMore =
        std::any_of(old.begin(), old.end(), [](const BarItem& item) { return item.id == "sense.more"; });
    basicShown_ = false;
    c->bar.updateItems(c->state.shown().fullItems, {}, c->settings().showLabels);
    if (!hadMore || !c->bar.isVisible() || c->bar.isDismissing()) return;
    const bool labels = c->bar.showsLabels();
    std::weak_ptr<bool> alive = link_.alive();
    c->bar.showCollapseButton(
        c->settings().appearance.hoverExpandMore,
        [this, alive, old = std::move(old), labels] {
            if (!alive.expired()) collapseSenseBar(old, labels);
        },
        0.1);
}

void SenseSessionPresenter::collapseSenseBar(std::vector<BarItem> items, bool showLabels) {
    auto* c = link_.host();
    if (!c || !c->bar.isVisible()) return;
    // Back at chip level, so `senseMoreItem` can expand the bar again; left at full it would
    // return at once.
    c->state.shown().level = SenseLevel::chip;
    basicShown_ = true;
    c->bar.collapseToItems(std::move(items), showLabels);
}

void SenseSessionPresenter::expandChip() {
    auto* c = link_.host();
    // Expands like `senseMoreItem`, but offers no way to collapse again.
    if (!c || c->state.shown().level == SenseLevel::full) return;
    c->state.shown().level = SenseLevel::full;
    basicShown_ = false;
    c->bar.updateItems(c->state.shown().fullItems, {}, c->settings().showLabels);
}

void SenseSessionPresenter::showBarFromSummonDot() {
    link_.services().summonDot.hide();
    auto* c = link_.host();
    if (!c || c->state.shown().level == SenseLevel::full) return;
    c->state.shown().level = SenseLevel::full;
    if (!c->state.shown().summon) return;
    c->runs.noteContextChange("summon-bar");
    // Copies the pair out of the optional, which was checked just above, so both values hold while
    // the bar is being shown.
    const auto [rect, appearance] = *c->state.shown().summon;
    c->bar.show(c->state.shown().fullItems, c->settings().showLabels, appearance, rect);
    circles_.runPendingCircles();
}

// MARK: Records

void SenseSessionPresenter::logChip(const std::string& appName, const SenseFirstLook& look) {
    auto* c = link_.host();
    if (!c) return;
    // Stays guarded unless the look is at chip stage and the stored look really holds a chip,
    // whose kind then becomes the reason.
    SenseReason reason = SenseReason::of(SenseReason::Kind::guarded);
    if (look.stage == SenseFirstLook::Stage::chip && look_) {
        if (const auto* chip = std::get_if<SenseChip>(&look_->s0))
            reason = SenseReason::s0Chip(std::string(rawValue(chip->kind)));
    }
    c->decisionLog.record(appName, SenseOutcome::chip(), reason, std::nullopt, c->desk.clock.now());
}

void SenseSessionPresenter::recordCase(const SenseCaseDraft& draft) {
    auto* c = link_.host();
    if (!c || !link_.services().cases) return;
    SenseCaseRecord record;
    record.date = c->desk.clock.now();
    record.app = draft.app;
    record.text = draft.text.value_or("");
    record.decision = draft.decision;
    record.reason = draft.reason;
    record.ms = draft.milliseconds;
    // The draft may belong to another text than the latest look. The sensitive mark is taken over
    // when the texts are equal, and otherwise keeps the record's default.
    if (draft.text && look_ && look_->text == *draft.text) record.sensitive = look_->facts.sensitive;
    link_.services().cases->record(record, c->debug.enabled());
}

void SenseSessionPresenter::showFixedNotice() {
    auto* c = link_.host();
    if (!c) return;
    const Point mouse = c->desk.screens.mouseLocation();
    // With no summon position the anchor is an empty rectangle at the mouse, whose midpoint is the
    // mouse itself and so still picks the right screen frame below.
    const Rect anchor =
        c->state.shown().summon ? c->state.shown().summon->first : Rect{mouse.x, mouse.y, 0, 0};
    const std::string text = L10n::t("sense.fixed.notice");
    const std::string symbol = "checkmark.circle.fill";
    c->desk.notice.show(text, symbol, anchor, c->desk.screens.visibleFrame({anchor.midX(), anchor.midY()}),
                        std::chrono::milliseconds(1600), {}, {});
}

} // namespace velmo
