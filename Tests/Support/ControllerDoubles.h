/*
 * Stands in for the parts a controller drives, writing down each request so that a test can check
 * what was asked and in what order. `RecordingParts` makes the windows, hands their ownership to
 * the caller and keeps plain pointers for the test to look through. Its `trail` is shared with the
 * panel, which puts the making of parts and the setting of the close handler in one sequence.
 * `RecordingPanel` also applies item changes to its model, so state read back from it follows the
 * calls.
 */
#pragma once

// Recording doubles of the controller's windows, screens, alerts and store catalogue.

#include "Base/Queue.h"
#include "Base/Time.h"
#include "Platform/Sim/SimDesktopPreferences.h"
#include "Platform/Sim/SimTextMeasurer.h"
#include "VelmoLogic/Bar/BarModel.h"
#include "VelmoLogic/Controller/RoadPorts.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace velmo {

// A bar that records what the controller asks of it, over a real bar model.
struct RecordingPanel : BarPresenter {
    // Holds `trail` by reference, so the vector must outlive the panel.
    explicit RecordingPanel(std::vector<std::string>& trail) : trail(trail) {}
    bool isVisible() const override { return visible; }
    // Does not call `onClosed`; a test that wants the closing reported calls it itself. The model
    // keeps its items.
    void dismiss() override {
        ++dismissals;
        calls.push_back("dismiss");
        visible = false;
    }
    void setOnClosed(std::function<void()> closed) override {
        // Goes into the shared `trail`, not `calls`, so its place among the made parts can be
        // checked.
        trail.push_back("onClosed");
        onClosed = std::move(closed);
    }
    void show(std::vector<BarItem> items, bool showLabels, const BarAppearance&,
              const Rect& selection) override {
        ++generationValue;
        // Copied for the record here, since `items` is moved into the model below.
        shown.push_back(items);
        labels.push_back(showLabels);
        calls.push_back("show");
        model_->items.setAlways(std::move(items));
        (void)model_->effects.appeared.set(true);
        // The appearance is complete at once, with no animation to wait for, so `hasAppeared`
        // holds when `show` returns.
        at = selection;
        visible = true;
    }
    Rect occupiedFrame() const override { return occupied; }
    Rect frame() const override { return occupied; }
    Rect selection() const override { return at; }
    const std::vector<BarItem>& items() const override { return model_->items.get(); }
    bool hasAppeared() const override { return model_->effects.appeared.get(); }
    bool isDismissing() const override { return model_->effects.dismissing.get(); }
    bool showsLabels() const override { return model_->showLabels.get(); }
    bool reorderRecentlyActive() const override { return model_->press.reorderRecentlyActive(); }
    void setHandlers(BarHandlers handlers) override { setBarHandlers(*model_, std::move(handlers)); }
    // Clears both callbacks, the one that performs a reorder and the one that says which items may
    // move.
    void forbidReorder() override {
        model_->press.onReorder = nullptr;
        model_->press.canReorderID = nullptr;
    }
    void setOnChipExpand(std::function<void()> expand) override {
        model_->hover.onChipExpand = std::move(expand);
    }
    void resetCardInstall() override { model_->snippet.resetCardInstall(); }
    // The model under the recorded bar, where tests press its gestures.
    BarModel& model() { return *model_; }
    // Rises with `show`, `showResult` and `pushItems`, and stays the same when items are replaced,
    // updated or collapsed.
    std::int64_t generation() const override { return generationValue; }
    void showResult(const std::string& text, std::function<void()> tap) override {
        ++generationValue;
        results.push_back(text);
        resultTap = std::move(tap);
        calls.push_back("result: " + text);
    }
    void showFeedback(BarFeedback feedback) override {
        calls.push_back(feedback == BarFeedback::success ? "success" : "failure");
    }
    // Only records whether the caller's generation is still the latest, and dismisses nothing.
    // After `show` (1) and `showResult` (2), a call with 1 and true records "finish stale
    // dismiss", and one with 2 and false "finish current keep".
    void finishFeedback(std::int64_t generation, bool dismissAfter) override {
        calls.push_back(std::string("finish ") + (generation == generationValue ? "current" : "stale") +
                        (dismissAfter ? " dismiss" : " keep"));
    }
    void pushItems(std::vector<BarItem> items) override {
        ++generationValue;
        pushed.push_back(items);
        calls.push_back("push");
        model_->items.setAlways(std::move(items));
        // Stays set through later calls, `dismiss` included, so a test that wants an empty stack
        // again clears the field.
        stack = true;
    }
    // Leaves `stack` and the generation alone; `back` shows only in the recorded text.
    void replaceItems(std::vector<BarItem> items, bool back) override {
        calls.push_back(back ? "replace with back" : "replace");
        model_->items.setAlways(std::move(items));
    }
    bool stackEmpty() const override { return !stack; }
    void showPoof(const BarItem& item, Point) override { calls.push_back("poof " + item.id); }
    void updateItems(std::vector<BarItem> items, const std::set<std::string>& newIDs,
                     std::optional<bool>) override {
        calls.push_back("update");
        updatedNew.push_back(newIDs);
        // A hidden bar keeps its old items, though the call and the new IDs are recorded either
        // way.
        if (visible) model_->items.setAlways(std::move(items));
    }
    void showSnippetCard(const SnippetPreview& preview) override { calls.push_back("card " + preview.name); }
    void collapseToItems(std::vector<BarItem> items, bool) override {
        calls.push_back("collapse");
        model_->items.setAlways(std::move(items));
    }
    void showCollapseButton(bool, std::function<void()> tap, double) override {
        calls.push_back("collapse button");
        collapseTap = std::move(tap);
    }

