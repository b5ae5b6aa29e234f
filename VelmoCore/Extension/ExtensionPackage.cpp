/*
 * Builds packages, flattens their action trees and narrows configured intent identifiers to those
 * an extension may serve.
 */
#include "Extension/ExtensionPackage.h"

#include "Locale/L10n.h"
#include "Sense/Classifier/SenseIntentCatalog.h"
#include "Sense/Display/IntentCircles.h"

#include <algorithm>
#include <utility>

namespace velmo {

ExtensionPackage::ExtensionPackage(std::string identifier, std::string name, std::filesystem::path directory)
    : identifier(std::move(identifier)), name(std::move(name)), directory(std::move(directory)),
      languages(L10n::extensionLanguages()) {}

std::vector<ExtensionAction> ExtensionPackage::flattenActions(const std::vector<ExtensionAction>& list) {
    // An explicit stack of (list, next index) rather than recursion: the walk's depth then costs
    // heap, not the thread's stack, however deeply the submenus nest.
    std::vector<ExtensionAction> result;
    // For A with submenu B, C followed by D, the result is A, B, C, D: a list waits on the stack
    // with its next index while a submenu is walked.
    std::vector<std::pair<const std::vector<ExtensionAction>*, std::size_t>> pending{{&list, 0}};
    while (!pending.empty()) {
        auto& [actions, next] = pending.back();
        if (next == actions->size()) {
            pending.pop_back();
            continue;
        }
        // The index advances before a submenu is pushed, because the push may reallocate the stack
        // and leave `actions` and `next` dangling. `action` refers to the input tree and stays
        // valid.
        const ExtensionAction& action = (*actions)[next++];
        result.push_back(action);
        if (!action.submenu.empty()) pending.emplace_back(&action.submenu, 0);
    }
    return result;
}

std::vector<std::string> ExtensionPackage::filterSenseIntents(const std::vector<std::string>& list) {
    std::vector<std::string> result;
    for (const std::string& id : list) {
        // Only accepted identifiers count towards the limit, so rejected or repeated ones don't
        // use up a place.
        if (result.size() >= maxSenseIntents) break;
        auto info = SenseIntentCatalog::info(id);
        if (!info || id == "protect" || IntentCircles::hidden.count(id) || info->hidden.value_or(false) ||
            std::find(result.begin(), result.end(), id) != result.end()) {
            continue;
        }
        result.push_back(id);
    }
    return result;
}

} // namespace velmo
