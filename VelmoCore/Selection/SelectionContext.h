#pragma once

// One selection as the rest of the program sees it: the selected text, where it came from and
// what it holds. The selection reader makes one per selection; requirements, matching, script
// inputs and the controller read it. A plain value, safe to copy between threads.

#include "Detection/TextDetector.h"

#include <optional>
#include <string>
#include <vector>

namespace velmo {

class SelectionContext {
public:
    // Detects the content of `text` and whether it holds anything but white space, once: assigning
    // `text` afterwards refreshes neither. Spelling guesses are the producer's to find.
    SelectionContext(std::string text, std::optional<std::string> html,
                     std::optional<std::string> appBundleID, std::optional<std::string> appName,
                     bool isEditable, bool pasteboardHasText, std::vector<std::string> spellingGuesses);

    std::string text; // exactly as read, not trimmed
    std::optional<std::string> html;
    std::optional<std::string> appBundleID;
    std::optional<std::string> appName;
    bool isEditable;        // cut, paste and formatting are possible where the selection lies
    bool pasteboardHasText; // the clipboard holds text that could be pasted
    std::vector<std::string> spellingGuesses;
    DetectedContent detected;

    // Some character of the text given at construction is not white space.
    bool hasText() const { return hasText_; }

private:
    bool hasText_;
};

} // namespace velmo
