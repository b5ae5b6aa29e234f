#pragma once
// One decided sense case as a value, and its JSON object as the live debug file holds it.
// Characters are counted as user-perceived characters wherever a text is clipped. Pure.
#include "Base/JSONValue.h"
#include "Base/Time.h"
#include "Sense/Classifier/SenseIntentReport.h"
#include "Sense/Facts/SenseFacts.h"
#include "Sense/Facts/SenseVerdict.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

struct SenseChatGPTInfo {
    bool sent = false;
    std::optional<std::string> intent;
    std::optional<double> confidence;
    std::optional<std::int64_t> ms;
    std::optional<std::string> why;
    std::optional<std::string> summary;
    friend bool operator==(const SenseChatGPTInfo&, const SenseChatGPTInfo&) = default;
    JSONValue json() const;
};

struct SenseActionPickInfo {
    std::string intent;
    std::optional<std::string> chosen;
    std::string via; // "intents", "fallback" or "none"
    std::vector<std::string> storeCandidates;
    friend bool operator==(const SenseActionPickInfo&, const SenseActionPickInfo&) = default;

    // From the classifier's pick; `chosen` defaults to the pick's action.
    static SenseActionPickInfo from(const SenseActionPick& pick, std::optional<std::string> chosen);
    JSONValue json() const;
};

struct SenseCirclesInfo {
    std::int64_t count = 0;
    std::string layout;
    std::vector<std::string> intents;
    friend bool operator==(const SenseCirclesInfo&, const SenseCirclesInfo&) = default;
    JSONValue json() const;
    // "intentCircles: 3 (orbit)".
    std::string line() const;
};

struct SenseCaseRecord {
    static constexpr std::size_t maxTextLength = 600;

    Time::SystemTime date;
    std::string app;
    std::string text; // whole; clipped only where written
    std::vector<SenseSignal> signals;
    std::vector<SenseIntentMatch> intents;
    std::string decision;
    std::vector<std::string> actions;
    std::string reason;
    std::int64_t ms = 0;
    std::vector<SenseVerdict> verdicts;
    std::string signature;
    std::optional<std::string> intent;
    std::optional<SenseChatGPTInfo> chatgpt;
    std::optional<SenseActionPickInfo> actionPick;
    std::optional<SenseCirclesInfo> circles;
    std::optional<std::string> session;
    // The sensitive findings of `text` (UTF-16 ranges). When there are any, the text is only ever
    // written masked, and no signal or chunk text that overlaps one of them is written.
    std::vector<SenseFacts::Sensitive> sensitive;

    // The text as it may be written: masked when sensitive, clipped to 600 characters.
    std::string writableText() const;
    // Whether a UTF-16 range of `text` touches a sensitive finding.
    bool overlapsSensitive(const TextRange& range) const;
    // The verdicts' JSON, texts included only when `includeText` and clear of sensitive findings.
    JSONValue::Array hypothesesJSON(bool includeText) const;

    // Eleven keys always, plus "chatgpt", "actionPick" and "intentCircles" when present.
    JSONValue json() const;

    static std::string clip(std::string_view text, std::size_t max);
    JSONValue::Array signalsJSON() const;
    static JSONValue::Array intentsJSON(const std::vector<SenseIntentMatch>& intents);
    // Compact, sorted keys, "/" unescaped; nothing when a number is not finite.
    static std::optional<std::string> line(const JSONValue& json);
};

// Rounded half away from zero to `decimals` places.
double senseRounded(double value, int decimals);

} // namespace velmo
