/*
 * Builds the list of things that could be suggested for a selection and narrows it for later
 * questions. Fixed tasks come first and are linked to a built-in action when that action is
 * present and enabled; enabled extension actions follow, described by store data or by the package
 * itself. Two further functions take such a list and favour candidates that carry an action id,
 * since only those name something that can be run. A separate check tells which kinds of action
 * count as sending the text out.
 */
#include "Actions/SensePool.h"

#include "Actions/ExtensionActions.h"
#include "Base/Text.h"
#include "Sense/Session/SenseCategories.h"

#include <algorithm>
#include <array>
#include <optional>

namespace velmo {

namespace {

struct Task {
    std::string_view key;
    std::string_view category;
    std::string_view description;
    // Empty when no built-in action does the task; its candidate then never gets an action id.
    std::optional<BuiltinKind> builtin;
};

// The size is part of the type: a surplus entry fails to compile, while a missing one would leave
// a blank task at the end, so change the number together with the list.
const std::array<Task, 19>& tasks() {
    static const std::array<Task, 19> list = {{
        {"do:calendar", "calendar", "Add an event with a date or time to the calendar", std::nullopt},
        {"do:reminder", "calendar", "Add a task or to-do (possibly with a deadline) to reminders",
         std::nullopt},
        {"do:convert", "math", "Convert units, currencies or time zones", std::nullopt},
        {"do:calc", "math", "Calculate a math expression", std::nullopt},
        {"do:color", "math", "Preview a color code such as a hex value", std::nullopt},
        {"do:contact", "contacts", "Save a person's name, phone number or email to contacts", std::nullopt},
        {"do:mask", "privacy", "Hide sensitive data such as a card number, password or API key",
         std::nullopt},
        {"do:fix", "writing", "Correct spelling, spacing and grammar mistakes", BuiltinKind::spelling},
        {"do:summarize", "writing", "Summarize a long passage", std::nullopt},
        {"do:translate", "language", "Translate foreign-language text into the reader's language",
         std::nullopt},
        {"do:tone", "writing", "Rewrite the text in a more polite or more concise tone", std::nullopt},
        {"do:cleanup", "writing", "Join broken lines and clean up text copied from a PDF", std::nullopt},
        {"do:count", "writing", "Count characters and words and estimate reading time", std::nullopt},
        {"do:dictionary", "dictionary", "Look up the meaning of a word or short term",
         BuiltinKind::dictionary},
        {"do:search", "search", "Search the web for the selected text", BuiltinKind::search},
        {"do:link", "search", "Open and preview a link", BuiltinKind::openLink},
        {"do:reveal", "other", "Reveal a file or folder path in Finder", BuiltinKind::revealInFinder},
        {"do:find", "other", "Find a file mentioned by name or relative path and reveal it in Finder",
         BuiltinKind::findFile},
        {"do:track", "shopping", "Track a parcel by its tracking number", std::nullopt},
    }};
    return list;
}

// Has to produce the same ids that the action list uses for built-ins, because tasks are matched
// to actions by comparing these strings.
std::string builtinID(BuiltinKind kind) {
    return "builtin." + std::string(rawValue(kind));
}

} // namespace

std::vector<SenseCandidate>
SensePool::candidates(const std::vector<ActionItem>& actions, const std::set<std::string>& disabledIDs,
                      const std::map<std::string, std::string>& storeCategories,
                      const std::map<std::string, std::string>& storeDescriptions,
                      const std::map<std::string, std::vector<std::string>>& storeIntents) {
    // Ids of the built-in actions that are both in the list and enabled.
    std::set<std::string> builtins;
    for (const auto& action : actions)
        if (action.kind.is<ActionKind::Builtin>() && !disabledIDs.contains(action.id))
            builtins.insert(action.id);

    std::vector<SenseCandidate> pool;
    for (const auto& task : tasks()) {
        std::optional<std::string> actionID;
        // A disabled or absent built-in costs the task only its action id; the task itself stays
        // in the pool.
        if (task.builtin && builtins.contains(builtinID(*task.builtin))) actionID = builtinID(*task.builtin);
        pool.push_back(
            {std::string(task.key), actionID, std::string(task.category), std::string(task.description), {}});
    }
    for (const auto& action : actions) {
        if (disabledIDs.contains(action.id)) continue;
        const auto* extension = action.kind.get<ActionKind::Extension>();
        if (!extension || ExtensionActions::isDisplayOnly(extension->action)) continue;
        const ExtensionPackage& package = *extension->package;

        // The store's category wins over the package's own, and "other" is the default. The check
        // against the known keys comes last, so an unknown category from either source also ends
        // as "other".
        std::string category = "other";
        if (auto found = storeCategories.find(package.identifier); found != storeCategories.end())
            category = found->second;
        else if (package.senseCategory)
            category = *package.senseCategory;
        if (!SenseCategories::keys().contains(category)) category = "other";

        std::string text;
        if (auto found = storeDescriptions.find(package.identifier); found != storeDescriptions.end())
            text = found->second;
        else if (package.description)
            text = *package.description;
        // Line breaks become spaces because each candidate is described in one line.
        text = Text::replacingAll(text, "\n", " ");
        // The limit of 110 characters applies to the text alone; the package name and ": " come on
        // top. Without text the action's title stands in.
        const std::string description =
            text.empty() ? action.title : package.name + ": " + Text::graphemePrefix(text, 110);

        // The store's intents replace the package's own as a whole and are not merged; an empty
        // store list leaves the package's in place.
        std::vector<std::string> intents = package.senseIntents;
        if (auto found = storeIntents.find(package.identifier);
            found != storeIntents.end() && !found->second.empty())
            intents = found->second;
        // The "act:" prefix keeps these keys apart from the "do:" keys of the fixed tasks.
        pool.push_back({"act:" + action.id, action.id, std::move(category), description, std::move(intents)});
    }
    return pool;
}

std::vector<SenseCandidate> SensePool::questionPool(const std::vector<SenseCandidate>& candidates) {
    std::vector<SenseCandidate> pool = candidates;
    // Partitioning before the cut means that candidates without an action are dropped first. With
    // 250 that have one and 13 that do not, all 250 and the first 4 others remain. Order within
    // each group is kept.
    std::stable_partition(pool.begin(), pool.end(),
                          [](const SenseCandidate& c) { return c.actionID.has_value(); });
    if (pool.size() > maxQuestionPool) pool.resize(maxQuestionPool);
    return pool;
}

std::vector<std::string> SensePool::noulKeys(const std::vector<SenseCandidate>& candidates,
                                             const std::vector<std::string>& recentActions) {
    // Pointers into the caller's list, valid for the length of this call; only the chosen keys are
    // copied.
    std::vector<const SenseCandidate*> withAction;
    for (const auto& candidate : candidates)
        if (candidate.actionID) withAction.push_back(&candidate);
    auto isRecent = [&](const SenseCandidate* c) {
        return std::find(recentActions.begin(), recentActions.end(), *c->actionID) != recentActions.end();
    };
    // Recent actions move to the front but keep candidate order, not order of use: for candidates
    // a, b, c, d and recent actions d, b the keys are those of b, d, a.
    std::stable_partition(withAction.begin(), withAction.end(), isRecent);
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < withAction.size() && i < 3; ++i)
        keys.push_back(withAction[i]->key);
    return keys;
}

bool SenseGuard::isOutbound(const ActionKind& kind) {
    if (const auto* builtin = kind.get<ActionKind::Builtin>())
        return builtin->kind == BuiltinKind::search || builtin->kind == BuiltinKind::openLink;
    if (const auto* extension = kind.get<ActionKind::Extension>()) {
        const auto& action = extension->action.kind;
        // Phrased as an exclusion, so an extension kind added later counts as outbound until it is
        // listed here. Built-ins work the other way round and have to be named above.
        return !action.is<ExtensionActionKind::KeyStrokes>() && !action.is<ExtensionActionKind::NoOp>();
    }
    return false;
}

} // namespace velmo
