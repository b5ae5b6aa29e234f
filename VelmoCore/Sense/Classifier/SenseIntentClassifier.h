#pragma once

// The local judgement of a selected text in sense mode: the intents its signals and its shape point
// to, each with a certainty, a coverage and a reason, the one intent held for certain, and the
// local decision on the report (suggest an action, stay quiet, or pass the selection on), with the
// lines that explain it. Pure computations over values and tables built once; safe from any
// thread, also several at once.

#include "Sense/Classifier/SenseCandidate.h"
#include "Sense/Classifier/SenseIntentReport.h"
#include "Sense/Classifier/SenseSignalScanner.h"
#include "Sense/Classifier/SenseSignalWeights.h"
#include "Sense/Facts/SenseEvidenceEngine.h"
#include "Sense/Facts/SenseFacts.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

namespace SenseIntentClassifier {

// The least coverage of the contact card for a certain `saveContact`.
inline constexpr double contactCoverage = 0.7;
// Application kinds in which a text counts as code.
const std::set<std::string, std::less<>>& codeAppKinds();

// The report of a text. `facts` are the facts of the same text; `spellErrors` the spell checker's
// count when it was asked; `appKind` the front application's kind ("code", "terminal", …).
SenseIntentReport classify(std::string_view text, const SenseFacts& facts, std::string_view userLanguage,
                           std::optional<int> spellErrors, const std::optional<std::string>& region,
                           const SenseEvidenceEngine& engine, const SenseSignalWeights& signalWeights,
                           const std::optional<std::string>& appKind, const Services& services = {});

using Explain = std::function<void(const std::string&)>;

// Suggest the certain intent's action, report it without one, stay quiet for plain text, or pass.
// Each explanation line goes to `explain` when given.
SenseLocalResult decide(const SenseIntentReport& report, const std::vector<SenseCandidate>& pool,
                        std::string_view userLanguage, const Explain& explain = nullptr);
// The action for an intent: an extension that declares it (its main intent first), else the
// intent's fallback. `fallbackID` is filled in every case.
SenseActionPick pickAction(std::string_view intentID, const SenseIntentReport& report,
                           const std::vector<SenseCandidate>& pool, std::string_view userLanguage);
// The fallback action of an intent.
std::optional<std::string> actionID(SenseIntent intent, const SenseIntentReport& report,
                                    const std::vector<SenseCandidate>& pool, std::string_view userLanguage);
// The lines that describe a report: what was found, the verdicts, and the intents.
std::vector<std::string> debugLines(const SenseIntentReport& report);

using Preferences = std::vector<std::vector<std::string>>;
// The first candidate that fits a group (every word in its key and description), else the first.
const SenseCandidate* bestCandidate(const std::vector<const SenseCandidate*>& candidates,
                                    const Preferences& preferring);
Preferences findPlacePreferences(std::string_view language);
Preferences translatePreferences(std::string_view textLanguage, std::string_view userLanguage);
Preferences definePreferences(std::string_view textLanguage, std::string_view userLanguage);

} // namespace SenseIntentClassifier

} // namespace velmo
