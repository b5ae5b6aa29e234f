#include "Sense/Facts/LanguageRecognizer.h"

#include "Base/ProgramModule.h"

namespace velmo {

namespace {

// Real words of a language score well above this per kilobyte of text, even in a short phrase;
// random letters that the detector still gives a language to score well below it.
constexpr double minimumScore = 800;

// Stands in for the detector when its module cannot be loaded.
class NoRecognizer final : public LanguageRecognizer {
public:
    std::optional<RecognizedLanguage> dominantLanguage(std::string_view) const override {
        return std::nullopt;
    }
};

} // namespace

Expected<DetectorRecognizer, LanguageModuleError>
DetectorRecognizer::load(const std::filesystem::path& path) {
    auto entry = ProgramModule::entry(path, LanguageModule::entryName);
    if (!entry) return unexpected(LanguageModuleError{entry.error()});
    return DetectorRecognizer(reinterpret_cast<VelmoLanguageFunction>(*entry));
}

std::optional<RecognizedLanguage> DetectorRecognizer::dominantLanguage(std::string_view text) const {
    if (text.empty()) return std::nullopt;
    // Plain text and no hints; the caller hands well-formed UTF-8, as the detector requires.
    VelmoLanguageSummary summary{};
    function_(text.data(), text.size(), &summary);
    // The detector names some language for almost any run of letters, gibberish included, with
    // a high percentage. A guess it calls unreliable, or one whose text fits the language's
    // model only weakly (its score per kilobyte, far below that of real words), is no language.
    if (!summary.reliable || (summary.leads && summary.score < minimumScore)) return std::nullopt;
    std::optional<std::string> tag = tagForDetectorCode(summary.code ? summary.code : "");
    if (!tag) return std::nullopt;
    double probability = 0;
    if (summary.leads) probability = summary.percent / 100.0;
    return RecognizedLanguage{*tag, probability};
}

const LanguageRecognizer& LanguageRecognizer::shared() {
    static const auto detector = ProgramModule::loadBesideProgram<DetectorRecognizer, LanguageModuleError>(
        LanguageModule::fileName, &DetectorRecognizer::load, "언어 감지 모듈을 열지 못함: ", "sense");
    static const NoRecognizer none;
    if (detector) return *detector;
    return none;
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
