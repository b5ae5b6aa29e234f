// The decision of a sense session: the local stages (length gate, facts, signature, candidate
// pool, spelling, the local classifier, habits, the gate in front of the remote judge) and the
// remote judge within its wait budget, each stage traced while debug mode is on.

#include "VelmoLogic/Controller/SenseSessionDecision.h"

#include "Actions/SensePool.h"
#include "Base/JSON.h"
#include "Base/Text.h"
#include "Locale/L10n.h"
#include "Sense/Classifier/SenseIntentClassifier.h"
#include "Sense/Classifier/SenseSignalWeights.h"
#include "Sense/Classifier/SenseSpell.h"
#include "Sense/Facts/SenseEvidenceEngine.h"
#include "Sense/Session/SenseCategories.h"
#include "Sense/Session/SenseCombine.h"
#include "Sense/Session/SenseRelay.h"
#include "Sense/Session/SenseState.h"
#include "Sense/Store/SenseProposals.h"
#include "Sense/Store/SenseStore.h"
#include "Settings/DebugMode.h"

#include <cstdio>
#include <utility>

namespace velmo {

namespace {

// Both live in the defaults, apart from the relay consent, which is part of the settings. The
// consent is compared with "granted", so a missing value counts as not allowed.
constexpr const char* assistantSwitchKey = "velmo.sense.chatgpt";
constexpr const char* assistantConsentKey = "velmo.sense.chatgpt.consent";

// Rounds to two places: 0.127 becomes 0.13 and 1 becomes 1.00. The size argument bounds the write
// at 32 bytes with the closing null, so a very large value is shortened.
std::string fixed2(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

// The JSON quotes keep items apart even if one contains a comma, and an empty list comes out as
// [].
std::string bracketed(const std::vector<std::string>& texts) {
    std::vector<std::string> quoted;
    for (const auto& text : texts)
        quoted.push_back(JSON::write(JSONValue(text), {.escapeSlashes = false}));
    return "[" + Text::joined(quoted, ", ") + "]";
}

// Cuts and does not round: 2,600,000 ns give 2.
std::int64_t wholeMs(Time::Nanoseconds elapsed) {
    return elapsed / 1'000'000;
}

// Identifiers of the extensions loaded in the data root; one without a package gives none.
// listedStoreEntries uses the set to leave out what the user already has.
std::set<std::string> installedIDs(const SenseRoadHost& host) {
    std::set<std::string> ids;
    for (const auto& loaded : host.state.dataRoot().extensions())
        if (const auto* package = loaded.package()) ids.insert(package->identifier);
    return ids;
}

// Turns a classifier report into the facts by which a later event is judged. Without a report, as
// after the spelling exit, the facts rest on the suggested ids and the decided intent alone.
SenseSessionFacts sessionFacts(const std::optional<SenseIntentReport>& report,
                               std::vector<std::string> suggested, std::optional<std::string> decided) {
    std::optional<SenseSessionFacts::Report> shape;
    if (report) {
        SenseSessionFacts::Report r;
        for (const auto& match : report->intents)
            r.intents.emplace_back(rawValue(match.intent));
        // Each lookup owns a copy of the report, since the session's facts may call it long after
        // the argument is gone.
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

// Endings listed here keep a session although nothing was suggested, so that what the user then
// does can still be recorded against it. Other kinds answer false, and rememberPresented drops the
// session unless there were picks.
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

} // namespace

// Holds the link by reference, so the link has to outlive this object.
SenseSessionDecision::SenseSessionDecision(SenseRoadLink& link) : link_(link) {}

// Reduces the locale to its base language and falls back to en when that comes out empty, so the
// classifier and the judge's state get a code in any case.
std::string SenseSessionDecision::userLanguage() {
    const std::string locale = L10n::locale();
    std::string language = SenseLocal::baseLanguage(locale);
    return language.empty() ? "en" : language;
}

// Lists go in as their sizes: two texts with one date each look alike here, whatever the dates
// are. That lets habits carry over between selections of the same make.
SenseSignatureFacts SenseSessionDecision::signatureFacts(const SenseFacts& facts) {
    SenseSignatureFacts out;
    out.language = facts.language;
    out.chars = static_cast<std::int64_t>(facts.chars);
    out.dates = facts.dates.size();
    out.datePhrases = facts.datePhrases.size();
    out.urls = static_cast<std::int64_t>(facts.urls);
    out.emails = static_cast<std::int64_t>(facts.emails);
    out.phones = static_cast<std::int64_t>(facts.phones);
    out.addresses = static_cast<std::int64_t>(facts.addresses);
    out.amounts = facts.amounts.size();
    out.quantities = facts.quantities.size();
    out.timeZones = facts.timeZones.size();
    out.colors = facts.colors.size();
    out.tracking = facts.tracking.size();
    // The shapes go in by name and in the order of the facts, unlike the lists above, which give
    // just a number.
    for (auto shape : facts.looksLike)
        out.looksLike.emplace_back(rawValue(shape));
    return out;
}

// Freezes the habits for one decision. The closure owns copies of the learning data, the signature
// and the time, so later recordings do not reach it. With learning off there is no lookup, and the
// judgement's habit stays empty.
std::optional<SenseSessionDecision::HabitLookup>
SenseSessionDecision::habitLookup(bool learn, const SenseLearning& learning, const SenseSignature& signature,
                                  Time::SystemTime now) {
    if (!learn) return std::nullopt;
    return HabitLookup([learning, signature, now](const std::string& actionID) {
        return learning.habit(signature, actionID, now);
    });
}

// What a judge task works with, shared by its completion and its watchdog.
struct SenseSessionDecision::Judgement {
    SenseState state;
    // The answers refer to these candidates, so the list is kept for the scoring; the pool may be
    // a different one by then.
    std::vector<SenseCandidate> questionPool;
    SenseQuestionMap questions;
    std::optional<std::string> language;
    std::optional<std::int64_t> spellErrors;
    double threshold = SenseCombine::showThreshold;
    // Left empty when no lookup was passed in; the scoring takes it in either state.
    SenseCombine::Habit habit;
    // The total in the result counts from decisionStart, the split between offline and timeout
    // from judgeStart, and the traced answer time from sentAt, which is read last.
    Time::Nanoseconds decisionStart{};
    Time::Nanoseconds judgeStart{};
    Time::Nanoseconds sentAt{};
    SenseSignature signature;
    SenseIntentReport report;
    // Guards the end of the task. The answer and the watchdog both lead to the same closure, and
    // the one that comes second returns on finding this set.
    bool finished = false;
    // Stored just while the request is running. Whoever ends the task empties it, as it may hold
    // the completion that holds this record.
    std::function<void()> cancel;
    std::optional<TaskHandle> watchdog;
    // Taken out and called at most once; dropped uncalled if the host has gone by the end.
    std::function<void(Result)> done;
};

// Used by the exits before the judge; the judge's completion builds its result from its own record
// instead. Without a host the time is 0 ms.
SenseSessionDecision::Result SenseSessionDecision::finish(std::vector<std::string> ids, SenseReason reason,
                                                          std::optional<SenseSignature> signature,
                                                          std::optional<SenseIntentReport> report) const {
    auto* c = link_.host();
    const auto now = c ? c->desk.clock.continuousNow() : decisionStart_;
    return Result{std::move(ids), std::move(reason), wholeMs(now - decisionStart_), std::move(signature),
                  std::move(report)};
}

// Joins the matched actions with what is known about them by identifier. Nothing is fetched here:
// the index is the cached one, and when there is none the categories and descriptions stay empty
// while the stored made intents still apply.
std::pair<std::vector<SenseCandidate>, std::vector<StoreEntry>>
SenseSessionDecision::candidatePool(const Matches& matches, bool* cached) {
    auto* c = link_.host();
    if (!c) return {};
    std::vector<StoreEntry> entries;
    auto index = c->desk.storeIndex.cachedIndex();
    // Written only after the host was found, so a caller that passes a pointer sets the value
    // beforehand.
    if (cached) *cached = index.has_value();
    if (index) entries = std::move(index->entries);
    std::map<std::string, std::string> categories;
    std::map<std::string, std::string> descriptions;
    std::map<std::string, std::vector<std::string>> intents;
    for (const auto& entry : entries) {
        // Without an identifier there is no key to join on, but the entry remains in the list
        // returned at the end.
        if (!entry.identifier) continue;
        if (entry.senseCategory) categories[*entry.identifier] = *entry.senseCategory;
        descriptions[*entry.identifier] = entry.description;
        if (entry.intents) intents[*entry.identifier] = *entry.intents;
    }
    // Last writer wins for an identifier, so this loop has to follow the store's: the user's
    // stored intents then take the place of the listed ones.
    for (auto& [identifier, made] : SenseTexts::storedMadeIntents(c->desk.defaults))
        intents[identifier] = made;
    std::vector<ActionItem> actions;
    actions.reserve(matches.size());
    for (const auto& entry : matches)
        actions.push_back(entry.item);
    // The entries are moved out after the maps were filled from them, so nothing above may refer
    // to them later.
    return {
        SensePool::candidates(actions, c->settings().disabledActionIDs, categories, descriptions, intents),
        std::move(entries)};
}

// Makes two passes unnecessary by sorting into two groups while reading: entries whose first
// intent is the wanted one, and entries that have it further down. With the lists [x, y] and [y],
// a search for y returns the second entry ahead of the first.
std::vector<StoreEntry> SenseSessionDecision::listedStoreEntries(const std::string& intentID,
                                                                 const std::vector<StoreEntry>& entries,
                                                                 const std::set<std::string>& installed) {
    std::vector<StoreEntry> first;
    std::vector<StoreEntry> later;
    for (const auto& entry : entries) {
        // An empty intent list must be turned away here, since front() and begin() + 1 below need
        // at least one element.
        if (entry.unlisted || !entry.intents || entry.intents->empty()) continue;
        if (entry.identifier && installed.count(*entry.identifier) != 0) continue;
        const auto& list = *entry.intents;
        if (list.front() == intentID) {
            first.push_back(entry);
        } else if (std::find(list.begin() + 1, list.end(), intentID) != list.end()) {
            later.push_back(entry);
        }
    }
    first.insert(first.end(), later.begin(), later.end());
    return first;
}

// Goes through the stages in order and stops at the first that settles the matter. The early exits
// call done before this returns, so the caller's state must be ready for the result when it calls.
// If the host is gone, done is dropped.
void SenseSessionDecision::decide(const SelectionContext& context, const SenseFacts& facts,
                                  const Matches& matches, std::function<void(Result)> done) {
    auto* c = link_.host();
    if (!c) return;
    decisionStart_ = c->desk.clock.continuousNow();
    // The wall clock is read once, next to the continuous one that measures durations. The habit
    // stage and the lookup for the judge both use this time, so a consent question left open for
    // minutes does not shift them.
    const auto decidedAt = c->desk.clock.now();
    c->debug.clearTrace();
    // Cleared before the length gate, which is the first place that can return, so no exit shows
    // findings of an earlier selection.
    stoppedAtJudge_ = false;
    missing_.reset();
    actionPick_.reset();
    chatGPTInfo_.reset();
    const bool debug = c->debug.enabled();
    link_.trace("① 글 읽기");

    // Length gate.
    const auto trimmedText = Text::trimmed(context.text, Text::Whitespace::whiteSpaceAndNewlines);
    // Graphemes of the trimmed text: "  ab " counts 2 and ends here, "abc" counts 3 and goes on.
    const auto n = Text::graphemeCount(trimmedText);
    link_.trace("   글자 수: " + std::to_string(n) + "자 (2자 이하면 조용히)");
    if (n < 3) {
        link_.trace("   ■ 결정: 너무 짧음 → 조용히");
        done(finish({}, SenseReason::of(SenseReason::Kind::tooShort), std::nullopt, std::nullopt));
        return;
    }

    if (debug) {
        std::vector<std::string> shapes;
        for (auto shape : facts.looksLike)
            shapes.emplace_back(rawValue(shape));
        auto dates = facts.dates;
        dates.insert(dates.end(), facts.datePhrases.begin(), facts.datePhrases.end());
        link_.trace("   Mac 인식: 언어 " + facts.language.value_or("?") + " (" +
                    fixed2(facts.languageConfidence) + "), " + std::to_string(facts.words) + "단어 " +
                    std::to_string(facts.lines) + "줄, 모양 " + bracketed(shapes) + ", 링크 " +
                    std::to_string(facts.urls) + " 메일 " + std::to_string(facts.emails) + " 전화 " +
                    std::to_string(facts.phones) + " 주소 " + std::to_string(facts.addresses) + " 날짜 " +
                    bracketed(dates));
    }

    // Built from the application and the facts before any stage that can suggest, because each
    // later exit hands it on for learning. The length gate above returns without one.
    const SenseSignature signature(context.appBundleID, signatureFacts(facts));
    auto [pool, entries] = candidatePool(matches);

    // Spelling.
    const auto spelling =
        SenseTexts::spellingCount(context.text, facts.language, link_.services().spellChecker);
    // Keeps "not checked" apart from "no errors". Just the spelling stage treats them alike,
    // through value_or(0).
    const std::optional<std::int64_t> spellErrors =
        spelling ? std::optional<std::int64_t>(static_cast<std::int64_t>(*spelling)) : std::nullopt;
    if (debug) {
        std::vector<std::string> runnable;
        for (const auto& candidate : pool)
            if (candidate.actionID) runnable.push_back(candidate.key);
        link_.trace("   후보 " + std::to_string(pool.size()) + "개 (실행 가능 " +
                    std::to_string(runnable.size()) + "개): " + Text::joined(runnable, ", "));
    }
    link_.trace("② 맞춤법 검사 (macOS)");
    link_.trace(spellErrors ? "   오류 " + std::to_string(*spellErrors) + "곳" : "   이 언어는 검사 안 함");
    // A suggestion here ends the decision ahead of the classifier, which is why its result carries
    // no report.
    const auto spellFix = SenseCombine::spellOnly(facts.language, spellErrors.value_or(0), pool);
    if (!spellFix.isQuiet()) {
        link_.trace("   ■ 결정: 오타 있음 → 맞춤법 제안 " + bracketed(spellFix.actionIDs));
        done(finish(spellFix.actionIDs, SenseReason::spellChecker(spellErrors.value_or(0)), signature,
                    std::nullopt));
        return;
    }

    // The local classifier.
    link_.trace("③ Mac 판별기 (Kesp에게 묻기 전)");
    const std::string language = userLanguage();
    SenseIntentClassifier::Explain explain;
    if (debug) {
        std::weak_ptr<bool> alive = link_.alive();
        // May be called by the classifier with this captured, so the alive mark is tested first.
        explain = [this, alive](const std::string& line) {
            if (!alive.expired()) link_.trace(line);
        };
    }
    auto report = SenseIntentClassifier::classify(
        context.text, facts, language,
        spellErrors ? std::optional<int>(static_cast<int>(*spellErrors)) : std::nullopt, std::nullopt,
        *SenseEvidenceEngine::shared(), SenseSignalWeights::shared(),
        SenseAppKind::kind(context.appBundleID));
    const auto local = SenseIntentClassifier::decide(report, pool, language, explain);
    // Recorded before the switch below, whose cases return, so the pick is also there for a
    // suggestion or a quiet end.
    if (report.certain && *report.certain != SenseIntent::plain) {
        const std::string intent(rawValue(*report.certain));
        auto pick = SenseIntentClassifier::pickAction(intent, report, pool, language);
        // Cleared first, as the loop appends; without it the pick's earlier candidates would stay
        // in front of the listed ones.
        pick.storeCandidates.clear();
        for (const auto& entry : listedStoreEntries(intent, entries, installedIDs(*c)))
            pick.storeCandidates.push_back(entry.shortcode);
        actionPick_ = SenseActionPickInfo::from(pick, std::nullopt);
    }
    switch (local.kind) {
    case SenseLocalResult::Kind::suggest:
        done(finish(
            local.actionIDs,
            SenseReason::localRule(local.intent ? std::string(rawValue(*local.intent)) : std::string()),
            signature, std::move(report)));
        return;
    case SenseLocalResult::Kind::quiet:
        done(finish({}, SenseReason::of(SenseReason::Kind::localQuiet), signature, std::move(report)));
        return;
    // These two leave the switch without a result. The certain intent is settled after the habits,
    // so a habit that fits can still turn it into a suggestion.
    case SenseLocalResult::Kind::certainNoAction:
    case SenseLocalResult::Kind::pass:
        break;
    }

    // Habits.
    const bool learn = c->settings().sense.learn;
    if (learn) {
        std::set<std::string> available;
        // Candidates without an action id are left out, since a habit has to end in something the
        // bar can run.
        for (const auto& candidate : pool)
            if (candidate.actionID) available.insert(*candidate.actionID);
        if (auto habit = c->learning.skipKesp(signature, available, decidedAt)) {
            link_.trace("④ 습관 (내가 자주 누른 것)");
            link_.trace("   ■ 결정: " + std::to_string(habit->shown) + "번 중 " +
                        std::to_string(habit->accepted) + "번 → 제안 " + habit->actionID + " (Kesp 안 부름)");
            done(finish({habit->actionID}, SenseReason::learned(habit->shown, habit->accepted), signature,
                        std::move(report)));
            return;
        }
    }
    if (local.kind == SenseLocalResult::Kind::certainNoAction) {
        const std::string intent = local.intent ? std::string(rawValue(*local.intent)) : std::string();
        // A missing intent is noted with the other matched intents as alternatives.
        // installExtension ends the same way but leaves missing_ empty.
        if (local.intent && *local.intent != SenseIntent::installExtension) {
            std::vector<std::string> matched;
            for (const auto& match : report.intents)
                matched.emplace_back(rawValue(match.intent));
            missing_ = Missing{intent, SenseTexts::alsoPossibleIntents(matched, intent, {})};
        }
        done(finish({}, SenseReason::localNoAction(intent), signature, std::move(report)));
        return;
    }
    link_.trace("④ 습관 (내가 자주 누른 것)");
    link_.trace(learn ? "   ▶ 아직 확실하지 않음 → 다음 단계로" : "   ▶ 학습 꺼짐 → 다음 단계로");
    // Taken before the consent questions, so the lookup holds the learning data as it was when the
    // text was classified.
    auto habits = habitLookup(learn, c->learning, signature, decidedAt);

    // The gate of the remote judge.
    auto& defaults = c->desk.defaults;
    // When the remote judge is not allowed the decision ends in this branch, whatever the user
    // answers to the question in it.
    if (!DebugMode::sendKespAllowed(defaults)) {
        link_.trace("⑤ ChatGPT에게 보낼 글인가 (개발용)");
        auto granted = [&defaults] { return defaults.stringValue(assistantConsentKey) == "granted"; };
        askAssistantConsentOnce();
        // Looked up again because the question can outlast the host; defaults is a reference into
        // it and must not be read before this test.
        auto* now = link_.host();
        if (!now) return;
        link_.trace(std::string("   스위치 ") + (defaults.flag(assistantSwitchKey) ? "켬" : "꺼짐") +
                    ", 동의 " + (granted() ? "true" : "false") + ", 로그인 필요");
        link_.trace(
            "   ■ 결정: Mac이 정하지 못함 → ChatGPT도 안 씀(꺼짐·동의 없음·이 빌드에 로그인 없음): 여기서 "
            "멈춤 "
            "(Kesp에도 묻지 않음)");
        stoppedAtJudge_ = true;
        done(finish({}, SenseReason::of(SenseReason::Kind::localUndecided), signature, std::move(report)));
        return;
    }
    askSenseConsentOnce();
    // Read anew for two reasons: the host may be gone after the question, and the answer may have
    // changed the consent tested below.
    c = link_.host();
    if (!c) return;
    const auto consent = c->settings().sense.consent;
    const auto pausedUntil = link_.services().judge ? link_.services().judge->pausedUntil() : std::nullopt;
    // A pause that ends at this very moment no longer counts. Consent is tested ahead of it, so a
    // refusal is reported as noConsent even during a pause.
    const bool paused = pausedUntil && *pausedUntil > c->desk.clock.now();
    link_.trace("⑤ Kesp를 부를 수 있나");
    link_.trace("   동의 " + std::string(rawValue(consent)) + ", 쉬는 중 " + (paused ? "true" : "false"));
    if (consent != SenseConsent::granted) {
        link_.trace("   ■ 결정: 동의 안 함 → 조용히");
        done(finish({}, SenseReason::of(SenseReason::Kind::noConsent), signature, std::move(report)));
        return;
    }
    if (paused) {
        link_.trace("   ■ 결정: 한도로 쉬는 중 → 조용히");
        done(finish({}, SenseReason::of(SenseReason::Kind::paused), signature, std::move(report)));
        return;
    }
    askJudge(context, facts, signature, report, pool, spellErrors, std::move(habits), std::move(done));
}

// The test needs the switch on, consent other than "granted" and no earlier question from this
// object. After a refusal the stored switch is off, so the question does not come back until it is
// turned on.
void SenseSessionDecision::askAssistantConsentOnce() {
    auto* c = link_.host();
    if (!c) return;
    auto& defaults = c->desk.defaults;
    if (!defaults.flag(assistantSwitchKey) || defaults.stringValue(assistantConsentKey) == "granted" ||
        assistantConsentAsked_)
        return;
    // Marked ahead of the call, as the question may let another decision start while it waits for
    // the answer.
    assistantConsentAsked_ = true;
    const auto allowed = link_.services().questions.askAssistantConsent();
    if (!allowed) return; // the assistant cannot run: nothing was asked, nothing changes
    (void)defaults.set(assistantConsentKey, JSONValue(*allowed ? "granted" : "denied"));
    if (!*allowed) (void)defaults.set(assistantSwitchKey, JSONValue(false));
}

// Applies while sense is enabled and the consent is unknown. Either answer is stored as a definite
// value, so a saved refusal is not asked about again.
void SenseSessionDecision::askSenseConsentOnce() {
    auto* c = link_.host();
    if (!c || !c->settings().sense.enabled || c->settings().sense.consent != SenseConsent::unknown ||
        relayConsentAsked_)
        return;
    // Without a relay host the judge cannot be reached: there is nothing to consent to.
    if (!SenseRelay::fromDefaults(c->desk.defaults).isConfigured()) return;
    // Comes after the relay test, so a missing relay does not use up the question.
    relayConsentAsked_ = true;
    const bool allowed = link_.services().questions.askRelayConsent();
    // The host and its settings are fetched after the answer; a copy taken earlier would undo
    // changes made while the question was open.
    c = link_.host();
    if (!c) return;
    auto edited = c->settings();
    edited.sense.consent = allowed ? SenseConsent::granted : SenseConsent::denied;
    // The notice follows a successful save, so listeners that read the settings find the new
    // consent there.
    if (c->state.dataRoot().saveSettings(edited)) c->state.settingsChanged.notify();
}

// MARK: The remote judge

void SenseSessionDecision::askJudge(const SelectionContext& context, const SenseFacts& facts,
                                    const SenseSignature& signature, const SenseIntentReport& report,
                                    const std::vector<SenseCandidate>& pool,
                                    std::optional<std::int64_t> spellErrors,
                                    std::optional<HabitLookup> habits, std::function<void(Result)> done) {
    auto* c = link_.host();
    if (!c) return;
    auto judgement = std::make_shared<Judgement>();
    const auto recents = c->state.recents().recent(context.appBundleID);
    judgement->state = SenseState::build(context.text, facts, context.appName, context.appBundleID,
                                         context.isEditable, userLanguage(), recents);
    const bool learn = c->settings().sense.learn;
    // Read when the judge is asked and then kept, so outcomes recorded during the wait do not move
    // the threshold for this answer.
    judgement->threshold = learn ? c->learning.threshold(context.appBundleID, SenseCombine::showThreshold)
                                 : SenseCombine::showThreshold;
    if (habits) judgement->habit = std::move(*habits);
    judgement->language = facts.language;
    judgement->spellErrors = spellErrors;
    // The member is overwritten by the next decision, and this answer may arrive after that.
    judgement->decisionStart = decisionStart_;
    judgement->judgeStart = c->desk.clock.continuousNow();
    judgement->signature = signature;
    judgement->report = report;
    judgement->done = std::move(done);
    judgement->questionPool = SensePool::questionPool(pool);
    judgement->questions = SenseQuestions::single(judgement->questionPool,
                                                  SensePool::noulKeys(judgement->questionPool, recents));

    if (c->debug.enabled()) {
        if (auto body = SenseRequest::body("debug", link_.services().appVersion, judgement->state,
                                           judgement->questions)) {
            if (auto json = JSON::read(*body)) {
                if (auto* object = json->objectPayload()) {
                    auto copy = *object;
                    // The id is left out of the trace by erasing it from a copy; the parsed object
                    // is not changed.
                    copy.erase("device_id");
                    link_.trace("⑥ Kesp에게 보낸 것 (질문 " + std::to_string(judgement->questions.size()) +
                                "개, 영어)");
                    link_.trace(JSON::write(JSONValue(std::move(copy)),
                                            {.pretty = true, .sortedKeys = true, .escapeSlashes = false}));
                }
            }
        }
    }

    std::weak_ptr<bool> alive = link_.alive();
    // The single end of the task. It marks the task finished first, then breaks the cycle, stops
    // the timer, scores the answers and reports. Each copy of the closure shares the same record,
    // so the mark holds for all of them.
    auto end = [this, alive, judgement](std::optional<SenseAnswers> answers) {
        // Neither test reads a member, so a late call after this object is gone returns without
        // touching it.
        if (judgement->finished || alive.expired()) return;
        judgement->finished = true;
        // The transport's cancel holds this completion: dropping it ends the cycle.
        judgement->cancel = nullptr;
        // Exchanged and not just called, so the caller's closure is freed when this run ends, not
        // when the last holder of the record goes.
        auto done = std::exchange(judgement->done, nullptr);
        auto* c = link_.host();
        if (!c) return;
        if (judgement->watchdog) (void)c->desk.main.cancel(*judgement->watchdog);
        const auto now = c->desk.clock.continuousNow();
        std::optional<std::pair<SenseSuggestion, SenseReason>> verdict;
        // No answers means a failed request, an absent judge or a wait that ran out. The time
        // waited decides below which reason is given.
        if (!answers) {
            link_.trace("⑦ Kesp 답");
            link_.trace("   ■ 결정: 실패 → 조용히");
        } else {
            verdict = scoreJudgeAnswers(*answers, *judgement);
        }
        // Uses the signature, report and start kept in the record, as the members may describe a
        // newer selection.
        const auto ms = [&](std::vector<std::string> ids, SenseReason reason) {
            return Result{std::move(ids), std::move(reason), wholeMs(now - judgement->decisionStart),
                          judgement->signature, judgement->report};
        };
        if (!verdict) {
            const auto waited = now - judgement->judgeStart;
            link_.trace("   ■ 결정: Kesp 답 없음(" + std::to_string(wholeMs(waited)) + "ms, 기다림 한도 " +
                        std::to_string(waitBudget.count()) + "ms): 조용히");
            // Waiting less than offlineSplit means offline, reaching it means timeout. With no
            // judge at all the end comes at once, so it falls on the short side of the split.
            const bool offline =
                waited < std::chrono::duration_cast<std::chrono::nanoseconds>(offlineSplit).count();
            done(ms({}, SenseReason::of(offline ? SenseReason::Kind::offline : SenseReason::Kind::timeout)));
            return;
        }
        done(ms(verdict->first.actionIDs, verdict->second));
    };

    judgement->sentAt = c->desk.clock.continuousNow();
    if (!link_.services().judge) {
        end(std::nullopt);
        return;
    }
    // Has to be set before ask, which may answer before it returns; the completion can then cancel
    // a timer it knows.
    judgement->watchdog = c->desk.main.asyncAfter(waitBudget, [judgement, end] {
        if (judgement->finished) return;
        // The field is emptied before the call, since a cancel may report back through end.
        // Whichever call of end comes first settles the task.
        if (auto cancel = std::exchange(judgement->cancel, nullptr)) cancel();
        end(std::nullopt);
    });
    auto cancel = link_.services().judge->ask(judgement->state, judgement->questions, end);
    // A cancel stored after the task is finished would stay in the record and keep the completion
    // alive.
    if (!judgement->finished) judgement->cancel = std::move(cancel);
}

// Translates the judge's answers into the inputs of SenseCombine and returns its verdict. The time
// traced is that since sending, not the whole decision.
std::optional<std::pair<SenseSuggestion, SenseReason>>
SenseSessionDecision::scoreJudgeAnswers(const SenseAnswers& answers, const Judgement& judgement) {
    auto* c = link_.host();
    if (!c) return std::nullopt;
    const auto now = c->desk.clock.continuousNow();
    link_.trace("⑦ Kesp 답 (" + std::to_string(wholeMs(now - judgement.sentAt)) + "ms)");
    std::vector<std::string> lines;
    const auto scores = SenseTexts::formatScores(answers);
    std::size_t start = 0;
    // The condition lets start equal the size, so an empty text makes one round that adds nothing.
    // Empty lines are skipped, and end + 1 steps over the line break, which guarantees progress.
    while (start <= scores.size()) {
        auto end = scores.find('\n', start);
        if (end == std::string::npos) end = scores.size();
        if (end > start) lines.push_back("   " + scores.substr(start, end - start));
        start = end + 1;
    }
    link_.trace(Text::joined(lines, "\n"));
    std::optional<std::string> category;
    // Only a category among the known keys is passed on; an unknown name from the judge counts as
    // no category.
    if (answers.category && SenseCategories::keys().count(*answers.category) != 0)
        category = answers.category;
    SenseCombine::Inputs inputs;
    inputs.act = answers.act;
    inputs.category = category;
    inputs.choiceProbabilities = answers.actionProbabilities;
    inputs.noul = answers.noul;
    inputs.pool = judgement.questionPool;
    inputs.language = judgement.language;
    inputs.spellErrors = judgement.spellErrors;
    inputs.actThreshold = SenseCombine::actThreshold;
    inputs.threshold = judgement.threshold;
    inputs.habit = judgement.habit;
    auto verdict = SenseCombine::decideWithReason(inputs);
    if (c->debug.enabled()) {
        // Repeats the scoring with the same inputs for display; nothing below changes the verdict.
        const auto scored = SenseCombine::scores(category, answers.actionProbabilities, answers.noul,
                                                 judgement.questionPool, judgement.habit);
        std::vector<std::string> entry{"   act " + (answers.act ? fixed2(*answers.act) : std::string("-")) +
                                       " (기준 0.5), 표시 기준 " + fixed2(judgement.threshold) +
                                       ", 분류 일치 +0.1"};
        // Shows up to four entries in the order given; with two scored candidates it stops after
        // both.
        for (std::size_t index = 0; index < scored.size() && index < 4; ++index) {
            const auto& [candidate, score] = scored[index];
            entry.push_back(
                "   " + candidate.key + " = " + fixed2(score) +
                (candidate.actionID ? " → " + *candidate.actionID : std::string(" (실행할 액션 없음)")));
        }
        link_.trace("⑧ 점수 판정");
        link_.trace(Text::joined(entry, "\n"));
    }
    return verdict;
}

// MARK: Learning from the outcome

void SenseSessionDecision::rememberPresented(const Result& result, const std::vector<std::string>& pickIDs,
                                             const std::string& sessionKey, Time::SystemTime now) {
    auto* c = link_.host();
    if (!c || !result.reason) return;
    const auto& reason = *result.reason;
    // Nothing may be learned here, so the old session is closed too; otherwise the next event
    // would be booked on a selection that is no longer current.
    if (!c->settings().sense.learn || !result.signature) {
        session_.reset();
        return;
    }
    // For these kinds the reason's text is taken as the decided intent. For others no intent is
    // claimed, so the facts do not credit the rules with one.
    std::optional<std::string> decided;
    if (reason.kind == SenseReason::Kind::localRule || reason.kind == SenseReason::Kind::localNoAction ||
        reason.kind == SenseReason::Kind::chatgpt)
        decided = reason.text;
    auto facts = sessionFacts(result.report, pickIDs, decided);
    Session made{*result.signature, std::move(facts), sessionKey, false, now};
    // Picks go ahead of the reason: with a suggestion on show the older quiet session is given up
    // and can no longer be restored.
    if (!pickIDs.empty()) {
        c->learning.recordShown(*result.signature, pickIDs, now);
        session_ = made;
        lastQuiet_.reset();
    } else if (isQuietReason(reason.kind)) {
        // Kept twice, as the current session and as the one restoreQuietSession may bring back
        // after a new selection has cleared the first.
        session_ = made;
        lastQuiet_ = made;
    } else {
        session_.reset();
    }
    if (auto* store = c->desk.store()) store->saveLearning(c->learning);
}

// Books one outcome on the current session: habits first, then the proposal, rules, label and
// outcome in the store. The policy decides what an event means; this method just carries it out.
void SenseSessionDecision::recordSessionEvent(const SenseSessionEvent& event,
                                              const std::optional<std::string>& action) {
    auto* c = link_.host();
    if (!c || !c->settings().sense.enabled || !c->settings().sense.learn) return;
    // A session takes one outcome. After it is resolved, further events are ignored until a new
    // session is opened or restored.
    if (!session_ || session_->resolved) return;
    // Dismissing a session that suggested nothing says nothing about a suggestion. It stays
    // unresolved, so a later action can still count.
    if (event.kind == SenseSessionEvent::Kind::dismissed && session_->facts.suggested.empty()) return;
    session_->resolved = true;
    const auto session = *session_;
    const auto effect = SenseSessionPolicy::effect(event, session.facts);
    const auto now = c->desk.clock.now();
    auto* store = c->desk.store();
    auto& learning = c->learning;
    switch (effect.habit.kind) {
    case SenseHabitChange::Kind::accepted:
        learning.recordAccepted(session.signature, effect.habit.actionID, now);
        break;
    case SenseHabitChange::Kind::missed:
        learning.recordMissed(session.signature, effect.habit.actionID, now);
        // The miss has been learned from, so the quiet session must not come back and be counted
        // again.
        lastQuiet_.reset();
        if (store) {
            // The key joins signature and action, so key k and action a give k→a, and the same
            // miss leads to the same key each time.
            store->recordProposal(
                SenseProposalKind::habit, session.signature.key + "→" + effect.habit.actionID,
                SenseProposals::habitPayload(session.signature, effect.habit.actionID), "learning");
        }
        break;
    case SenseHabitChange::Kind::ignored:
        // All suggested ids are recorded as ignored together, while accepted and missed concern
        // the one action named by the policy.
        learning.recordIgnored(session.signature, session.facts.suggested, now);
        break;
    case SenseHabitChange::Kind::unchanged:
        break;
    }
    // The learning data in memory has been changed by now; without a store it just isn't written
    // out.
    if (!store) return;
    // Saved when a habit changed. The rule hits and misses below are recorded in either case, as
    // an event can bear on rules without touching a habit.
    if (effect.habit.kind != SenseHabitChange::Kind::unchanged) store->saveLearning(learning);
    store->rules().recordOutcome(effect.ruleHits, effect.ruleMisses);
    if (effect.label) store->recordLabel(session.key, "user", *effect.label, 1.0, std::nullopt);
    if (effect.outcome) store->setOutcome(session.key, *effect.outcome, action);
}

// Brings back the last quiet session for the same application and signature key while the window
// lasts. The signature to compare is the caller's, so another kind of text does not inherit the
// session.
void SenseSessionDecision::restoreQuietSession(const SenseSignature& signature) {
    auto* c = link_.host();
    if (!c || !lastQuiet_ || lastQuiet_->resolved) return;
    if (lastQuiet_->signature.app != signature.app || lastQuiet_->signature.key != signature.key) return;
    // The window is half open: an age equal to quietRestoreWindow is already too old.
    if (c->desk.clock.now() - lastQuiet_->at >= quietRestoreWindow) return;
    session_ = lastQuiet_;
}

// The order matters: the dismissal needs the session that is cleared right after it. lastQuiet_ is
// left in place, so a quiet session can be restored if the same kind of text is selected again.
void SenseSessionDecision::resetForSelection() {
    recordSessionEvent(SenseSessionEvent::dismissed(), std::nullopt);
    session_.reset();
    missing_.reset();
}

} // namespace velmo
