#include "Locale/L10n.h"
#include "Platform/Sim/SimDesktopPreferences.h"
#include "Platform/Sim/SimScreens.h"
#include "Support/ControllerFixture.h"
#include "Support/EmptyIconStore.h"
#include "Support/FakeJSRuntime.h"
#include "Sync/DevicePrefs.h"
#include "Velmo/Shell/SettingsWiring.h"
#include "Velmo/Shell/SyncSwitch.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

using namespace std::chrono_literals;

// Stores what the wiring sets so a test can read it, and keeps the callbacks so a test can fire
// them as the page would. Store loads, store cancels, page changes and launch-at-login refreshes
// go to `trail`, where their order and number can be checked.
struct ModelDouble : SettingsModelPort {
    explicit ModelDouble(std::shared_ptr<TaskQueue> queue) : makerModel(ExtensionMakerModel::create(queue)) {}
    void setOnChange(std::function<void(const VelmoSettings&)> next) override { onChange = std::move(next); }
    void setOnVersionClick(std::function<void()> next) override { onVersionClick = std::move(next); }
    void setHandlers(SettingsHandlers next) override { handlers = std::move(next); }
    void setUpdates(std::shared_ptr<UpdateChecker>) override {}
    ExtensionMakerModel& maker() override { return *makerModel; }
    void setStoreHooks(StorePageHooks next) override { store = std::move(next); }
    void loadStore(bool force) override { trail.push_back(force ? "store load force" : "store load"); }
    void cancelStore() override { trail.push_back("store cancel"); }
    void setStoreInstalled(std::vector<ExtensionPackage> next) override { installed = std::move(next); }
    void setStoreRecords(StoreStatuses::Records) override {}
    void setStoreBlockedReason(std::optional<std::string> next) override { blocked = std::move(next); }
    void setSettings(const VelmoSettings& next) override {
        // An equal value ends here without a callback. As `settings` is written before `onChange`
        // runs, a callback that sets the same value again stops at this line instead of looping.
        if (next == settings) return;
        settings = next;
        if (onChange) onChange(next);
    }
    // Just the number of extensions is kept, which is what the refresh test compares; the list
    // itself is dropped.
    void setExtensions(std::vector<LoadedExtension> next) override { extensions = next.size(); }
    void setPausedExtensions(std::set<std::string>) override {}
    void setSubmissions(StoreSubmissions::Collection) override {}
    void setEditableIDs(std::vector<std::string> next) override { editable = std::move(next); }
    void setAllActions(std::vector<ActionItem> next) override { actions = next.size(); }
    bool syncBusy() const override { return busy; }
    void setSyncBusy(bool next) override { busy = next; }
    bool syncEnabled() const override { return sync; }
    void setSyncEnabled(bool next) override { sync = next; }
    void setCloudAvailable(bool next) override { cloudAvailable = next; }
    void setSyncNotice(std::optional<std::string> next) override { notice = std::move(next); }
    void setSyncError(std::optional<std::string> next) override { error = std::move(next); }
    std::string page() const override { return currentPage; }
    void setPage(const std::string& next) override {
        // The call is recorded even when the page stays the same, so a needless write shows up as
        // a second "page ..." entry.
        currentPage = next;
        trail.push_back("page " + next);
    }
    void setSelectedExtension(std::optional<std::filesystem::path> next) override {
        selected = std::move(next);
    }
    void setEditError(std::optional<std::string> next) override { editError = std::move(next); }
    void refreshLaunchAtLogin() override { trail.push_back("launchAtLogin"); }

    // `maker()` hands out a reference into this object, so that reference is good for as long as
    // something holds the maker model.
    std::shared_ptr<ExtensionMakerModel> makerModel;
    std::function<void(const VelmoSettings&)> onChange;
    std::function<void()> onVersionClick;
    SettingsHandlers handlers;
    StorePageHooks store;
    std::vector<std::string> trail;
    std::vector<ExtensionPackage> installed;
    std::optional<std::string> blocked;
    VelmoSettings settings;
    std::size_t extensions = 0;
    std::vector<std::string> editable;
    std::size_t actions = 0;
    bool busy = false;
    bool sync = false;
    bool cloudAvailable = false;
    std::optional<std::string> notice;
    std::optional<std::string> error;
    // Starts on a page other than the store and the extensions, so a move to either of those is a
    // real change.
    std::string currentPage = "general";
    std::optional<std::filesystem::path> selected;
    std::optional<std::string> editError;
};

