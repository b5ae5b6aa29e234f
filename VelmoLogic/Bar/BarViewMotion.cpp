/*
 * Turns jumps in the model and its layout into values that move over time. A change is first noted
 * with its moment and animation; the next sync compares the model with the state it saw last and
 * gives each value a new target and a fitting animation. Poses are then sampled for any moment
 * without altering anything, and the moving query tells whether values are still under way. Items
 * are tracked by id, and those taken out are kept aside until their fade ends. All times passed in
 * must come from the same clock.
 */
#include "VelmoLogic/Bar/BarViewMotion.h"

#include <set>

namespace velmo {

namespace {

using Curve = BarAnimation::Curve;

// These fixed animations replace the one noted with the change wherever a hover, push, tooltip or
// entry is what moved a value.
const BarAnimation hoverSpring = BarAnimation::springy(0.18, 1.0);
const BarAnimation labelSpring = BarAnimation::springy(0.25, 0.7);
const BarAnimation pushSpring = BarAnimation::springy(0.28, 0.75);
const BarAnimation tooltipFade = BarAnimation::ease(Curve::easeOut, 0.12);
const BarAnimation spreadReveal = BarAnimation::ease(Curve::easeOut, 0.15);
const BarAnimation grooveEntry = BarAnimation::ease(Curve::easeOut, 0.18);

// A missing animation means the value goes straight to its target.
BarAnimation orSnap(const std::optional<BarAnimation>& animation) {
    return animation.value_or(BarAnimation::snap());
}

} // namespace

// A change without an animation keeps the one noted before it, so several changes ahead of one
// sync share the latest time and the last animation given.
void BarViewMotion::noteChange(const std::optional<BarAnimation>& animation, double now) {
    // Changes the view has not drawn yet start with the latest of them: a hidden view that changed
    // long ago and shows now moves from now.
    changedAt_ = now;
    if (animation) transaction_ = animation;
}

// Expects the layout made from the model's present state, since slot indices are looked up in the
// model's visible items. Each call uses up the noted change.
void BarViewMotion::sync(const BarModel& model, const BarViewLayout& layout, BarAppearance::Theme theme,
                         bool rightToLeft, double now) {
    Triggers current;
    current.appeared = model.effects.appeared.get();
    current.dismissing = model.effects.dismissing.get();
    current.hovered = model.hover.hovered.get();
    current.tooltip = model.hover.tooltip.get().has_value();
    current.pushTotal = model.hover.pushTotal.get();
    current.pageIndex = model.paging.pageIndex.get();
    current.pageGeneration = model.pageGeneration.get();

    // A first look stands everything at its target.
    const bool first = !synced_;
    synced_ = true;
    // Animations start when the change was noted, not when it is drawn. If sync runs 20 ms later,
    // the values are already 20 ms along.
    const double at = first ? now : changedAt_.value_or(now);
    const BarAnimation change = first ? BarAnimation::snap() : orSnap(transaction_);
    // Cleared after use, so a later sync with no newly noted change snaps instead of replaying an
    // old animation.
    transaction_.reset();
    changedAt_.reset();
    // On the first sync the earlier state equals the current one, so none of the comparisons below
    // report a change.
    const Triggers before = first ? current : seen_;
    seen_ = current;

    const bool appearedChanged = before.appeared != current.appeared;
    const bool hoveredChanged = before.hovered != current.hovered;
    const bool pushChanged = before.pushTotal != current.pushTotal;
    const bool pageChanged = before.pageIndex != current.pageIndex;
    // A new page, or a new generation of the same page, replaces the contents as a whole. Items
    // then just fade, without the expansion's own transition.
    const bool contentsSwapped = pageChanged || before.pageGeneration != current.pageGeneration;
    const bool calm = model.reduceMotion();

    // The bar's entry and exit.
    barOpacity_.animate(current.appeared ? 1 : 0,
                        appearedChanged ? orSnap(model.effects.fadeAnimation()) : change, at);
    const BarAnimation scaling = appearedChanged ? orSnap(model.effects.scaleAnimation()) : change;
    barScale_.animate(model.effects.barScale(), scaling, at);
    barOffsetY_.animate(model.effects.barOffsetY(), scaling, at);
    // The reveal curve is for appearing; on dismissal the radius follows the noted change.
    spread_.animate(model.effects.spreadRadius(), appearedChanged && current.appeared ? spreadReveal : change,
                    at);

    flip_.animate(model.snippet.cardFlip.get(), change, at);
    // Without a card the progress jumps to 0, so the next card starts from there rather than from
    // where the last one stopped.
    if (const auto& card = model.snippet.card.get())
        cardProgress_.animate(card->progress, change, at);
    else
        cardProgress_.jump(0);
    tooltipOpacity_.animate(current.tooltip ? 1 : 0, before.tooltip != current.tooltip ? tooltipFade : change,
                            at);
    // The mark outlives the feedback so that it can still be drawn while fading out. It is cleared
    // once the feedback is gone and the fade has come to rest.
    if (const auto& feedback = model.feedback.get()) mark_ = *feedback;
    feedback_.animate(model.feedback.get() ? 1 : 0, change, at);
    if (!model.feedback.get() && !feedback_.moving(now)) mark_.reset();

    // The body keeps its middle while its width moves.
    bodyWidth_.animate(layout.body.width, pushChanged ? pushSpring : change, at);
    pushTotal_.animate(current.pushTotal, pushSpring, at);
    body_ = layout.body;

    // Items.
    const auto& items = model.visibleItems.get();
    const BarAppearance::Hover style = model.hover.effectiveHover();
    std::set<std::string> shown;
    std::optional<Rect> highlight;
    bool glides = true;
    for (const BarSlot& slot : layout.entries) {
        // Arrows are skipped, and an index that does not fit the visible items is passed over
        // before it is used to read one.
        if (slot.kind != BarSlot::Kind::item || slot.index < 0 ||
            static_cast<std::size_t>(slot.index) >= items.size())
            continue;
        const BarItem& item = items[static_cast<std::size_t>(slot.index)];
        const BarItemLook look = BarItemLook::of(model, slot.index, item, style, theme, rightToLeft);
        const double entry = look.heldForEntry ? 0 : 1;
        // Motion is keyed by id, so an item that changes its index keeps its values and slides to
        // the new place.
        const auto [found, fresh] = items_.try_emplace(item.id);
        ItemMotion& motion = found->second;
        shown.insert(item.id);
        // An item back before it finished leaving comes in anew.
        if (fresh) std::erase_if(leaving_, [&](const Leaving& gone) { return gone.id == item.id; });
        std::optional<BarAnimation> insertion;
        if (fresh || first) {
            // A new item is put straight at its frame; without the jumps it would travel there
            // from the default values.
            motion.x.jump(slot.frame.x);
            motion.y.jump(slot.frame.y);
            motion.width.jump(slot.frame.width);
            motion.height.jump(slot.frame.height);
            // An item that arrives with the entry starts held back with the others; one that
            // arrives in a bar already shown comes in by itself.
            const bool startsHeld = appearedChanged && current.appeared && model.effects.staggersEntry();
            // Inserted means the item joined a bar that was already showing before this sync. It
            // starts at 0 and fades in by itself, unlike items that come with the bar.
            const bool inserted = !first && !startsHeld && current.appeared && !appearedChanged;
            motion.entry.jump(startsHeld || inserted ? 0 : entry);
            motion.groove.jump(startsHeld || inserted ? 0 : entry);
            motion.labelScale.jump(look.labelScale);
            motion.pushOffset.jump(look.pushOffset);
            motion.magnify.jump(look.magnify);
            // After a swap of contents the item fades in at full size. Otherwise the expansion
            // chooses the animation for this index and whether the item grows from half size.
            if (inserted && contentsSwapped) {
                insertion = pageChanged ? hoverSpring : change;
                motion.entryScale = 1;
            } else if (inserted) {
                const BarItemTransition transition = model.expansion.expansionTransition(slot.index);
                insertion = transition.animation;
                motion.entryScale = transition.scalesFromHalf ? 0.5 : 1;
            }
        }
        if (look.heldForEntry) motion.entryScale = look.entryScale;
        if (insertion) {
            motion.entry.animate(1, *insertion, at);
            motion.groove.animate(1, *insertion, at);
        }
        // When the bar has just appeared or gone, each item takes the animation for its own index,
        // which is how items can come in one after another.
        motion.entry.animate(
            entry, appearedChanged ? orSnap(model.effects.itemEntryAnimation(slot.index)) : change, at);
        motion.groove.animate(entry, appearedChanged && current.appeared ? grooveEntry : change, at);
        motion.labelScale.animate(look.labelScale, labelSpring, at);
        motion.pushOffset.animate(look.pushOffset, pushSpring, at);
        motion.magnify.animate(look.magnify, hoveredChanged ? hoverSpring : change, at);
        // When several things changed at once, hover and page changes win over a push, and the
        // noted animation is left for the rest.
        const BarAnimation moveBy = hoveredChanged || pageChanged ? hoverSpring
                                    : pushChanged                 ? pushSpring
                                                                  : change;
        motion.x.animate(slot.frame.x, moveBy, at);
        motion.y.animate(slot.frame.y, moveBy, at);
        motion.width.animate(slot.frame.width, moveBy, at);
        motion.height.animate(slot.frame.height, moveBy, at);
        // Item, look and index are stored on every sync, because they are needed to draw and time
        // the item's exit once the model no longer shows it.
        motion.item = item;
        motion.look = look;
        motion.index = slot.index;
        if (look.hovered) {
            // The highlight is centred on the slot, then shifted with the push. A 40-point slot at
            // 100 with a highlight of 50 and an offset of 5 gives 120 - 25 + 5 = 100.
            const Rect frame = slot.frame;
            highlight = Rect{frame.midX() - look.slotWidth / 2 + look.pushOffset, frame.midY() - 15,
                             look.slotWidth, 30};
            // A hovered colour button gets no highlight, and the one shown before is hidden.
            glides = !item.colorButton;
        }
    }
    // Items taken out of a shown bar leave by the way they would have come in.
    for (auto it = items_.begin(); it != items_.end();) {
        if (shown.count(it->first)) {
            ++it;
            continue;
        }
        ItemMotion& motion = it->second;
        // Exits are animated one by one just while the bar stays shown. When the bar itself
        // appears or goes, removed items are dropped at once.
        if (!first && current.appeared && !appearedChanged && motion.item) {
            BarAnimation removal = change;
            double scale = 1;
            if (contentsSwapped) {
                removal = pageChanged ? hoverSpring : change;
            } else {
                // The item is no longer in the layout, so its last known index selects the
                // transition.
                const BarItemTransition transition = model.expansion.expansionTransition(motion.index);
                removal = transition.animation;
                // The transition's delay is meant for arriving; without this the removed item
                // would linger at full opacity before starting to fade.
                removal.delay = 0;
                scale = transition.scalesFromHalf ? 0.5 : 1;
            }
            // A removal that snaps has nothing to draw in between, so the item skips the leaving
            // list and is simply erased.
            if (!removal.snaps()) {
                motion.entryScale = scale;
                motion.entry.animate(0, removal, at);
                motion.groove.animate(0, removal, at);
                motion.look.hovered = false;
                // The id is copied and the motion moved out before the erase below destroys the
                // map entry that holds them.
                leaving_.push_back({it->first, std::move(motion)});
            }
        }
        it = items_.erase(it);
    }
    if (!current.appeared) leaving_.clear();
    // An exit is over when its entry value rests, even if a position or scale spring is still
    // moving.
    std::erase_if(leaving_, [&](const Leaving& gone) { return !gone.motion.entry.moving(now); });

    // One highlight glides from the item hovered before to the one hovered now.
    if (!highlight || !glides) {
        // Hiding marks the old position as stale, so the next highlight jumps to its item instead
        // of gliding across from the last one.
        highlightShown_ = false;
    } else if (!highlightShown_ || first || calm) {
        // Reduced motion also takes this path: the highlight then changes place without gliding.
        highlightShown_ = true;
        highlightX_.jump(highlight->x);
        highlightY_.jump(highlight->y);
        highlightWidth_.jump(highlight->width);
    } else {
        const BarAnimation glide = hoveredChanged                        ? hoverSpring
                                   : style == BarAppearance::Hover::push ? pushSpring
                                                                         : change;
        highlightX_.animate(highlight->x, glide, at);
        highlightY_.animate(highlight->y, glide, at);
        highlightWidth_.animate(highlight->width, glide, at);
    }
    // The height is stored plainly and not animated; it is 30 for every highlight.
    if (highlight) highlightHeight_ = highlight->height;
}

// Samples every value for the given moment and changes nothing, so it can be called for each frame
// between two syncs.
BarPose BarViewMotion::pose(double now) const {
    BarPose pose;
    pose.barOpacity = barOpacity_.value(now);
    pose.barScale = barScale_.value(now);
    pose.barOffsetY = barOffsetY_.value(now);
    pose.spreadRadius = spread_.value(now);
    pose.flip = flip_.value(now);
    pose.tooltipOpacity = tooltipOpacity_.value(now);
    pose.feedback = feedback_.value(now);
    pose.mark = mark_;
    pose.cardProgress = cardProgress_.value(now);
    const double width = bodyWidth_.value(now);
    // Position follows from the body's resting middle and the moving width. With the middle at 200
    // and a width of 180, the left edge is at 110, so both edges move evenly.
    pose.body = {body_.midX() - width / 2, body_.y, width, body_.height};
    pose.pushTotal = pushTotal_.value(now);
    if (highlightShown_)
        pose.highlight = Rect{highlightX_.value(now), highlightY_.value(now), highlightWidth_.value(now),
                              highlightHeight_};
    return pose;
}

// Everything here is sampled except the entry scale, which is a fixed starting size the view
// combines with the moving entry value.
BarItemPose BarViewMotion::poseOf(const ItemMotion& motion, double now) {
    BarItemPose pose;
    pose.entry = motion.entry.value(now);
    pose.entryScale = motion.entryScale;
    pose.labelScale = motion.labelScale.value(now);
    pose.pushOffset = motion.pushOffset.value(now);
    pose.magnify = motion.magnify.value(now);
    pose.groove = motion.groove.value(now);
    pose.frame =
        Rect{motion.x.value(now), motion.y.value(now), motion.width.value(now), motion.height.value(now)};
    return pose;
}

// An id that is not tracked, including one that is already leaving, gives a default pose rather
// than an error.
BarItemPose BarViewMotion::item(const std::string& id, double now) const {
    const auto found = items_.find(id);
    return found == items_.end() ? BarItemPose{} : poseOf(found->second, now);
}

std::vector<BarLeavingItem> BarViewMotion::leaving(double now) const {
    std::vector<BarLeavingItem> result;
    // Finished exits stay in the list until the next sync removes them, so they are filtered out
    // here. The item is present in each entry, as sync requires it before adding one.
    for (const Leaving& gone : leaving_)
        if (gone.motion.entry.moving(now))
            result.push_back({*gone.motion.item, gone.motion.look, poseOf(gone.motion, now)});
    return result;
}

// Covers all nine animated values of an item; a single one still under way is enough to keep it
// moving.
bool BarViewMotion::moving(const ItemMotion& motion, double now) {
    for (const AnimatedValue* value : {&motion.entry, &motion.labelScale, &motion.pushOffset, &motion.magnify,
                                       &motion.groove, &motion.x, &motion.y, &motion.width, &motion.height})
        if (value->moving(now)) return true;
    return false;
}

// True while any bar value, tracked item or exit is unfinished. Leaving items count by their entry
// value alone, matching the test by which sync and leaving drop them.
bool BarViewMotion::moving(double now) const {
    for (const AnimatedValue* value :
         {&barOpacity_, &barScale_, &barOffsetY_, &spread_, &flip_, &tooltipOpacity_, &feedback_,
          &cardProgress_, &bodyWidth_, &pushTotal_, &highlightX_, &highlightY_, &highlightWidth_})
        if (value->moving(now)) return true;
    for (const auto& [id, motion] : items_)
        if (moving(motion, now)) return true;
    for (const Leaving& gone : leaving_)
        if (gone.motion.entry.moving(now)) return true;
    return false;
}

} // namespace velmo
