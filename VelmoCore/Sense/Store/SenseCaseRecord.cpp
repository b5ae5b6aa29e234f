#include "Sense/Store/SenseCaseRecord.h"

#include "Base/JSON.h"
#include "Base/Text.h"
#include "Sense/Facts/SenseStageZero.h"

#include <cmath>

namespace velmo {

namespace {

bool allFinite(const JSONValue& value) {
    if (const double* number = value.numberPayload()) return std::isfinite(*number);
    if (const auto* array = value.arrayPayload()) {
        for (const auto& item : *array)
            if (!allFinite(item)) return false;
    } else if (const auto* object = value.objectPayload()) {
        for (const auto& [key, item] : *object)
            if (!allFinite(item)) return false;
    }
    return true;
}

} // namespace

double senseRounded(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

JSONValue SenseChatGPTInfo::json() const {
    JSONValue::Object object{{"sent", sent}};
    if (intent) object["intent"] = *intent;
    if (confidence) object["confidence"] = senseRounded(*confidence, 2);
    if (ms) object["ms"] = static_cast<double>(*ms);
    if (why) object["why"] = SenseCaseRecord::clip(*why, 300);
    if (summary) object["summary"] = *summary;
    return object;
}

SenseActionPickInfo SenseActionPickInfo::from(const SenseActionPick& pick,
                                              std::optional<std::string> chosen) {
    static constexpr const char* vias[] = {"intents", "fallback", "none"};
    return {pick.intent, chosen ? std::move(chosen) : pick.actionID, vias[static_cast<int>(pick.via)],
            pick.storeCandidates};
}

JSONValue SenseActionPickInfo::json() const {
    return JSONValue::Object{{"intent", intent},
                             {"chosen", chosen ? JSONValue(*chosen) : JSONValue::null()},
                             {"via", via},
                             {"storeCandidates", JSONValue::strings(storeCandidates)}};
}

JSONValue SenseCirclesInfo::json() const {
    return JSONValue::Object{
        {"count", static_cast<double>(count)}, {"layout", layout}, {"intents", JSONValue::strings(intents)}};
}

std::string SenseCirclesInfo::line() const {
    return "intentCircles: " + std::to_string(count) + " (" + layout + ")";
}

std::string SenseCaseRecord::clip(std::string_view text, std::size_t max) {
    return Text::graphemePrefix(text, max);
}

std::string SenseCaseRecord::writableText() const {
    return clip(sensitive.empty() ? text : SenseGuard::mask(text, sensitive), maxTextLength);
}

bool SenseCaseRecord::overlapsSensitive(const TextRange& range) const {
    for (const auto& item : sensitive)
        if (range.location < item.range.end() && item.range.location < range.end()) return true;
    return false;
}

JSONValue::Array SenseCaseRecord::hypothesesJSON(bool includeText) const {
    JSONValue::Array list;
    for (const auto& verdict : verdicts)
        list.push_back(verdict.json(includeText && !overlapsSensitive(verdict.range)));
    return list;
}

JSONValue::Array SenseCaseRecord::signalsJSON() const {
    JSONValue::Array list;
    for (const auto& signal : signals) {
        JSONValue::Object object{
            {"kind", signal.kind},
            {"coverage", senseRounded(signal.coverage, 3)},
            {"validated", signal.validated ? JSONValue(*signal.validated) : JSONValue::null()}};
        if (!overlapsSensitive(signal.range)) object["text"] = clip(signal.text, 200);
        list.emplace_back(std::move(object));
    }
    return list;
}

JSONValue::Array SenseCaseRecord::intentsJSON(const std::vector<SenseIntentMatch>& intents) {
    JSONValue::Array list;
    for (const auto& match : intents)
        list.emplace_back(JSONValue::Object{{"intent", std::string(rawValue(match.intent))},
                                            {"certainty", std::string(rawValue(match.certainty))},
                                            {"evidence", match.evidence}});
    return list;
}

JSONValue SenseCaseRecord::json() const {
    JSONValue::Object object{
        {"ts", Time::iso8601(date)},
        {"app", app},
        {"text", writableText()},
        {"signals", signalsJSON()},
        {"intents", intentsJSON(intents)},
        {"decision", decision},
        {"actions", JSONValue::strings(actions)},
        {"reason", reason},
        {"ms", static_cast<double>(ms)},
        {"finderDot", decision == "certainNoAction" || decision == "chatgptMissing"},
        {"hypotheses", hypothesesJSON(true)},
    };
    if (chatgpt) object["chatgpt"] = chatgpt->json();
    if (actionPick) object["actionPick"] = actionPick->json();
    if (circles) object["intentCircles"] = circles->json();
    return object;
}

std::optional<std::string> SenseCaseRecord::line(const JSONValue& json) {
    if (!allFinite(json)) return std::nullopt;
    return JSON::write(json, {.pretty = false, .sortedKeys = true, .escapeSlashes = false});
}

} // namespace velmo