// Serves as both the settings window and the maker window. `trail` is a reference to the list in
// `Surfaces`, so both windows write into one order of events, and the `Surfaces` object must
// outlive them.
struct WindowDouble : MakerWindowPort {
    explicit WindowDouble(std::vector<std::string>& trail) : trail(trail) {}
    bool isVisible() const override { return visible; }
    bool isActiveWindow() const override { return active; }
    void bringForward() override {
        // Coming forward makes the window visible but not active: focus is a separate state that a
        // test sets by hand.
        visible = true;
        trail.push_back("forward");
    }
    void setTitle(const std::string& next) override { title = next; }
    void setTopLeft(Point next) override { topLeft = next; }
    void applyTheme(BarAppearance::Theme next, bool tiles) override {
        theme = next;
        colorTiles = tiles;
        trail.push_back("theme");
    }
    std::vector<std::string>& trail;
    bool visible = false;
    bool active = false;
    std::string title;
    // Empty until the window is placed, which keeps "never placed" apart from a placement at 0,0.
    std::optional<Point> topLeft;
    std::optional<BarAppearance::Theme> theme;
    bool colorTiles = false;
};

// Makes the doubles and gives their ownership to the caller, keeping raw pointers to look inside
// them. Those pointers are null until the matching make call and hold just as long as the caller
// keeps the object.
struct Surfaces : SettingsSurfaces {
    explicit Surfaces(std::shared_ptr<TaskQueue> queue) : queue(std::move(queue)) {}
    std::unique_ptr<SettingsModelPort> makeModel(const VelmoSettings& settings) override {
        auto made = std::make_unique<ModelDouble>(queue);
        // Written straight to the field, so the starting settings don't count as a change made by
        // the user.
        made->settings = settings;
        model = made.get();
        return made;
    }
    std::unique_ptr<ShellWindowPort> makeSettingsWindow(SettingsModelPort&,
                                                        std::function<void()> onClose) override {
        // Kept so that a test can close the window by calling it; the double never calls it
        // itself.
        willClose = std::move(onClose);
        auto made = std::make_unique<WindowDouble>(trail);
        window = made.get();
        return made;
    }
    std::unique_ptr<MakerWindowPort> makeMakerWindow(ExtensionMakerModel&) override {
        // Counts the windows made, so that reopening the maker can be shown to reuse the first
        // one.
        ++makerWindows;
        auto made = std::make_unique<WindowDouble>(trail);
        maker = made.get();
        return made;
    }
    std::optional<Rect> mainVisibleFrame() const override { return Rect{0, 0, 1440, 900}; }
    std::shared_ptr<TaskQueue> queue;
    ModelDouble* model = nullptr;
    WindowDouble* window = nullptr;
    WindowDouble* maker = nullptr;
    int makerWindows = 0;
    std::function<void()> willClose;
    std::vector<std::string> trail;
};

// Becomes active through `activate()` and stays so until a test clears the flag, which is how a
// test imitates the user going to another program.
struct AppDouble : ApplicationPort {
    void setRegular(bool next) override { regular = next; }
    void activate() override {
        active = true;
        ++activations;
    }
    bool isActive() const override { return active; }
    bool regular = false;
    bool active = false;
    int activations = 0;
};

