// The settings window's refresh from the controller, run after every settings change: with 200
// installed one-file extensions and 50 store submissions whose status was checked lately (aim:
// under 10 ms); and the list of extensions the maker can fix, over 200 one-file extensions (aim:
// under 50 ms). The model keeps what it is given in observable fields, as the window's model does.

#include "Base/Files.h"
#include "Base/Notifications.h"
#include "Base/Observable.h"
#include "Bench/BenchController.h"
#include "Platform/Sim/SimDesktopPreferences.h"
#include "Platform/Sim/SimScreens.h"
#include "Settings/VelmoPaths.h"
#include "Support/EmptyIconStore.h"
#include "Velmo/Shell/SettingsWiring.h"

#include <benchmark/benchmark.h>

using namespace velmo;
namespace fs = std::filesystem;

namespace {

// Stores what the wiring hands over and answers from those fields, with no window behind it.
// Setters with an empty body take values the benchmark does not look at, such as hooks, handlers
// and errors.
struct StoringModel : SettingsModelPort {
    explicit StoringModel(std::shared_ptr<TaskQueue> queue)
        : makerModel(ExtensionMakerModel::create(queue)) {}
    void setOnChange(std::function<void(const VelmoSettings&)>) override {}
    void setOnVersionClick(std::function<void()>) override {}
    void setHandlers(SettingsHandlers) override {}
    void setUpdates(std::shared_ptr<UpdateChecker>) override {}
    ExtensionMakerModel& maker() override { return *makerModel; }
    void setStoreHooks(StorePageHooks) override {}
    void loadStore(bool) override {}
    void cancelStore() override {}
    void setStoreInstalled(std::vector<ExtensionPackage> next) override {
        installed.setAlways(std::move(next));
    }
    void setStoreRecords(StoreStatuses::Records next) override { records.set(std::move(next)); }
    void setStoreBlockedReason(std::optional<std::string> next) override { blocked.set(std::move(next)); }
    void setSettings(const VelmoSettings& next) override { settings.set(next); }
    void setExtensions(std::vector<LoadedExtension> next) override { extensions.setAlways(std::move(next)); }
    void setPausedExtensions(std::set<std::string> next) override { paused.set(std::move(next)); }
    void setSubmissions(StoreSubmissions::Collection next) override { submissions.set(std::move(next)); }
    // Turning the list into a set drops duplicates, so its size counts distinct extensions, which
    // the check after the timed loop depends on.
    void setEditableIDs(std::vector<std::string> next) override {
        editable.set(std::set<std::string>(next.begin(), next.end()));
    }
    void setAllActions(std::vector<ActionItem> next) override { actions.setAlways(std::move(next)); }
    // Answers with the last value stored, so the wiring reads back its own settings; both this and
    // the sync flag start as false.
    bool syncBusy() const override { return busy.get(); }
    void setSyncBusy(bool next) override { busy.set(next); }
    bool syncEnabled() const override { return sync.get(); }
    void setSyncEnabled(bool next) override { sync.set(next); }
    void setCloudAvailable(bool next) override { cloud.set(next); }
    void setSyncNotice(std::optional<std::string> next) override { notice.set(std::move(next)); }
    void setSyncError(std::optional<std::string>) override {}
    // Fixed, whatever setPage was given, so each refresh sees the same page.
    std::string page() const override { return "general"; }
    void setPage(const std::string&) override {}
    void setSelectedExtension(std::optional<std::filesystem::path>) override {}
    void setEditError(std::optional<std::string>) override {}
    void refreshLaunchAtLogin() override {}

