#pragma once

// Helpers for the sense classifier's tests: hand-made facts, a tagger that names what it is told,
// the shipped evidence engine and a signal or verdict in one line.

#include "Base/Resources.h"
#include "Base/Text.h"
#include "Sense/Classifier/NameTagger.h"
#include "Sense/Classifier/SenseClassifierPatterns.h"
#include "Sense/Classifier/SenseIntentClassifier.h"
#include "Sense/Facts/SenseEvidenceEngine.h"
#include "Sense/Facts/SenseFacts.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmo::SenseTesting {

// Names exactly the stretches it was given; every other text has no names.
class FakeNameTagger final : public NameTagger {
public:
    FakeNameTagger() = default;
    explicit FakeNameTagger(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}
    std::vector<Token> names(std::u16string_view text) const override {
        std::vector<Token> inside;
        for (const Token& token : tokens_)
            if (token.range.end() <= text.size()) inside.push_back(token);
        return inside;
    }

private:
    std::vector<Token> tokens_;
};

// The UTF-16 range of the first occurrence of `part` in `text`.
inline TextRange rangeOf(std::string_view text, std::string_view part) {
    const std::u16string whole = Text::toUTF16(text), wanted = Text::toUTF16(part);
    const std::size_t at = whole.find(wanted);
    return at == std::u16string::npos ? TextRange{0, 0} : TextRange{at, wanted.size()};
}

// Facts that say only what a test sets.
inline SenseFacts facts(std::optional<std::string> language = std::nullopt, double confidence = 0) {
    SenseFacts made;
    made.language = std::move(language);
    made.languageConfidence = confidence;
    return made;
}

inline SenseIntentClassifier::Services services(const NameTagger* tagger, bool preTests = true) {
    SenseIntentClassifier::Services made;
    made.tagger = tagger;
    made.preTests = preTests;
    return made;
}

inline const SenseEvidenceEngine& shippedEngine() {
    static const SenseEvidenceEngine engine = [] {
        const auto bundle = Resources::coreBundle();
        auto loaded =
            bundle ? SenseEvidenceEngine::loadResources(*bundle) : SenseEvidenceEngine::LoadedResources{};
        return SenseEvidenceEngine(loaded.rules, loaded.hypotheses, loaded.locales);
    }();
    return engine;
}

inline const SenseEvidenceEngine& emptyEngine() {
    static const SenseEvidenceEngine engine({}, {}, {});
    return engine;
}

inline SenseSignal signal(std::string kind, std::string text, TextRange range, double coverage,
                          std::optional<bool> validated = std::nullopt,
                          std::optional<double> score = std::nullopt, bool certain = false) {
    return SenseSignal{std::move(kind), std::move(text), range, coverage, validated, score, certain};
}

inline SenseHypothesisScore hypothesis(std::string id, double score, bool certain,
                                       std::vector<std::pair<std::string, double>> items) {
    SenseHypothesisScore made{std::move(id), "", score, certain, {}};
    for (auto& [rule, delta] : items)
        made.items.push_back(SenseEvidenceItem{made.id, rule, "", delta});
    return made;
}

} // namespace velmo::SenseTesting