// Answers a question as a key or a click would.
struct Questions : ModalQuestions {
    std::optional<int> ask(const ModalQuestion& question) override {
        // Recorded before an answer is looked for, so a question counts as asked even when no
        // answer is queued.
        asked.push_back(question);
        // With no answers left the question is dismissed without a choice. Answers are otherwise
        // used up from the front, one for each question.
        if (answers.empty()) return std::nullopt;
        auto answer = answers.front();
        answers.erase(answers.begin());
        // A key picks the button that carries it: "escape" looks for "\x1b" and "return" for "\r".
        // If no button has that key the result is empty, as if the key had done nothing.
        if (answer == "escape" || answer == "return") {
            const std::string key = answer == "escape" ? "\x1b" : "\r";
            for (std::size_t index = 0; index < question.buttons.size(); ++index)
                if (question.buttons[index].keyEquivalent == key) return static_cast<int>(index);
            return std::nullopt;
        }
        // Other answers are zero-based button positions, so "1" is the second button. The text
        // must be a number, since `std::stoi` throws on anything else, the empty string included.
        return std::stoi(answer);
    }
    std::vector<std::string> answers;
    std::vector<ModalQuestion> asked;
};

// A switch that ends when the test says so, switching the root first on success.
struct FlowDouble : SyncFlowPort {
    bool cloudHasData() override { return hasData; }
    bool cloudFolderMissing() const override { return missing; }
    std::optional<std::string> restorableSnapshotName() const override { return snapshot; }
    // Records the mode and parks both callbacks. The switch stays in progress until the test calls
    // `finish`, with an error text for failure or `std::nullopt` for success.
    void enable(DataRootMigrator::Mode mode, SwitchRoot next, Done done) override {
        calls.push_back(mode == DataRootMigrator::Mode::merge ? "enable merge" : "enable useCloud");
        switchRoot = std::move(next);
        finish = std::move(done);
    }
    void disable(SwitchRoot next, Done done) override {
        calls.push_back("disable");
        switchRoot = std::move(next);
        finish = std::move(done);
    }
    void disableWithoutCloud(SwitchRoot next, Done done) override {
        calls.push_back("disableWithoutCloud");
        switchRoot = std::move(next);
        finish = std::move(done);
    }
    // Keeps just the last part of the root's path, so the expected text doesn't depend on where
    // the test folder lies. This callback carries no result, hence its own field.
    void finishPending(const fs::path& activeRoot, std::function<void()> done) override {
        calls.push_back("finishPending " + activeRoot.filename().string());
        finished = std::move(done);
    }
    bool hasData = false;
    bool missing = false;
    std::optional<std::string> snapshot;
    // Refers to the fixture's list, not one of its own, so the record goes on across the flows
    // that a single test starts.
    std::vector<std::string>& calls;
    SwitchRoot switchRoot;
    Done finish;
    std::function<void()> finished;
    explicit FlowDouble(std::vector<std::string>& calls) : calls(calls) {}
};

// Holds the services and doubles around the controller from the base fixture. Members are
// destroyed in reverse order: the wiring goes before the switch it points to, and both go before
// the services and surfaces they were given.
class SettingsWiringTest : public ControllerFixture {
protected:
    SettingsWiringTest() {
        makeLocal();
        settle();
        // The switch comes first because the wiring's environment takes its pointer. The switch
        // needs the wiring too, but reaches it through lambdas that look it up when called, by
        // which time it exists. The controller is looked up the same way, so one that a test makes
        // later is the one used.
        sync = std::make_unique<SyncSwitch>(
            services, SyncSwitchEnvironment{
                          .controller = [this]() -> AppController& { return *controller; },
                          .model = [this] { return wiring ? wiring->model() : nullptr; },
                          .makeFlow =
                              [this] {
                                  // The cloud answers are copied in as the flow is made, so a test
                                  // must set `cloudHasData`, `cloudMissing` and `snapshot` before
                                  // it moves the toggle.
                                  auto made = std::make_unique<FlowDouble>(flowCalls);
                                  made->hasData = cloudHasData;
                                  made->missing = cloudMissing;
                                  made->snapshot = snapshot;
                                  // Ownership goes to the switch; this pointer just lets the test
                                  // end the flow.
                                  flow = made.get();
                                  return made;
                              },
                          .refreshSettingsModel = [this] { wiring->refreshSettingsModel(); },
                      });
        wiring = std::make_unique<SettingsWiring>(
            services, SettingsWiringEnvironment{
                          .surfaces = surfaces,
                          .controller = [this]() -> AppController& { return *controller; },
                          .arguments = arguments,
                          .cloudAvailable = [] { return true; },
                          .sync = sync.get(),
                      });
        wiring->connect(*controller);
        // Saves land in the same list as the window calls, so a test can see that a save was
        // announced and that nothing followed it.
        saved = wiring->saved.subscribe([this] { surfaces.trail.push_back("statusIcon"); });
    }
    // Usable once the wiring has made its model; before that the pointer is null.
    ModelDouble& model() { return *surfaces.model; }

