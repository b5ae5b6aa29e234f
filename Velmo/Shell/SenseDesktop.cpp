/*
 * Builds the objects behind sense mode and runs its demonstrations. SenseDesktop::make returns a
 * QtSenseDesktop, whose constructor joins the consent questions, the assistant, the panels, the
 * summon dot and the relay's judge into one SenseSessionRoad, which callers reach through road().
 * The controller and its bar panel may not exist yet at that point, so they are reached through
 * lambdas that look them up when called. The demo methods put made-up content into the same panels
 * and finder that the road works with; circles have to be shown before hovering one has any
 * effect.
 */
#include "Velmo/Shell/SenseDesktop.h"

// The sense headers come before Qt's: their records have fields that Qt's keywords would take.
#include "Sense/Facts/SenseEvidenceEngine.h"
#include "Sense/Store/SenseCaseRecorder.h"
#include "Settings/VelmoInfo.h"
#include "Velmo/Sense/QtSensePanels.h"
#include "Velmo/Sense/QtSummonDotWindow.h"
#include "Velmo/Shell/ConsentQuestions.h"
#include "Velmo/Shell/DesktopControllerParts.h"
#include "VelmoLogic/Controller/AppController.h"
#include "VelmoLogic/Controller/DemoModes.h"
#include "VelmoLogic/Controller/SenseSessionRoad.h"
#include "VelmoLogic/Sense/SenseClientJudge.h"

#include <limits>
#include <optional>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace velmo {

namespace {

// The summon dot as sense mode asks for it.
class SummonDot final : public SummonDotPort {
public:
    explicit SummonDot(TaskQueue& main)
        : panel_(SummonDotPanel::create(main, std::make_unique<QtSummonDotWindow>())) {
        // The hook looks at onSummon when the dot is used, not now, so a handler set after
        // construction still works and an unset one does nothing.
        panel_->onSummon = [this] {
            if (onSummon) onSummon();
        };
    }
    void show(const Rect& selection, const Rect& visible) override { panel_->show(selection, visible); }
    void hide() override { panel_->hide(); }

private:
    std::shared_ptr<SummonDotPanel> panel_;
};

// The system's time zone by its IANA name; UTC when it has none.
std::string hostTimeZone() {
    // ICU hands over ownership of the detected zone, hence the unique_ptr. A null zone leaves the
    // name empty, and ICU calls a zone it cannot identify "Etc/Unknown"; both give "UTC", while a
    // name such as "Europe/Paris" is returned unchanged.
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
    icu::UnicodeString id;
    std::string name;
    if (zone) zone->getID(id).toUTF8String(name);
    return name.empty() || name == "Etc/Unknown" ? std::string("UTC") : name;
}

class QtSenseDesktop final : public SenseDesktop {
public:
    // The first lambda takes the address of assistant_ before that member is constructed, which
    // holds as long as it is not called until then. The parts are gone once the constructor
    // returns, so the lambdas copy the getter they need; `bars` refers to the controller's windows
    // themselves, which must outlive this object.
    QtSenseDesktop(const AppServices& services, SenseDesktopParts parts)
        : consent_(std::make_shared<ConsentQuestions>(services.questions, [this] { return &assistant_; })),
          assistant_(consent_),
          panels_(services, {parts.tip, [&bars = parts.controllerParts] { return bars.panel(); }}),
          summonDot_(services.main), relay_(SenseClient::Services{
                                         .defaults = services.defaults,
                                         .main = services.main,
                                         .clock = services.clock,
                                         .network = NetworkSession::shared(),
                                         .relay = SenseRelay::fromDefaults(services.defaults),
                                         .connectTo = {},
                                         .certificateAuthorities = std::nullopt,
                                         .timeout = std::chrono::milliseconds(600),
                                         .log = {},
                                     }),
          judge_(relay_),
          road_(SenseSessionServices{
              .spellChecker = parts.spellChecker,
              .judge = &judge_,
              .questions = *consent_,
              .summonDot = summonDot_,
              .finderDot = panels_.finderDot(),
              .circles = panels_.circles(),
              .makeFinder = panels_.finderMaker(),
              .finderFlows = MakerFlows::senseFinderFlows([give = parts.controller]() -> MakerFlows* {
                  // Asked again at each call: with no getter, or before the controller is made,
                  // the finder's flows get a null maker.
                  auto* controller = give ? give() : nullptr;
                  return controller ? &controller->maker() : nullptr;
              }),
              .cases = std::make_shared<SenseCaseRecorder>(
                  SenseCaseRecorder::defaultDirectory(parts.dataRoot), parts.openedStore,
                  []() -> std::shared_ptr<SenseRuleEngine> { return SenseEvidenceEngine::shared(); }),
              // Looked up by the first sense selection: the lookup loads ICU's zone tables, about a
              // megabyte the program would otherwise keep from its start.
              .timeZone =
                  [] {
                      // Initialised once and kept for the run, so a later change of the system's
                      // time zone is not picked up.
                      static const std::string zone = hostTimeZone();
                      return zone;
                  },
              .appVersion = std::string(VelmoInfo::version),
          }) {}