    // Holds the maker alive for as long as the model, since maker() gives out a bare reference to
    // it.
    std::shared_ptr<ExtensionMakerModel> makerModel;
    Observable<std::vector<ExtensionPackage>> installed;
    Observable<StoreStatuses::Records> records;
    Observable<std::optional<std::string>> blocked;
    Observable<VelmoSettings> settings;
    Observable<std::vector<LoadedExtension>> extensions;
    Observable<std::set<std::string>> paused;
    Observable<StoreSubmissions::Collection> submissions;
    Observable<std::set<std::string>> editable;
    Observable<std::vector<ActionItem>> actions;
    Observable<bool> busy{false};
    Observable<bool> sync{false};
    Observable<bool> cloud{false};
    Observable<std::optional<std::string>> notice;
};

// Stands for a window that is always hidden and inactive and ignores every request, so no drawing
// enters the measured time.
struct Window : ShellWindowPort {
    bool isVisible() const override { return false; }
    bool isActiveWindow() const override { return false; }
    void bringForward() override {}
    void setTitle(const std::string&) override {}
    void setTopLeft(Point) override {}
};

// Supplies the wiring with the storing model and the inert window. Each model made gets the shared
// queue for its maker; there is no maker window and no screen frame to place one by.
struct Surfaces : SettingsSurfaces {
    explicit Surfaces(std::shared_ptr<TaskQueue> queue) : queue(std::move(queue)) {}
    std::unique_ptr<SettingsModelPort> makeModel(const VelmoSettings&) override {
        return std::make_unique<StoringModel>(queue);
    }
    std::unique_ptr<ShellWindowPort> makeSettingsWindow(SettingsModelPort&, std::function<void()>) override {
        return std::make_unique<Window>();
    }
    std::unique_ptr<MakerWindowPort> makeMakerWindow(ExtensionMakerModel&) override { return nullptr; }
    std::optional<Rect> mainVisibleFrame() const override { return std::nullopt; }
    std::shared_ptr<TaskQueue> queue;
};

struct Application : ApplicationPort {
    void setRegular(bool) override {}
    void activate() override {}
    bool isActive() const override { return true; }
};

// Answers every question with nothing, at once, so no dialog can hold up a run.
struct NoQuestions : ModalQuestions {
    std::optional<int> ask(const ModalQuestion&) override { return std::nullopt; }
};

// A controller over `count` one-file extensions (each a YAML configuration with one action), their
// names numbered so that the maker's list sorts them.
struct SettingsRig {
    // Writes the extension files first and makes the controller afterwards, then runs its queued
    // work to the end, so a finished rig has nothing left waiting from the start.
    explicit SettingsRig(int count) {
        for (int index = 0; index < count; ++index) {
            const std::string identifier = "kr.velmo.bench.made-" + std::to_string(index);
            const auto file =
                VelmoPaths::extensionsURL(base.root) / (identifier + ".zozuvidozi") / "Config.yaml";
            // The folder must exist before the file is written into it. A failed write is ignored
            // here and would show later as a count below 200 in the benchmarks' checks.
            fs::create_directories(file.parent_path());
            (void)Files::writeAtomically(file, "identifier: " + identifier + "\nname: Item " +
                                                   std::to_string(count - index) +
                                                   "\nurl: https://example.com/search?q={text}\n");
        }
        controller = base.make();
        settle();
    }
    // Work on one queue may post to the other, so it goes on until a round finds both empty. The
    // sum matters: it runs both queues every round, where a logical "or" would skip the second
    // whenever the first had work.
    void settle() {
        while (background->runAll() + main->runAll() > 0) {
        }
    }
    // `count` submissions with vault-held tokens, all checked a moment ago.
    void addSubmissions(int count) {
        // Keyed by the same identifiers as the rig's files, so 50 submissions belong to extensions
        // 0 to 49, with ids 1000 to 1049. One reading of the clock serves as both submission and
        // check time.
        StoreSubmissions::Collection records;
        const auto now = base.clock.now();
        for (int index = 0; index < count; ++index)
            records["kr.velmo.bench.made-" + std::to_string(index)] = StoreSubmissionRecord{
                .id = std::to_string(1000 + index),
                .token = "token-" + std::to_string(index),
                .kind = "new",
                .submittedAt = now,
                .status = StoreSubmissionRecord::ReviewStatus::pending,
                .reason = std::nullopt,
                .checkedAt = now,
            };
        // Saved through the controller's maker, so the refresh finds the records where the
        // controller keeps them.
        controller->maker().saveStoreSubmissions(records);
    }

    // The order of these members matters: the environment is built from the queues and the file
    // events, so they come before it, and the controller comes last so that it is destroyed before
    // everything it was made with.
    std::shared_ptr<ManualQueue> main = std::make_shared<ManualQueue>();
    std::shared_ptr<ManualQueue> background = std::make_shared<ManualQueue>();
    Platform::SimFileEvents events;
    BenchControllerEnvironment base{*main, *background, Time::systemClock(), events};
    std::unique_ptr<AppController> controller;
};

// Times repeated refreshes with nothing changed in between, over a rig, model and window set up
// beforehand. Everything the services refer to is a local declared before the wiring, and so
// outlives it.
void BM_RefreshSettingsModel(benchmark::State& state) {
    SettingsRig rig(200);
    rig.addSubmissions(50);
    NotificationCenter notifications;
    Surfaces surfaces(rig.main);
    Application application;
    NoQuestions questions;
    Platform::SimDesktopPreferences preferences;
    Platform::SimScreens screens;
    const AppServices services{*rig.main,     rig.base.clock, rig.base.log, rig.base.defaults,
                               notifications, preferences,    screens,      velmo::testing::emptyIconStore(),
                               application,   questions};
    SettingsWiring wiring(services, SettingsWiringEnvironment{
                                        .surfaces = surfaces,
                                        .controller = [&rig]() -> AppController& { return *rig.controller; },
                                    });
    // Has to come before model() is dereferenced below, as this step has the surfaces make the
    // model.
    wiring.makeSettingsWindow();
    // The cast holds because Surfaces::makeModel creates nothing but StoringModel.
    auto& model = static_cast<StoringModel&>(*wiring.model());
    for (auto _ : state) {
        wiring.refreshSettingsModel();
        benchmark::DoNotOptimize(model.editable.get().size());
    }
    // Guards against a fast but empty result: a refresh that delivered fewer than 200 editable
    // extensions or 50 submissions is reported as an error instead of a time.
    if (model.editable.get().size() != 200 || model.submissions.get().size() != 50)
        state.SkipWithError("the model did not get every extension and submission");
    state.counters["editable"] = static_cast<double>(model.editable.get().size());
}
BENCHMARK(BM_RefreshSettingsModel)->Unit(benchmark::kMillisecond);

// The first list after a load, which reads every snippet; later calls reuse it until the next load.
void BM_EditableExtensions(benchmark::State& state) {
    SettingsRig rig(200);
    // Lives outside the loop because the list itself ends with each iteration; the check
    // afterwards sees the count of the last one.
    std::size_t found = 0;
    for (auto _ : state) {
        // The reload is needed before every call so that the list is worked out anew, but its own
        // cost is kept out of the time by pausing around it.
        state.PauseTiming();
        rig.controller->session().reloadExtensionsNow();
        state.ResumeTiming();
        const auto editable = rig.controller->maker().editableExtensions();
        found = editable.size();
        // Keeps the compiler from treating the list as unused and dropping the work that fills it.
        benchmark::DoNotOptimize(editable.data());
    }
    if (found != 200) state.SkipWithError("not every extension was found editable");
}
BENCHMARK(BM_EditableExtensions)->Unit(benchmark::kMillisecond);

} // namespace
