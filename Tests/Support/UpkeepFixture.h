/*
 * The doubles answer the controller from fields that a test sets beforehand, and the confirmation
 * and click reader also keep what they were asked. The fixture owns them and passes their
 * addresses to the controller that makeUpkeep builds. A test can therefore script answers, drive
 * the controller and then read the recorded questions, probes, hooks and staged leftovers.
 */
#pragma once

// The selection road's controller with the install and upkeep services as recording doubles: a
// scripted install confirmation, a click reader, the program's own windows and the screens.

#include "Support/RoadFixture.h"
#include "VelmoLogic/Controller/UpkeepPorts.h"

#include <deque>

namespace velmo {

struct ScriptedConfirmation : InstallConfirmation {
    bool confirm(const InstallQuestion& question) override {
        asked.push_back(question);
        // Runs after the question is recorded but before an answer is picked, so the hook can
        // still change the answers for this very question.
        if (during) during();
        // Answers are used up front first: with {false} and the default fallback, the first
        // question gets false and later ones true.
        if (answers.empty()) return fallback;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::vector<InstallQuestion> asked;
    std::deque<bool> answers;
    bool fallback = true;
    std::function<void()> during;
};

struct ScriptedClickReader : ClickReader {
    std::optional<ClickProbe> probeClick(Point at) override {
        probes.push_back(at);
        return probe;
    }
    void whenNoCopyInFlight(std::function<void()> then) override {
        if (inFlight) {
            // Held until finishCopy(); with no copy in flight the callback runs before this call
            // returns.
            waiting.push_back(std::move(then));
        } else {
            then();
        }
    }
    void finishCopy() {
        inFlight = false;
        // The flag is cleared and the list moved out first, so a callback that calls
        // whenNoCopyInFlight again runs at once instead of growing the list being looped over.
        auto ready = std::move(waiting);
        waiting.clear();
        for (auto& then : ready)
            then();
    }
    std::optional<ClickProbe> probe;
    std::vector<Point> probes;
    bool inFlight = false;
    std::vector<std::function<void()>> waiting;
};

struct FixedOwnWindows : OwnWindows {
    bool contain(Point point) override {
        for (const auto& frame : frames)
            if (frame.contains(point)) return true;
        return false;
    }
    std::vector<Rect> frames;
};

class UpkeepFixture : public RoadFixture {
protected:
    UpkeepFixture() {
        // The second rectangle starts 25 lower and ends at the same bottom edge: 25 + 875 = 900.
        simScreens.setScreens({ScreenGeometry{Rect{0, 0, 1440, 900}, Rect{0, 25, 1440, 875}}});
    }
    AppController& makeUpkeep(fs::path root = {}, SyncEditGate gate = {}) {
        auto env = environment();
        env.upkeep = UpkeepServices{&confirmation, &clicks, &ownWindows, &simScreens};
        // An empty root selects `local`. The environment is passed in here, so the upkeep services
        // must be set before this line.
        controller = std::make_unique<AppController>(root.empty() ? local : root, gate, cloud, env);
        recordChanges();
        settle();
        return *controller;
    }
    fs::path stagingFolder() const { return folder.path() / "staging"; }
    // What the staging folder holds besides its own private parent.
    std::size_t stagedLeft() const {
        std::size_t count = 0;
        std::error_code error;
        // A missing folder sets the error and gives a count of 0.
        for (auto it = fs::recursive_directory_iterator(stagingFolder(), error);
             !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            // Matches the name's start at any depth; files inside a matching folder count only if
            // their own names match.
            if (it->path().filename().string().rfind(".zub-install-", 0) == 0) ++count;
        }
        return count;
    }
    int hookCount(const std::string& hook) const {
        return static_cast<int>(std::count(hooks.begin(), hooks.end(), hook));
    }

    ScriptedConfirmation confirmation;
    ScriptedClickReader clicks;
    FixedOwnWindows ownWindows;
};

} // namespace velmo
