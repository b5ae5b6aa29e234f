/*
 * Builds the judge's question set and packs it with the selection's state into a JSON request
 * body. SenseQuestions::single() makes three fixed questions and up to three yes-or-no style ones
 * about named candidates, and SenseRequest::body() turns the map into JSON through
 * SenseQuestion::json(). The two limits fit together: 3 fixed questions plus maxNoul give 6, which
 * is exactly maxQuestions, so raising maxNoul alone could make body() refuse the request.
 */
#include "Sense/Session/SenseQuestions.h"

#include "Base/JSON.h"
#include "Base/Text.h"
#include "Sense/Session/SenseCategories.h"

#include <algorithm>
#include <cmath>

namespace velmo {

// These strings go into the request as the question's "type", so changing one changes what the
// judge receives.
std::string_view rawValue(SenseQuestion::Kind kind) {
    switch (kind) {
    case SenseQuestion::Kind::choice:
        return "choice";
    case SenseQuestion::Kind::score:
        return "score";
    case SenseQuestion::Kind::noul:
        return "noul";
    }
    return "noul";
}

SenseQuestion SenseQuestion::choice(std::string instructions, std::map<std::string, std::string> choices) {
    return {Kind::choice, std::move(instructions), std::move(choices), std::nullopt};
}

SenseQuestion SenseQuestion::score(std::string instructions, std::vector<std::string> levels) {
    return {Kind::score, std::move(instructions), std::nullopt, std::move(levels)};
}

SenseQuestion SenseQuestion::noul(std::string instructions) {
    return {Kind::noul, std::move(instructions), std::nullopt, std::nullopt};
}

// Choices and levels share the field "criteria": choices become an object from key to description,
// levels an array in which the order is kept. The factories fill at most one of the two, and a
// noul question has no "criteria" at all.
JSONValue SenseQuestion::json() const {
    JSONValue::Object object{{"type", std::string(rawValue(kind))}, {"instructions", instructions}};
    if (choices) {
        JSONValue::Object criteria;
        for (const auto& [key, description] : *choices)
            criteria.emplace(key, description);
        object["criteria"] = std::move(criteria);
    }
    if (levels) {
        JSONValue::Array criteria;
        for (const auto& level : *levels)
            criteria.emplace_back(level);
        object["criteria"] = std::move(criteria);
    }
    return object;
}

std::string SenseQuestions::noulQuestionKey(std::string_view candidateKey) {
    std::string key = "is_";
    for (char32_t c : Text::codePoints(candidateKey)) {
        // The range test must precede the cast, because narrowing to char drops the high bits:
        // U+0141 would become 0x41 and pass as the letter A. Digits are kept by the numeric test,
        // so "builtin.look-up2" gives "is_builtin_look_up2".
        const bool keep = (c < 0x80 && Text::isASCIILetter(static_cast<char>(c))) || Text::hasNumericType(c);
        key += keep ? Text::fromCodePoint(c) : std::string("_");
    }
    return key;
}

SenseQuestionMap SenseQuestions::single(const std::vector<SenseCandidate>& candidates,
                                        const std::vector<std::string>& noulKeys) {
    std::map<std::string, std::string> actions;
    // Stops at 254 candidates so that "none" still fits within the 255 choices.
    for (std::size_t i = 0; i < candidates.size() && i < maxChoices - 1; ++i)
        actions.emplace(candidates[i].key, candidates[i].description); // a repeated key keeps the first
    // Assignment rather than emplace, so this description holds even if a candidate has the key
    // "none".
    actions["none"] = "Nothing clearly helps with this selected text";
    std::map<std::string, std::string> categories;
    for (const auto& category : SenseCategories::all)
        categories.emplace(category.key, category.description);

    SenseQuestionMap questions;
    questions["category"] = SenseQuestion::choice(
        "Which kind of action would most help with this selected text?", std::move(categories));
    questions["act"] = SenseQuestion::noul(std::string(actInstructions));
    questions["action"] = SenseQuestion::choice(
        "Which single action would most help with this selected text?", std::move(actions));
    // The limit counts positions in `noulKeys`, not questions made: a key without a candidate uses
    // up one of the three places. The search covers the full candidate list, including entries
    // past the 254 offered above.
    for (std::size_t i = 0; i < noulKeys.size() && i < maxNoul; ++i) {
        const auto found =
            std::find_if(candidates.begin(), candidates.end(),
                         [&](const SenseCandidate& candidate) { return candidate.key == noulKeys[i]; });
        if (found == candidates.end()) continue;
        // The "is_" prefix keeps these keys apart from "category", "act" and "action".
        questions[noulQuestionKey(found->key)] = SenseQuestion::noul(
            "Is \u201C" + found->description + "\u201D the right action for this selected text?");
    }
    return questions;
}

// Gives nothing instead of a shortened body, so a caller has either the complete request or none.
std::optional<std::string> SenseRequest::body(const std::string& deviceID, const std::string& appVersion,
                                              const SenseState& state, const SenseQuestionMap& questions) {
    if (questions.empty() || questions.size() > maxQuestions) return std::nullopt;
    // JSON has no spelling for these; the snapshot cannot be encoded.
    if (!std::isfinite(state.selection.languageConfidence)) return std::nullopt;
    JSONValue::Object questionObjects;
    for (const auto& [key, question] : questions)
        questionObjects.emplace(key, question.json());
    const JSONValue top = JSONValue::Object{{"device_id", deviceID},
                                            {"app_version", appVersion},
                                            {"state", state.json()},
                                            {"questions", std::move(questionObjects)}};
    std::string body = JSON::write(top, {.pretty = false, .sortedKeys = true, .escapeSlashes = false});
    // The limit applies to the encoded text in bytes, so escapes and multi-byte characters count
    // in full. A body of exactly 32768 bytes still passes.
    if (body.size() > maxBodyBytes) return std::nullopt;
    return body;
}

} // namespace velmo
