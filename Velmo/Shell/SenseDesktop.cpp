#include "Velmo/Shell/SenseDesktop.h"

// The sense headers come before Qt's: their records have fields that Qt's keywords would take.
#include "Locale/L10n.h"
#include "Sense/IntentCircles.h"
#include "Sense/IntentName.h"
#include "Sense/SenseCaseRecorder.h"
#include "Sense/SenseEvidenceEngine.h"
#include "Settings/VelmoInfo.h"
#include "Velmo/Controller/AppController.h"
#include "Velmo/Controller/SenseSessionRoad.h"
#include "Velmo/Sense/QtSensePanels.h"
#include "Velmo/Sense/QtSummonDotWindow.h"
#include "Velmo/Sense/SenseClientJudge.h"
#include "Velmo/Shell/ConsentQuestions.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unicode/timezone.h>
#include <unicode/unistr.h>
#include <vector>

namespace velmo {

namespace {

// The summon dot as sense mode asks for it.
class SummonDot final : public SummonDotPort {
public:
    explicit SummonDot(TaskQueue& main)
        : panel_(SummonDotPanel::create(main, std::make_unique<QtSummonDotWindow>())) {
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
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
    icu::UnicodeString id;
    std::string name;
    if (zone) zone->getID(id).toUTF8String(name);
    return name.empty() || name == "Etc/Unknown" ? std::string("UTC") : name;
}

class QtSenseDesktop final : public SenseDesktop {
public:
    explicit QtSenseDesktop(SenseDesktopParts parts)
        : consent_(std::make_shared<ConsentQuestions>(parts.questions, [this] { return &assistant_; })),
          assistant_(consent_), panels_({parts.main, parts.clock, parts.preferences, parts.screens,
                                         parts.icons, parts.tip, parts.bar}),
          summonDot_(parts.main), relay_(SenseClient::Services{
                                      .defaults = parts.defaults,
                                      .main = parts.main,
                                      .clock = parts.clock,
                                      .network = NetworkSession::shared(),
                                      .relay = SenseRelay::fromDefaults(parts.defaults),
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
              .finderFlows = AppController::senseFinderFlows(parts.controller),
              .cases =
                  std::make_shared<SenseCaseRecorder>(SenseCaseRecorder::defaultDirectory(parts.dataRoot),
                                                      parts.store, SenseEvidenceEngine::shared()),
              .timeZone = hostTimeZone(),
              .appVersion = std::string(VelmoInfo::version),
          }) {}

    SenseRoad& road() override { return road_; }
    ChatGPTService& assistant() override { return assistant_; }

    void showCirclesDemo(const BarAppearance& appearance, std::int64_t count,
                         const std::set<std::int64_t>& installed) override {
        static constexpr std::string_view intents[] = {"translate", "define",       "pronounce",
                                                       "memorize",  "lookup",       "askAI",
                                                       "share",     "saveForLater", "quote"};
        static constexpr SenseCertainty certainties[] = {SenseCertainty::certain, SenseCertainty::certain,
                                                         SenseCertainty::candidate, SenseCertainty::candidate,
                                                         SenseCertainty::needsMeaning};
        const auto n = std::clamp<std::int64_t>(count, 1, 5);
        std::vector<IntentCircleSpec> specs;
        for (std::int64_t i = 0; i < n; ++i) {
            const std::string id(intents[i]);
            const bool isInstalled = installed.contains(i);
            const std::optional<std::string> action =
                isInstalled ? std::optional<std::string>("DeepL") : std::nullopt;
            specs.push_back(IntentCircleSpec{
                .id = id,
                .symbol = IntentCircles::symbol(id),
                .name = IntentName::sentence(id),
                .hint = action ? L10n::f("sense.circle.run", {*action}) : L10n::t("sense.plus.tooltip"),
                .tip = IntentCircles::tipText(IntentName::shortName(id), action, 24),
                .certainty = certainties[i],
                .installed = isInstalled,
            });
        }
        panels_.circles().show(std::move(specs), IntentCircleLayout::orbit, appearance.theme,
                               appearance.colorTiles, [](const std::string&) {});
    }

private:
    std::shared_ptr<ConsentQuestions> consent_;
    ChatGPTService assistant_;
    QtSensePanels panels_;
    SummonDot summonDot_;
    SenseClient relay_;
    SenseClientJudge judge_;
    SenseSessionRoad road_;
};

} // namespace

std::unique_ptr<SenseDesktop> SenseDesktop::make(SenseDesktopParts parts) {
    return std::make_unique<QtSenseDesktop>(std::move(parts));
}

} // namespace velmo
