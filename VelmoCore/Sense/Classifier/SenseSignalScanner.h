#pragma once

// The signal scanner: turns a selected text into its signals (facts, patterns, line checks, names
// and the evidence engine's verdicts), drops signals that a more specific one overlaps and orders
// the rest by position. Keeps no state; safe from any thread.

#include "Sense/Classifier/NameTagger.h"
#include "Sense/Classifier/SenseIntentReport.h"
#include "Sense/Facts/SenseEvidenceEngine.h"
#include "Sense/Facts/SenseFacts.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

namespace SenseIntentClassifier {

// Whether a whole text is a one-file extension snippet. The extension layer sets it once at start
// (`setSnippetTest`); without it no text is taken for extension code.
using SnippetTest = std::function<bool(std::string_view)>;
void setSnippetTest(SnippetTest test);

// What the classification uses besides its arguments; tests pass their own.
struct Services {
    const NameTagger* tagger = nullptr;     // nullptr: the shared tagger
    std::optional<SnippetTest> snippetTest; // absent: the one set at start
    bool preTests = true;                   // false: every pattern runs over every text
};

struct Scan {
    std::vector<SenseSignal> signals;
    std::vector<SenseVerdict> verdicts; // as the engine gave them
};

// `scanText` is `text` or its first 2,000 characters; `ns` is `scanText` in UTF-16; `total` the
// non-white-space characters of the whole text.
Scan scanSignals(std::string_view text, std::string_view scanText, const std::u16string& ns,
                 const SenseFacts& facts, std::size_t total, const std::optional<std::string>& region,
                 const SenseEvidenceEngine& engine, const Services& services = {});

} // namespace SenseIntentClassifier

} // namespace velmo
