#pragma once

// What the controller's selection road (selection to bar, clicks, runs and their effects) needs of
// the bar, the desktop, the selection reader and the sense mode, as narrow interfaces: the program
// binds the bar panel, the X11 desktop and the reader; tests give recording doubles. All are used
// on the main thread only.

#include "Actions/ActionRegistry.h"
#include "Bar/BarAppearance.h"
#include "Base/Geometry.h"
#include "Base/Modifier.h"
#include "Base/Time.h"
#include "Library/InstallSummary.h"
#include "Selection/SelectionContext.h"
#include "Sense/Display/SenseDisplay.h"
#include "VelmoLogic/Bar/BarItem.h"
#include "VelmoLogic/Controller/ControllerPorts.h"
#include "VelmoLogic/Controller/SelectionReader.h"
#include "VelmoLogic/Controller/SenseTexts.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace velmo {

class AppController;
class SenseRoadHost;

// The bar's floating panel as the selection road drives it.
class BarPresenter : public BarPanelPort {
public:
    // Shows a new bar beside `selection` (screen coordinates); raises the generation.
    virtual void show(std::vector<BarItem> items, bool showLabels, const BarAppearance& appearance,
                      const Rect& selection) = 0;
    // The bar with its hover allowance and the collapse button, and the bar's own frame.
    virtual Rect occupiedFrame() const = 0;
    virtual Rect frame() const = 0;
    // The selection the bar was last shown beside.
    virtual Rect selection() const = 0;
    // The items shown now, whether the bar has finished coming in, whether it is on its way out,
    // and whether it shows labels.
    virtual const std::vector<BarItem>& items() const = 0;
    virtual bool hasAppeared() const = 0;
    virtual bool isDismissing() const = 0;
    virtual bool showsLabels() const = 0;
    // A drag of an item into another place ended a moment ago, or is under way.
    virtual bool reorderRecentlyActive() const = 0;
    // The bar reports its gestures to these from now on.
    virtual void setHandlers(BarHandlers handlers) = 0;
    // The items can no longer be dragged into another order.
    virtual void forbidReorder() = 0;
    // Called when a chip bar is widened to the whole list.
    virtual void setOnChipExpand(std::function<void()> expand) = 0;
    // The snippet card's install button usable again after a failed or refused install.
    virtual void resetCardInstall() = 0;
    // Raised by every show, result and list pushed into the bar.
    virtual std::int64_t generation() const = 0;
    // A text in the visible, appeared bar, hidden 2.5 s later (5 s with a tap) unless something
    // newer was shown; nothing while the bar is hidden.
    virtual void showResult(const std::string& text, std::function<void()> tap) = 0;
    // The feedback mark, eased in over 0.1 s.
    virtual void showFeedback(BarFeedback feedback) = 0;
    // 0.3 s later, while the generation is still `generation`: dismisses the bar, or with
    // `dismiss` false clears the mark.
    virtual void finishFeedback(std::int64_t generation, bool dismiss) = 0;
    // Opens a second list in the bar with a Back control.
    virtual void pushItems(std::vector<BarItem> items) = 0;
    // Puts the items in place of the shown ones.
    virtual void replaceItems(std::vector<BarItem> items, bool back) = 0;
    // No pushed list is open.
    virtual bool stackEmpty() const = 0;
    // The poof of an item dragged off the bar, at a screen point.
    virtual void showPoof(const BarItem& item, Point at) = 0;
    // Puts new items into the visible bar in place, bringing forward those named in `newIDs`;
    // absent `showLabels` keeps the bar's. Nothing while the bar is hidden.
    virtual void updateItems(std::vector<BarItem> items, const std::set<std::string>& newIDs,
                             std::optional<bool> showLabels) = 0;
    // The card that offers the selected snippet for install.
    virtual void showSnippetCard(const SnippetPreview& preview) = 0;
    // Swaps the bar to other items with the collapse motion.
    virtual void collapseToItems(std::vector<BarItem> items, bool showLabels) = 0;
    // The collapse button beside the bar: `tap` runs on a click once `readySeconds` have passed.
    virtual void showCollapseButton(bool closesOnHover, std::function<void()> tap, double readySeconds) = 0;
};

// The desktop services of the selection road that have no platform interface of their own.
class RoadDesktop {
public:
    virtual ~RoadDesktop() = default;
    // Whether the program may read other applications (with `prompt`, the system may ask).
    virtual bool accessibilityTrusted(bool prompt) = 0;
    // The keyboard's modifier keys held now.
    virtual Modifiers heldModifiers() = 0;
    // Calls `activated` on the main thread each time an application becomes active.
    virtual void observeActivation(std::function<void()> activated) = 0;
    // Runs `checks` with the desktop read as at one moment, when they began: the pointer, the
    // modifier keys and whether the selections changed are asked of the display server once for
    // all of them, and what changes meanwhile counts as after them.
    virtual void atOneMoment(const std::function<void()>& checks) = 0;
};

