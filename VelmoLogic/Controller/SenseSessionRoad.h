#pragma once

// Sense mode's part of the selection road: the first look at a selection (facts, quick answers,
// the guard), its chips and the basic bar, and the staged session of a selection that shows
// nothing at first: the local stages, the remote judge within its wait budget, the presentation
// of the outcome (a small bar of suggestions, the basic bar, the finder dot or the summon dot),
// the case record, the sense log and the learning from the user's reaction; the intent circles
// and the sense finder the session drives.
//
// Thread contract: main thread only. Every delayed step and every closure handed to a panel holds
// the road and the controller weakly and does nothing once either is gone; asynchronous steps
// compare the controller's context token with the one they started with after every wait, and a
// changed token ends them without showing, logging or learning anything.

#include "Platform/SpellChecker.h"
#include "Sense/Classifier/SenseCandidate.h"
#include "Sense/Classifier/SenseSignature.h"
#include "Sense/Classifier/SenseSpell.h"
#include "Sense/Facts/SenseFacts.h"
#include "Sense/Facts/SenseStageZero.h"
#include "Sense/Session/SenseLog.h"
#include "Sense/Session/SenseSessionPolicy.h"
#include "Sense/Store/SenseCaseRecord.h"
#include "Sense/Store/SenseCaseRecorder.h"
#include "VelmoLogic/Controller/RoadPorts.h"
#include "VelmoLogic/Controller/SensePorts.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

class AppController;

// What the session runs on besides the controller.
struct SenseSessionServices {
    Platform::SpellChecker& spellChecker;
    // The remote judge; none: every judgement ends without answers.
    SenseJudgeTransport* judge = nullptr;
    SenseConsentQuestions& questions;
    SummonDotPort& summonDot;
    FinderDotPort& finderDot;
    IntentCirclesPort& circles;
    // Makes the finder panel on first use.
    std::function<std::unique_ptr<SenseFinderPort>()> makeFinder;
    SenseFinderFlows finderFlows;
    // Where decided cases go; none: they are not recorded.
    std::shared_ptr<SenseCaseRecorder> cases;
    // The user's time zone for quick answers (an IANA identifier).
    std::string timeZone = "UTC";
    std::string appVersion;
};

class SenseSessionRoad final : public SenseRoad {
public:
    using Matches = std::vector<ActionRegistry::AvailableMatch>;

    // What a decision hands to the presentation.
    struct DecisionResult {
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
    // The selection the circles were last shown for.
    struct CircleSession {
        SelectionContext context;
        SenseIntentReport report;
        Matches matches;
    };

    static constexpr std::chrono::milliseconds waitBudget{450};
    static constexpr std::chrono::milliseconds offlineSplit{430};
    static constexpr std::chrono::milliseconds dotDelay{600};
    static constexpr std::chrono::seconds quietRestoreWindow{120};

    explicit SenseSessionRoad(SenseSessionServices services);
    ~SenseSessionRoad() override;
    SenseSessionRoad(const SenseSessionRoad&) = delete;
    SenseSessionRoad& operator=(const SenseSessionRoad&) = delete;

    // --- The road's port -------------------------------------------------------------------------
    void attach(std::function<AppController*()> controller) override;
    SenseFirstLook look(const SelectionContext& context) override;
    bool isOutbound(const ActionItem& item) override;
    BarItem maskChip(const SelectionContext& context) override;
    BarItem answerChip(const SenseFirstLook& look, const SelectionContext& context) override;
    void resetForSelection() override;
    void hideSurfaces(bool dropPending) override;
    bool hitsSurface(Point screenPoint) override;
    void logChip(const std::string& appName, const SenseFirstLook& look) override;
    void recordCase(const SenseCaseDraft& draft) override;
    void restoreQuietSession(const SelectionContext& context, const SenseFirstLook& look) override;
    void offerCircles(const SelectionContext& context, const SenseFirstLook& look, const Matches& matches,
                      const BarAppearance& appearance) override;
    void startSession(const SenseSessionStart& start) override;
    void expandChip() override;
    void chose(const std::string& actionID) override;
    void showFixedNotice() override;
    void barClosed() override;

    // --- The session -----------------------------------------------------------------------------
    // Decides for one selection; `done` gets the result at once for the local stages, or on the
    // main queue when the remote judge was asked. Never fails.
    void decideSense(const SelectionContext& context, const SenseFacts& facts, const Matches& matches,
                     std::function<void(DecisionResult)> done);
    // Shows the outcome; `result` none presents a session that skipped the decision.
    void presentSenseOutcome(const std::optional<DecisionResult>& result, const SenseSessionStart& start);
    void recordSessionEvent(const SenseSessionEvent& event, const std::optional<std::string>& action);
    // The candidate pool of the matched actions and the store entries of the cached catalogue.
    std::pair<std::vector<SenseCandidate>, std::vector<StoreEntry>> candidatePool(const Matches& matches,
                                                                                  bool* cached = nullptr);
    // The listed store entries for an intent: first those naming it first, then the rest naming it;
    // installed extensions dropped.
    static std::vector<StoreEntry> listedStoreEntries(const std::string& intentID,
                                                      const std::vector<StoreEntry>& entries,
                                                      const std::set<std::string>& installed);

