#pragma once

// Recognises the dominant language of a text. The shared recogniser runs the compact language
// detector (CLD2) in process; tests hand the facts a fake. Safe from any thread.

#include <optional>
#include <string>
#include <string_view>

namespace velmo {

struct RecognizedLanguage {
    std::string code;       // BCP 47: "en", "ko", "zh-Hans"
    double probability = 0; // 0 to 1
    friend bool operator==(const RecognizedLanguage&, const RecognizedLanguage&) = default;
};

class LanguageRecognizer {
public:
    virtual ~LanguageRecognizer() = default;
    // The dominant language, or nothing when none was recognised reliably.
    virtual std::optional<RecognizedLanguage> dominantLanguage(std::string_view text) const = 0;

    // The detector's recogniser, made once.
    static const LanguageRecognizer& shared();
    // The BCP 47 tag of a detector language code: "zh" is Simplified Chinese ("zh-Hans"),
    // "zh-Hant" stays, the detector's old codes take their current form ("iw" is "he"), and its
    // unknown language ("un", "xx", "") gives nothing.
    static std::optional<std::string> tagForDetectorCode(std::string_view code);
};

} // namespace velmo