// The selection reader as the road uses it.
class SelectionSource {
public:
    virtual ~SelectionSource() = default;
    // As `SelectionReader::read`: `front` is the front application the road found for this selection,
    // `ahead` what was read ahead for the same gesture.
    virtual void read(std::optional<Point> point, std::optional<std::int64_t> pasteboardCountAtDown,
                      std::optional<std::int64_t> primaryCountAtDown,
                      const std::optional<Platform::RunningApplication>& front,
                      std::optional<SelectionReadAhead> ahead, std::function<void(SelectionRead)> done) = 0;
    // As `SelectionReader::readAhead`: reads alone, while the gesture settles.
    virtual std::optional<SelectionReadAhead>
    readAhead(std::optional<Point> point, std::optional<std::int64_t> pasteboardCountAtDown,
              std::optional<std::int64_t> primaryCountAtDown,
              const std::optional<Platform::RunningApplication>& front) = 0;
    // A synthetic copy or cut of the selection in the front application; `done` when it is over,
    // with the text the application put on the clipboard (nothing when none came, or when the key
    // was refused for a terminal).
    using CopiedHandler = std::function<void(std::optional<std::string>)>;
    virtual void copySelection(CopiedHandler done) = 0;
    virtual void cutSelection(CopiedHandler done) = 0;
    // The focused element's selection as HTML.
    virtual std::optional<std::string> selectedHTML() = 0;
};

// The reader of the program as a selection source.
class ReaderSelectionSource : public SelectionSource {
public:
    explicit ReaderSelectionSource(std::shared_ptr<SelectionReader> reader) : reader_(std::move(reader)) {}
    void read(std::optional<Point> point, std::optional<std::int64_t> pasteboardCountAtDown,
              std::optional<std::int64_t> primaryCountAtDown,
              const std::optional<Platform::RunningApplication>& front,
              std::optional<SelectionReadAhead> ahead, std::function<void(SelectionRead)> done) override {
        reader_->read(point, pasteboardCountAtDown, primaryCountAtDown, front, std::move(done),
                      std::move(ahead));
    }
    std::optional<SelectionReadAhead>
    readAhead(std::optional<Point> point, std::optional<std::int64_t> pasteboardCountAtDown,
              std::optional<std::int64_t> primaryCountAtDown,
              const std::optional<Platform::RunningApplication>& front) override {
        return reader_->readAhead(point, pasteboardCountAtDown, primaryCountAtDown, front);
    }
    void copySelection(CopiedHandler done) override { reader_->copySelection(false, std::move(done)); }
    void cutSelection(CopiedHandler done) override { reader_->cutSelection(false, std::move(done)); }
    std::optional<std::string> selectedHTML() override { return reader_->selectedHTML(); }

private:
    std::shared_ptr<SelectionReader> reader_;
};

// The sense mode's first, local look at a selection.
struct SenseFirstLook {
    enum class Stage { chip, guardData, undecided };
    Stage stage = Stage::undecided;
    // The kind of a chip.
    SenseChipKind chipKind = SenseChipKind::math;
    // The text's facts were found.
    bool hasFacts = false;
    friend bool operator==(const SenseFirstLook&, const SenseFirstLook&) = default;
};

// A debug case of one first decision. A guarded selection's case holds no selected text.
struct SenseCaseDraft {
    std::string app;
    std::optional<std::string> text;
    std::string decision;
    std::string reason;
    std::int64_t milliseconds = 0;
    friend bool operator==(const SenseCaseDraft&, const SenseCaseDraft&) = default;
};

// What a sense session starts from.
struct SenseSessionStart {
    SelectionContext context;
    std::vector<ActionRegistry::AvailableMatch> matches;
    std::int64_t contextToken = 0;
    Rect rect;
    BarAppearance appearance;
    bool basicBar = false;
    bool guarded = false;
    SenseFirstLook look;
    Time::Nanoseconds instant{};
};

// The sense mode's parts of the selection road: stage one, chips, the session, its surfaces.
class SenseRoad {
public:
    virtual ~SenseRoad() = default;
    // What the controller the road serves gives it, from when the controller is made until it goes;
    // a later controller's host takes the place of an earlier one, and detaching one no longer
    // attached changes nothing.
    virtual void attach(SenseRoadHost& host) = 0;
    virtual void detach(SenseRoadHost& host) = 0;
    virtual SenseFirstLook look(const SelectionContext& context) = 0;
    // The action would send the text out of the computer.
    virtual bool isOutbound(const ActionItem& item) = 0;
    virtual BarItem maskChip(const SelectionContext& context) = 0;
    virtual BarItem answerChip(const SenseFirstLook& look, const SelectionContext& context) = 0;
    // Clears what the previous selection left (summon dot, circles, finder badge, notice, pending
    // circles) and ends its session as dismissed.
    virtual void resetForSelection() = 0;
    // Hides the summon dot, the finder dot and the circles (animated); with `dropPending` the
    // deferred circles too.
    virtual void hideSurfaces(bool dropPending) = 0;
    // The screen point lies on the finder dot or on a shown intent circle or its drawer.
    virtual bool hitsSurface(Point screenPoint) = 0;
    // One entry of the sense log for a chip shown at once.
    virtual void logChip(const std::string& appName, const SenseFirstLook& look) = 0;
    virtual void recordCase(const SenseCaseDraft& draft) = 0;
    virtual void restoreQuietSession(const SelectionContext& context, const SenseFirstLook& look) = 0;
    virtual void offerCircles(const SelectionContext& context, const SenseFirstLook& look,
                              const std::vector<ActionRegistry::AvailableMatch>& matches,
                              const BarAppearance& appearance) = 0;
    virtual void startSession(const SenseSessionStart& start) = 0;
    // The chip bar widened to the whole list.
    virtual void expandChip() = 0;
    // The user chose an action.
    virtual void chose(const std::string& actionID) = 0;
    // A run started from a suggestion pasted a text other than the one selected.
    virtual void showFixedNotice() = 0;
    // The bar closed (the user's reaction when nothing was chosen).
    virtual void barClosed() = 0;
    // The search choices' entry for a new search extension: the finder at its search step.
    virtual void openSearchMaker(const SelectionContext& context) = 0;
};

} // namespace velmo
