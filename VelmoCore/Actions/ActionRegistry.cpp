/*
 * Builds the bar's list from the known items, a saved order of identifiers and one selection's
 * context. `ordered` merges items and fillers by saved position, `availableMatches` filters and
 * matches that sequence, and `available` drops the matches again. Gaps are collapsed last, because
 * leaving out an item can bring two fillers together or push one to an edge. `reordered` works on
 * identifiers alone and yields the kind of order that `ordered` reads.
 */
#include "Actions/ActionRegistry.h"

#include "Actions/ActionFilter.h"
#include "Selection/SelectionContext.h"
#include "Settings/VelmoSettings.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <iterator>
#include <random>
#include <unordered_map>

namespace velmo {

namespace ActionRegistry {

namespace {

std::string newFillerID(std::string_view prefix) {
    // Fillers are told apart only by this number, so it comes from the system's random source
    // rather than from a generator seeded the same way in every process.
    std::random_device source;
    std::uniform_int_distribution<std::uint32_t> number;
    // Eight places hold the largest value, ffffffff, so the conversion cannot run out of room. It
    // writes no terminator, hence the end pointer below. The number 255 gives "ff", so a spacer
    // becomes "spacer.ff".
    char digits[8];
    const auto written = std::to_chars(std::begin(digits), std::end(digits), number(source), 16);
    return std::string(prefix) + std::string(digits, written.ptr);
}

// Sort record in which exactly one of `item` and `filler` is set. `item` points into the caller's
// vector, which must outlive the record.
struct Placed {
    std::size_t position;
    std::ptrdiff_t incoming; // fillers come before an item with the same position
    const ActionItem* item;
    std::optional<ActionItem> filler;
};

} // namespace

bool isSpacerID(std::string_view id) {
    return id.starts_with(spacerPrefix);
}

bool isSeparatorID(std::string_view id) {
    return id.starts_with(separatorPrefix);
}

bool isFillerID(std::string_view id) {
    return isSpacerID(id) || isSeparatorID(id);
}

std::string newSpacerID() {
    return newFillerID(spacerPrefix);
}

std::string newSeparatorID() {
    return newFillerID(separatorPrefix);
}

ActionItem spacerItem(std::string id) {
    return ActionItem(std::move(id), {}, std::nullopt, {}, ActionKind::spacer());
}

ActionItem separatorItem(std::string id) {
    return ActionItem(std::move(id), {}, std::nullopt, {}, ActionKind::separator());
}

ActionItem fillerItem(std::string id) {
    if (isSeparatorID(id)) return separatorItem(std::move(id));
    return spacerItem(std::move(id));
}

std::vector<ActionItem> ordered(const std::vector<ActionItem>& items, const std::vector<std::string>& order) {
    // The keys are views into the strings of `order`, which must stay unchanged while the map is
    // in use.
    std::unordered_map<std::string_view, std::size_t> positions;
    positions.reserve(order.size());
    std::vector<Placed> placed;
    placed.reserve(items.size() + order.size());
    for (std::size_t index = 0; index < order.size(); ++index) {
        // The first occurrence of an identifier decides; a doubled filler is one filler.
        if (!positions.emplace(order[index], index).second) continue;
        if (isFillerID(order[index])) placed.push_back({index, -1, nullptr, fillerItem(order[index])});
    }
    for (std::size_t index = 0; index < items.size(); ++index) {
        auto found = positions.find(items[index].id);
        // Unsaved items share the largest position, so they go last and `incoming` alone orders
        // them. With the order b, spacer.1, a and the items a, b, c, the result is b, spacer.1, a,
        // c.
        std::size_t position = found == positions.end() ? SIZE_MAX : found->second;
        placed.push_back({position, static_cast<std::ptrdiff_t>(index), &items[index], std::nullopt});
    }
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        if (a.position != b.position) return a.position < b.position;
        return a.incoming < b.incoming;
    });
    std::vector<ActionItem> result;
    result.reserve(placed.size());
    for (Placed& entry : placed)
        result.push_back(entry.item ? *entry.item : std::move(*entry.filler));
    return result;
}

std::vector<std::string> reordered(const std::vector<std::string>& fullOrder, std::string_view moving,
                                   const std::vector<std::string>& visibleAfterMove) {
    auto holds = [](const std::vector<std::string>& list, std::string_view id) {
        return std::find(list.begin(), list.end(), id) != list.end();
    };
    const auto position = std::find(visibleAfterMove.begin(), visibleAfterMove.end(), moving);
    if (position == visibleAfterMove.end() || !holds(fullOrder, moving)) return fullOrder;

    std::vector<std::string> visibleBefore;
    for (const std::string& id : fullOrder) {
        if (holds(visibleAfterMove, id)) visibleBefore.push_back(id);
    }
    // Without this early return a move that changed nothing could still shift hidden items: a, h,
    // b with h hidden and a "moved" to its own place would become h, a, b.
    if (visibleBefore == visibleAfterMove) return fullOrder;

    std::vector<std::string> rest;
    for (const std::string& id : fullOrder) {
        if (id != moving) rest.push_back(id);
    }
    // The nearest successor on the bar that the rest holds; then the nearest predecessor.
    for (auto next = position + 1; next != visibleAfterMove.end(); ++next) {
        // With a, h, b, c saved, h hidden and c moved between a and b, the anchor is b and the
        // result a, h, c, b. Visible identifiers that the saved order lacks are passed over.
        const auto anchor = std::find(rest.begin(), rest.end(), *next);
        if (anchor == rest.end()) continue;
        rest.insert(anchor, std::string(moving));
        return rest;
    }
    // The reversed iterator starts at the element just before `position`; if the moved item is
    // first on the bar, the loop does not run.
    for (auto previous = std::make_reverse_iterator(position); previous != visibleAfterMove.rend();
         ++previous) {
        const auto anchor = std::find(rest.begin(), rest.end(), *previous);
        if (anchor == rest.end()) continue;
        rest.insert(anchor + 1, std::string(moving));
        return rest;
    }
    // Reached when no other visible identifier is in the saved order.
    rest.emplace_back(moving);
    return rest;
}

std::vector<AvailableMatch> availableMatches(const std::vector<ActionItem>& items,
                                             const SelectionContext& context, const VelmoSettings& settings) {
    if (!settings.enabled) return {};
    if (context.appBundleID && settings.excludedApps.contains(*context.appBundleID)) return {};
    // One copy of the selection for every match of the bar.
    const ActionFilter::SharedSelection selection(context);
    std::vector<AvailableMatch> matched;
    // `ordered` returns copies that live until the loop ends, so moving an item out below leaves
    // `items` untouched.
    for (ActionItem& item : ordered(items, settings.actionOrder)) {
        if (settings.disabledActionIDs.contains(item.id)) continue;
        if (auto match = item.match(selection, settings.extensionOptions))
            matched.push_back({std::move(item), std::move(*match)});
    }
    // If spacer, copy, spacer, separator, paste are left here, the result is copy, separator,
    // paste.
    return collapsingSpacers(
        std::move(matched), [](const AvailableMatch& entry) { return entry.item.isFiller(); },
        [](const AvailableMatch& entry) { return entry.item.isSeparator(); });
}

std::vector<ActionItem> available(const std::vector<ActionItem>& items, const SelectionContext& context,
                                  const VelmoSettings& settings) {
    std::vector<ActionItem> result;
    for (AvailableMatch& entry : availableMatches(items, context, settings))
        result.push_back(std::move(entry.item));
    return result;
}

} // namespace ActionRegistry

} // namespace velmo
