#pragma once

// Recognises the dominant language of a text. The shared recogniser runs the compact language
// detector (CLD2) in process, through the language module (Sense/Facts/LanguageModule.h) loaded
// with the dynamic loader on first use; a module that cannot be loaded is an error value, never the
// end of the program: no text then has a recognised language, and the reason is logged once. Tests
// hand the facts a fake. Safe from any thread.

#include "Base/Expected.h"
#include "Sense/Facts/LanguageModule.h"

#include <filesystem>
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

    // The detector's recogniser beside the running program, loaded on the first call only.
    static const LanguageRecognizer& shared();
    // The BCP 47 tag of a detector language code: "zh" is Simplified Chinese ("zh-Hans"),
    // "zh-Hant" stays, the detector's old codes take their current form ("iw" is "he"), and its
    // unknown language ("un", "xx", "") gives nothing.
    static std::optional<std::string> tagForDetectorCode(std::string_view code);
};

struct LanguageModuleError {
    // The module's path and the loader's own words.
    std::string message;
};

// The detector's recogniser over the language module.
class DetectorRecognizer final : public LanguageRecognizer {
public:
    // Loads the module at `path` (kept loaded for the life of the process) and finds its entry.
    static Expected<DetectorRecognizer, LanguageModuleError> load(const std::filesystem::path& path);

    std::optional<RecognizedLanguage> dominantLanguage(std::string_view text) const override;

private:
    explicit DetectorRecognizer(VelmoLanguageFunction function) : function_(function) {}

    VelmoLanguageFunction function_;
};

} // namespace velmo
