#pragma once
// The assistant-service judge of a selection's intent: whether a selection may be shown to it,
// its fixed instructions, the input for one selection with a one-line summary, and the reader of
// its reply. Nothing sends these yet; the exchange itself belongs to the assistant client. Pure
// apart from reading the intent catalogue.
#include "Sense/Classifier/SenseIntentCatalog.h"
#include "Sense/Classifier/SenseIntentReport.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

struct ChatGPTAnswer {
    struct NewIntent {
        std::string id;
        std::string ko;
        std::string en;
        friend bool operator==(const NewIntent&, const NewIntent&) = default;
    };
    static constexpr double minConfidence = 0.7;

    std::string intent; // an identifier or "none"
    double confidence = 0;
    std::vector<std::string> alsoPossible;
    std::string why;
    std::optional<NewIntent> newIntent;
    friend bool operator==(const ChatGPTAnswer&, const ChatGPTAnswer&) = default;

    bool isConfident() const { return intent != "none" && confidence >= minConfidence; }
};

namespace SenseChatGPT {
inline constexpr std::size_t maxTextLength = 600;

bool shouldSend(std::string_view text, bool guarded, const SenseIntentReport& report);
const std::string& judgeInstructions();
// `intents` is the catalogue, built-in entries first; the shared catalogue when absent.
std::string judgeInput(std::string_view text, const SenseIntentReport& report,
                       const std::optional<std::vector<SenseIntentInfo>>& intents = std::nullopt);
std::string judgeSummary(std::string_view text, const SenseIntentReport& report,
                         const std::optional<std::vector<SenseIntentInfo>>& intents = std::nullopt);
// Nothing when the reply holds no JSON object with an intent text. `validIDs` absent: every
// identifier of the shared catalogue.
std::optional<ChatGPTAnswer> parseAnswer(std::string_view reply,
                                         const std::optional<std::set<std::string>>& validIDs = std::nullopt);
} // namespace SenseChatGPT

} // namespace velmo
