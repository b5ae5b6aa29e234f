#pragma once

// The bar's list for one selection: all known items in the user's saved order, with the saved
// spacers and separators, without disabled items and items that do not fit, and without doubled,
// leading or trailing gaps. Layout fillers have no record of their own: their identifier in the
// saved order ("spacer." or "separator." and a random suffix) is all there is of them.
//
// Thread contract: pure functions over values; safe from any thread.

#include "Actions/ActionItem.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmo {

class SelectionContext;
struct VelmoSettings;

namespace ActionRegistry {

// One entry of the bar: the item and what it acts on.
struct AvailableMatch {
    ActionItem item;
    ActionMatch match;
};

inline constexpr std::string_view spacerPrefix = "spacer.";
inline constexpr std::string_view separatorPrefix = "separator.";

// Prefixes compare case-sensitively; the bare prefix counts.
bool isSpacerID(std::string_view id);
bool isSeparatorID(std::string_view id);
bool isFillerID(std::string_view id);

// The prefix and a random 32-bit number in lower-case hexadecimal without leading zeros.
std::string newSpacerID();
std::string newSeparatorID();

// Filler items of that kind whatever the identifier's prefix.
ActionItem spacerItem(std::string id);
ActionItem separatorItem(std::string id);
// A separator for a "separator." identifier, a spacer for any other.
ActionItem fillerItem(std::string id);

// Items named in `order` first, in saved order (an identifier's first occurrence counts), with a
// filler item for every filler identifier there; the other items follow in their incoming order.
std::vector<ActionItem> ordered(const std::vector<ActionItem>& items, const std::vector<std::string>& order);

// Runs of gap elements collapsed: none before the first or after the last other element, at most
// one between two others, and of a run the first separator, else its first element.
template <typename T, typename IsSpacer, typename IsSeparator>
std::vector<T> collapsingSpacers(std::vector<T> list, IsSpacer isSpacer, IsSeparator isSeparator) {
    std::vector<T> output;
    output.reserve(list.size());
    std::vector<T> pending;
    for (T& element : list) {
        if (isSpacer(element)) {
            pending.push_back(std::move(element));
            continue;
        }
        if (!output.empty() && !pending.empty()) {
            std::size_t chosen = 0;
            for (std::size_t index = 0; index < pending.size(); ++index) {
                if (isSeparator(pending[index])) {
                    chosen = index;
                    break;
                }
            }
            output.push_back(std::move(pending[chosen]));
        }
        pending.clear();
        output.push_back(std::move(element));
    }
    return output;
}

// The saved order of every item after the user moved `moving` among the visible ones, so that the
// visible order becomes `visibleAfterMove`. The moved item lands directly before its nearest
// successor on the bar (else directly after its nearest predecessor, else at the end); hidden items
// keep their places relative to the visible ones, so hidden items between its new neighbours stay
// before it. Unchanged when `moving` is missing from either list or nothing moved on the bar.
std::vector<std::string> reordered(const std::vector<std::string>& fullOrder, std::string_view moving,
                                   const std::vector<std::string>& visibleAfterMove);

// The bar for one selection: nothing while the program is disabled or the front application is
// excluded (exact letters); else the items in saved order with the saved fillers, disabled items
// (fillers too) left out, the rest matched, and filler runs collapsed.
std::vector<AvailableMatch> availableMatches(const std::vector<ActionItem>& items,
                                             const SelectionContext& context, const VelmoSettings& settings);
// The same items without their matches.
std::vector<ActionItem> available(const std::vector<ActionItem>& items, const SelectionContext& context,
                                  const VelmoSettings& settings);

} // namespace ActionRegistry

} // namespace velmo
