// A session's start, the presentation of its outcome (the merged bar, the finder dot, the basic
// bar or the summon dot), what it records (case, log, learning, the session record) and the
// learning from the user's first reaction.

#include "Base/UUID.h"
#include "Locale/Localizer.h"
#include "Sense/Classifier/IntentName.h"
#include "Sense/Classifier/SenseIntentClassifier.h"
#include "Sense/Store/SenseProposals.h"
#include "Sense/Store/SenseStore.h"
#include "VelmoLogic/Controller/AppController.h"
#include "VelmoLogic/Controller/SenseSessionRoad.h"

#include <algorithm>

namespace velmo {

namespace {

SenseSessionFacts sessionFacts(const std::optional<SenseIntentReport>& report,
                               std::vector<std::string> suggested, std::optional<std::string> decided) {
    std::optional<SenseSessionFacts::Report> shape;
    if (report) {
        SenseSessionFacts::Report r;
        for (const auto& match : report->intents)
            r.intents.emplace_back(rawValue(match.intent));
        r.ruleIDs = [report](const std::string& intent) {
            return SenseIntentClassifier::ruleIDs(intent, *report);
        };
        r.decidedRuleIDs = [report](const std::string& intent) {
            return SenseIntentClassifier::decidedRuleIDs(intent, *report);
        };
        shape = std::move(r);
    }
    return SenseSessionFacts::from(shape, std::move(suggested), std::move(decided));
}

bool isQuietReason(SenseReason::Kind kind) {
    using K = SenseReason::Kind;
    switch (kind) {
    case K::quietLowNeed:
    case K::quietLowScore:
    case K::localNoAction:
    case K::quietNoAction:
    case K::timeout:
    case K::noConsent:
    case K::paused:
    case K::offline:
    case K::localQuiet:
    case K::localUndecided:
    case K::chatgptFailed:
    case K::chatgptSignedOut:
        return true;
    default:
        return false;
    }
}

std::string resultText(const SenseReason& reason, Time::SystemTime now) {
    SenseLog log;
    log.record(std::nullopt, SenseOutcome::quiet(), reason, std::nullopt, now);
    return log.entries.front().resultText(Localizer::shared(),
                                          [](const std::string& id) { return IntentName::sentence(id); });
}

} // namespace

// MARK: Session

void SenseSessionRoad::startSession(const SenseSessionStart& start) {
    auto* c = controller();
    if (!c || c->contextToken() != start.contextToken) return;
    const auto* first = firstLook(start.context);
    if (c->settings().sense.enabled && !start.guarded && first) {
        std::weak_ptr<bool> alive = alive_;
        const auto facts = first->facts;
        decideSense(start.context, facts, start.matches, [this, alive, start](DecisionResult result) {
            if (!alive.expired()) presentSenseOutcome(result, start);
        });
        return;
    }
    presentSenseOutcome(std::nullopt, start);
}

void SenseSessionRoad::presentSenseOutcome(const std::optional<DecisionResult>& result,
                                           const SenseSessionStart& start) {
    auto* c = controller();
    if (!c || c->contextToken() != start.contextToken) return;
    const auto& sense = c->settings().sense;
    const auto* first = firstLook(start.context);
    const auto& context = start.context;

    if (sense.enabled && !start.guarded && first) {
        std::weak_ptr<bool> alive = alive_;
        pendingCircles_ = [this, alive, context, facts = first->facts,
                           report = result ? result->report : std::nullopt, matches = start.matches,
                           appearance = start.appearance] {
            if (!alive.expired()) showIntentCircles(context, facts, report, matches, appearance);
        };
    }

    std::vector<BarItem> basic;
    if (start.basicBar) {
        basic = c->settings().appearance.startExpanded ? c->senseFullItems_
                                                       : basicBarItems(start.matches, context);
        const auto* chip = first ? std::get_if<SenseChip>(&first->s0) : nullptr;
        if (!basic.empty() && chip && chip->kind == SenseChip::Kind::count)
            basic.insert(basic.begin(), answerChipItem(*chip, context));
    }
    basicOffered_ = !basic.empty();

    const std::vector<std::string> ids = result ? result->ids : std::vector<std::string>{};
    std::vector<ActionRegistry::AvailableMatch> picks;
    for (const auto& entry : start.matches)
        if (std::find(ids.begin(), ids.end(), entry.item.id) != ids.end()) picks.push_back(entry);
    std::vector<BarItem> pickItems;
    std::vector<std::string> pickIDs;
    std::vector<std::string> pickTitles;
    for (const auto& entry : picks) {
        auto item = c->makeBarItem(entry.item, entry.match, context, true);
        item.isShining = true;
        item.isRecommended = std::none_of(
            basic.begin(), basic.end(), [&entry](const BarItem& other) { return other.id == entry.item.id; });
        pickIDs.push_back(entry.item.id);
        pickTitles.push_back(entry.item.title);
        pickItems.push_back(std::move(item));
    }

    if (result && result->reason) {
        const auto now = c->env_.clock.now();
        const auto& reason = *result->reason;
        const auto text = resultText(reason, now);
        if (c->debugEnabled()) {
            SenseTexts::Outcome outcome{text,  result->ms, pickTitles, !basic.empty(), stoppedAtJudge_,
                                        false, {}};
            if (circlesInfo_) outcome.circleLines = {circlesDebugLine(*circlesInfo_)};
            c->logSenseOutcome(outcome);
        }
        const std::string sessionKey = LibraryUUID::make();
        std::string decision = !ids.empty()                                       ? "suggest"
                               : reason.kind == SenseReason::Kind::localNoAction  ? "certainNoAction"
                               : reason.kind == SenseReason::Kind::localUndecided ? "pass"
                                                                                  : "quiet";
        std::string reasonText = text;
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
        record.chatgpt = chatGPTInfo_;
        record.actionPick = actionPick_;
        record.circles = circlesInfo_;
        record.session = sessionKey;
        if (first) record.sensitive = first->facts.sensitive;
        if (services_.cases) services_.cases->record(record, c->debugEnabled());

        c->senseLog.record(context.appName,
                           pickIDs.empty() ? SenseOutcome::quiet() : SenseOutcome::suggested(pickIDs), reason,
                           result->ms, now);

        if (sense.learn && result->signature) {
            std::optional<std::string> decided;
            if (reason.kind == SenseReason::Kind::localRule ||
                reason.kind == SenseReason::Kind::localNoAction || reason.kind == SenseReason::Kind::chatgpt)
                decided = reason.text;
            auto facts = sessionFacts(result->report, pickIDs, decided);
            Session made{*result->signature, std::move(facts), sessionKey, false, now};
            if (!pickIDs.empty()) {
                c->senseLearning.recordShown(*result->signature, pickIDs, now);
                session_ = made;
                lastQuiet_.reset();
            } else if (isQuietReason(reason.kind)) {
                session_ = made;
                lastQuiet_ = made;
            } else {
                session_.reset();
            }
            if (c->env_.senseStore) c->env_.senseStore->saveLearning(c->senseLearning);
        } else {
            session_.reset();
        }
    }

    const auto& appearance = start.appearance;
    if (!pickItems.empty()) {
        c->senseDisplay_ = SenseLevel::chip;
        basicShown_ = !basic.empty();
        auto items = pickItems;
        for (auto& item : basic)
            if (std::find(pickIDs.begin(), pickIDs.end(), item.id) == pickIDs.end()) items.push_back(item);
        std::vector<std::string> itemIDs;
        std::vector<std::string> matchIDs;
        for (const auto& item : items)
            itemIDs.push_back(item.id);
        for (const auto& entry : start.matches)
            matchIDs.push_back(entry.item.id);
        std::vector<BarItem> sorted;
        for (auto position : SenseTexts::matchOrder(itemIDs, matchIDs))
            sorted.push_back(items[position]);
        c->panel_->show(std::move(sorted), c->settings().showLabels, appearance, start.rect);
        runPendingCircles();
    } else if (missing_) {
        const auto missing = *missing_;
        const bool hasBasic = !basic.empty();
        showFinderDot(missing.intentID, missing.alsoPossible, context, appearance, std::move(basic),
                      start.rect);
        if (hasBasic) runPendingCircles();
    } else if (!basic.empty()) {
        c->senseDisplay_ = SenseLevel::chip;
        basicShown_ = true;
        c->panel_->show(std::move(basic), c->settings().showLabels, appearance, start.rect);
        runPendingCircles();
    } else if (sense.enabled && sense.showDot) {
        showSummonDot(start);
    }
}

void SenseSessionRoad::showSummonDot(const SenseSessionStart& start) {
    auto* c = controller();
    if (!c) return;
    const auto elapsed = std::chrono::nanoseconds(c->env_.clock.continuousNow() - start.instant);
    auto show = [start](SenseSessionRoad& road, AppController& controller) {
        if (controller.contextToken() != start.contextToken) return;
        std::weak_ptr<bool> alive = road.alive_;
        road.services_.summonDot.onSummon = [&road, alive] {
            if (!alive.expired()) road.showBarFromSummonDot();
        };
        const Rect visible = controller.env_.screens.visibleFrame({start.rect.midX(), start.rect.midY()});
        road.services_.summonDot.show(start.rect, visible);
    };
    if (elapsed < dotDelay) {
        later(dotDelay - elapsed, show);
    } else {
        show(*this, *c);
    }
}

// MARK: Reactions

void SenseSessionRoad::recordSessionEvent(const SenseSessionEvent& event,
                                          const std::optional<std::string>& action) {
    auto* c = controller();
    if (!c || !c->settings().sense.enabled || !c->settings().sense.learn) return;
    if (!session_ || session_->resolved) return;
    if (event.kind == SenseSessionEvent::Kind::dismissed && session_->facts.suggested.empty()) return;
    session_->resolved = true;
    const auto session = *session_;
    const auto effect = SenseSessionPolicy::effect(event, session.facts);
    const auto now = c->env_.clock.now();
    auto* store = c->env_.senseStore.get();
    switch (effect.habit.kind) {
    case SenseHabitChange::Kind::accepted:
        c->senseLearning.recordAccepted(session.signature, effect.habit.actionID, now);
        break;
    case SenseHabitChange::Kind::missed:
        c->senseLearning.recordMissed(session.signature, effect.habit.actionID, now);
        lastQuiet_.reset();
        if (store) {
            store->recordProposal(
                SenseProposalKind::habit, session.signature.key + "→" + effect.habit.actionID,
                SenseProposals::habitPayload(session.signature, effect.habit.actionID), "learning");
        }
        break;
    case SenseHabitChange::Kind::ignored:
        c->senseLearning.recordIgnored(session.signature, session.facts.suggested, now);
        break;
    case SenseHabitChange::Kind::unchanged:
        break;
    }
    if (!store) return;
    if (effect.habit.kind != SenseHabitChange::Kind::unchanged) store->saveLearning(c->senseLearning);
    store->recordOutcome(effect.ruleHits, effect.ruleMisses);
    if (effect.label) store->recordLabel(session.key, "user", *effect.label, 1.0, std::nullopt);
    if (effect.outcome) store->setOutcome(session.key, *effect.outcome, action);
}

void SenseSessionRoad::chose(const std::string& actionID) {
    recordSessionEvent(SenseSessionEvent::chose(actionID), actionID);
}

void SenseSessionRoad::barClosed() {
    recordSessionEvent(SenseSessionEvent::dismissed(), std::nullopt);
}

} // namespace velmo
