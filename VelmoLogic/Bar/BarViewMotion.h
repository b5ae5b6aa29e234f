#pragma once

// The bar view's moving values: where the bar's entry and exit, card flip, tooltip fade, feedback
// mark, slider, width and gliding hover highlight stand at a moment, and per item its entry,
// label scale, push offset, magnification and groove. The view reports every model change here
// (with the change's animation, if the writer gave one) and brings the values to the model's
// targets before it draws or hit-tests; each value then moves by the rule of what changed:
//
// - `appeared`: the bar's opacity by the model's fade animation, its scale and offset by its scale
//   animation, the spread reveal by a 0.15 s ease-out when the bar appears (at once when it goes),
//   each held item by its entry animation, separator grooves by a 0.18 s ease-out;
// - `tooltip`: the tooltip line's opacity by a 0.12 s ease-out;
// - `hovered`: the highlight glides to the newly hovered item on a critically damped 0.18 s spring,
//   and the subtle hover's magnification follows on the same spring;
// - an item that arrives in a bar already shown comes in by the model's insertion transition (a
//   fade, with a scale from half size unless motion is reduced); the items of a new page or of
//   new contents only fade in, on the page's 0.18 s spring or by the change's animation;
// - an item taken out of a shown bar leaves the same way back, where it was last drawn: the old
//   page's or contents' items fade out while the new ones fade in;
// - an item's frame moves to its new place on the 0.18 s spring when the hover or the page
//   changed, on the 0.28 s spring when the push widening did, else by the change's animation;
//   the view draws and hit-tests the item where its frame stands;
// - an item's label scale moves on a 0.25 s spring, its push offset and the row's width on a
//   0.28 s spring;
// - everything else (card flip, slider, feedback mark, width changes of new items) moves by the
//   change's own animation, and snaps without one.
//
// Under reduce motion the model already gives the calm targets and animations; the highlight then
// jumps instead of gliding. Values seen for the first time stand at their targets.
//
// Thread contract: main thread only.

#include "Bar/Animation.h"
#include "Bar/BarAppearance.h"
#include "Base/Geometry.h"
#include "VelmoLogic/Bar/BarModel.h"
#include "VelmoLogic/Bar/BarViewLayout.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

// The bar as it stands at one moment of its motion.
struct BarPose {
    double barOpacity = 1;
    double barScale = 1;
    double barOffsetY = 0;
    double spreadRadius = 0;
    // Degrees of the card flip: 0 the bar, 180 the card.
    double flip = 0;
    double tooltipOpacity = 0;
    // 0: the items show; 1: the feedback mark does.
    double feedback = 0;
    // The mark shown, or fading out.
    std::optional<BarFeedback> mark;
    double cardProgress = 0;
    // The bar's background.
    Rect body;
    // The row's widening under the push hover, which moves the page arrows outward by half.
    double pushTotal = 0;
    // Where the hover highlight is while it glides or rests on an item.
    std::optional<Rect> highlight;
};

struct BarItemPose {
    // 0 held back for the entry (or not yet inserted), 1 in place.
    double entry = 1;
    // The item's scale, about its bottom middle, at entry 0; its opacity there is 0.
    double entryScale = 1;
    double labelScale = 1;
    double pushOffset = 0;
    double magnify = 1;
    // The separator groove's height scale.
    double groove = 1;
    // Where the item stands in the view, while the item is known.
    std::optional<Rect> frame;
};

// An item no longer in the model, fading out where it was last drawn. `look` is its last look,
// without the hover.
struct BarLeavingItem {
    BarItem item;
    BarItemLook look;
    BarItemPose pose;
};

class BarViewMotion {
public:
    // A model value changed at `now`, under `animation` when its writer gave one.
    void noteChange(const std::optional<BarAnimation>& animation, double now);
    // Retargets every value to what the model and `layout` now say.
    void sync(const BarModel& model, const BarViewLayout& layout, BarAppearance::Theme theme,
              bool rightToLeft, double now);

    BarPose pose(double now) const;
    BarItemPose item(const std::string& id, double now) const;
    // The items still fading out, in the order they left.
    std::vector<BarLeavingItem> leaving(double now) const;
    bool moving(double now) const;

private:
    struct Triggers {
        bool appeared = false;
        bool dismissing = false;
        std::optional<std::string> hovered;
        bool tooltip = false;
        double pushTotal = 0;
        std::int64_t pageIndex = 0;
        std::int64_t pageGeneration = 0;
    };
    struct ItemMotion {
        AnimatedValue entry{1};
        double entryScale = 1;
        AnimatedValue labelScale{1};
        AnimatedValue pushOffset{0};
        AnimatedValue magnify{1};
        AnimatedValue groove{1};
        AnimatedValue x{0};
        AnimatedValue y{0};
        AnimatedValue width{0};
        AnimatedValue height{0};
        // The item and its look as last shown, for its way out.
        std::optional<BarItem> item;
        BarItemLook look;
        std::int64_t index = 0;
    };
    struct Leaving {
        std::string id;
        ItemMotion motion;
    };

    static BarItemPose poseOf(const ItemMotion& motion, double now);
    static bool moving(const ItemMotion& motion, double now);

    bool synced_ = false;
    Triggers seen_;
    std::optional<BarAnimation> transaction_;
    std::optional<double> changedAt_;

    AnimatedValue barOpacity_{1};
    AnimatedValue barScale_{1};
    AnimatedValue barOffsetY_{0};
    AnimatedValue spread_{0};
    AnimatedValue flip_{0};
    AnimatedValue tooltipOpacity_{0};
    AnimatedValue feedback_{0};
    std::optional<BarFeedback> mark_;
    AnimatedValue cardProgress_{0};
    AnimatedValue bodyWidth_{0};
    AnimatedValue pushTotal_{0};
    Rect body_;
    bool highlightShown_ = false;
    AnimatedValue highlightX_{0};
    AnimatedValue highlightY_{0};
    AnimatedValue highlightWidth_{0};
    double highlightHeight_ = 30;
    std::map<std::string, ItemMotion> items_;
    std::vector<Leaving> leaving_;
};

} // namespace velmo
