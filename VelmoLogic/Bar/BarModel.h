#pragma once

// The observable state of one floating bar: its items and how they are laid out and paged, the
// item under the pointer and how its neighbours react, the tooltip, the entry and exit flags, the
// click effects, press, hold and drag, the result text and snippet card that replace the items,
// the row growth, and the out-calls through which the bar reports to its owners. The panel makes
// one model and keeps it for its life; the bar view draws from it and reports pointer, press and
// tap events into it. The model animates nothing itself: it hands the view animation values.
//
// Observed fields are `Observable` values: a write notifies only when the value changes, except
// the few writes that say they always notify. Plain fields notify nobody.
//
// Delayed steps (hold, tooltip, chip, hover-more, forward arrow, replay, the tap-guard reset) run
// on the main queue handed in, hold the model weakly, and re-check the model and the item they
// were started for before acting. Out-calls are called synchronously and may lay the bar out
// again; the model keeps copies of what it still needs across them.
//
// Thread contract: main thread only. Made only through `create` (the delayed steps need a weak
// reference).

#include "Actions/SearchChoices.h"
#include "Bar/Animation.h"
#include "Bar/BarAppearance.h"
#include "Bar/GridLayout.h"
#include "Bar/HoldGesture.h"
#include "Base/Geometry.h"
#include "Base/IconSpec.h"
#include "Base/Observable.h"
#include "Base/Queue.h"
#include "Base/Time.h"
#include "Library/InstallSummary.h"
#include "Platform/DesktopPreferences.h"
#include "Platform/TextMeasurer.h"
#include "VelmoLogic/Bar/BarItem.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

// How the view brings in one visible item: a fade, with or without scaling up from half size
// anchored at the bottom, under an animation.
struct BarItemTransition {
    bool scalesFromHalf = false;
    BarAnimation animation;
    friend bool operator==(const BarItemTransition&, const BarItemTransition&) = default;
};

class BarModel : public std::enable_shared_from_this<BarModel> {
public:
    struct Services {
        TaskQueue& mainQueue;
        const Time::Clock& clock;
        Platform::TextMeasurer& measurer;
        const Platform::DesktopPreferences& preferences;
    };

    struct SnippetCard {
        SnippetPreview preview;
        double progress = 0;
        bool installing = false;
        friend bool operator==(const SnippetCard&, const SnippetCard&) = default;
    };

    // The drag in progress.
    struct Reorder {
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
        friend bool operator==(const Reorder&, const Reorder&) = default;
    };

    static std::shared_ptr<BarModel> create(Services services);
    BarModel(const BarModel&) = delete;
    BarModel& operator=(const BarModel&) = delete;

    // --- Observed state -------------------------------------------------------------------------
    Observable<std::optional<GridPlan>> grid;
    // Always notifies when the layout writes it.
    Observable<std::vector<BarItem>> items;
    Observable<std::vector<PageRange>> pages;
    // Written through `setPageIndex`, `nextPage` and `previousPage`, which apply its rule.
    Observable<std::int64_t> pageIndex{0};
    Observable<std::optional<std::string>> hovered;
    Observable<std::optional<std::string>> tooltip;
    Observable<std::string> tooltipText{" "};
    Observable<double> tooltipOffsetX{0};
    Observable<double> tooltipOffsetY{0};
    // Written through `setFeedback`, which applies its rule.
    Observable<std::optional<BarFeedback>> feedback;
    Observable<bool> appeared{false};
    Observable<bool> dismissing{false};
    // Unit point of the bar into which it shrinks when it closes into the collapse button.
    Observable<std::optional<Point>> collapseAnchor;
    Observable<double> originX{0};
    Observable<double> originY{18};
    // Written through `setCursorX`, which applies its rule.
    Observable<std::optional<double>> cursorX;
    Observable<std::vector<double>> magnifyScales;
    Observable<std::vector<double>> pushExtras;
    Observable<double> pushTotal{0};
    // Each entry write always notifies.
    Observable<std::map<std::string, std::int64_t>> entryCounts;
    Observable<double> topInset{12};
    // The panel's own writes always notify.
    Observable<std::int64_t> pageGeneration{0};
    Observable<std::int64_t> rippleToken{0};
    Observable<std::int64_t> shineToken{0};
    Observable<Point> rippleCenter;
    Observable<Rect> rippleRect;
    Observable<std::optional<Reorder>> reorder;
    Observable<bool> showLabels{false};
    Observable<BarAppearance> appearance;
    Observable<bool> hasBack{false};
    Observable<double> maxBarWidth{0};
    Observable<std::optional<std::string>> resultText;
    Observable<double> maxWidth{0};
    Observable<std::optional<SnippetCard>> card;
    Observable<bool> cardShown{false};
    Observable<double> cardFlip{0};
    Observable<bool> collapseMotion{false};
    Observable<bool> expanded{false};
    Observable<std::int64_t> expandFirstNew{0};
    Observable<std::optional<TaskHandle>> tooltipTask;
    // Always notifies.
    Observable<std::vector<BarItem>> visibleItems;
    Observable<std::vector<double>> pageWidths;
    Observable<std::vector<double>> pageCenters;
    Observable<double> currentBarWidth{0};

