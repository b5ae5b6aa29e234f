#pragma once

// The observable state of one floating bar: its items and how they are laid out and paged, the
// item under the pointer and how its neighbours react, the tooltip, the entry and exit flags, the
// click effects, press, hold and drag, the result text and snippet card that replace the items,
// the row growth, and the out-calls through which the bar reports to its owners. The panel makes
// one model and keeps it for its life; the bar view draws from it and reports pointer, press and
// tap events into it. The model animates nothing itself: it hands the view animation values.
//
// The model keeps the items, their layout and what replaces them, and owns one part per job
// (BarModelParts.h): `hover`, `press`, `paging`, `expansion`, `effects` and `snippet`.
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
#include "VelmoLogic/Bar/BarModelParts.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

class BarModel : public std::enable_shared_from_this<BarModel> {
public:
    struct Services {
        TaskQueue& mainQueue;
        const Time::Clock& clock;
        Platform::TextMeasurer& measurer;
        const Platform::DesktopPreferences& preferences;
    };

    using SnippetCard = BarSnippetCard;
    using Reorder = BarReorder;

    static std::shared_ptr<BarModel> create(Services services);
    BarModel(const BarModel&) = delete;
    BarModel& operator=(const BarModel&) = delete;

    // --- The parts, one per job ------------------------------------------------------------------
    BarHover hover{*this};
    BarPress press{*this};
    BarPaging paging{*this};
    BarExpansion expansion{*this};
    BarEntryEffects effects{*this};
    BarSnippet snippet{*this};

    // --- Observed state -------------------------------------------------------------------------
    Observable<std::optional<GridPlan>> grid;
    // Always notifies when the layout writes it.
    Observable<std::vector<BarItem>> items;
    // Written through `setFeedback`, which applies its rule.
    Observable<std::optional<BarFeedback>> feedback;
    Observable<double> topInset{12};
    // The panel's own writes always notify.
    Observable<std::int64_t> pageGeneration{0};
    Observable<bool> showLabels{false};
    Observable<BarAppearance> appearance;
    Observable<bool> hasBack{false};
    Observable<double> maxBarWidth{0};
    Observable<std::optional<std::string>> resultText;
    Observable<double> maxWidth{0};
    // Always notifies.
    Observable<std::vector<BarItem>> visibleItems;
    Observable<double> currentBarWidth{0};
    // How the view animates the changes being reported right now: none means its own defaults; a
    // `none` curve means they snap into place.
    std::optional<BarAnimation> changeAnimation;

    // --- Out-calls (each may be absent) ----------------------------------------------------------
    std::function<void()> onBack;
    std::function<void()> onResultTap;

    // --- Derived values --------------------------------------------------------------------------
    double barHeight() const;
    bool showsGrid() const;
    bool reduceMotion() const;
    double itemWidth(const BarItem& item) const;

    // --- Layout, feedback, result -------------------------------------------------------------------
    void layout(std::vector<BarItem> newItems, bool labels, const BarAppearance& look, bool back,
                std::optional<double> cap, double widest, double maxHeight);
    // Writes the feedback mark; a mark clears the hover.
    void setFeedback(std::optional<BarFeedback> mark);
    void showResult(const std::string& text, std::function<void()> tap);

    // --- For the parts -------------------------------------------------------------------------------
    const Services& services() const { return services_; }
    // Runs `step` on the model after `delay` on the main queue, if the model still exists then.
    std::optional<TaskHandle> schedule(Time::Nanoseconds delay, std::function<void(BarModel&)> step);
    void cancel(std::optional<TaskHandle>& task);
    const BarItem* firstItem(const std::string& id) const;
    // The Back button and the previous-page arrow of a row bar.
    double leadingControls() const;
    Time::Nanoseconds now() const;

private:
    explicit BarModel(Services services);

    Services services_;
};

// Hands the gestures of `model` to `handlers`, in place of the ones it had.
void setBarHandlers(BarModel& model, BarHandlers handlers);

} // namespace velmo