    // --- Bar items and chips -----------------------------------------------------------------------
    std::vector<BarItem> basicBarItems(const Matches& matches, const SelectionContext& context);
    void senseMoreItem();
    BarItem maskChipItem(const SenseGuardInfo& guard, const SelectionContext& context);
    BarItem answerChipItem(const SenseChip& chip, const SelectionContext& context);
    void useAnswerChip(const SenseChip& chip, const SelectionContext& context);
    void useMaskChip(const SelectionContext& context, const std::string& masked);
    void showBarFromSummonDot();
    void collapseSenseBar(std::vector<BarItem> items, bool showLabels);
    void runPendingCircles();

    // --- Circles and the finder --------------------------------------------------------------------
    void showIntentCircles(const SelectionContext& context, const SenseFacts& facts,
                           const std::optional<SenseIntentReport>& report, const Matches& matches,
                           const BarAppearance& appearance);
    void runIntentCircle(const std::string& intentID);
    void restoreQuietSession(const SenseSignature& signature);
    static std::string circlesDebugLine(const SenseCirclesInfo& info);
    void showFinderDot(const std::string& intentID, const std::vector<std::string>& alsoPossible,
                       const SelectionContext& context, const BarAppearance& appearance,
                       std::vector<BarItem> basicItems, const Rect& rect);
    void openSenseFinder(const std::string& intentID, const std::vector<std::string>& alsoPossible,
                         const SelectionContext& context, const Rect& anchor);
    void openSearchExtensionMaker(const SelectionContext& context);
    void finderInstallStoreEntry(const StoreEntry& entry);
    void finderChoose(const std::string& id, const std::string& want);
    void onFinderSubmitText();
    void finderMake();

    // --- State, for the controller and tests -------------------------------------------------------
    const std::optional<Session>& session() const { return session_; }
    const std::optional<Session>& lastQuiet() const { return lastQuiet_; }
    const std::optional<Missing>& missing() const { return missing_; }
    const std::optional<SenseActionPickInfo>& actionPick() const { return actionPick_; }
    const std::optional<SenseCirclesInfo>& circlesInfo() const { return circlesInfo_; }
    const std::optional<CircleSession>& circleSession() const { return circleSession_; }
    bool basicShown() const { return basicShown_; }
    bool basicOffered() const { return basicOffered_; }
    bool stoppedAtJudge() const { return stoppedAtJudge_; }
    bool hasPendingCircles() const { return static_cast<bool>(pendingCircles_); }
    SenseFinderPort* finder() const { return finder_.get(); }
    // The finder panel, made on first use and kept; none without a maker.
    SenseFinderPort* madeFinder();
    // The user's language for the classifier: the interface locale's language, "en" without one.
    static std::string userLanguage();
    // What the situation signature reads of the facts.
    static SenseSignatureFacts signatureFacts(const SenseFacts& facts);

private:
    struct Judgement;
    struct FirstLook {
        std::string text;
        SenseFacts facts;
        SenseS0 s0;
    };
    AppController* controller() const;
    // Runs `body` on the main queue after `delay` while the road and the controller exist.
    void later(std::chrono::nanoseconds delay, std::function<void(SenseSessionRoad&, AppController&)> body);
    const FirstLook* firstLook(const SelectionContext& context) const;
    void trace(const std::string& line);
    DecisionResult finish(std::vector<std::string> ids, SenseReason reason,
                          std::optional<SenseSignature> signature,
                          std::optional<SenseIntentReport> report) const;
    void askJudge(const SelectionContext& context, const SenseFacts& facts, const SenseSignature& signature,
                  const SenseIntentReport& report, const std::vector<SenseCandidate>& pool,
                  std::optional<std::int64_t> spellErrors, std::function<void(DecisionResult)> done);
    std::optional<std::pair<SenseSuggestion, SenseReason>> scoreJudgeAnswers(const SenseAnswers& answers,
                                                                             const Judgement& judgement);
    // The judge's consent, asked at most once per run, only while a relay host is set.
    void askSenseConsentOnce();
    // The assistant's consent, asked at most once per run while its switch is on.
    void askAssistantConsentOnce();
    void showSummonDot(const SenseSessionStart& start);
    void runChipEffect(bool paste, const std::string& text);
    void finishChipFeedback();
    Rect noticeAnchor(bool preferBar) const;
    void wireFinderCallbacks();
    // Tells the controller the finder opened for `context`, with the application now in front.
    void noteFinderOpened(AppController& c, const SelectionContext& context);

    SenseSessionServices services_;
    std::function<AppController*()> controller_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::optional<FirstLook> look_;
    Time::Nanoseconds decisionStart_{};

    std::optional<Session> session_;
    std::optional<Session> lastQuiet_;
    std::optional<Missing> missing_;
    std::optional<SenseActionPickInfo> actionPick_;
    std::optional<SenseChatGPTInfo> chatGPTInfo_;
    std::optional<SenseCirclesInfo> circlesInfo_;
    std::optional<CircleSession> circleSession_;
    std::function<void()> pendingCircles_;
    bool stoppedAtJudge_ = false;
    bool basicShown_ = false;
    bool basicOffered_ = false;
    bool relayConsentAsked_ = false;
    bool assistantConsentAsked_ = false;

    std::unique_ptr<SenseFinderPort> finder_;
};

} // namespace velmo
