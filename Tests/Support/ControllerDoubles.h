#pragma once

// Recording doubles of the controller's windows, screens, alerts and store catalogue.

#include "Velmo/Controller/ControllerPorts.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmo {

struct RecordingPanel : BarPanelPort {
    explicit RecordingPanel(std::vector<std::string>& trail) : trail(trail) {}
    bool isVisible() const override { return visible; }
    void dismiss() override {
        ++dismissals;
        visible = false;
    }
    void setOnClosed(std::function<void()> closed) override {
        trail.push_back("onClosed");
        onClosed = std::move(closed);
    }
    std::vector<std::string>& trail;
    bool visible = false;
    int dismissals = 0;
    std::function<void()> onClosed;
};

struct RecordingDebugWindow : SenseDebugWindowPort {
    void showTrace(const std::string& text) override { shown.push_back(text); }
    void orderOut() override { ++orderedOut; }
    std::vector<std::string> shown;
    int orderedOut = 0;
};

struct RecordingNotice : SenseNoticePort {
    Size fittingSize(const std::string&, const std::string&) override { return size; }
    void show(const std::string& text, const std::string& symbol, const Rect& frame) override {
        shown.push_back({text, symbol, frame});
    }
    struct Shown {
        std::string text, symbol;
        Rect frame;
    };
    Size size{100, 30};
    std::vector<Shown> shown;
};

struct RecordingParts : ControllerParts {
    std::unique_ptr<BarPanelPort> makeBarPanel() override {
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

struct FakeStoreIndex : StoreIndexSource {
    std::optional<CachedIndex> cachedIndex() override {
        ++cacheReads;
        return cached;
    }
    void fetchIndex() override {
        ++fetches;
        if (fetched) cached = fetched;
    }
    std::optional<CachedIndex> cached;
    std::optional<CachedIndex> fetched;
    int cacheReads = 0;
    int fetches = 0;
};

} // namespace velmo