    // Built with the aliasing constructor from an empty owner: it points at the fixture's queue
    // but owns nothing, so dropping the last copy doesn't delete a member that the fixture
    // destroys itself.
    std::shared_ptr<TaskQueue> queue{std::shared_ptr<TaskQueue>(), &main};
    Surfaces surfaces{queue};
    AppDouble application;
    Questions questions;
    NotificationCenter notifications;
    Platform::SimDesktopPreferences preferences;
    Platform::SimScreens desktopScreens;
    // Built from the members above it. Members are initialised in the order they are declared, so
    // this one must stay below them.
    AppServices services{main,
                         clock,
                         log,
                         defaults,
                         notifications,
                         preferences,
                         desktopScreens,
                         testing::emptyIconStore(),
                         application,
                         questions};
    std::vector<std::string> flowCalls;
    FlowDouble* flow = nullptr;
    bool cloudHasData = false;
    bool cloudMissing = false;
    std::optional<std::string> snapshot;
    std::unique_ptr<SyncSwitch> sync;
    std::unique_ptr<SettingsWiring> wiring;
    Signal::Token saved;
};

TEST_F(SettingsWiringTest, ShowingMakesTheWindowOnceAndTheStorePageReloadsOnlyWhenItWasThere) {
    wiring->showSettings();
    EXPECT_TRUE(application.regular);
    EXPECT_EQ(surfaces.window->title, L10n::t("settings.windowTitle"));
    // In front and focused: the delayed re-focus leaves the window alone.
    surfaces.window->active = true;
    auto forwards = [&] { return std::count(surfaces.trail.begin(), surfaces.trail.end(), "forward"); };
    // The baseline is taken after the first show, so the comparison covers just what the delay
    // brings.
    auto before = forwards();
    clock.advance(SettingsWiring::refocusDelay);
    main.runAll();
    EXPECT_EQ(forwards(), before);

    // Set on the field rather than through `setPage`, so it leaves no entry in the trail. Merely
    // being on the page loads nothing; the load comes with the next show.
    model().currentPage = SettingsPages::store;
    EXPECT_EQ(std::count(model().trail.begin(), model().trail.end(), "store load"), 0);
    wiring->showSettings();
    EXPECT_EQ(std::count(model().trail.begin(), model().trail.end(), "store load"), 1);

    // Not in front: the window is brought forward again.
    application.active = false;
    // Counted anew after the second show, which leaves out any forward call of its own. The window
    // is still marked active here, so an inactive application alone is enough for the delayed
    // re-focus.
    before = forwards();
    clock.advance(SettingsWiring::refocusDelay);
    main.runAll();
    EXPECT_EQ(forwards(), before + 1);

    // Closing must undo what showing did: the application stops being a regular one, and the
    // store's load is cancelled last.
    surfaces.willClose();
    EXPECT_FALSE(application.regular);
    EXPECT_EQ(model().trail.back(), "store cancel");
}

