#pragma once
// The questions the remote judge answers about one selection, and the request body that carries
// them with the selection's snapshot. Pure values and functions.
#include "Base/JSONValue.h"
#include "Sense/Classifier/SenseCandidate.h"
#include "Sense/Session/SenseState.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

struct SenseQuestion {
    enum class Kind { choice, score, noul };
    Kind kind = Kind::noul;
    std::string instructions;
    std::optional<std::map<std::string, std::string>> choices;
    std::optional<std::vector<std::string>> levels;
    friend bool operator==(const SenseQuestion&, const SenseQuestion&) = default;

    static SenseQuestion choice(std::string instructions, std::map<std::string, std::string> choices);
    static SenseQuestion score(std::string instructions, std::vector<std::string> levels);
    static SenseQuestion noul(std::string instructions);

    JSONValue json() const;
};
std::string_view rawValue(SenseQuestion::Kind kind);

using SenseQuestionMap = std::map<std::string, SenseQuestion>;

namespace SenseQuestions {
inline constexpr std::size_t maxChoices = 255;
inline constexpr std::size_t maxNoul = 3;
inline constexpr std::string_view actInstructions =
    "Would the reader likely want to do something with this selected text right now, such as add it to a "
    "calendar or reminders, translate it, fix its spelling, look up a word, open a map, or save a contact? "
    "Answer no for ordinary text that needs nothing.";
// "is_" and the key with every character that is neither an ASCII letter nor numeric made "_".
std::string noulQuestionKey(std::string_view candidateKey);
SenseQuestionMap single(const std::vector<SenseCandidate>& candidates,
                        const std::vector<std::string>& noulKeys);
} // namespace SenseQuestions

namespace SenseRequest {
inline constexpr std::size_t maxBodyBytes = 32768;
inline constexpr std::size_t maxQuestions = 6;
// Compact JSON with keys sorted at every level; nothing for no questions, too many, or a body over
// the limit.
std::optional<std::string> body(const std::string& deviceID, const std::string& appVersion,
                                const SenseState& state, const SenseQuestionMap& questions);
} // namespace SenseRequest

} // namespace velmo
