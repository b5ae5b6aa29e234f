#pragma once

// Texts and small computations the controller lends to the sense pipeline: the closing lines of a
// presented decision in the debug trace, the judge's scores, the reason of a quick answer, the
// order of suggested items, the spelling count, the also-possible intents and the made intents.
// Pure functions (the defaults and the spell checker are read, nothing is kept). Main thread only.

#include "Base/Defaults.h"
#include "Platform/SpellChecker.h"
#include "Sense/Session/SenseAnswers.h"
#include "Sense/Session/SenseRelay.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

enum class SenseChipKind { math, color, unit, timeZone, count };

namespace SenseTexts {

// One line per part, joined by "\n"; probabilities as "%.2f" whatever the process's locale.
std::string formatScores(const SenseAnswers& answers);
std::string quickAnswerReason(SenseChipKind kind);

struct Outcome {
    std::string resultText; // the sense log's text of the decision
    std::int64_t latencyMs = 0;
    std::vector<std::string> picks = {}; // names of the suggested actions; empty for quiet
    bool basicBar = false;
    bool stoppedAtJudge = false; // the trace stopped before the remote judge
    bool chatGPTAsked = false;   // a ChatGPT question was sent instead
    std::vector<std::string> circleLines = {};
};
// The debug window's lines of a presented decision: the headline, the trace, the circle lines and,
// unless the trace stopped before the judge, the "⑨ 결과" block.
std::vector<std::string> outcomeLines(const Outcome& outcome, const std::vector<std::string>& trace);

// Positions of `itemIDs` sorted by the first position of each identifier in `matchIDs`; items that
// no match names follow in their own order.
std::vector<std::size_t> matchOrder(const std::vector<std::string>& itemIDs,
                                    const std::vector<std::string>& matchIDs);

// Misspelled words (at most 20) in the first 600 characters, in the first available checker
// language that is the recognised language's base or a variant of it; nothing without one.
std::optional<std::size_t> spellingCount(const std::string& text, const std::optional<std::string>& language,
                                         Platform::SpellChecker& checker);

// The matched intents then `extra`, without `chosen`, hidden intents and repeats; at most 5.
std::vector<std::string> alsoPossibleIntents(const std::vector<std::string>& matchedIntents,
                                             const std::string& chosen,
                                             const std::vector<std::string>& extra);

inline constexpr const char* madeIntentsKey = "velmo.sense.madeIntents";
// Extension identifier to the intents recorded when it was made; empty when the default is
// missing or any value is not a list of texts.
std::map<std::string, std::vector<std::string>> storedMadeIntents(const DefaultsStore& defaults);

// The actions picked lately per application, stored as the JSON text of
// {"byApp": {app: [action, ...]}}; anything else reads as none.
inline constexpr const char* recentsKey = "velmo.sense.recents";
SenseRecents storedRecents(const DefaultsStore& defaults);
void storeRecents(DefaultsStore& defaults, const SenseRecents& recents);

} // namespace SenseTexts

} // namespace velmo
