#pragma once

// The parts of one bar model, one per job: the pointer's hover and the tooltip, press, hold and
// the reorder drag, paging, the row's growth, the entry and click effects, and the snippet card.
// The model owns one of each for its life and each part reaches the rest of the model through the
// model it was made for. Observed fields are `Observable` values as in the model; the rules of the
// model's header hold for every part: delayed steps run on the model's main queue, hold the model
// weakly and re-check what they were started for; out-calls are called synchronously and may lay
// the bar out again.
//
// Thread contract: main thread only, as the model.

#include "Bar/Animation.h"
#include "Bar/BarAppearance.h"
#include "Bar/HoldGesture.h"
#include "Base/Geometry.h"
#include "Base/Observable.h"
#include "Base/Queue.h"
#include "Base/Time.h"
#include "Library/InstallSummary.h"
#include "VelmoLogic/Bar/BarItem.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmo {

class BarModel;

// How the view brings in one visible item: a fade, with or without scaling up from half size
// anchored at the bottom, under an animation.
struct BarItemTransition {
    bool scalesFromHalf = false;
    BarAnimation animation;
    friend bool operator==(const BarItemTransition&, const BarItemTransition&) = default;
};

// The drag in progress.
struct BarReorder {
    std::string id;
    std::int64_t from = 0;
    std::int64_t to = 0;
    // Pointer translation since the press began, never mirrored.
    Size delta;
    // Per visible item, its displacement to open the gap at `to`.
    std::vector<Size> offsets;
    bool outside = false;
    // The longest straight distance from the press start seen in this drag.
    double travel = 0;
    friend bool operator==(const BarReorder&, const BarReorder&) = default;
};

struct BarSnippetCard {
    SnippetPreview preview;
    double progress = 0;
    bool installing = false;
    friend bool operator==(const BarSnippetCard&, const BarSnippetCard&) = default;
};

// The item under the pointer and how its neighbours react (magnify and push), the entry counts
// the view keys each item's entry motion on, and the tooltip: shown in the bar after a rest over
// an icon, unless `tipRoute` takes it elsewhere. A new hover starts the chip's and the hover-more
// steps of the item.
class BarHover {
public:
    explicit BarHover(BarModel& bar) : bar_(bar) {}
    BarHover(const BarHover&) = delete;
    BarHover& operator=(const BarHover&) = delete;

    Observable<std::optional<std::string>> hovered;
    Observable<std::optional<std::string>> tooltip;
    Observable<std::string> tooltipText{" "};
    Observable<double> tooltipOffsetX{0};
    Observable<double> tooltipOffsetY{0};
    // Written through `setCursorX`, which applies its rule.
    Observable<std::optional<double>> cursorX;
    Observable<std::vector<double>> magnifyScales;
    Observable<std::vector<double>> pushExtras;
    Observable<double> pushTotal{0};
    // Each entry write always notifies.
    Observable<std::map<std::string, std::int64_t>> entryCounts;
    Observable<std::optional<TaskHandle>> tooltipTask;
    std::optional<double> rawHoverX;
    std::optional<double> cursorY;
    std::optional<std::int64_t> pushKey;
    std::optional<TaskHandle> chipTask;
    std::optional<TaskHandle> moreTask;
    // Out-calls (each may be absent): a chip bar widened to the whole list, and the route that may
    // take the tooltip over (absent text: the tooltip ends).
    std::function<void()> onChipExpand;
    std::function<bool(const std::optional<std::string>& text, double offsetX)> tipRoute;

    BarAppearance::Hover effectiveHover() const;
    double magnifyScale(std::int64_t index) const;
    double pushOffset(std::int64_t index) const;
    // The pushed width of the item and its extra.
    std::pair<double, double> pushedWidth(std::int64_t index) const;

    void setHovered(const std::optional<std::string>& id);
    // Writes the pointer x; a change recomputes the hover motion.
    void setCursorX(std::optional<double> x);
    void updateHoverMotion();
    void clearPush();
    void hoverRow(double x);
    void hoverGrid(Point at);
    // The pointer left the bar.
    void pointerLeft();
    // Drops the pointer position; the hover effects follow.
    void forgetPointer();
    void cancelTooltip();
    // Ends the tooltip, in the bar and wherever `tipRoute` took it.
    void endTooltip();
    void routeTooltip(const std::string& text);

private:
    void tooltipStep(const std::string& id, const BarItem& item);

    BarModel& bar_;
};

// Press, hold, the reorder drag and the drop, and the guard that swallows the taps ending them.
class BarPress {
public:
    explicit BarPress(BarModel& bar) : bar_(bar) {}
    BarPress(const BarPress&) = delete;
    BarPress& operator=(const BarPress&) = delete;

    Observable<std::optional<BarReorder>> reorder;
    bool pressing = false;
    std::optional<Time::Nanoseconds> reorderEndedAt;
    bool suppressAction = false;
    std::optional<Time::Nanoseconds> suppressUntil;
    bool holdActive = false;
    bool alternatesHeld = false;
    std::optional<std::int64_t> ghostIndex;
    Point holdStart;
    std::optional<TaskHandle> holdTask;
    // Out-calls (each may be absent).
    std::function<bool(const std::string& id, const std::vector<std::string>& order)> onReorder;
    std::function<bool(const std::string& id)> canReorderID;
    std::function<void(const BarItem& item, Point screenPoint)> onPoof;
    std::function<bool(const std::string& id)> onDisable;
    std::function<bool(const std::string& id)> onRemoveFiller;
    std::function<void(std::int64_t index)> onGhostDrop;
    // Where the pointer is on screen, for the poof of an item dragged off the bar.
    std::function<Point()> screenPointer;

