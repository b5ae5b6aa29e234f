#pragma once

// Sense mode's part of the selection road, as the selection road's port sees it: the first look
// at a selection and its chips, the staged session of a selection that shows nothing at first, the
// surfaces it shows and the learning from the user's reaction. The road is put together from its
// decision, its presentation and its circles; it serves the controller through the host the
// controller attaches: its shared state and the services the road drives.
//
// Thread contract: main thread only. Every delayed step and every closure handed to a panel holds
// the road weakly and asks for the host again, doing nothing once either is gone; asynchronous
// steps compare the shared context token with the one they started with after every wait, and a
// changed token ends them without showing, logging or learning anything.

#include "VelmoLogic/Controller/RoadPorts.h"
#include "VelmoLogic/Controller/SenseRoadLink.h"
#include "VelmoLogic/Controller/SenseSessionCircles.h"
#include "VelmoLogic/Controller/SenseSessionDecision.h"
#include "VelmoLogic/Controller/SenseSessionPresenter.h"

namespace velmo {

class SenseSessionRoad final : public SenseRoad {
public:
    using Matches = SenseSessionDecision::Matches;
    using DecisionResult = SenseSessionDecision::Result;

    explicit SenseSessionRoad(SenseSessionServices services);
    ~SenseSessionRoad() override;
    SenseSessionRoad(const SenseSessionRoad&) = delete;
    SenseSessionRoad& operator=(const SenseSessionRoad&) = delete;

    // --- The road's port -------------------------------------------------------------------------
    void attach(SenseRoadHost& host) override;
    void detach(SenseRoadHost& host) override;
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
    void openSearchMaker(const SelectionContext& context) override;

    // --- The road's parts, for the program and tests -----------------------------------------------
    SenseSessionDecision& decision() { return decision_; }
    SenseSessionPresenter& presenter() { return presenter_; }
    SenseSessionCircles& circles() { return circles_; }
    // The finder panel, made on first use and kept; none without a maker.
    SenseFinderPort* madeFinder() { return circles_.madeFinder(); }

private:
    SenseRoadLink link_;
    SenseSessionDecision decision_;
    SenseSessionCircles circles_;
    SenseSessionPresenter presenter_;
};

} // namespace velmo
