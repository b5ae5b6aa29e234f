#pragma once

// The decision of a sense session and the learning from its outcome: the local stages (length
// gate, facts, signature, candidate pool, spelling, the local classifier, habits, the gate in front
// of the remote judge), the remote judge within its wait budget, each stage traced while debug
// mode is on; then the record of a presented decision, through which the user's first reaction
// teaches the habits.
//
// Thread contract: main thread only. The judge's completion and its watchdog hold the road weakly
// and ask the link for the host again: once either is gone they do nothing.

#include "Sense/Classifier/SenseCandidate.h"
#include "Sense/Classifier/SenseSignature.h"
#include "Sense/Facts/SenseFacts.h"
#include "Sense/Session/SenseCombine.h"
#include "Sense/Session/SenseSessionPolicy.h"
#include "Sense/Store/SenseCaseRecord.h"
#include "VelmoLogic/Controller/SenseRoadLink.h"

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace velmo {

class SenseSessionDecision {
public:
    using Matches = std::vector<ActionRegistry::AvailableMatch>;

    // What a decision hands to the presentation.
    struct Result {
        std::vector<std::string> ids;
        std::optional<SenseReason> reason;
        std::int64_t ms = 0;
        std::optional<SenseSignature> signature;
        std::optional<SenseIntentReport> report;
    };
    // The record of a presented decision, through which the user's reaction is learned.
    struct Session {
        SenseSignature signature;
        SenseSessionFacts facts;
        std::string key;
        bool resolved = false;
        Time::SystemTime at;
    };
    // A certain intent for which nothing installed acts.
    struct Missing {
        std::string intentID;
        std::vector<std::string> alsoPossible;
    };
    // The decayed (shown, accepted) of an action in the situation of one decision.
    using HabitLookup = SenseCombine::Habit;

    static constexpr std::chrono::milliseconds waitBudget{450};
    static constexpr std::chrono::milliseconds offlineSplit{430};
    static constexpr std::chrono::seconds quietRestoreWindow{120};

    explicit SenseSessionDecision(SenseRoadLink& link);

    // Decides for one selection; `done` gets the result at once for the local stages, or on the
    // main queue when the remote judge was asked. Never fails.
    void decide(const SelectionContext& context, const SenseFacts& facts, const Matches& matches,
                std::function<void(Result)> done);
    // The candidate pool of the matched actions and the store entries of the cached catalogue.
    std::pair<std::vector<SenseCandidate>, std::vector<StoreEntry>> candidatePool(const Matches& matches,
                                                                                  bool* cached = nullptr);
    // The listed store entries for an intent: first those naming it first, then the rest naming it;
    // installed extensions dropped.
    static std::vector<StoreEntry> listedStoreEntries(const std::string& intentID,
                                                      const std::vector<StoreEntry>& entries,
                                                      const std::set<std::string>& installed);
    // The lookup a decision hands to the judge's scoring, over a copy of `learning` as it is now;
    // none when learning is off.
    static std::optional<HabitLookup> habitLookup(bool learn, const SenseLearning& learning,
                                                  const SenseSignature& signature, Time::SystemTime now);
    // The user's language for the classifier: the interface locale's language, "en" without one.
    static std::string userLanguage();
    // What the situation signature reads of the facts.
    static SenseSignatureFacts signatureFacts(const SenseFacts& facts);

    // --- Learning from the outcome -----------------------------------------------------------------
    // A presented decision with learning on: the picks counted as shown and the session kept (also
    // as the last quiet one when nothing was suggested for a quiet reason).
    void rememberPresented(const Result& result, const std::vector<std::string>& pickIDs,
                           const std::string& sessionKey, Time::SystemTime now);
    void forgetSession() { session_.reset(); }
    // The user's first reaction to the kept session; later ones teach nothing.
    void recordSessionEvent(const SenseSessionEvent& event, const std::optional<std::string>& action);
    // Brings the last quiet session back for the same situation within two minutes.
    void restoreQuietSession(const SenseSignature& signature);
    // A new selection: the previous session ends as dismissed.
    void resetForSelection();

    const std::optional<Session>& session() const { return session_; }
    const std::optional<Session>& lastQuiet() const { return lastQuiet_; }
    const std::optional<Missing>& missing() const { return missing_; }
    const std::optional<SenseActionPickInfo>& actionPick() const { return actionPick_; }
    const std::optional<SenseChatGPTInfo>& chatGPTInfo() const { return chatGPTInfo_; }
    bool stoppedAtJudge() const { return stoppedAtJudge_; }

private:
    struct Judgement;
    Result finish(std::vector<std::string> ids, SenseReason reason, std::optional<SenseSignature> signature,
                  std::optional<SenseIntentReport> report) const;
    void askJudge(const SelectionContext& context, const SenseFacts& facts, const SenseSignature& signature,
                  const SenseIntentReport& report, const std::vector<SenseCandidate>& pool,
                  std::optional<std::int64_t> spellErrors, std::optional<HabitLookup> habits,
                  std::function<void(Result)> done);
    std::optional<std::pair<SenseSuggestion, SenseReason>> scoreJudgeAnswers(const SenseAnswers& answers,
                                                                             const Judgement& judgement);
    // The judge's consent, asked at most once per run, only while a relay host is set.
    void askSenseConsentOnce();
    // The assistant's consent, asked at most once per run while its switch is on.
    void askAssistantConsentOnce();

    SenseRoadLink& link_;
    Time::Nanoseconds decisionStart_{};
    std::optional<Session> session_;
    std::optional<Session> lastQuiet_;
    std::optional<Missing> missing_;
    std::optional<SenseActionPickInfo> actionPick_;
    std::optional<SenseChatGPTInfo> chatGPTInfo_;
    bool stoppedAtJudge_ = false;
    bool relayConsentAsked_ = false;
    bool assistantConsentAsked_ = false;
};

} // namespace velmo
