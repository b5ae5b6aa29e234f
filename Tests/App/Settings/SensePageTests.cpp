// The sense page of the settings window (offscreen): what sense off disables, the network consent,
// the always-bar applications, the learned-picks lines and the growth status line.

#include "Base/Defaults.h"
#include "Locale/L10n.h"
#include "Locale/Localizer.h"
#include "Platform/Sim/SimApplicationFinder.h"
#include "Sense/Display/IntentCircles.h"
#include "Support/BarModelTesting.h"
#include "Support/OffscreenApplication.h"
#include "Support/TemporaryFolder.h"
#include "Velmo/Settings/ExtensionRowViews.h"
#include "Velmo/Settings/SensePage.h"
#include "VelmoLogic/Settings/SettingsModel.h"
#include "VelmoLogic/Settings/SettingsServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>

namespace velmo {
namespace {

using testing::LanguageScope;

// Qt's own type tests do not see this program's copies of Qt's classes: widgets go by class name.
template <typename T> std::vector<T*> widgets(QWidget* root, const char* className) {
    // The match is on the exact class name, so a subclass that declares its own meta-object is
    // left out. The cast is unchecked: T has to be the class that className names. Results follow
    // the object tree's order, which the callers of front() depend on.
    std::vector<T*> found;
    for (QObject* child : root->findChildren<QObject*>())
        if (std::strcmp(child->metaObject()->className(), className) == 0)
            found.push_back(static_cast<T*>(child));
    return found;
}

// Answers the page's request for applications with whatever the test put in `chosen`, with no
// dialog. Left alone, it returns nullopt.
class ChosenApps : public ApplicationPicker {
public:
    std::optional<std::vector<std::filesystem::path>> chooseApplications() override { return chosen; }
    std::optional<std::vector<std::filesystem::path>> chosen;
};

class SensePageTest : public ::testing::Test {
protected:
    // The application object has to exist before any widget is built. Background work runs inline,
    // so it is finished when the call that started it returns, and the save callback only counts.
    SensePageTest() {
        offscreenApplication();
        language =
            std::make_shared<LanguageModel>(AppLanguage::en, DevicePrefs(defaults), Localizer::shared());
        SettingsModel::Services services;
        services.main = &main;
        services.background = [](std::function<void()> work) { work(); };
        model = SettingsModel::make(
            VelmoSettings(), language, [this](const VelmoSettings&) { ++saves; }, services);
    }

    // Built on first use, so a test can set up settings and handlers beforehand. After
    // page_.reset() the next call builds a new page on the same model.
    SensePage& page() {
        if (!page_) page_ = std::make_unique<SensePage>(model, picker, finder);
        return *page_;
    }
    void setSense(bool on) {
        model->settings.modify([on](VelmoSettings& next) { next.sense.enabled = on; });
    }
    std::vector<QLabel*> labels() { return widgets<QLabel>(&page(), "QLabel"); }
    // Compares a label's whole text, not a part of it, and does not ask whether the label is
    // visible.
    bool shows(const std::string& text) {
        for (auto* label : labels())
            if (label->text().toStdString() == text) return true;
        return false;
    }