    SenseRoad& road() override { return road_; }
    ChatGPTService& assistant() override { return assistant_; }

    void showCirclesDemo(const BarAppearance& appearance, const DemoOptions::Circles& options) override {
        auto& dot = panels_.dot();
        auto& presenter = panels_.presenter();
        dot.setBadge(options.layout != IntentCircleLayout::orbit);
        FinderDotPlacement placement;
        placement.followBar = true;
        placement.appearance = appearance;
        placement.onTap = [] {};
        // The dot and the circles both live in the panels this desktop owns: neither hook outlives
        // what it asks.
        placement.tipContext = [&presenter] {
            // Read when the tip asks, because the circles appear after the dot. With no frames the
            // context is true with an empty list; with two it is false with both.
            const auto frames = presenter.avoidFrames();
            return CircleTipContext{frames.empty(), frames};
        };
        dot.show(std::move(placement));
        // Set before the circles show, so that they can ask for the dot's frame from the start;
        // the dot is shown first to have one.
        presenter.plusFrame = [&dot]() -> std::optional<Rect> { return dot.avoidFrame(); };
        presenter.show(DemoCircles::specs(options), options.layout, appearance.theme, appearance.colorTiles,
                       [](const std::string&) {});
    }

    // The range check comes before the narrowing to int: cut to 32 bits, an index of 4294967296
    // would become 0 and hover the first circle. Negative indices are dropped too.
    void hoverCirclesDemo(const DemoOptions::CircleTip& tip) override {
        if (tip.target == DemoOptions::CircleTip::Target::finderDot) {
            panels_.dot().model()->onHover(true);
            return;
        }
        // The presenter ignores indices of circles it does not show.
        if (tip.circle >= 0 && tip.circle <= std::numeric_limits<int>::max())
            panels_.presenter().hoverChanged(true, static_cast<int>(tip.circle));
    }

    void showFinderDemo(const DemoOptions::Finder& options, const Rect& anchor) override {
        // May be null, in which case the demonstration shows nothing.
        auto* finder = road_.madeFinder();
        if (!finder) return;
        finder->applyTheme(options.theme, options.tiles);
        DemoFinder::fill(finder->model(), options);
        // The model lives in the panel, so its close hook never outlives it.
        finder->model().onClose = [finder] { finder->orderOut(); };
        finder->showNear(anchor);
    }

private:
    // The declaration order matters: members are constructed from top to bottom and destroyed in
    // reverse. The road is built from the judge, the dot, the panels and the questions, so it
    // comes last and goes first; likewise the judge follows the relay client it is given.
    std::shared_ptr<ConsentQuestions> consent_;
    ChatGPTService assistant_;
    QtSensePanels panels_;
    SummonDot summonDot_;
    SenseClient relay_;
    SenseClientJudge judge_;
    SenseSessionRoad road_;
};

} // namespace

std::unique_ptr<SenseDesktop> SenseDesktop::make(const AppServices& services, SenseDesktopParts parts) {
    return std::make_unique<QtSenseDesktop>(services, std::move(parts));
}

} // namespace velmo