TEST_F(SettingsWiringTest, RefreshFollowsTheControllerAndKeepsTheToggleOfASwitchInProgress) {
    writePackage(local, "One.zozuvidozi", "com.one", 1);
    controller->session().reloadExtensionsNow();
    wiring->makeSettingsWindow();
    ASSERT_TRUE(DevicePrefs(defaults).setSyncEnabled(true));

    // The stored setting says on while the model says busy and off. The first refresh leaves the
    // toggle off because the model is busy, then clears busy because the gate is open. The second
    // finds nothing in progress and takes the stored value, on. Clearing busy before looking at
    // the toggle would lose the user's choice.
    model().busy = true;
    model().sync = false;
    wiring->refreshSettingsModel();
    EXPECT_FALSE(model().sync) << "a switch in progress keeps what the user chose";
    EXPECT_FALSE(model().busy) << "the gate is open";
    wiring->refreshSettingsModel();
    EXPECT_TRUE(model().sync);
    EXPECT_EQ(model().extensions, 1u);
    EXPECT_EQ(model().installed.size(), 1u);
    // The one more than the built-in actions is the action of the installed package.
    EXPECT_EQ(model().actions, BuiltinActions::all().size() + 1);
    EXPECT_EQ(model().editable, std::vector<std::string>{"com.one"});
    EXPECT_EQ(model().notice, std::nullopt);
    EXPECT_TRUE(model().cloudAvailable);

    // With the cloud drive gone the sync page shows the notice, ". " and the hint.
    make(local, SyncEditGate{false, true});
    // `make` put a new controller in place, and the wiring must be connected to it before its
    // changes can reach the model.
    wiring->connect(*controller);
    wiring->refreshSettingsModel();
    EXPECT_EQ(model().notice, SyncEditGate::unavailableNotice() + ". " + SyncEditGate::unavailableHint());
    EXPECT_EQ(model().blocked, controller->session().editGate().blockMessage());
}

TEST_F(SettingsWiringTest, AChangedSettingIsSavedAndARefusalReachesTheModel) {
    wiring->makeSettingsWindow();
    auto edited = controller->session().settings();
    // Flipped so that the value surely differs: the model double drops equal settings, and then
    // nothing would be saved.
    edited.enabled = !edited.enabled;
    model().setSettings(edited);
    EXPECT_EQ(controller->session().settings().enabled, edited.enabled);
    EXPECT_EQ(surfaces.trail.back(), "statusIcon");
    controller->onEditRejected(std::optional<std::string>("refused"));
    EXPECT_EQ(model().editError, std::optional<std::string>("refused"));
}

TEST_F(SettingsWiringTest, AnExtensionThatNeedsSettingsIsSelectedOnTheExtensionsPage) {
    writePackage(local, "Two.zozuvidozi", "com.two", 1);
    controller->session().reloadExtensionsNow();
    // No window has been made at this point, so the event itself has to create the model that the
    // next lines read.
    controller->runs().onNeedsSettings("com.two");
    EXPECT_EQ(model().currentPage, SettingsPages::extensions);
    EXPECT_EQ(model().selected, std::optional<fs::path>(controller->session().extensions()[0].directory));
    // An unknown identifier clears the selection instead of leaving the earlier extension
    // selected.
    controller->runs().onNeedsSettings("com.unknown");
    EXPECT_EQ(model().selected, std::nullopt);
    EXPECT_EQ(std::count(model().trail.begin(), model().trail.end(), "page extensions"), 1)
        << "a page is written only when it changes";
}

TEST_F(SettingsWiringTest, QuickVersionClicksHintThenToggleTheDebugMode) {
    wiring->makeSettingsWindow();
    // Seven clicks, 300 ms apart. Four are left after the third and two after the fifth, which are
    // the numbers in the two hints; the seventh turns the mode on.
    for (int click = 1; click <= 7; ++click) {
        model().onVersionClick();
        clock.advance(300ms);
    }
    ASSERT_NE(parts.notice, nullptr);
    std::vector<std::string> texts;
    for (const auto& shown : parts.notice->shown)
        texts.push_back(shown.text);
    // Fatal, because the next lines index the first three texts. Further notices would be allowed.
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0], L10n::f("debug.toggle.hint", {4L}));
    EXPECT_EQ(texts[1], L10n::f("debug.toggle.hint", {2L}));
    EXPECT_EQ(texts[2], L10n::t("debug.toggle.on"));
    EXPECT_TRUE(controller->senseDebug().enabled());
}

