// The sense road's port to the selection road, handed on to the road's parts.

#include "VelmoLogic/Controller/SenseSessionRoad.h"

#include "Actions/SensePool.h"
#include "Sense/Classifier/SenseSignature.h"

namespace velmo {

// Members are initialised in the order the header declares them: link_, decision_, circles_,
// presenter_. Each one here is built from those before it, so moving a declaration would hand an
// unconstructed part to another's constructor.
SenseSessionRoad::SenseSessionRoad(SenseSessionServices services)
    : link_(std::move(services)), decision_(link_), circles_(link_, decision_),
      presenter_(link_, decision_, circles_) {}

SenseSessionRoad::~SenseSessionRoad() = default;

void SenseSessionRoad::attach(SenseRoadHost& host) {
    link_.attach(&host);
}

void SenseSessionRoad::detach(SenseRoadHost& host) {
    // A detach from a host that is no longer the attached one is ignored, so a late detach can't
    // cut off the host that replaced it.
    if (link_.host() == &host) link_.attach(nullptr);
}

SenseFirstLook SenseSessionRoad::look(const SelectionContext& context) {
    return presenter_.look(context);
}

bool SenseSessionRoad::isOutbound(const ActionItem& item) {
    return SenseGuard::isOutbound(item.kind);
}

BarItem SenseSessionRoad::maskChip(const SelectionContext& context) {
    return presenter_.maskChip(context);
}

BarItem SenseSessionRoad::answerChip(const SenseFirstLook&, const SelectionContext& context) {
    return presenter_.answerChip(context);
}

void SenseSessionRoad::resetForSelection() {
    decision_.resetForSelection();
    circles_.resetForSelection();
    presenter_.resetForSelection();
}

void SenseSessionRoad::hideSurfaces(bool dropPending) {
    circles_.hideSurfaces(dropPending);
}

bool SenseSessionRoad::hitsSurface(Point screenPoint) {
    return circles_.hitsSurface(screenPoint);
}

void SenseSessionRoad::logChip(const std::string& appName, const SenseFirstLook& look) {
    presenter_.logChip(appName, look);
}

void SenseSessionRoad::recordCase(const SenseCaseDraft& draft) {
    presenter_.recordCase(draft);
}

// The signature is built from the facts in the presenter's own first look for this context, joined
// with the application's bundle identifier. When the presenter has no first look for it, the
// decision is left untouched.
void SenseSessionRoad::restoreQuietSession(const SelectionContext& context, const SenseFirstLook&) {
    if (const auto* first = presenter_.firstLook(context))
        decision_.restoreQuietSession(
            SenseSignature(context.appBundleID, SenseSessionDecision::signatureFacts(first->facts)));
}

// As in restoreQuietSession, the facts come from the presenter, and no circles are offered when it
// has no first look for the context.
void SenseSessionRoad::offerCircles(const SelectionContext& context, const SenseFirstLook&,
                                    const Matches& matches, const BarAppearance& appearance) {
    if (const auto* first = presenter_.firstLook(context))
        circles_.showIntentCircles(context, first->facts, std::nullopt, matches, appearance);
}

void SenseSessionRoad::startSession(const SenseSessionStart& start) {
    presenter_.startSession(start);
}

void SenseSessionRoad::expandChip() {
    presenter_.expandChip();
}

// The action goes both into the event and beside it; barClosed passes no action, since closing the
// bar chooses none.
void SenseSessionRoad::chose(const std::string& actionID) {
    decision_.recordSessionEvent(SenseSessionEvent::chose(actionID), actionID);
}

void SenseSessionRoad::showFixedNotice() {
    presenter_.showFixedNotice();
}

void SenseSessionRoad::barClosed() {
    decision_.recordSessionEvent(SenseSessionEvent::dismissed(), std::nullopt);
}

void SenseSessionRoad::openSearchMaker(const SelectionContext& context) {
    circles_.openSearchExtensionMaker(context);
}

} // namespace velmo
