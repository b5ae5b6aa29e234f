#pragma once

// What an action acts on once it fits a selection: carried from matching into the run (script
// input, JavaScript invocation).
//
// Thread contract: an immutable value; copies share their texts, so it is safe from any thread.

#include <memory>
#include <string>
#include <vector>

namespace velmo {

class SelectionContext;

class ActionMatch {
public:
    ActionMatch(std::string text, std::string fullText, std::vector<std::string> regexGroups = {});
    // Selections may be megabytes and a bar holds dozens of matches: texts are shared, not copied.
    ActionMatch(std::shared_ptr<const std::string> text, std::shared_ptr<const std::string> fullText,
                std::vector<std::string> regexGroups = {});

    // The whole selection, without groups.
    static ActionMatch whole(const SelectionContext& context);

    // The whole match of the action's regular expression, else the chosen subject.
    const std::string& text() const { return *text_; }
    // Always the whole selected text.
    const std::string& fullText() const { return *fullText_; }
    // Group 0 and every capture group of the first match, empty texts for groups that took no
    // part; empty without a regular expression.
    const std::vector<std::string>& regexGroups() const { return regexGroups_; }

    friend bool operator==(const ActionMatch& a, const ActionMatch& b) {
        return a.text() == b.text() && a.fullText() == b.fullText() && a.regexGroups_ == b.regexGroups_;
    }

private:
    std::shared_ptr<const std::string> text_;     // never null
    std::shared_ptr<const std::string> fullText_; // never null
    std::vector<std::string> regexGroups_;
};

} // namespace velmo
