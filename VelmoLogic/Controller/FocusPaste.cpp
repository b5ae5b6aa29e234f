// A click into an empty text field is a good moment to paste: the bar with the one Paste button is
// offered at the click when the rule allows it (an Option-click also over a selection, and for
// rich pasteboard contents). Every refusal is silent and leaves the screen as it was.

#include "Capture/FocusPastePolicy.h"
#include "Platform/Screens.h"
#include "VelmoLogic/Controller/Upkeep.h"

#include <algorithm>

namespace velmo {

std::optional<Upkeep::PasteOffer> Upkeep::focusPasteOffer(Point point, bool optionClick) {
    if (!env_.road || !data_.settings().enabled) return std::nullopt;
    if (!data_.settings().focusPaste && !(optionClick && data_.settings().optionClickPaste))
        return std::nullopt;
    auto& r = road();
    const auto front = r.front.frontApplication();
    const auto bundleID = front ? front->identifier : std::nullopt;
    const auto builtins = BuiltinActions::all();
    const auto paste = std::find_if(builtins.begin(), builtins.end(),
                                    [](const ActionItem& item) { return item.id == "builtin.paste"; });
    if (paste == builtins.end()) return std::nullopt;
    auto* reader = env_.upkeep.clickReader;
    const auto probe = reader ? reader->probeClick(point) : std::nullopt;
    if (!probe) return std::nullopt;

    const auto screens = env_.upkeep.screens ? env_.upkeep.screens->screens() : std::vector<ScreenGeometry>{};
    const bool ownWindow = env_.upkeep.ownWindows && env_.upkeep.ownWindows->contain(point);
    const bool inside = FocusPastePolicy::isInsideField(point, probe->fieldFrame);
    const bool onBarOrDock = inside && FocusPastePolicy::isOnMenuBarOrDock(point, screens);

    FocusPastePolicy::OfferFacts facts;
    facts.enabled = data_.settings().focusPaste;
    facts.appEnabled = data_.settings().enabled;
    facts.appExcluded = bundleID && data_.settings().excludedApps.count(*bundleID) != 0;
    facts.pasteDisabled = data_.settings().disabledActionIDs.count(paste->id) != 0;
    facts.isEditable = probe->isEditable;
    facts.hasSelection = probe->hasSelection;
    facts.isSecure = probe->isSecure;
    facts.sameElementAsBefore = probe->sameElementAsBefore;
    facts.clickInsideField = inside && !onBarOrDock && !ownWindow;
    const auto itemTypes = r.pasteboard.itemTypes();
    for (std::size_t item = 0; item < itemTypes.size(); ++item) {
        for (const auto& type : itemTypes[item]) {
            facts.clipboardTypes.insert(type);
            if (!facts.clipboardText && type == Platform::PasteboardType::plainText)
                facts.clipboardText = r.pasteboard.data(item, type);
        }
    }
    facts.optionClick = optionClick;
    facts.optionClickEnabled = data_.settings().optionClickPaste;
    if (!FocusPastePolicy::shouldOffer(facts)) return std::nullopt;

    const SelectionContext context("", std::nullopt, bundleID, front ? front->name : std::nullopt, true, true,
                                   {});
    const auto match = paste->match(context, data_.settings().extensionOptions);
    if (!match) return std::nullopt;
    // The 2 by 2 square centred on the click.
    return PasteOffer{*paste, *match, context, Rect{point.x - 1, point.y - 1, 2, 2}};
}

} // namespace velmo
