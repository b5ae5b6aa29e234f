#pragma once

// What a sense session shows: the first look at a selection (facts, quick answers, the guard) and
// its chips, the basic bar and its expansion, the start of a session and the presentation of its
// outcome (a small bar of suggestions, the basic bar, the finder dot or the summon dot), with what
// it records (case, log, learning).
//
// Thread contract: main thread only. Every delayed step and every closure handed to the bar or a
// surface holds the road weakly and asks the link for the host again: once either is gone it does
// nothing; a changed context token ends a session without showing, logging or learning anything.

#include "Sense/Facts/SenseFacts.h"
#include "Sense/Facts/SenseStageZero.h"
#include "VelmoLogic/Controller/SenseRoadLink.h"
#include "VelmoLogic/Controller/SenseSessionCircles.h"
#include "VelmoLogic/Controller/SenseSessionDecision.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

class SenseSessionPresenter {
public:
    using Matches = SenseSessionDecision::Matches;
    // The local look at the latest selection.
    struct FirstLook {
        std::string text;
        SenseFacts facts;
        SenseS0 s0;
    };

    static constexpr std::chrono::milliseconds dotDelay{600};

    SenseSessionPresenter(SenseRoadLink& link, SenseSessionDecision& decision, SenseSessionCircles& circles);
    ~SenseSessionPresenter();
    SenseSessionPresenter(const SenseSessionPresenter&) = delete;
    SenseSessionPresenter& operator=(const SenseSessionPresenter&) = delete;

    // --- First look and chips ----------------------------------------------------------------------
    SenseFirstLook look(const SelectionContext& context);
    // The first look when it was taken of `context`'s text, else null.
    const FirstLook* firstLook(const SelectionContext& context) const;
    BarItem maskChip(const SelectionContext& context);
    BarItem answerChip(const SelectionContext& context);
    BarItem maskChipItem(const SenseGuardInfo& guard, const SelectionContext& context);
    BarItem answerChipItem(const SenseChip& chip, const SelectionContext& context);
    void useAnswerChip(const SenseChip& chip, const SelectionContext& context);
    void useMaskChip(const SelectionContext& context, const std::string& masked);
    // One entry of the sense log for a chip shown at once.
    void logChip(const std::string& appName, const SenseFirstLook& look);
    void recordCase(const SenseCaseDraft& draft);

    // --- The basic bar -----------------------------------------------------------------------------
    std::vector<BarItem> basicBarItems(const Matches& matches, const SelectionContext& context);
    void senseMoreItem();
    void collapseSenseBar(std::vector<BarItem> items, bool showLabels);
    void expandChip();
    void showBarFromSummonDot();
    bool basicShown() const { return basicShown_; }
    bool basicOffered() const { return basicOffered_; }

    // --- The session -------------------------------------------------------------------------------
    void startSession(const SenseSessionStart& start);
    // Shows the outcome; `result` none presents a session that skipped the decision.
    void presentSenseOutcome(const std::optional<SenseSessionDecision::Result>& result,
                             const SenseSessionStart& start);
    // A run started from a suggestion pasted a text other than the one selected.
    void showFixedNotice();
    // A new selection: nothing of the basic bar shows.
    void resetForSelection();

private:
    void showSummonDot(const SenseSessionStart& start);
    void runChipEffect(bool paste, const std::string& text);
    void finishChipFeedback();

    SenseRoadLink& link_;
    SenseSessionDecision& decision_;
    SenseSessionCircles& circles_;
    std::optional<FirstLook> look_;
    bool basicShown_ = false;
    bool basicOffered_ = false;
};

} // namespace velmo
