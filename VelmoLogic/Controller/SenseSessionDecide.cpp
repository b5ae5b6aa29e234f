// The decision of a sense session: the local stages (length gate, facts, signature, candidate
// pool, spelling, the local classifier, habits, the gate in front of the remote judge) and the
// remote judge within its wait budget, each stage traced while debug mode is on.

#include "Actions/SensePool.h"
#include "Base/JSON.h"
#include "Base/Text.h"
#include "Sense/Classifier/SenseIntentClassifier.h"
#include "Sense/Classifier/SenseSignalWeights.h"
#include "Sense/Classifier/SenseSpell.h"
#include "Sense/Facts/SenseEvidenceEngine.h"
#include "Sense/Session/SenseCategories.h"
#include "Sense/Session/SenseCombine.h"
#include "Sense/Session/SenseRelay.h"
#include "Sense/Session/SenseState.h"
#include "Settings/DebugMode.h"
#include "VelmoLogic/Controller/AppController.h"
#include "VelmoLogic/Controller/SenseSessionRoad.h"

#include <cstdio>
#include <utility>

namespace velmo {

namespace {

// The switch is read as a flag and the consent as a string, of which just the exact value
// "granted" counts as a yes. A refusal writes "denied" and turns the switch off as well.
constexpr const char* assistantSwitchKey = "velmo.sense.chatgpt";
constexpr const char* assistantConsentKey = "velmo.sense.chatgpt.consent";

// Two decimals for the trace, so 0.456 reads 0.46. snprintf gets the buffer size: a number longer
// than 31 characters is cut there instead of running past the end.
std::string fixed2(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

// Writes each text as a JSON string, so a quote or a line break inside one is escaped and the
// trace line stays whole.
std::string bracketed(const std::vector<std::string>& texts) {
    std::vector<std::string> quoted;
    for (const auto& text : texts)
        quoted.push_back(JSON::write(JSONValue(text), {.escapeSlashes = false}));
    return "[" + Text::joined(quoted, ", ") + "]";
}

// Integer division drops the rest: 1,999,999 ns count as 1 ms, and a time under one millisecond as
// 0.
std::int64_t wholeMs(Time::Nanoseconds elapsed) {
    return elapsed / 1'000'000;
}

// Extensions that carry no package are passed over, as they have no identifier to compare with the
// store entries. The set is built anew at each call, so it shows what is loaded at that moment.
std::set<std::string> installedIDs(const AppController& controller) {
    std::set<std::string> ids;
    for (const auto& loaded : controller.extensions())
        if (const auto* package = loaded.package()) ids.insert(package->identifier);
    return ids;
}

} // namespace

// What a judge task works with, shared by its completion and its watchdog.
struct SenseSessionRoad::Judgement {
    SenseState state;
    // The candidates the questions were made from. The answers are scored against this same list,
    // not against the full pool of the decision.
    std::vector<SenseCandidate> questionPool;
    SenseQuestionMap questions;
    std::optional<std::string> language;
    std::optional<std::int64_t> spellErrors;
    // Stays at the general threshold while learning is off; with learning on, the one kept for the
    // application replaces it.
    double threshold = SenseCombine::showThreshold;
    SenseCombine::Habit habit;
    // Three readings of the continuous clock with different uses: the decision's start gives the
    // total time in the result, the judge's start tells offline from timeout, and sentAt gives the
    // answer time in the trace.
    Time::Nanoseconds decisionStart{};
    Time::Nanoseconds judgeStart{};
    Time::Nanoseconds sentAt{};
    SenseSignature signature;
    SenseIntentReport report;
    // Set by whichever comes first, the judge's answer or the watchdog. The other one finds it set
    // and returns, so the outcome is reported at most once.
    bool finished = false;
    // Filled after the request has been handed over and emptied when the task ends; the watchdog
    // takes it out before calling it.
    std::function<void()> cancel;
    std::optional<TaskHandle> watchdog;
    // Moved out before it is called, so the record does not hold on to the caller's closure after
    // the end.
    std::function<void(DecisionResult)> done;
};

// Builds the result for the exits taken before the judge is asked. With the host gone there is no
// clock to read, both times are the same and the result says 0 ms.
SenseSessionRoad::DecisionResult SenseSessionRoad::finish(std::vector<std::string> ids, SenseReason reason,
                                                          std::optional<SenseSignature> signature,
                                                          std::optional<SenseIntentReport> report) const {
    auto* c = controller();
    const auto now = c ? c->env_.clock.continuousNow() : decisionStart_;
    return DecisionResult{std::move(ids), std::move(reason), wholeMs(now - decisionStart_),
                          std::move(signature), std::move(report)};
}

// Turns the matched actions into candidates, with category, description and intents looked up by
// identifier. The store index comes from the cache; without one the matches are still passed on,
// just without the store's details, and the returned entry list is empty.
std::pair<std::vector<SenseCandidate>, std::vector<StoreEntry>>
SenseSessionRoad::candidatePool(const Matches& matches, bool* cached) {
    auto* c = controller();
    if (!c) return {};
    std::vector<StoreEntry> entries;
    auto index = c->env_.storeIndex.cachedIndex();
    // Lets the caller tell a missing index from one without entries. It is not written when the
    // host is gone, so the caller has to give it a starting value.
    if (cached) *cached = index.has_value();
    if (index) entries = std::move(index->entries);
    std::map<std::string, std::string> categories;
    std::map<std::string, std::string> descriptions;
    std::map<std::string, std::vector<std::string>> intents;
    for (const auto& entry : entries) {
        // The maps are keyed by identifier, so an entry without one adds nothing here. It stays in
        // the returned list, where the search for store candidates can still pick it.
        if (!entry.identifier) continue;
        if (entry.senseCategory) categories[*entry.identifier] = *entry.senseCategory;
        descriptions[*entry.identifier] = entry.description;
        if (entry.intents) intents[*entry.identifier] = *entry.intents;
    }
    // Must run after the loop over the store: the stored made intents replace the store's for the
    // same identifier, and in the reverse order the store would win.
    for (auto& [identifier, made] : SenseTexts::storedMadeIntents(c->env_.defaults))
        intents[identifier] = made;
    std::vector<ActionItem> actions;
    actions.reserve(matches.size());
    for (const auto& entry : matches)
        actions.push_back(entry.item);
    return {
        SensePool::candidates(actions, c->settings().disabledActionIDs, categories, descriptions, intents),
        std::move(entries)};
}

// Picks the store entries that serve an intent and are not installed. Entries naming it first go
// ahead of those naming it later, and within each group the index order stays. For intent b, the
// lists [a, b], [b] and [b, a] come back as [b], [b, a], [a, b].
std::vector<StoreEntry> SenseSessionRoad::listedStoreEntries(const std::string& intentID,
                                                             const std::vector<StoreEntry>& entries,
                                                             const std::set<std::string>& installed) {
    std::vector<StoreEntry> first;
    std::vector<StoreEntry> later;
    for (const auto& entry : entries) {
        // The test for an empty list has to come before front() below, which is undefined on one.
        if (entry.unlisted || !entry.intents || entry.intents->empty()) continue;
        // An entry without an identifier cannot be compared with what is installed, so it is kept.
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

// Each stage either calls done and returns, or lets the next one try. Up to the judge, done runs
// inside this call; the judge may bring it later. When the host is gone done is not called at all,
// so a caller must not count on it.
void SenseSessionRoad::decideSense(const SelectionContext& context, const SenseFacts& facts,
                                   const Matches& matches, std::function<void(DecisionResult)> done) {
    auto* c = controller();
    if (!c) return;
    // Has to be set before the first finish(), which measures from it.
    decisionStart_ = c->env_.clock.continuousNow();
    c->senseTrace_.clear();
    // What the previous decision left is dropped before any stage can return. Otherwise an early
    // exit, such as a text too short, would leave the old missing intent or action pick standing.
    stoppedAtJudge_ = false;
    missing_.reset();
    actionPick_.reset();
    chatGPTInfo_.reset();
    const bool debug = c->debugEnabled();
    trace("① 글 읽기");

    // Length gate.
    const auto trimmedText = Text::trimmed(context.text, Text::Whitespace::whiteSpaceAndNewlines);
    // Counts graphemes after trimming, not bytes: two Hangul syllables are 2 here, although they
    // take 6 bytes in UTF-8, and end at the gate. Three pass it.
    const auto n = Text::graphemeCount(trimmedText);
    trace("   글자 수: " + std::to_string(n) + "자 (2자 이하면 조용히)");
    if (n < 3) {
        trace("   ■ 결정: 너무 짧음 → 조용히");
        done(finish({}, SenseReason::of(SenseReason::Kind::tooShort), std::nullopt, std::nullopt));
        return;
    }

    if (debug) {
        std::vector<std::string> shapes;
        for (auto shape : facts.looksLike)
            shapes.emplace_back(rawValue(shape));
        // A copy, because the date phrases are appended for the trace while the facts go on to the
        // classifier unchanged.
        auto dates = facts.dates;
        dates.insert(dates.end(), facts.datePhrases.begin(), facts.datePhrases.end());
        trace("   Mac 인식: 언어 " + facts.language.value_or("?") + " (" + fixed2(facts.languageConfidence) +
              "), " + std::to_string(facts.words) + "단어 " + std::to_string(facts.lines) + "줄, 모양 " +
              bracketed(shapes) + ", 링크 " + std::to_string(facts.urls) + " 메일 " +
              std::to_string(facts.emails) + " 전화 " + std::to_string(facts.phones) + " 주소 " +
              std::to_string(facts.addresses) + " 날짜 " + bracketed(dates));
    }

    const SenseSignature signature(context.appBundleID, signatureFacts(facts));
    // The entries come back beside the pool so that the search for store candidates below works on
    // the same index the pool was built from.
    auto [pool, entries] = candidatePool(matches);

    // Spelling.
    const auto spelling = SenseTexts::spellingCount(context.text, facts.language, services_.spellChecker);
    // None means the language is not checked, 0 means checked without a finding. spellOnly gets 0
    // for both, while the classifier and the judge still receive the difference.
    const std::optional<std::int64_t> spellErrors =
        spelling ? std::optional<std::int64_t>(static_cast<std::int64_t>(*spelling)) : std::nullopt;
    if (debug) {
        std::vector<std::string> runnable;
        for (const auto& candidate : pool)
            if (candidate.actionID) runnable.push_back(candidate.key);
        trace("   후보 " + std::to_string(pool.size()) + "개 (실행 가능 " + std::to_string(runnable.size()) +
              "개): " + Text::joined(runnable, ", "));
    }
    trace("② 맞춤법 검사 (macOS)");
    trace(spellErrors ? "   오류 " + std::to_string(*spellErrors) + "곳" : "   이 언어는 검사 안 함");
    const auto spellFix = SenseCombine::spellOnly(facts.language, spellErrors.value_or(0), pool);
    if (!spellFix.isQuiet()) {
        trace("   ■ 결정: 오타 있음 → 맞춤법 제안 " + bracketed(spellFix.actionIDs));
        // No report goes along, since the classifier has not run yet at this point.
        done(finish(spellFix.actionIDs, SenseReason::spellChecker(spellErrors.value_or(0)), signature,
                    std::nullopt));
        return;
    }

    // The local classifier.
    trace("③ Mac 판별기 (Kesp에게 묻기 전)");
    const std::string language = userLanguage();
    SenseIntentClassifier::Explain explain;
    // Without debug mode the function stays empty. The closure captures this, so it tests the
    // weakly held alive mark before it traces.
    if (debug) {
        std::weak_ptr<bool> alive = alive_;
        explain = [this, alive](const std::string& line) {
            if (!alive.expired()) trace(line);
        };
    }
    auto report = SenseIntentClassifier::classify(
        context.text, facts, language,
        spellErrors ? std::optional<int>(static_cast<int>(*spellErrors)) : std::nullopt, std::nullopt,
        *SenseEvidenceEngine::shared(), SenseSignalWeights::shared(),
        SenseAppKind::kind(context.appBundleID));
    const auto local = SenseIntentClassifier::decide(report, pool, language, explain);
    // A certain intent other than plain gets its pick recorded whatever decide() chose, so the
    // pick is also there when the decision ends quiet or goes on.
    if (report.certain && *report.certain != SenseIntent::plain) {
        const std::string intent(rawValue(*report.certain));
        auto pick = SenseIntentClassifier::pickAction(intent, report, pool, language);
        // The pick's own store candidates are replaced by shortcodes from the cached index, in the
        // order listedStoreEntries gives.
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
    // Both go on, for different reasons: pass leaves the matter open, while a certain intent
    // without an action first gives the habits below a chance and ends right after them.
    case SenseLocalResult::Kind::certainNoAction:
    case SenseLocalResult::Kind::pass:
        break;
    }

    // Habits.
    const bool learn = c->settings().sense.learn;
    if (learn) {
        // Just the candidates with an action id are offered, so a habit is weighed against what
        // the pool can run now.
        std::set<std::string> available;
        for (const auto& candidate : pool)
            if (candidate.actionID) available.insert(*candidate.actionID);
        if (auto habit = c->senseLearning.skipKesp(signature, available, c->env_.clock.now())) {
            trace("④ 습관 (내가 자주 누른 것)");
            trace("   ■ 결정: " + std::to_string(habit->shown) + "번 중 " + std::to_string(habit->accepted) +
                  "번 → 제안 " + habit->actionID + " (Kesp 안 부름)");
            done(finish({habit->actionID}, SenseReason::learned(habit->shown, habit->accepted), signature,
                        std::move(report)));
            return;
        }
    }
    if (local.kind == SenseLocalResult::Kind::certainNoAction) {
        const std::string intent = local.intent ? std::string(rawValue(*local.intent)) : std::string();
        // missing_ stays empty for installExtension and when the result names no intent. The
        // decision ends with the same kind of reason in either case.
        if (local.intent && *local.intent != SenseIntent::installExtension) {
            std::vector<std::string> matched;
            for (const auto& match : report.intents)
                matched.emplace_back(rawValue(match.intent));
            missing_ = Missing{intent, SenseTexts::alsoPossibleIntents(matched, intent, {})};
        }
        done(finish({}, SenseReason::localNoAction(intent), signature, std::move(report)));
        return;
    }
    trace("④ 습관 (내가 자주 누른 것)");
    trace(learn ? "   ▶ 아직 확실하지 않음 → 다음 단계로" : "   ▶ 학습 꺼짐 → 다음 단계로");

    // The gate of the remote judge.
    auto& defaults = c->env_.defaults;
    if (!DebugMode::sendKespAllowed(defaults)) {
        trace("⑤ ChatGPT에게 보낼 글인가 (개발용)");
        // Reads the stored value when called, not when defined, so the trace below shows the
        // consent as it stands after the question.
        auto granted = [&defaults] { return defaults.stringValue(assistantConsentKey) == "granted"; };
        askAssistantConsentOnce();
        // The question may outlast the host. Since defaults belongs to the host's environment, the
        // host is looked up again before defaults is read.
        auto* now = controller();
        if (!now) return;
        trace(std::string("   스위치 ") + (defaults.flag(assistantSwitchKey) ? "켬" : "꺼짐") + ", 동의 " +
              (granted() ? "true" : "false") + ", 로그인 필요");
        trace("   ■ 결정: Mac이 정하지 못함 → ChatGPT도 안 씀(꺼짐·동의 없음·이 빌드에 로그인 없음): 여기서 "
              "멈춤 "
              "(Kesp에도 묻지 않음)");
        // Marks that the decision stopped at the judge's gate and not through a verdict; the next
        // decision clears it.
        stoppedAtJudge_ = true;
        done(finish({}, SenseReason::of(SenseReason::Kind::localUndecided), signature, std::move(report)));
        return;
    }
    askSenseConsentOnce();
    // The question may have changed the settings, and the host may be gone, so both are read after
    // it.
    c = controller();
    if (!c) return;
    const auto consent = c->settings().sense.consent;
    // Without a judge nothing counts as paused. Such a decision goes on to askJudge, which ends it
    // at once without an answer.
    const auto pausedUntil = services_.judge ? services_.judge->pausedUntil() : std::nullopt;
    const bool paused = pausedUntil && *pausedUntil > c->env_.clock.now();
    trace("⑤ Kesp를 부를 수 있나");
    trace("   동의 " + std::string(rawValue(consent)) + ", 쉬는 중 " + (paused ? "true" : "false"));
    if (consent != SenseConsent::granted) {
        trace("   ■ 결정: 동의 안 함 → 조용히");
        done(finish({}, SenseReason::of(SenseReason::Kind::noConsent), signature, std::move(report)));
        return;
    }
    if (paused) {
        trace("   ■ 결정: 한도로 쉬는 중 → 조용히");
        done(finish({}, SenseReason::of(SenseReason::Kind::paused), signature, std::move(report)));
        return;
    }
    askJudge(context, facts, signature, report, pool, spellErrors, std::move(done));
}

// Asks while the switch is on and consent is not granted. A stored "denied" does not block the
// question by itself; the switch, which a refusal turns off, does that.
void SenseSessionRoad::askAssistantConsentOnce() {
    auto* c = controller();
    if (!c) return;
    auto& defaults = c->env_.defaults;
    if (!defaults.flag(assistantSwitchKey) || defaults.stringValue(assistantConsentKey) == "granted" ||
        assistantConsentAsked_)
        return;
    // Set before the question, so a decision started while it is open cannot put it a second time.
    // It also stays set when no answer came back.
    assistantConsentAsked_ = true;
    const auto allowed = services_.questions.askAssistantConsent();
    if (!allowed) return; // the assistant cannot run: nothing was asked, nothing changes
    (void)defaults.set(assistantConsentKey, JSONValue(*allowed ? "granted" : "denied"));
    if (!*allowed) (void)defaults.set(assistantSwitchKey, JSONValue(false));
}

void SenseSessionRoad::askSenseConsentOnce() {
    auto* c = controller();
    if (!c || !c->settings().sense.enabled || c->settings().sense.consent != SenseConsent::unknown ||
        relayConsentAsked_)
        return;
    // Without a relay host the judge cannot be reached: there is nothing to consent to.
    if (!SenseRelay::fromDefaults(c->env_.defaults).isConfigured()) return;
    // Set after the relay check: a run without a relay host leaves the question open for the time
    // when one is configured.
    relayConsentAsked_ = true;
    const bool allowed = services_.questions.askRelayConsent();
    c = controller();
    if (!c) return;
    // Copied after the answer, so settings changed while the question was open are not overwritten
    // with older values.
    auto edited = c->settings();
    edited.sense.consent = allowed ? SenseConsent::granted : SenseConsent::denied;
    // Listeners are told after a save that worked, so they do not react to a consent that was not
    // kept.
    if (c->saveSettings(edited)) c->notifySettingsChanged();
}

// MARK: The remote judge

void SenseSessionRoad::askJudge(const SelectionContext& context, const SenseFacts& facts,
                                const SenseSignature& signature, const SenseIntentReport& report,
                                const std::vector<SenseCandidate>& pool,
                                std::optional<std::int64_t> spellErrors,
                                std::function<void(DecisionResult)> done) {
    auto* c = controller();
    if (!c) return;
    auto judgement = std::make_shared<Judgement>();
    // Used twice, for the state and for the choice of noul keys, so both rest on the same list.
    const auto recents = c->senseRecents_.recent(context.appBundleID);
    judgement->state = SenseState::build(context.text, facts, context.appName, context.appBundleID,
                                         context.isEditable, userLanguage(), recents);
    const bool learn = c->settings().sense.learn;
    judgement->threshold = learn
                               ? c->senseLearning.threshold(context.appBundleID, SenseCombine::showThreshold)
                               : SenseCombine::showThreshold;
    if (learn) {
        // The lookup owns a copy of the learning data and the time of asking. What is learned
        // while the judge answers does not change the scoring.
        judgement->habit = [learning = c->senseLearning, signature, now = c->env_.clock.now()](
                               const std::string& id) { return learning.habit(signature, id, now); };
    }
    judgement->language = facts.language;
    judgement->spellErrors = spellErrors;
    // Copied because the next decision sets decisionStart_ anew, possibly while this answer is
    // still due.
    judgement->decisionStart = decisionStart_;
    judgement->judgeStart = c->env_.clock.continuousNow();
    judgement->signature = signature;
    judgement->report = report;
    judgement->done = std::move(done);
    judgement->questionPool = SensePool::questionPool(pool);
    judgement->questions = SenseQuestions::single(judgement->questionPool,
                                                  SensePool::noulKeys(judgement->questionPool, recents));

    if (c->debugEnabled()) {
        if (auto body =
                SenseRequest::body("debug", services_.appVersion, judgement->state, judgement->questions)) {
            if (auto json = JSON::read(*body)) {
                if (auto* object = json->objectPayload()) {
                    auto copy = *object;
                    // Taken out of the printed copy alone. The judge is handed the state and the
                    // questions, not this body.
                    copy.erase("device_id");
                    trace("⑥ Kesp에게 보낸 것 (질문 " + std::to_string(judgement->questions.size()) +
                          "개, 영어)");
                    trace(JSON::write(JSONValue(std::move(copy)),
                                      {.pretty = true, .sortedKeys = true, .escapeSlashes = false}));
                }
            }
        }
    }

    std::weak_ptr<bool> alive = alive_;
    auto end = [this, alive, judgement](std::optional<SenseAnswers> answers) {
        // Both tests use what the closure itself holds and do not touch this, which may no longer
        // exist when a late answer arrives.
        if (judgement->finished || alive.expired()) return;
        judgement->finished = true;
        // The transport's cancel holds this completion: dropping it ends the cycle.
        judgement->cancel = nullptr;
        auto done = std::exchange(judgement->done, nullptr);
        auto* c = controller();
        // Without a host the task ends silently: done has been taken out already and is dropped
        // uncalled.
        if (!c) return;
        if (judgement->watchdog) (void)c->env_.main.cancel(*judgement->watchdog);
        const auto now = c->env_.clock.continuousNow();
        std::optional<std::pair<SenseSuggestion, SenseReason>> verdict;
        // verdict stays empty here, and also when the scoring finds the host gone; both take the
        // exit without an answer below.
        if (!answers) {
            trace("⑦ Kesp 답");
            trace("   ■ 결정: 실패 → 조용히");
        } else {
            verdict = scoreJudgeAnswers(*answers, *judgement);
        }
        // Measures from the judgement's own start and not through finish(), whose decisionStart_
        // may belong to a newer decision by now.
        const auto ms = [&](std::vector<std::string> ids, SenseReason reason) {
            return DecisionResult{std::move(ids), std::move(reason), wholeMs(now - judgement->decisionStart),
                                  judgement->signature, judgement->report};
        };
        if (!verdict) {
            const auto waited = now - judgement->judgeStart;
            trace("   ■ 결정: Kesp 답 없음(" + std::to_string(wholeMs(waited)) + "ms, 기다림 한도 " +
                  std::to_string(waitBudget.count()) + "ms): 조용히");
            // A failure sooner than offlineSplit is read as offline, a later one as timeout. The
            // time counts from judgeStart, so building the questions is part of it.
            const bool offline =
                waited < std::chrono::duration_cast<std::chrono::nanoseconds>(offlineSplit).count();
            done(ms({}, SenseReason::of(offline ? SenseReason::Kind::offline : SenseReason::Kind::timeout)));
            return;
        }
        done(ms(verdict->first.actionIDs, verdict->second));
    };

    judgement->sentAt = c->env_.clock.continuousNow();
    // Ends before the watchdog is armed, so there is no timer to cancel.
    if (!services_.judge) {
        end(std::nullopt);
        return;
    }
    // Armed before the request goes out: if the answer arrives during ask, the completion already
    // finds the handle to cancel.
    judgement->watchdog = c->env_.main.asyncAfter(waitBudget, [judgement, end] {
        if (judgement->finished) return;
        // Taken out first, because cancelling may run the completion, which clears the field. The
        // end below then returns at the finished test.
        if (auto cancel = std::exchange(judgement->cancel, nullptr)) cancel();
        end(std::nullopt);
    });
    auto cancel = services_.judge->ask(judgement->state, judgement->questions, end);
    // If the answer came during ask, storing the cancel now would rebuild the cycle the completion
    // has just broken.
    if (!judgement->finished) judgement->cancel = std::move(cancel);
}

// Weighs the answers with the thresholds, pool and habits kept since the request, not with current
// ones. No value means the host is gone.
std::optional<std::pair<SenseSuggestion, SenseReason>>
SenseSessionRoad::scoreJudgeAnswers(const SenseAnswers& answers, const Judgement& judgement) {
    auto* c = controller();
    if (!c) return std::nullopt;
    const auto now = c->env_.clock.continuousNow();
    trace("⑦ Kesp 답 (" + std::to_string(wholeMs(now - judgement.sentAt)) + "ms)");
    std::vector<std::string> lines;
    const auto scores = SenseTexts::formatScores(answers);
    std::size_t start = 0;
    // Indents each non-empty line. With "a\n\nb" the rounds start at 0, 2 and 3: the one at 2 is
    // empty and adds nothing, and the next start, 5, passes the size 4 and ends the loop.
    while (start <= scores.size()) {
        auto end = scores.find('\n', start);
        if (end == std::string::npos) end = scores.size();
        if (end > start) lines.push_back("   " + scores.substr(start, end - start));
        start = end + 1;
    }
    trace(Text::joined(lines, "\n"));
    // A category outside the known keys is dropped, so the scoring sees it like an answer without
    // one.
    std::optional<std::string> category;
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
    if (c->debugEnabled()) {
        // Computed a second time for the trace alone; the verdict above is already fixed.
        const auto scored = SenseCombine::scores(category, answers.actionProbabilities, answers.noul,
                                                 judgement.questionPool, judgement.habit);
        std::vector<std::string> entry{"   act " + (answers.act ? fixed2(*answers.act) : std::string("-")) +
                                       " (기준 0.5), 표시 기준 " + fixed2(judgement.threshold) +
                                       ", 분류 일치 +0.1"};
        for (std::size_t index = 0; index < scored.size() && index < 4; ++index) {
            const auto& [candidate, score] = scored[index];
            entry.push_back(
                "   " + candidate.key + " = " + fixed2(score) +
                (candidate.actionID ? " → " + *candidate.actionID : std::string(" (실행할 액션 없음)")));
        }
        trace("⑧ 점수 판정");
        trace(Text::joined(entry, "\n"));
    }
    return verdict;
}

} // namespace velmo
