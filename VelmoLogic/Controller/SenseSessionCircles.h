#pragma once

// The surfaces a sense session shows beside the bar: the intent circles, running a chosen circle,
// and the sense finder with its dot, its opening and its buttons.
//
// Thread contract: main thread only. Every closure handed to a surface or to the finder's model
// holds the road weakly and asks the link for the host again: once either is gone it does nothing.

#include "Sense/Classifier/SenseIntentReport.h"
#include "Sense/Facts/SenseFacts.h"
#include "Sense/Store/SenseCaseRecord.h"
#include "VelmoLogic/Controller/SenseRoadLink.h"
#include "VelmoLogic/Controller/SenseSessionDecision.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

class SenseSessionCircles {
public:
    using Matches = SenseSessionDecision::Matches;
    // The selection the circles were last shown for.
    struct CircleSession {
        SelectionContext context;
        SenseIntentReport report;
        Matches matches;
    };

    SenseSessionCircles(SenseRoadLink& link, SenseSessionDecision& decision);
    ~SenseSessionCircles();
    SenseSessionCircles(const SenseSessionCircles&) = delete;
    SenseSessionCircles& operator=(const SenseSessionCircles&) = delete;

    // --- Circles -----------------------------------------------------------------------------------
    // The circles of the intents the bar lacks; `report` none classifies the text anew.
    void showIntentCircles(const SelectionContext& context, const SenseFacts& facts,
                           const std::optional<SenseIntentReport>& report, const Matches& matches,
                           const BarAppearance& appearance);
    void runIntentCircle(const std::string& intentID);
    static std::string circlesDebugLine(const SenseCirclesInfo& info);
    // Circles held back until the bar shows, run once it does.
    void setPendingCircles(std::function<void()> show) { pendingCircles_ = std::move(show); }
    void runPendingCircles();
    bool hasPendingCircles() const { return static_cast<bool>(pendingCircles_); }

    // --- Surfaces ----------------------------------------------------------------------------------
    // A new selection: the dots and circles hidden at once, what they stood for forgotten.
    void resetForSelection();
    // Hides the dots and the circles (animated); with `dropPending` the held-back circles too.
    void hideSurfaces(bool dropPending);
    // The screen point lies on the finder dot or on a shown intent circle or its drawer.
    bool hitsSurface(Point screenPoint) const;

    // --- Finder ------------------------------------------------------------------------------------
    // The dot that leads to the finder for a missing intent: following `basicItems` shown as the
    // bar, or beside the selection without a bar.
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
    // The finder panel, made on first use and kept; none without a maker.
    SenseFinderPort* madeFinder();
    SenseFinderPort* finder() const { return finder_.get(); }

    const std::optional<SenseCirclesInfo>& circlesInfo() const { return circlesInfo_; }
    const std::optional<CircleSession>& circleSession() const { return circleSession_; }

private:
    Rect noticeAnchor(bool preferBar) const;
    void wireFinderCallbacks();
    // Tells the maker's flows the finder opened for `context`, with the application now in front.
    void noteFinderOpened(SenseRoadHost& host, const SelectionContext& context);

    SenseRoadLink& link_;
    SenseSessionDecision& decision_;
    std::optional<SenseCirclesInfo> circlesInfo_;
    std::optional<CircleSession> circleSession_;
    std::function<void()> pendingCircles_;
    std::unique_ptr<SenseFinderPort> finder_;
};

} // namespace velmo
