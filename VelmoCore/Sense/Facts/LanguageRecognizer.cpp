#include "Sense/Facts/LanguageRecognizer.h"

#include <cld2/public/compact_lang_det.h>

namespace velmo {

namespace {

// Real words of a language score well above this per kilobyte of text, even in a short phrase;
// random letters that the detector still gives a language to score well below it.
constexpr double minimumScore = 800;

class DetectorRecognizer final : public LanguageRecognizer {
public:
    std::optional<RecognizedLanguage> dominantLanguage(std::string_view text) const override {
        if (text.empty()) return std::nullopt;
        CLD2::Language languages[3];
        int percents[3];
        double scores[3];
        int bytes = 0;
        bool reliable = false;
        int validBytes = 0;
        CLD2::CLDHints hints = {nullptr, nullptr, 0, CLD2::UNKNOWN_LANGUAGE};
        // Plain text and no hints; the caller hands well-formed UTF-8, as the detector requires.
        const CLD2::Language language = CLD2::ExtDetectLanguageSummaryCheckUTF8(
            text.data(), static_cast<int>(text.size()), true, &hints, 0, languages, percents, scores, nullptr,
            &bytes, &reliable, &validBytes);
        // The detector names some language for almost any run of letters, gibberish included, with
        // a high percentage. A guess it calls unreliable, or one whose text fits the language's
        // model only weakly (its score per kilobyte, far below that of real words), is no language.
        if (!reliable || (languages[0] == language && scores[0] < minimumScore)) return std::nullopt;
        std::optional<std::string> tag = tagForDetectorCode(CLD2::LanguageCode(language));
        if (!tag) return std::nullopt;
        double probability = 0;
        if (languages[0] == language) probability = percents[0] / 100.0;
        return RecognizedLanguage{*tag, probability};
    }
};

} // namespace

const LanguageRecognizer& LanguageRecognizer::shared() {
    static const DetectorRecognizer recognizer;
    return recognizer;
}

std::optional<std::string> LanguageRecognizer::tagForDetectorCode(std::string_view code) {
    if (code.empty() || code == "un" || code == "xx" || code == "xxx") return std::nullopt;
    if (code == "zh") return std::string("zh-Hans");
    if (code == "iw") return std::string("he");
    if (code == "jw") return std::string("jv");
    if (code == "in") return std::string("id");
    return std::string(code);
}

} // namespace velmo
