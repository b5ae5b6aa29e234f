#include "Sense/Store/SenseProposals.h"

#include "Base/JSON.h"
#include "Base/Text.h"

#include <array>

namespace velmo {

namespace {
constexpr std::array<std::string_view, 3> proposalKindNames{"intent", "rule", "habit"};
constexpr std::array<std::string_view, 3> proposalStatusNames{"open", "accepted", "dismissed"};

std::string proposalJSON(const JSONValue& value) {
    return JSON::write(value, {.pretty = false, .sortedKeys = true, .escapeSlashes = false});
}

const std::string* proposalText(const JSONValue& object, const std::string& name) {
    const JSONValue* member = object.member(name);
    return member ? member->stringPayload() : nullptr;
}

std::optional<JSONValue> proposalObject(std::string_view payload) {
    auto document = JSON::read(payload);
    if (!document || !document->objectPayload()) return std::nullopt;
    return std::move(*document);
}
} // namespace

std::string_view rawValue(SenseProposalKind kind) {
    return proposalKindNames[static_cast<std::size_t>(kind)];
}
std::optional<SenseProposalKind> senseProposalKindFromRaw(std::string_view raw) {
    for (std::size_t i = 0; i < proposalKindNames.size(); ++i)
        if (proposalKindNames[i] == raw) return static_cast<SenseProposalKind>(i);
    return std::nullopt;
}
std::string_view rawValue(SenseProposalStatus status) {
    return proposalStatusNames[static_cast<std::size_t>(status)];
}
std::optional<SenseProposalStatus> senseProposalStatusFromRaw(std::string_view raw) {
    for (std::size_t i = 0; i < proposalStatusNames.size(); ++i)
        if (proposalStatusNames[i] == raw) return static_cast<SenseProposalStatus>(i);
    return std::nullopt;
}

namespace SenseProposals {

namespace {
// The first character of a piece in the other case; the rest unchanged.
std::string pieceWithFirst(const std::string& piece, bool upper) {
    std::u32string characters = Text::codePoints(piece);
    if (characters.empty()) return piece;
    std::string first = Text::fromCodePoint(characters.front());
    std::string rest;
    for (std::size_t i = 1; i < characters.size(); ++i)
        rest += Text::fromCodePoint(characters[i]);
    return (upper ? Text::uppercased(first) : Text::lowercased(first)) + rest;
}
} // namespace

std::optional<std::string> intentID(std::string_view name) {
    std::string trimmed = Text::trimmed(name, Text::Whitespace::spacesAndTabs);
    std::vector<std::string> pieces;
    std::string current;
    for (char c : trimmed) {
        if (c == '_' || c == '-' || c == ' ') {
            if (!current.empty()) pieces.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) pieces.push_back(std::move(current));
    if (pieces.empty()) return std::nullopt;
    std::string result;
    for (std::size_t i = 0; i < pieces.size(); ++i)
        result += pieceWithFirst(pieces[i], i > 0);
    if (!SenseIntentCatalog::isValidID(result)) return std::nullopt;
    return result;
}

std::string intentPayload(const std::string& id, const std::string& ko, const std::string& en,
                          const std::optional<std::string>& symbol) {
    return proposalJSON(JSONValue::Object{{"id", id},
                                          {"ko", ko},
                                          {"en", en},
                                          {"group", "learned"},
                                          {"symbol", symbol ? JSONValue(*symbol) : JSONValue::null()}});
}

std::string rulePayload(const SenseRule& rule) {
    JSONValue::Object object{{"id", rule.id},
                             {"hypothesis", rule.hypothesis},
                             {"check", rule.check},
                             {"description", rule.description},
                             {"weight", rule.baseWeight}};
    if (!rule.words.empty()) {
        JSONValue::Array words;
        for (const std::string& word : rule.words)
            words.emplace_back(word);
        object["words"] = std::move(words);
    }
    if (rule.pattern) object["pattern"] = *rule.pattern;
    return proposalJSON(object);
}

std::string habitKey(const SenseSignature& signature, const std::string& actionID) {
    return signature.key + "\u2192" + actionID;
}

std::string habitPayload(const SenseSignature& signature, const std::string& actionID) {
    return proposalJSON(
        JSONValue::Object{{"app", signature.app}, {"signature", signature.key}, {"action", actionID}});
}

std::optional<SenseIntentInfo> intent(std::string_view payload) {
    auto object = proposalObject(payload);
    if (!object) return std::nullopt;
    const std::string* id = proposalText(*object, "id");
    const std::string* ko = proposalText(*object, "ko");
    const std::string* en = proposalText(*object, "en");
    if (!id || !ko || !en) return std::nullopt;
    const std::string* group = proposalText(*object, "group");
    const std::string* symbol = proposalText(*object, "symbol");
    SenseIntentInfo info;
    info.id = *id;
    info.ko = *ko;
    info.en = *en;
    info.group = group ? *group : "learned";
    if (symbol) info.symbol = *symbol;
    info.source = "learned";
    return info;
}

std::optional<SenseRule> rule(std::string_view payload, const std::string& source) {
    auto object = proposalObject(payload);
    if (!object) return std::nullopt;
    const std::string* id = proposalText(*object, "id");
    const std::string* hypothesis = proposalText(*object, "hypothesis");
    const std::string* check = proposalText(*object, "check");
    const JSONValue* weight = object->member("weight");
    if (!id || !hypothesis || !check || !weight || !weight->numberPayload()) return std::nullopt;
    SenseRule rule;
    rule.id = *id;
    rule.hypothesis = *hypothesis;
    rule.check = *check;
    const std::string* description = proposalText(*object, "description");
    rule.description = description ? *description : *id;
    rule.readOptionalParameters(*object);
    rule.kind = *check == "cue" ? SenseRuleKind::cue : SenseRuleKind::format;
    rule.baseWeight = *weight->numberPayload();
    rule.weight = rule.baseWeight;
    rule.enabled = true;
    rule.source = source == "default" ? "learned" : source;
    return rule;
}

} // namespace SenseProposals

} // namespace velmo