    LanguageScope english{AppLanguage::en};
    MemoryDefaults defaults;
    ManualQueue main;
    TemporaryFolder folder;
    std::shared_ptr<ChosenApps> picker = std::make_shared<ChosenApps>();
    std::shared_ptr<Platform::SimApplicationFinder> finder =
        std::make_shared<Platform::SimApplicationFinder>();
    std::shared_ptr<LanguageModel> language;
    std::shared_ptr<SettingsModel> model;
    int saves = 0;
    // Declared last so that it is destroyed first, while the model and the queue the model's
    // services point to are still alive.
    std::unique_ptr<SensePage> page_;
};

TEST_F(SensePageTest, SenseOffLeavesOnlyTheFirstSwitchWorking) {
    // One learned row is present, so a disabled clear button cannot be put down to an empty list.
    model->sense.learned.set({{"org.example.Mail", 3, {}}});
    // Counts the enabled controls apart from the first check box, which it expects to be enabled
    // on every call. isEnabledTo also takes in disabled parents below the page, so a control
    // inside a disabled group counts as off. The widgets are looked up again on each call.
    const auto enabledBeyondTheFirst = [&] {
        int enabled = 0;
        auto boxes = widgets<QCheckBox>(&page(), "QCheckBox");
        EXPECT_TRUE(boxes.front()->isEnabled());
        for (std::size_t index = 1; index < boxes.size(); ++index)
            enabled += boxes[index]->isEnabledTo(&page()) ? 1 : 0;
        for (auto* button : widgets<QPushButton>(&page(), "QPushButton"))
            enabled += button->isEnabledTo(&page()) ? 1 : 0;
        for (auto* box : widgets<QComboBox>(&page(), "QComboBox"))
            enabled += box->isEnabledTo(&page()) ? 1 : 0;
        return enabled;
    };
    EXPECT_EQ(enabledBeyondTheFirst(), 0);
    widgets<QCheckBox>(&page(), "QCheckBox").front()->click();
    EXPECT_TRUE(model->settings->sense.enabled);
    // A lower bound rather than an exact count, so adding a control to the page does not break the
    // test.
    EXPECT_GT(enabledBeyondTheFirst(), 8);
    EXPECT_TRUE(widgets<QComboBox>(&page(), "QComboBox").front()->isEnabledTo(&page()));
    // Sense stays on here, so the first combo box goes off because of the intent circles alone.
    model->settings.modify([](VelmoSettings& next) { next.sense.intentCircles = false; });
    EXPECT_FALSE(widgets<QComboBox>(&page(), "QComboBox").front()->isEnabledTo(&page()));
}

TEST_F(SensePageTest, TheNetworkSwitchNeverWritesUnknownBack) {
    // The starting value matters: from unknown, switching on must give granted, and switching off
    // afterwards must give denied rather than a return to unknown.
    ASSERT_EQ(model->settings->sense.consent, SenseConsent::unknown);
    SenseSection::setNetwork(*model, true);
    EXPECT_EQ(model->settings->sense.consent, SenseConsent::granted);
    SenseSection::setNetwork(*model, false);
    EXPECT_EQ(model->settings->sense.consent, SenseConsent::denied);
}

// A consent given earlier does not make the judge reachable: without a relay host the switch is
// off, cannot be turned on, and its note says why.
TEST_F(SensePageTest, TheJudgeSwitchShowsWhetherARelayHostIsSet) {
    setSense(true);
    model->settings.modify([](VelmoSettings& next) { next.sense.consent = SenseConsent::granted; });
    struct Case {
        bool relay;
        bool on;
        const char* note;
    };
    // Consent is granted in both cases, so the relay is the one thing that differs: without it the
    // switch is unchecked and disabled, with it checked and enabled.
    for (const Case& c : {Case{false, false, "settings.sense.networkNoRelay"},
                          Case{true, true, "settings.sense.networkNote"}}) {
        SCOPED_TRACE(c.note);
        // The flag is copied into the handler, which stays in the model after this round's `c` has
        // moved on.
        model->handlers.senseRelaySet = [relay = c.relay] { return relay; };
        // Drops the page of the round before, so the next one is built with the new handler in
        // place.
        page_.reset();
        QCheckBox* judge = nullptr;
        for (auto* box : widgets<QCheckBox>(&page(), "QCheckBox"))
            if (box->accessibleName().toStdString() == L10n::t("settings.sense.network")) judge = box;
        ASSERT_NE(judge, nullptr);
        EXPECT_EQ(judge->isChecked(), c.on);
        EXPECT_EQ(judge->isEnabledTo(&page()), c.on);
        EXPECT_TRUE(shows(L10n::t(c.note)));
    }
}

TEST_F(SensePageTest, ChosenAppsAreAddedOneSaveEachAndListedByIdentifier) {
    setSense(true);
    // Already listed before the picker offers it again, which makes it the duplicate among the
    // chosen files.
    model->settings.modify([](VelmoSettings& next) { next.sense.alwaysBarApps.insert("org.b.Known"); });
    std::vector<std::filesystem::path> chosen;
    for (const char* name : {"org.c.Third", "org.b.Known", "Org.A.First"}) {
        chosen.push_back(folder.path() / (std::string(name) + ".desktop"));
        std::ofstream(chosen.back()) << "[Desktop Entry]\n";
    }
    // This path is handed over but no file is written for it.
    chosen.push_back(folder.path() / "missing.desktop");
    picker->chosen = chosen;
    // The other two identifiers stay unknown to the finder, so this is the one application with a
    // display name.
    finder->install("org.c.Third", "Third");
    const int before = saves;
    for (auto* button : widgets<QPushButton>(&page(), "QPushButton"))
        if (button->text() == QString::fromStdString(L10n::t("settings.excluded.add"))) button->click();
    // Four paths give two saves: org.c.Third and Org.A.First are new, org.b.Known is already in
    // the set, and missing.desktop does not exist.
    EXPECT_EQ(saves - before, 2);
    std::vector<std::string> names;
    for (auto* label : labels())
        for (const char* shown : {"Org.A.First", "org.b.Known", "Third"})
            if (label->text().toStdString() == shown) names.push_back(shown);
    // An application the system does not know is named by its identifier, shown twice in its row.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    // std::unique drops only neighbouring repeats, so this also requires the labels of one
    // application to stand together. The order is that of the identifiers: "Third" comes last as
    // org.c.Third.
    EXPECT_EQ(names, (std::vector<std::string>{"Org.A.First", "org.b.Known", "Third"}));
    // Removal goes by identifier, not by the name shown.
    SenseSection::removeAlwaysBarApp(*model, "org.b.Known");
    EXPECT_EQ(model->settings->sense.alwaysBarApps, (std::set<std::string>{"Org.A.First", "org.c.Third"}));
}

TEST_F(SensePageTest, LearnedLinesNameTheTopActionsAndTheClearButtonNeedsRows) {
    setSense(true);
    EXPECT_TRUE(shows(L10n::t("settings.sense.learnedEmpty")));
    for (auto* button : widgets<QPushButton>(&page(), "QPushButton"))
        if (button->text() == QString::fromStdString(L10n::t("settings.sense.learnedClear"))) {
            EXPECT_FALSE(button->isEnabled());
        }
    // With no top actions the line is the count alone. An action id that no action answers to is
    // shown as it is, after the count and a middle dot.
    const struct {
        SenseLearning::AppSummary summary;
        std::string line;
    } cases[] = {
        {{"a", 2, {}}, L10n::f("settings.sense.learnedApp", {std::int64_t{2}})},
        {{"a", 5, {"gone.action"}},
         L10n::f("settings.sense.learnedApp", {std::int64_t{5}}) + " \u00B7 " +
             L10n::f("settings.sense.learnedTop", {std::string("gone.action")})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SenseSection::learnedSummary(*model, c.summary), c.line);
    // Joined with the interface locale's list words.
    EXPECT_NE(SenseSection::learnedSummary(*model, {"a", 1, {"x", "y"}}).find("x and y"), std::string::npos);
}

TEST_F(SensePageTest, ProposalsAndIntentSwitchesShowTheirSymbols) {
    SenseGrowthSnapshot snapshot;
    for (const auto kind : {SenseProposalKind::intent, SenseProposalKind::rule, SenseProposalKind::habit}) {
        SenseGrowthProposal proposal;
        // The id is the list's size before the push, so the three proposals get 0, 1 and 2.
        proposal.id = static_cast<std::int64_t>(snapshot.proposals.size());
        proposal.kind = kind;
        proposal.title = "t";
        snapshot.proposals.push_back(proposal);
    }
    snapshot.intents = {{"define", "Define", true}, {"translate", "Translate", false}};
    model->handlers.senseGrowth = [snapshot] { return snapshot; };
    setSense(true);
    page();
    SenseSection::reloadGrowth(*model);
    std::vector<std::string> symbols;
    // SymbolView is found by the language's own dynamic_cast, not by class name as the Qt widgets
    // are.
    for (QObject* child : page().findChildren<QObject*>())
        if (auto* symbol = dynamic_cast<SymbolView*>(child)) {
            symbols.push_back(symbol->symbol());
            // Each is one the program can draw.
            symbol->resize(14, 14);
            const QImage drawn = symbol->grab().toImage();
            // One pixel that is not fully transparent is enough, and both loops stop at it.
            bool inked = false;
            for (int y = 0; y < drawn.height() && !inked; ++y)
                for (int x = 0; x < drawn.width() && !inked; ++x)
                    inked = drawn.pixelColor(x, y).alpha() > 0;
            EXPECT_TRUE(inked) << symbol->symbol();
        }
    // Three proposals come first, then the two intents, in the snapshot's order. Rule and habit
    // share the ruler, hence its repeat.
    EXPECT_EQ(symbols,
              (std::vector<std::string>{"lightbulb", "ruler", "ruler", IntentCircles::symbol("define"),
                                        IntentCircles::symbol("translate")}));
}

TEST_F(SensePageTest, AFailedAcceptLineOutlivesADismissAndGoesWithASuccess) {
    bool accept = false;
    std::vector<std::int64_t> dismissed;
    // `accept` is captured by reference, so setting it to true further down changes what the same
    // handler answers.
    model->handlers.senseAccept = [&](std::int64_t) { return accept; };
    model->handlers.senseDismiss = [&](std::int64_t id) { dismissed.push_back(id); };
    SenseGrowthProposal proposal;
    proposal.id = 7;
    SenseSection::acceptGrowthProposal(*model, proposal);
    const auto failed = L10n::t("settings.sense.acceptFailed");
    EXPECT_EQ(model->sense.growthMessage.get(), failed);
    SenseSection::dismissGrowthProposal(*model, proposal);
    // The dismissal reaches its handler with id 7 yet leaves the failure line standing.
    EXPECT_EQ(model->sense.growthMessage.get(), failed);
    EXPECT_EQ(dismissed, std::vector<std::int64_t>{7});
    accept = true;
    SenseSection::acceptGrowthProposal(*model, proposal);
    // A successful accept clears the message to nullopt, not to an empty text.
    EXPECT_EQ(model->sense.growthMessage.get(), std::nullopt);
}

} // namespace
} // namespace velmo