TEST_F(SettingsWiringTest, TheStorePageAsksBeforeRemoving) {
    writePackage(local, "Gone.zozuvidozi", "com.gone", 1);
    controller->session().reloadExtensionsNow();
    wiring->makeSettingsWindow();
    ASSERT_EQ(controller->session().extensions().size(), 1u);
    // Copied out now, because the list is empty once the removal has gone through.
    const auto folder = controller->session().extensions()[0].directory;
    // One answer for each of three removals: "escape" and "return" must leave the folder alone,
    // and "1", the second button, removes it.
    questions.answers = {"escape", "return", "1"};
    for (int round = 0; round < 2; ++round)
        model().store.remove("com.gone");
    EXPECT_TRUE(fs::exists(folder)) << "Escape cancels and Return chooses nothing";
    model().store.remove("com.gone");
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(controller->session().extensions().empty());
    // An extension that isn't installed brings up no question, so the count stays at three.
    model().store.remove("com.nobody");
    EXPECT_EQ(questions.asked.size(), 3u);
}

TEST_F(SettingsWiringTest, TheDemoMakerFollowsItsOptions) {
    struct Case {
        std::vector<std::string> arguments;
        ChatGPTLoginState::Kind login;
        ExtensionMakerModel::Phase phase;
        bool code;
        BarAppearance::Theme theme;
        bool tiles;
    };
    using Phase = ExtensionMakerModel::Phase;
    using Theme = BarAppearance::Theme;
    // Without options the demo is signed in, at the input phase and in the glass theme. The last
    // row gives two theme options and still expects glass.
    const Case cases[] = {
        {{}, ChatGPTLoginState::Kind::signedIn, Phase::input, false, Theme::glass, false},
        {{"--step=login"}, ChatGPTLoginState::Kind::signedOut, Phase::input, false, Theme::glass, false},
        {{"--step=result", "--code"},
         ChatGPTLoginState::Kind::signedIn,
         Phase::result,
         true,
         Theme::glass,
         false},
        {{"--step=working", "--theme=midnight", "--tiles"},
         ChatGPTLoginState::Kind::signedIn,
         Phase::working,
         false,
         Theme::midnight,
         true},
        {{"--theme=sepia", "--theme=chrome"},
         ChatGPTLoginState::Kind::signedIn,
         Phase::input,
         false,
         Theme::glass,
         false},
    };
    const auto runtime = std::make_shared<FakeJSRuntime>();
    for (const auto& c : cases) {
        // Declared before the wiring so that it is destroyed after it: the window doubles refer to
        // its trail.
        Surfaces fresh{queue};
        SettingsWiring demo(services, SettingsWiringEnvironment{
                                          .surfaces = fresh,
                                          .controller = [this]() -> AppController& { return *controller; },
                                          .arguments = c.arguments,
                                          .scriptRuntime = runtime,
                                      });
        demo.showDemoMaker();
        auto& maker = fresh.model->maker();
        EXPECT_TRUE(maker.isDemo);
        // Its trial can run the made script.
        EXPECT_EQ(maker.trialEnvironment.runtime, runtime);
        EXPECT_EQ(maker.loginState->kind, c.login);
        EXPECT_EQ(*maker.phase, c.phase);
        EXPECT_EQ(*maker.made.showCode, c.code);
        ASSERT_NE(fresh.maker, nullptr);
        EXPECT_EQ(fresh.maker->theme, std::optional<Theme>(c.theme));
        EXPECT_EQ(fresh.maker->colorTiles, c.tiles);
        EXPECT_EQ(fresh.maker->topLeft, std::optional<Point>(Point{40, 40}));
        EXPECT_EQ(fresh.maker->title, L10n::t("extensions.make.title"));
        if (c.phase != Phase::input) {
            EXPECT_EQ(*maker.trial.sample, "Velmo");
        }
        // Opening the maker again takes the same window.
        maker.openWindow();
        EXPECT_EQ(fresh.makerWindows, 1);
        // Runs what this case queued while its wiring and surfaces still exist, so that no task is
        // left over for the next case.
        main.runAll();
    }
}

class SyncSwitchTest : public SettingsWiringTest {
protected:
    // The base constructor has run by now, so the wiring is ready. Making the window here gives
    // `model()` something to return and the switch a model to update.
    SyncSwitchTest() { wiring->makeSettingsWindow(); }
};