    bool reorderRecentlyActive() const;
    void pressChanged(std::int64_t index, Point location, Point start);
    void pressEnded();
    bool consumeSuppressedTap();
    bool canReorder(std::int64_t index) const;
    bool hasAlternates(std::int64_t index) const;
    void lift(std::int64_t index);
    void presentAlternates(std::int64_t index);
    void dragMoved(Point location);
    void finishReorder();
    void commitDrop(const BarReorder& drop);
    // The panel hides the bar: any press or drag ends without a drop.
    void abandonPress();
    // The bar is laid out anew: the press, hold and drag end without a drop.
    void reset();

private:
    BarModel& bar_;
};

// The pages of the item list and the one shown, with the shown page's widths and centres.
class BarPaging {
public:
    explicit BarPaging(BarModel& bar) : bar_(bar) {}
    BarPaging(const BarPaging&) = delete;
    BarPaging& operator=(const BarPaging&) = delete;

    Observable<std::vector<PageRange>> pages;
    // Written through `setPageIndex`, `nextPage` and `previousPage`, which apply its rule.
    Observable<std::int64_t> pageIndex{0};
    Observable<std::vector<double>> pageWidths;
    Observable<std::vector<double>> pageCenters;

    double pageCenter(std::int64_t index) const;
    void updateVisiblePage();
    // Writes the page index; a change clears the hover and shows that page.
    void setPageIndex(std::int64_t index);
    // The previous-page arrow: one page back (always notifies); nothing on the first page.
    void previousPage();
    // The forward arrow: the row grows when it can, else one page on (always notifies).
    void nextPage();

private:
    BarModel& bar_;
};

// The row's growth in place of paging, and the forward arrow's hover that starts it.
class BarExpansion {
public:
    explicit BarExpansion(BarModel& bar) : bar_(bar) {}
    BarExpansion(const BarExpansion&) = delete;
    BarExpansion& operator=(const BarExpansion&) = delete;

    Observable<bool> collapseMotion{false};
    Observable<bool> expanded{false};
    Observable<std::int64_t> expandFirstNew{0};
    std::optional<double> expandCap;
    std::optional<TaskHandle> arrowTask;
    // Called after the row grew, with the widest bar before it (may be absent).
    std::function<void(double oldMaxBarWidth)> onExpand;

    std::optional<std::int64_t> nextExpansionEnd() const;
    bool expandRow();
    void forwardArrowHover(bool inside);
    BarItemTransition expansionTransition(std::int64_t index) const;

private:
    BarModel& bar_;
};

// The bar's entry and close as the view animates them, its replay, and the click ripple and shine.
class BarEntryEffects {
public:
    explicit BarEntryEffects(BarModel& bar) : bar_(bar) {}
    BarEntryEffects(const BarEntryEffects&) = delete;
    BarEntryEffects& operator=(const BarEntryEffects&) = delete;

    Observable<bool> appeared{false};
    Observable<bool> dismissing{false};
    // Unit point of the bar into which it shrinks when it closes into the collapse button.
    Observable<std::optional<Point>> collapseAnchor;
    Observable<double> originX{0};
    Observable<double> originY{18};
    Observable<std::int64_t> rippleToken{0};
    Observable<std::int64_t> shineToken{0};
    Observable<Point> rippleCenter;
    Observable<Rect> rippleRect;
    std::optional<TaskHandle> replayTask;

    bool staggersEntry() const;
    bool collapsesToAnchor() const;
    double closeDuration() const;
    double barScale() const;
    double barOffsetY() const;
    std::optional<BarAnimation> fadeAnimation() const;
    std::optional<BarAnimation> scaleAnimation() const;
    double spreadRadius() const;
    std::optional<BarAnimation> itemEntryAnimation(std::int64_t index) const;
    void replay();
    void playClickEffect(std::int64_t index, Point tap);

private:
    BarModel& bar_;
};

// The snippet card that flips in over the bar, its install slider, and the bar width it widened.
class BarSnippet {
public:
    explicit BarSnippet(BarModel& bar) : bar_(bar) {}
    BarSnippet(const BarSnippet&) = delete;
    BarSnippet& operator=(const BarSnippet&) = delete;

    Observable<std::optional<BarSnippetCard>> card;
    Observable<bool> cardShown{false};
    Observable<double> cardFlip{0};
    double cardRestoreMax = 0;
    // Out-calls (each may be absent).
    std::function<void()> onCardInstall;
    std::function<void()> onCardClose;

    void showCard(const SnippetPreview& preview);
    void hideCard();
    void finishCardSlide();
    void resetCardInstall();
    // The card is dropped without restoring the bar's width: the bar is laid out anew.
    void clear();

private:
    BarModel& bar_;
};

} // namespace velmo
