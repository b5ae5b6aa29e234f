/*
 * Stands in for three ports of the selection road, each double replying inside the call, on the
 * caller's thread, from public fields a test sets beforehand. What it was asked goes into other
 * public fields, which the test reads afterwards. Nothing here locks, so calls and checks belong
 * on one thread.
 */
#pragma once

// Recording doubles of what the selection road asks of the reader, the desktop and the sense mode.

#include "VelmoLogic/Controller/RoadPorts.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

// It reads nothing ahead: each read gives `next`.
struct ScriptedReader : SelectionSource {
    // `done` runs before `read` returns, so the caller must be ready for its answer by then. The
    // point and front are noted first: `done` already finds this read in the lists, and `reads[i]`
    // and `fronts[i]` belong to the same call.
    void read(std::optional<Point> point, std::optional<std::int64_t>, std::optional<std::int64_t>,
              const std::optional<Platform::RunningApplication>& front, std::optional<SelectionReadAhead>,
              std::function<void(SelectionRead)> done) override {
        reads.push_back(point);
        fronts.push_back(front);
        done(next);
    }
    std::optional<SelectionReadAhead> readAhead(std::optional<Point>, std::optional<std::int64_t>,
                                                std::optional<std::int64_t>,
                                                const std::optional<Platform::RunningApplication>&) override {
        return std::nullopt;
    }
    void copySelection(CopiedHandler done) override {
        steps.push_back("copy");
        done(copied);
    }
    void cutSelection(CopiedHandler done) override {
        steps.push_back("cut");
        done(copied);
    }
    std::optional<std::string> selectedHTML() override { return std::nullopt; }
    // Handed out as a copy, so it answers every later read too until the test changes it.
    SelectionRead next;
    // What a copy or cut finds on the clipboard.
    std::optional<std::string> copied;
    std::vector<std::optional<Point>> reads;
    // The front application each read was handed.
    std::vector<std::optional<Platform::RunningApplication>> fronts;
    // Copies and cuts share one list, which keeps their order: a copy, then a cut, gives "copy",
    // "cut".
    std::vector<std::string> steps;
};

struct FakeRoadDesktop : RoadDesktop {
    bool accessibilityTrusted(bool) override { return trusted; }
    Modifiers heldModifiers() override { return held; }
    // Only keeps the callback; a test plays an activation by calling the entries of `observers`
    // itself, while what they captured still lives.
    void observeActivation(std::function<void()> activated) override {
        observers.push_back(std::move(activated));
    }
    void atOneMoment(const std::function<void()>& checks) override { checks(); }
    bool trusted = true;
    Modifiers held;
    std::vector<std::function<void()>> observers;
};

struct RecordingSense : SenseRoad {
    void attach(SenseRoadHost& host) override { attached = &host; }
    // A late detach must not drop a newer host: after attach A, attach B, detach A, `attached` is
    // still B.
    void detach(SenseRoadHost& host) override {
        if (attached == &host) attached = nullptr;
    }
    void barClosed() override { ++closings; }
    SenseFirstLook look(const SelectionContext&) override { return firstLook; }
    bool isOutbound(const ActionItem& item) override { return item.id == "builtin.search"; }
    BarItem maskChip(const SelectionContext&) override { return chip("chip.mask"); }
    // Every kind other than `count` gets the math chip.
    BarItem answerChip(const SenseFirstLook& look, const SelectionContext&) override {
        return chip(look.chipKind == SenseChipKind::count ? "chip.answer.count" : "chip.answer.math");
    }
    void resetForSelection() override { calls.push_back("reset"); }
    // The flag shows in the entry: true gives "hide+pending", false "hide".
    void hideSurfaces(bool dropPending) override { calls.push_back(dropPending ? "hide+pending" : "hide"); }
    bool hitsSurface(Point) override { return hit; }
    void logChip(const std::string&, const SenseFirstLook&) override { calls.push_back("log"); }
    void recordCase(const SenseCaseDraft& draft) override { cases.push_back(draft); }
    void restoreQuietSession(const SelectionContext&, const SenseFirstLook&) override {
        calls.push_back("quiet");
    }
    void offerCircles(const SelectionContext&, const SenseFirstLook&,
                      const std::vector<ActionRegistry::AvailableMatch>&, const BarAppearance&) override {
        calls.push_back("circles");
    }
    // One entry a session, so the size counts the starts.
    void startSession(const SenseSessionStart& start) override { sessions.push_back(start.basicBar); }
    void expandChip() override { calls.push_back("expand"); }
    void chose(const std::string& id) override { calls.push_back("chose " + id); }
    void showFixedNotice() override { calls.push_back("fixed"); }
    void openSearchMaker(const SelectionContext&) override { calls.push_back("search maker"); }
    static BarItem chip(const std::string& id) {
        BarItem item;
        item.id = id;
        item.isChip = true;
        return item;
    }
    SenseFirstLook firstLook;
    bool hit = false;
    // Not owned; valid only while the host lives.
    SenseRoadHost* attached = nullptr;
    int closings = 0;
    // Closings, cases and sessions are kept apart, so their order relative to these entries is not
    // recorded.
    std::vector<std::string> calls;
    std::vector<SenseCaseDraft> cases;
    std::vector<bool> sessions;
};

} // namespace velmo