TEST_F(SyncSwitchTest, TheStateInForceOrNoModelDoesNothing) {
    // Sync is off from the start, so asking for off is no change: no question, no flow, and the
    // gate stays open.
    model().handlers.setSync(false);
    EXPECT_TRUE(flowCalls.empty());
    EXPECT_TRUE(questions.asked.empty());
    EXPECT_FALSE(controller->session().editGate().busy);
}

TEST_F(SyncSwitchTest, TurningOnAsksOnlyOverExistingDataAndCancelPutsTheToggleBack) {
    struct Case {
        bool hasData;
        std::string answer;
        std::vector<std::string> calls;
    };
    // The answers are button positions: 0 merges, 1 takes the cloud's data and 2 cancels, as
    // Escape does. Without data in the cloud there is nothing to ask, and the switch merges.
    const Case cases[] = {
        {false, "", {"enable merge"}},
        {true, "0", {"enable merge"}},
        {true, "1", {"enable useCloud"}},
        {true, "2", {}},
        {true, "escape", {}},
    };
    for (const auto& c : cases) {
        flowCalls.clear();
        questions.asked.clear();
        // An empty answer becomes an empty list, not a list holding an empty string, which
        // `std::stoi` would reject.
        questions.answers =
            c.answer.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.answer};
        cloudHasData = c.hasData;
        // The user's click has already moved the toggle when the handler runs, so the model starts
        // at on and a cancel has something to put back.
        model().sync = true;
        model().handlers.setSync(true);
        EXPECT_EQ(flowCalls, c.calls) << c.answer;
        EXPECT_EQ(questions.asked.size(), c.hasData ? 1u : 0u) << c.answer;
        if (c.calls.empty()) {
            EXPECT_FALSE(model().sync) << "cancel puts the toggle back";
            EXPECT_FALSE(controller->session().editGate().busy);
            continue;
        }
        EXPECT_TRUE(model().busy);
        EXPECT_TRUE(controller->session().editGate().busy);
        // Ends in failure on purpose: sync stays off, so turning it on in the next row is a real
        // change again.
        flow->finish(std::optional<std::string>("copy failed"));
        EXPECT_FALSE(model().busy);
        EXPECT_FALSE(controller->session().editGate().busy);
    }
}

TEST_F(SyncSwitchTest, AFailedTurnOnLeavesTheLocalRootAndTheGateOpenAndASecondToggleIsIgnored) {
    model().handlers.setSync(true);
    ASSERT_NE(flow, nullptr);
    EXPECT_TRUE(model().busy);
    EXPECT_EQ(controller->session().editGate().blockMessage(),
              std::optional<std::string>(SyncEditGate::busyNotice()));
    // Drops what the start of the switch announced, so the check further down can be met just by
    // the end of it.
    hooks.clear();

    // While the switch runs a second toggle is ignored.
    auto* running = flow;
    model().handlers.setSync(true);
    EXPECT_EQ(flowCalls.size(), 1u);
    EXPECT_EQ(flow, running);

    flow->finish(std::optional<std::string>("the copy failed"));
    EXPECT_EQ(model().error, std::optional<std::string>("the copy failed"));
    EXPECT_FALSE(model().sync);
    EXPECT_FALSE(model().busy);
    EXPECT_FALSE(controller->session().editGate().busy);
    EXPECT_EQ(controller->session().dataRoot(), local);
    EXPECT_FALSE(hooks.empty()) << "the gate's change is announced";
    auto lines = logged();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("[iCloud] 동기화 켜기 실패: the copy failed") != std::string::npos;
    }));

    // A successful switch moves the controller and clears the failure when it starts.
    model().handlers.setSync(true);
    EXPECT_EQ(model().error, std::nullopt);
    fs::create_directories(cloud);
    // The test plays the flow's part in order: move the root, store the setting, then report
    // success. The setting must be stored before `finish`, because the toggle is expected to show
    // it straight afterwards.
    flow->switchRoot(cloud);
    ASSERT_TRUE(DevicePrefs(defaults).setSyncEnabled(true));
    flow->finish(std::nullopt);
    EXPECT_EQ(controller->session().dataRoot(), cloud);
    EXPECT_TRUE(model().sync);
}

