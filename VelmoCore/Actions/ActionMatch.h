#pragma once

// What an action acts on once it fits a selection: carried from matching into the run (script
// input, JavaScript invocation).
//
// Thread contract: a plain value; safe from any thread.

#include <string>
#include <vector>

namespace velmo {

class SelectionContext;

struct ActionMatch {
    // The whole match of the action's regular expression, else the chosen subject.
    std::string text;
    // Always the whole selected text.
    std::string fullText;
    // Group 0 and every capture group of the first match, empty texts for groups that took no
    // part; empty without a regular expression.
    std::vector<std::string> regexGroups;

    // The whole selection, without groups.
    static ActionMatch whole(const SelectionContext& context);

    friend bool operator==(const ActionMatch&, const ActionMatch&) = default;
};

} // namespace velmo
