/*
 * Chooses which intents become circles and how each one looks, and derives the bar's state.
 * Matches are deduplicated, filtered, ranked and then cut to the number that fits, while looks
 * start from the certainty's emphasis and are adjusted for intents that are not installed. The
 * catalog passed in can hide an intent or replace its symbol.
 */
#include "Sense/Display/IntentCircles.h"

#include "Base/Text.h"

#include <algorithm>
#include <cstdint>

namespace velmo {

namespace IntentCircles {

bool isHidden(std::string_view id, SenseIntentCatalog::Catalog& catalog) {
    // The fixed hidden set is asked first, so a catalog entry cannot make one of its intents
    // visible again.
    if (hidden.contains(id)) return true;
    const auto info = catalog.info(id);
    return info && info->hidden.value_or(false);
}

std::vector<SenseIntentMatch> ordered(const std::vector<SenseIntentMatch>& matches,
                                      const IntentSet& installed, SenseIntentCatalog::Catalog& catalog) {
    std::vector<SenseIntentMatch> survivors;
    std::set<SenseIntent> seen;
    for (const auto& match : matches) {
        // The first report of an intent wins, even if a later duplicate carries a better
        // certainty, because this runs before the sort.
        if (!seen.insert(match.intent).second) continue;
        if (isHidden(rawValue(match.intent), catalog)) continue;
        survivors.push_back(match);
    }
    // Declaration order of the certainties is their rank; stable, so ties keep the report order.
    std::stable_sort(survivors.begin(), survivors.end(),
                     [&](const SenseIntentMatch& a, const SenseIntentMatch& b) {
                         if (a.certainty != b.certainty) return a.certainty < b.certainty;
                         // Being installed only breaks ties within one certainty; an intent that
                         // is not installed still precedes an installed one of lower rank.
                         const bool aInstalled = installed.contains(rawValue(a.intent));
                         const bool bInstalled = installed.contains(rawValue(b.intent));
                         return aInstalled && !bInstalled;
                     });
    return survivors;
}

std::vector<SenseIntentMatch> shown(const std::vector<SenseIntentMatch>& matches, const IntentSet& installed,
                                    SenseIntentCatalog::Catalog& catalog) {
    auto list = ordered(matches, installed, catalog);
    // Cutting after filtering and sorting means hidden or repeated intents take up no place.
    if (list.size() > static_cast<std::size_t>(maxShown)) list.resize(maxShown);
    return list;
}

std::string clipped(std::string_view text, int limit) {
    const auto count = static_cast<std::int64_t>(Text::graphemeCount(text));
    if (count <= limit) return std::string(text);
    // One place is reserved for the ellipsis: 12 graphemes at limit 10 keep 9. At least one
    // grapheme is kept, so a limit of 1 or less still gives one plus the ellipsis.
    const auto keep = std::max<std::int64_t>(std::int64_t{limit} - 1, 1);
    const auto prefix = Text::graphemePrefix(text, static_cast<std::size_t>(keep));
    // Trimming keeps a cut at a word gap from leaving a blank before the ellipsis, so the result
    // can be shorter than the limit.
    return Text::trimmed(prefix, Text::Whitespace::spacesAndTabs) + "…";
}

std::string tipText(std::string_view name, const std::optional<std::string>& action, int limit) {
    std::string joined(name);
    if (action && !action->empty()) {
        if (!joined.empty()) joined += " · ";
        joined += *action;
    }
    return clipped(joined, limit);
}

Emphasis emphasis(SenseCertainty certainty, bool isTop) {
    // The top circle ignores its certainty: it gets full opacity and the glow, but no ring.
    if (isTop) return {1.0, Ring::none, true};
    switch (certainty) {
    case SenseCertainty::certain:
        return {1.0, Ring::solid, false};
    case SenseCertainty::candidate:
        return {0.8, Ring::none, false};
    case SenseCertainty::needsMeaning:
        return {0.75, Ring::dashed, false};
    }
    return {1.0, Ring::none, false};
}

Look look(SenseCertainty certainty, bool isTop, bool installed) {
    const Emphasis base = emphasis(certainty, isTop);
    if (installed) return {base.glyphOpacity, base.ring, base.glow, 1.0, 1.0, false};
    // A circle that is not installed has a ring in every case: solid stays solid, and none becomes
    // dashed. The glyph opacity goes back to 1, so a candidate's 0.8 is not combined with
    // missingOpacity.
    const Ring ring = base.ring == Ring::solid ? Ring::solid : Ring::dashed;
    return {1.0, ring, base.glow, missingOpacity, missingHoverOpacity, true};
}

std::string symbol(std::string_view id, SenseIntentCatalog::Catalog& catalog) {
    // The catalog's symbol takes precedence over the built-in one; an id known to neither gets the
    // question mark.
    if (const auto info = catalog.info(id); info && info->symbol) return *info->symbol;
    if (const auto intent = senseIntentFromRaw(id)) return std::string(builtInSymbol(*intent));
    return "questionmark.circle";
}

BarContent content(bool resultShown, bool cardShown, const std::vector<bool>& itemsAreChips) {
    if (resultShown) return BarContent::result;
    if (cardShown) return BarContent::card;
    const bool allChips =
        std::all_of(itemsAreChips.begin(), itemsAreChips.end(), [](bool chip) { return chip; });
    // all_of is true for an empty list, so without the emptiness test a bar with no items would
    // count as answerOnly.
    if (!itemsAreChips.empty() && allChips) return BarContent::answerOnly;
    return BarContent::regular;
}

BarState barState(bool wanted, bool visible, bool dismissing, bool appeared, BarContent content) {
    // These conditions outrank appeared: circles that have already appeared are gone as soon as
    // the bar starts dismissing or shows anything but regular content.
    if (!wanted || !visible || dismissing || content != BarContent::regular) return BarState::gone;
    return appeared ? BarState::live : BarState::pending;
}

} // namespace IntentCircles

} // namespace velmo