TEST_F(SyncSwitchTest, TurningOffWithoutTheCloudFolderAsksAndOnlyItsSecondButtonTurnsOff) {
    // Puts sync in force, without which turning it off would be no change and nothing would be
    // asked.
    ASSERT_TRUE(DevicePrefs(defaults).setSyncEnabled(true));
    cloudMissing = true;
    struct Case {
        std::optional<std::string> snapshot;
        std::string answer;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {std::string("enable-2026-01-01"), "escape", {}},
        {std::nullopt, "return", {}},
        {std::nullopt, "1", {"disableWithoutCloud"}},
    };
    for (const auto& c : cases) {
        flowCalls.clear();
        // Cleared so that a pointer from the row before can't be taken for this row's flow.
        flow = nullptr;
        questions.asked.clear();
        questions.answers = {c.answer};
        snapshot = c.snapshot;
        model().sync = false;
        model().handlers.setSync(false);
        ASSERT_EQ(questions.asked.size(), 1u);
        const auto& asked = questions.asked[0];
        // The text has two lines. The first names the snapshot that would be restored, here
        // "enable-2026-01-01", or says that there is none; the second is the same warning in both
        // cases.
        EXPECT_EQ(asked.informative, (c.snapshot ? L10n::f("sync.missing.restore", {*c.snapshot})
                                                 : L10n::t("sync.missing.noSnapshot")) +
                                         "\n" + L10n::t("sync.missing.warning"));
        EXPECT_EQ(flowCalls, c.calls) << c.answer;
        if (c.calls.empty()) {
            EXPECT_TRUE(model().sync) << "the toggle shows the state in force";
        }
        // The flow double doesn't touch the stored setting, so sync still counts as on and the
        // plain turn-off below is a change too.
        if (!c.calls.empty()) flow->finish(std::nullopt);
    }
    // With the folder there, turning off asks nothing.
    cloudMissing = false;
    questions.asked.clear();
    flowCalls.clear();
    model().handlers.setSync(false);
    EXPECT_TRUE(questions.asked.empty());
    EXPECT_EQ(flowCalls, std::vector<std::string>{"disable"});
}

TEST_F(SyncSwitchTest, ALaunchFinishesAPendingSwitchWhileEditsOfTheDataRootWait) {
    // The stored flag stands for a switch that an earlier run left unfinished.
    ASSERT_TRUE(DevicePrefs(defaults).setPendingFinishEnable(true));
    sync->finishPendingSwitch();
    ASSERT_NE(flow, nullptr);
    EXPECT_EQ(flowCalls, std::vector<std::string>{"finishPending " + local.filename().string()});
    EXPECT_TRUE(controller->session().editGate().busy);
    EXPECT_TRUE(model().busy) << "the settings window shows why edits wait";

    // The end of the pending work opens the gate and clears the model's busy state together.
    flow->finished();
    EXPECT_FALSE(controller->session().editGate().busy);
    EXPECT_FALSE(controller->session().editGate().cloudUnavailable);
    EXPECT_FALSE(model().busy);
}

TEST_F(SyncSwitchTest, NoSwitchIsFinishedWithoutThePendingFlagOrWithoutTheCloudFolder) {
    struct Case {
        const char* name;
        bool pending;
        bool cloudUnavailable;
    };
    // The first row has the cloud folder but no flag, the second the flag but no folder. Neither
    // is enough alone, so no flow may be called and the gate must not turn busy.
    for (const Case& c : {Case{"nothing pending", false, false}, Case{"cloud folder gone", true, true}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(DevicePrefs(defaults).setPendingFinishEnable(c.pending));
        auto start = SyncEditGate::startup(true, !c.cloudUnavailable, local, cloud);
        // The controller starts with the root and gate chosen for this row. The switch finds it
        // through its lambda, so it needs no new connection here.
        make(start.root, start.gate);
        settle();
        flowCalls.clear();
        sync->finishPendingSwitch();
        EXPECT_TRUE(flowCalls.empty());
        EXPECT_FALSE(controller->session().editGate().busy);
    }
}

} // namespace

} // namespace velmo