    std::vector<std::string>& trail;
    bool visible = false;
    bool stack = false;
    int dismissals = 0;
    std::int64_t generationValue = 0;
    Rect occupied{100, 100, 300, 60};
    Rect at;
    std::vector<std::vector<BarItem>> shown;
    std::vector<std::vector<BarItem>> pushed;
    std::vector<std::set<std::string>> updatedNew;
    std::vector<bool> labels;
    std::vector<std::string> results;
    std::function<void()> resultTap;
    std::function<void()> collapseTap;
    std::vector<std::string> calls;
    std::function<void()> onClosed;
    // This and the next three members must stay above `model_`, whose initialiser uses them;
    // members are built in the order of declaration.
    Time::FakeClock clock;
    ManualQueue queue{clock};
    Platform::SimTextMeasurer measurer;
    Platform::SimDesktopPreferences preferences;
    std::shared_ptr<BarModel> model_ = BarModel::create({queue, clock, measurer, preferences});
};

struct RecordingDebugWindow : SenseDebugWindowPort {
    void showTrace(const std::string& text) override { shown.push_back(text); }
    void orderOut() override { ++orderedOut; }
    std::vector<std::string> shown;
    int orderedOut = 0;
};

// Keeps every notice shown, but only the last one's action, which a test runs to play the user's
// click.
struct RecordingNotice : SenseNoticePort {
    void show(const std::string& text, const std::string& symbol, const Rect& anchor, const Rect& visible,
              std::chrono::milliseconds shownFor, const std::string& actionTitle,
              std::function<void()> action) override {
        shown.push_back({text, symbol, actionTitle, anchor, visible, shownFor});
        // `this->` is needed because the parameter hides the field of the same name.
        this->action = std::move(action);
    }
    struct Shown {
        std::string text, symbol, actionTitle;
        Rect anchor, visible;
        std::chrono::milliseconds shownFor;
    };
    std::vector<Shown> shown;
    // The action of the latest notice.
    std::function<void()> action;
};

// The pointers refer to the part made last of each kind and are null until then. They do not own
// it, so they dangle once the owner destroys the part.
struct RecordingParts : ControllerParts {
    std::unique_ptr<BarPresenter> makeBarPanel() override {
        trail.push_back("panel");
        auto made = std::make_unique<RecordingPanel>(trail);
        panel = made.get();
        return made;
    }
    std::unique_ptr<SenseNoticePort> makeSenseNotice() override {
        trail.push_back("notice");
        auto made = std::make_unique<RecordingNotice>();
        notice = made.get();
        return made;
    }
    std::unique_ptr<SenseDebugWindowPort> makeSenseDebugWindow() override {
        trail.push_back("debugWindow");
        auto made = std::make_unique<RecordingDebugWindow>();
        debugWindow = made.get();
        return made;
    }
    std::vector<std::string> trail;
    RecordingPanel* panel = nullptr;
    RecordingNotice* notice = nullptr;
    RecordingDebugWindow* debugWindow = nullptr;
};

// The visible frame is the same for every point, as if there were one screen.
struct FixedScreens : PointerScreens {
    Point mouseLocation() const override { return mouse; }
    Rect visibleFrame(Point) const override { return visible; }
    std::optional<std::string> frontApplicationName() const override { return front; }
    Point mouse{500, 500};
    Rect visible{0, 0, 1440, 900};
    std::optional<std::string> front = "Notes";
};

struct ScriptedAlerts : AlertPresenter {
    void present(const std::string& title, const std::string& informative) override {
        shown.emplace_back(title, informative);
    }
    std::vector<std::pair<std::string, std::string>> shown;
};

// Plays a cache that a fetch fills. With only `fetched` set, `cachedIndex` gives nothing until
// `fetchIndex` has run, and then gives that index.
struct FakeStoreIndex : StoreIndexSource {
    std::optional<CachedIndex> cachedIndex() override {
        ++cacheReads;
        return cached;
    }
    void fetchIndex() override {
        ++fetches;
        // With `fetched` empty the fetch brings nothing and the earlier cache stays, but it is
        // still counted.
        if (fetched) cached = fetched;
    }
    std::optional<CachedIndex> cached;
    std::optional<CachedIndex> fetched;
    int cacheReads = 0;
    int fetches = 0;
};

} // namespace velmo
