// The intent circles a session shows around the bar, running a chosen circle, bringing back a
// recent quiet session, and the sense finder: its dot, its opening and its buttons.

#include "VelmoLogic/Controller/SenseSessionCircles.h"

#include "Base/Text.h"
#include "Locale/L10n.h"
#include "Sense/Classifier/IntentName.h"
#include "Sense/Classifier/SenseIntentClassifier.h"
#include "Sense/Classifier/SenseSignalWeights.h"
#include "Sense/Display/IntentCircles.h"
#include "Sense/Facts/SenseEvidenceEngine.h"
#include "Sense/Session/SenseState.h"
#include "VelmoLogic/Controller/MakerFlows.h"

#include <algorithm>

namespace velmo {

namespace {

// The names end up in the circles' record for the debug line. The return after the switch covers a
// value outside the three enumerators, which then reads as "orbit".
std::string layoutName(IntentCircleLayout layout) {
    switch (layout) {
    case IntentCircleLayout::orbit:
        return "orbit";
    case IntentCircleLayout::cascade:
        return "cascade";
    case IntentCircleLayout::drawer:
        return "drawer";
    }
    return "orbit";
}

// The result points into `matches`, so it is usable only while that collection lives unchanged.
// With no id, or an id no match carries, it is null; callers take null as "no action of the bar
// serves this". If two matches share an id, the first wins.
const ActionRegistry::AvailableMatch* matchOf(const SenseSessionCircles::Matches& matches,
                                              const std::optional<std::string>& id) {
    if (!id) return nullptr;
    for (const auto& entry : matches)
        if (entry.item.id == *id) return &entry;
    return nullptr;
}

} // namespace

// MARK: Circles

SenseSessionCircles::SenseSessionCircles(SenseRoadLink& link, SenseSessionDecision& decision)
    : link_(link), decision_(decision) {}

SenseSessionCircles::~SenseSessionCircles() {
    // `plusFrame` captures `this` and sits in a port this class does not own, so it has to be
    // cleared before the object goes.
    link_.services().circles.plusFrame = nullptr;
}

// Turns the judged intents into circles in three passes: drop those an item on the bar already
// serves, find out which of the rest an action serves, then build a spec for each one that
// `IntentCircles::shown` keeps. What it shows is stored as well, because a later tap is resolved
// from that stored state.
void SenseSessionCircles::showIntentCircles(const SelectionContext& context, const SenseFacts& facts,
                                            const std::optional<SenseIntentReport>& given,
                                            const Matches& matches, const BarAppearance& appearance) {
    auto* c = link_.host();
    if (!c) return;
    const auto& sense = c->settings().sense;
    if (!sense.enabled || !sense.intentCircles) return;
    // Counts graphemes after trimming, so " ok " counts as 2 and gets no circles, while "ok!"
    // counts as 3 and goes on.
    if (Text::graphemeCount(Text::trimmed(context.text, Text::Whitespace::whiteSpaceAndNewlines)) <= 2)
        return;
    const std::string language = SenseSessionDecision::userLanguage();
    // A report handed in is used as it is; the local classifier runs only when there is none.
    const SenseIntentReport report =
        given ? *given
              : SenseIntentClassifier::classify(context.text, facts, language, std::nullopt, std::nullopt,
                                                *SenseEvidenceEngine::shared(), SenseSignalWeights::shared(),
                                                SenseAppKind::kind(context.appBundleID));
    const auto pool = decision_.candidatePool(matches).first;

    std::set<std::string> onBar;
    for (const auto& item : c->bar.items())
        onBar.insert(item.id);
    // Only the copy loses intents. `pickAction` goes on reading the full `report`, so dropping one
    // intent cannot change which action is picked for another.
    SenseIntentReport reduced = report;
    std::erase_if(reduced.intents, [&](const SenseIntentMatch& match) {
        const auto pick = SenseIntentClassifier::pickAction(rawValue(match.intent), report, pool, language);
        return pick.actionID && onBar.count(*pick.actionID) != 0;
    });

    // An intent counts as installed only when its picked action is among `matches`. A pick from
    // the pool that is missing there leaves the intent out of this set, and its circle then offers
    // to find an action.
    IntentCircles::IntentSet installed;
    for (const auto& match : IntentCircles::ordered(reduced.intents, {})) {
        const std::string id(rawValue(match.intent));
        const auto pick = SenseIntentClassifier::pickAction(id, report, pool, language);
        if (matchOf(matches, pick.actionID)) installed.insert(id);
    }
    std::vector<IntentCircleSpec> specs;
    for (const auto& match : IntentCircles::shown(reduced.intents, installed)) {
        const std::string id(rawValue(match.intent));
        const auto pick = SenseIntentClassifier::pickAction(id, report, pool, language);
        const auto* entry = matchOf(matches, pick.actionID);
        // The title alone tells `forIntent` which kind of circle to make: with a title the circle
        // runs that action, without one it leads to the finder.
        const std::optional<std::string> title =
            entry ? std::optional<std::string>(entry->item.title) : std::nullopt;
        specs.push_back(IntentCircleSpec::forIntent(id, title, match.certainty));
    }
    SenseCirclesInfo info;
    info.count = static_cast<std::int64_t>(specs.size());
    info.layout = layoutName(sense.circleLayout);
    for (const auto& spec : specs)
        info.intents.push_back(spec.id);
    circlesInfo_ = info;
    // Keeps the full report rather than the reduced one, so that a tap picks from the same report
    // and matches as the drawing did. `runIntentCircle` does nothing without this session.
    circleSession_ = CircleSession{context, report, matches};

    std::weak_ptr<bool> alive = link_.alive();
    link_.services().finderDot.setBadge(sense.circleLayout != IntentCircleLayout::orbit);
    // Asked by the circles whenever they need the dot's place, so it reads the current frame
    // instead of a stored one. The token is checked first because the call may come after the road
    // has ended.
    link_.services().circles.plusFrame = [this, alive]() -> std::optional<Rect> {
        if (alive.expired()) return std::nullopt;
        return link_.services().finderDot.avoidFrame();
    };
    link_.services().circles.show(std::move(specs), sense.circleLayout, appearance.theme,
                                  appearance.colorTiles, [this, alive](const std::string& intentID) {
                                      if (!alive.expired()) runIntentCircle(intentID);
                                  });
}

void SenseSessionCircles::runIntentCircle(const std::string& intentID) {
    auto* c = link_.host();
    if (!c || !circleSession_) return;
    // Works on a copy, since running an action or opening the finder may lead to
    // `resetForSelection`, which empties `circleSession_` while the context is still needed here.
    const auto circle = *circleSession_;
    const std::string language = SenseSessionDecision::userLanguage();
    const auto pool = decision_.candidatePool(circle.matches).first;
    const auto pick = SenseIntentClassifier::pickAction(intentID, circle.report, pool, language);
    // The circle carries only its intent id, so the action is picked anew and looked up among the
    // stored matches. The choice is recorded and the recents are saved before anything runs. A
    // filler item ends there; a builtin goes to the bar's clicks, everything else to the run
    // director.
    if (const auto* entry = matchOf(circle.matches, pick.actionID)) {
        decision_.recordSessionEvent(SenseSessionEvent::chose(entry->item.id, intentID), entry->item.id);
        decision_.recordSessionEvent(SenseSessionEvent::chose(entry->item.id), entry->item.id);
        c->state.recents().record(entry->item.id, circle.context.appBundleID);
        SenseTexts::storeRecents(c->desk.defaults, c->state.recents());
        if (entry->item.isFiller()) return;
        if (const auto* builtin = entry->item.kind.get<ActionKind::Builtin>()) {
            c->clicks.runBuiltinAction(builtin->kind, circle.context, true);
        } else {
            c->runs.runItem(entry->item, entry->match, circle.context, true);
        }
        return;
    }
    decision_.recordSessionEvent(SenseSessionEvent::pickedIntent(intentID), std::nullopt);
    // Taken before `openSenseFinder` dismisses the bar, while the bar's frame can still serve as
    // the anchor.
    const Rect anchor = noticeAnchor(true);
    std::vector<std::string> intents;
    for (const auto& match : circle.report.intents)
        intents.emplace_back(rawValue(match.intent));
    openSenseFinder(intentID, SenseTexts::alsoPossibleIntents(intents, intentID, {}), circle.context, anchor);
}

// Tries the visible bar if preferred, then the selection remembered for the summon dot, then the
// mouse position as a rectangle of zero size. Without a host the result is a default rectangle.
Rect SenseSessionCircles::noticeAnchor(bool preferBar) const {
    auto* c = link_.host();
    if (!c) return {};
    if (preferBar && c->bar.isVisible()) return c->bar.frame();
    if (c->state.shown().summon) return c->state.shown().summon->first;
    const Point mouse = c->desk.screens.mouseLocation();
    return Rect{mouse.x, mouse.y, 0, 0};
}

void SenseSessionCircles::runPendingCircles() {
    auto* c = link_.host();
    // While the bar is hidden or on its way out, the pending step is kept, not dropped, so a later
    // call can still run it.
    if (!c || !c->bar.isVisible() || c->bar.isDismissing() || !pendingCircles_) return;
    // The member is emptied before the call, so the step runs once at most, and a new one it may
    // set is not wiped afterwards.
    auto run = std::exchange(pendingCircles_, nullptr);
    run();
}

// MARK: Surfaces

void SenseSessionCircles::resetForSelection() {
    // A new selection starts from nothing: the surfaces go without animation, and the pending
    // step, the tap session and the circles' record are forgotten.
    auto& services = link_.services();
    services.summonDot.hide();
    services.finderDot.hide();
    services.circles.hide(false);
    pendingCircles_ = nullptr;
    circleSession_.reset();
    circlesInfo_.reset();
}

// Unlike `resetForSelection`, this fades only the surfaces: the circle session and its record
// stay, and the pending step goes only when `dropPending` is set.
void SenseSessionCircles::hideSurfaces(bool dropPending) {
    auto& services = link_.services();
    services.summonDot.hide();
    services.finderDot.hide();
    services.circles.hide(true);
    if (dropPending) pendingCircles_ = nullptr;
}

// Counts the finder dot and the circles by their avoid frames. A finder dot that is not showing
// gives no frame and so cannot be hit.
bool SenseSessionCircles::hitsSurface(Point screenPoint) const {
    auto& services = link_.services();
    if (auto frame = services.finderDot.avoidFrame(); frame && frame->contains(screenPoint)) return true;
    const auto frames = services.circles.avoidFrames();
    return std::any_of(frames.begin(), frames.end(),
                       [&screenPoint](const Rect& frame) { return frame.contains(screenPoint); });
}

std::string SenseSessionCircles::circlesDebugLine(const SenseCirclesInfo& info) {
    return "   ◯ " + info.line() + " [" + Text::joined(info.intents, ", ") + "]";
}

// MARK: Finder

void SenseSessionCircles::showFinderDot(const std::string& intentID,
                                        const std::vector<std::string>& alsoPossible,
                                        const SelectionContext& context, const BarAppearance& appearance,
                                        std::vector<BarItem> basicItems, const Rect& rect) {
    auto* c = link_.host();
    if (!c) return;
    link_.services().summonDot.hide();
    std::weak_ptr<bool> alive = link_.alive();
    FinderDotPlacement placement;
    placement.appearance = appearance;
    // The tap comes later, so the intent, the other intents, the context and the rectangle are
    // captured by value.
    placement.onTap = [this, alive, intentID, alsoPossible, context, rect] {
        if (!alive.expired()) openSenseFinder(intentID, alsoPossible, context, rect);
    };
    // With basic items the bar appears and the dot follows it; without them no bar is shown here
    // and the dot needs a rectangle of its own.
    if (!basicItems.empty()) {
        c->state.shown().level = SenseLevel::chip;
        c->bar.show(std::move(basicItems), c->settings().showLabels, appearance, rect);
        // Evaluated when the tip asks, so circles that appear after the dot are taken into
        // account.
        placement.tipContext = [this, alive] {
            if (alive.expired()) return CircleTipContext{};
            const auto frames = link_.services().circles.avoidFrames();
            return CircleTipContext{frames.empty(), frames};
        };
        placement.followBar = true;
    } else {
        placement.tipContext = [] { return CircleTipContext{true, {}}; };
        // The dot stands 36 points off the selection on the side where the text ends. For a
        // selection from x 100 to 300 with a `maxY` of 200, x is 336, or 64 in a right-to-left
        // language, and the 1 point wide rectangle spans y 170 to 200.
        const double x = L10n::isRightToLeft() ? rect.minX() - 36 : rect.maxX() + 36;
        placement.standalone = Rect{x, rect.maxY() - 30, 1, 30};
    }
    link_.services().finderDot.show(std::move(placement));
}

void SenseSessionCircles::openSenseFinder(const std::string& intentID,
                                          const std::vector<std::string>& alsoPossible,
                                          const SelectionContext& context, const Rect& anchor) {
    auto* c = link_.host();
    if (!c) return;
    if (!madeFinder()) return;
    finder_->applyTheme(c->settings().appearance.theme, c->settings().appearance.colorTiles);
    noteFinderOpened(*c, context);
    c->bar.dismiss();
    bool cached = false;
    // Only the store entries are wanted here, hence the empty matches. `cached` is filled by the
    // call and later chooses between the two messages for an empty list.
    const auto entries = decision_.candidatePool({}, &cached).second;
    std::set<std::string> installed;
    for (const auto& loaded : c->state.dataRoot().extensions())
        if (const auto* package = loaded.package()) installed.insert(package->identifier);
    auto listed = SenseSessionDecision::listedStoreEntries(intentID, entries, installed);
    // Offers three entries at most: seven listed become the first three, two stay two.
    if (listed.size() > 3) listed.resize(3);
    auto& model = finder_->model();
    model.intentName.set(IntentName::shortName(intentID));
    std::vector<IntentChoice> choices;
    for (const auto& id : alsoPossible)
        choices.push_back(IntentChoice{id, IntentName::shortName(id), IntentName::sentence(id)});
    model.choices.set(std::move(choices));
    model.customText.set({});
    model.snippet.set({});
    // The model outlives each opening. A `busy` left true from an earlier one would make the
    // install and make buttons return at once.
    model.busy.set(false);
    // The step and the message both test `listed`, so they have to be set before the list is moved
    // into the model below.
    model.step.set(listed.empty() ? SenseFinderModel::Step::ask : SenseFinderModel::Step::store);
    model.message.set(listed.empty() ? std::optional<std::string>(L10n::t(
                                           cached ? "sense.finder.noStore" : "sense.finder.storeUnavailable"))
                                     : std::nullopt);
    model.hint.set(std::nullopt);
    model.storeEntries.set(std::move(listed));
    wireFinderCallbacks();
    finder_->showNear(anchor);
}

void SenseSessionCircles::openSearchExtensionMaker(const SelectionContext& context) {
    auto* c = link_.host();
    if (!c) return;
    if (!madeFinder()) return;
    finder_->applyTheme(c->settings().appearance.theme, c->settings().appearance.colorTiles);
    const Rect anchor = noticeAnchor(true);
    noteFinderOpened(*c, context);
    // No intent is chosen on this path, so the wanted id is set directly in the maker's state,
    // where `finderMake` reads it.
    c->maker.finderState().wantID = searchExtensionIntent;
    c->bar.dismiss();
    auto& model = finder_->model();
    model.site.set({});
    model.snippet.set({});
    model.busy.set(false);
    model.message.set(std::nullopt);
    model.hint.set(std::nullopt);
    model.step.set(SenseFinderModel::Step::search);
    wireFinderCallbacks();
    finder_->showNear(anchor);
    // Started last, when the model is reset, its callbacks are wired and the panel is up.
    c->maker.searchFinderConsentTask(model);
}

IntentCircleSpec IntentCircleSpec::forIntent(const std::string& id, const std::optional<std::string>& action,
                                             SenseCertainty certainty) {
    // Whether `action` has a value decides the hint and the installed flag together, so the two
    // cannot disagree. Designated initializers have to follow the order in which the struct
    // declares its fields.
    return IntentCircleSpec{
        .id = id,
        .symbol = IntentCircles::symbol(id),
        .name = IntentName::sentence(id),
        .hint = action ? L10n::f("sense.circle.run", {*action}) : L10n::t("sense.plus.tooltip"),
        .tip = IntentCircles::tipText(IntentName::shortName(id), action, 24),
        .certainty = certainty,
        .installed = action.has_value(),
    };
}

// Makes the panel once and keeps it. The result is null when there is no factory or it returns
// nothing; both openings then stop before they touch the bar, and the next call tries again.
SenseFinderPort* SenseSessionCircles::madeFinder() {
    if (!finder_ && link_.services().makeFinder) finder_ = link_.services().makeFinder();
    return finder_.get();
}

void SenseSessionCircles::noteFinderOpened(SenseRoadHost& host, const SelectionContext& context) {
    auto& state = host.maker.finderState();
    // A bare pointer for the maker's flows; the panel itself stays in `finder_`.
    state.panel = finder_.get();
    state.context = context;
    // Read before the finder is shown, so that the application the user was working in is noted.
    auto* front = host.desk.front;
    state.app = front ? front->frontApplication() : std::nullopt;
}

void SenseSessionCircles::wireFinderCallbacks() {
    if (!finder_) return;
    auto& model = finder_->model();
    std::weak_ptr<bool> alive = link_.alive();
    // Wraps a body for any argument list, so one guard serves buttons with and without a
    // parameter. The token is tested before `link_` is touched, as the link may be gone by then.
    auto guarded = [this, alive](auto body) {
        return [this, alive, body](auto&&... args) {
            if (!alive.expired() && link_.host()) body(args...);
        };
    };
    model.onInstallStore = guarded([this](const StoreEntry& entry) { finderInstallStoreEntry(entry); });
    model.onChoose = guarded([this](const IntentChoice& choice) { finderChoose(choice.id, choice.want); });
    model.onSubmitCustom = guarded([this] { onFinderSubmitText(); });
    model.onMake = guarded([this] { finderMake(); });
    // The flow functions may be unset, in which case pressing the button has no effect.
    model.onMakeSearch = guarded([this] {
        if (finder_ && link_.services().finderFlows.makeSearch)
            link_.services().finderFlows.makeSearch(finder_->model());
    });
    model.onInstallSnippet = guarded([this] {
        if (finder_ && link_.services().finderFlows.installSnippet)
            link_.services().finderFlows.installSnippet(finder_->model());
    });
    model.onLogin = guarded([this] {
        if (finder_ && link_.services().finderFlows.login)
            link_.services().finderFlows.login(finder_->model());
    });
    model.onClose = guarded([this] {
        if (link_.services().finderFlows.close) link_.services().finderFlows.close();
    });
}

void SenseSessionCircles::finderInstallStoreEntry(const StoreEntry& entry) {
    // A second press while an install or a make is running is ignored. `busy` is still true when
    // this method returns; the flow receives the model to report its progress, and the next
    // opening sets it back to false.
    if (!finder_ || finder_->model().busy.get()) return;
    auto& model = finder_->model();
    model.busy.set(true);
    model.message.set(std::nullopt);
    model.installError.set(std::nullopt);
    model.installingID.set(entry.shortcode);
    if (link_.services().finderFlows.installStoreEntry)
        link_.services().finderFlows.installStoreEntry(model, entry);
}

void SenseSessionCircles::finderChoose(const std::string& id, const std::string& want) {
    auto* c = link_.host();
    if (!finder_ || !c) return;
    auto& model = finder_->model();
    // The choice is split: the id goes to the maker's state and the sentence to the model.
    // `finderMake` later reads both, so they have to be set together.
    c->maker.finderState().wantID = id;
    model.wantName.set(want);
    model.message.set(std::nullopt);
    model.step.set(SenseFinderModel::Step::make);
    c->maker.finderUnavailableTask(model);
}

void SenseSessionCircles::onFinderSubmitText() {
    if (!finder_) return;
    // "  count words \n" becomes the wish "count words" under the id "custom"; a text of blanks
    // alone leaves the finder as it is.
    const auto wish =
        Text::trimmed(finder_->model().customText.get(), Text::Whitespace::whiteSpaceAndNewlines);
    if (!wish.empty()) finderChoose("custom", wish);
}

void SenseSessionCircles::finderMake() {
    auto* c = link_.host();
    // Requires the context that `noteFinderOpened` stored when the finder opened, and ignores the
    // press while other work is under way.
    if (!finder_ || !c || !c->maker.finderState().context || finder_->model().busy.get()) return;
    auto& model = finder_->model();
    model.busy.set(true);
    model.message.set(std::nullopt);
    if (link_.services().finderFlows.make)
        link_.services().finderFlows.make(model, c->maker.finderState().wantID, model.wantName.get());
}

} // namespace velmo