    // --- Plain state ----------------------------------------------------------------------------
    std::optional<double> rawHoverX;
    std::optional<double> cursorY;
    std::optional<std::int64_t> pushKey;
    bool pressing = false;
    std::optional<Time::Nanoseconds> reorderEndedAt;
    bool suppressAction = false;
    std::optional<Time::Nanoseconds> suppressUntil;
    bool holdActive = false;
    bool alternatesHeld = false;
    std::optional<std::int64_t> ghostIndex;
    Point holdStart;
    std::optional<TaskHandle> holdTask;
    double cardRestoreMax = 0;
    std::optional<TaskHandle> chipTask;
    std::optional<TaskHandle> moreTask;
    std::optional<double> expandCap;
    std::optional<TaskHandle> arrowTask;
    std::optional<TaskHandle> replayTask;
    // How the view animates the changes being reported right now: none means its own defaults; a
    // `none` curve means they snap into place.
    std::optional<BarAnimation> changeAnimation;

    // --- Out-calls (each may be absent) ----------------------------------------------------------
    std::function<bool(const std::string& id, const std::vector<std::string>& order)> onReorder;
    std::function<bool(const std::string& id)> canReorderID;
    std::function<void(const BarItem& item, Point screenPoint)> onPoof;
    std::function<bool(const std::string& id)> onDisable;
    std::function<bool(const std::string& id)> onRemoveFiller;
    std::function<void()> onChipExpand;
    std::function<void(std::int64_t index)> onGhostDrop;
    std::function<void()> onCardInstall;
    std::function<void()> onCardClose;
    std::function<void(double oldMaxBarWidth)> onExpand;
    std::function<bool(const std::optional<std::string>& text, double offsetX)> tipRoute;
    std::function<void()> onBack;
    std::function<void()> onResultTap;
    // Where the pointer is on screen, for the poof of an item dragged off the bar.
    std::function<Point()> screenPointer;

    // --- Derived values --------------------------------------------------------------------------
    double barHeight() const;
    bool showsGrid() const;
    bool reorderRecentlyActive() const;
    bool reduceMotion() const;
    BarAppearance::Hover effectiveHover() const;
    double itemWidth(const BarItem& item) const;
    double pageCenter(std::int64_t index) const;
    double magnifyScale(std::int64_t index) const;
    double pushOffset(std::int64_t index) const;
    // The pushed width of the item and its extra.
    std::pair<double, double> pushedWidth(std::int64_t index) const;

    bool staggersEntry() const;
    bool collapsesToAnchor() const;
    double closeDuration() const;
    double barScale() const;
    double barOffsetY() const;
    std::optional<BarAnimation> fadeAnimation() const;
    std::optional<BarAnimation> scaleAnimation() const;
    double spreadRadius() const;
    std::optional<BarAnimation> itemEntryAnimation(std::int64_t index) const;
    BarItemTransition expansionTransition(std::int64_t index) const;

    // --- Layout, pages, pointer --------------------------------------------------------------------
    void layout(std::vector<BarItem> newItems, bool labels, const BarAppearance& look, bool back,
                std::optional<double> cap, double widest, double maxHeight);
    void updateVisiblePage();
    // Writes the page index; a change clears the hover and shows that page.
    void setPageIndex(std::int64_t index);
    // The previous-page arrow: one page back (always notifies); nothing on the first page.
    void previousPage();
    void setHovered(const std::optional<std::string>& id);
    // Writes the pointer x; a change recomputes the hover motion.
    void setCursorX(std::optional<double> x);
    // Writes the feedback mark; a mark clears the hover.
    void setFeedback(std::optional<BarFeedback> mark);
    void updateHoverMotion();
    void clearPush();
    void hoverRow(double x);
    void hoverGrid(Point at);
    // The pointer left the bar.
    void pointerLeft();

    // --- Row growth and tooltips --------------------------------------------------------------------
    std::optional<std::int64_t> nextExpansionEnd() const;
    bool expandRow();
    void nextPage();
    void forwardArrowHover(bool inside);
    void routeTooltip(const std::string& text);

    // --- Appearance, click effects, results, card ---------------------------------------------------
    void replay();
    void playClickEffect(std::int64_t index, Point tap);
    void showResult(const std::string& text, std::function<void()> tap);
    void showCard(const SnippetPreview& preview);
    void hideCard();
    void finishCardSlide();
    void resetCardInstall();

    // --- Press, hold, reorder, drop -----------------------------------------------------------------
    void pressChanged(std::int64_t index, Point location, Point start);
    void pressEnded();
    bool consumeSuppressedTap();
    bool canReorder(std::int64_t index) const;
    bool hasAlternates(std::int64_t index) const;
    void lift(std::int64_t index);
    void presentAlternates(std::int64_t index);
    void dragMoved(Point location);
    void finishReorder();
    void commitDrop(const Reorder& drop);
    // The panel hides the bar: any press or drag ends without a drop.
    void abandonPress();

private:
    explicit BarModel(Services services);

    std::optional<TaskHandle> schedule(Time::Nanoseconds delay, std::function<void(BarModel&)> step);
    void cancel(std::optional<TaskHandle>& task);
    void cancelTooltip();
    void forgetPointer();
    const BarItem* firstItem(const std::string& id) const;
    double leadingControls() const;
    Time::Nanoseconds now() const;
    void tooltipStep(const std::string& id, const BarItem& item);

    Services services_;
};

// Hands the gestures of `model` to `handlers`, in place of the ones it had.
void setBarHandlers(BarModel& model, BarHandlers handlers);

} // namespace velmo
