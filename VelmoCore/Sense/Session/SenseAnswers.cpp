/*
 * Turns the judge's JSON reply into optional answers. The outer shape is strict: a wrong one gives
 * nothing, and an error text ends the reading early. Inside "answers", each question is read by
 * itself, so a malformed one leaves its own field empty without spoiling the rest. Yes-or-no
 * questions share one reader that tries the accepted forms in a fixed order.
 */
#include "Sense/Session/SenseAnswers.h"

#include "Base/JSON.h"

#include <cmath>

namespace velmo {

namespace {

// A number, with true and false read as 1 and 0.
std::optional<double> number(const JSONValue* value) {
    if (!value) return std::nullopt;
    if (const double* payload = value->numberPayload()) return *payload;
    if (const bool* flag = value->boolPayload()) return *flag ? 1.0 : 0.0;
    return std::nullopt;
}

std::map<std::string, double> probabilities(const JSONValue& answer) {
    std::map<std::string, double> table;
    const JSONValue* member = answer.member("probabilities");
    if (!member || !member->objectPayload()) return table;
    // Entries that are neither numbers nor booleans are left out; the others stay.
    for (const auto& [key, value] : *member->objectPayload())
        if (auto read = number(&value)) table.emplace(key, *read);
    return table;
}

// Tries a direct number, then the table of probabilities, then a boolean decision with its
// confidence, and last the confidence alone. The first form that can be read wins.
std::optional<double> yesProbability(const JSONValue& answer) {
    const JSONValue* direct = answer.member("noul");
    // "probability" is consulted only when "noul" is absent; a "noul" of the wrong type leads on
    // to the table.
    if (!direct) direct = answer.member("probability");
    if (auto value = number(direct)) return value;
    const auto table = probabilities(answer);
    for (const char* key : {"yes", "true", "Yes"})
        if (auto found = table.find(key); found != table.end()) return found->second;
    const JSONValue* decided = answer.member("answer");
    if (!decided || !decided->boolPayload()) decided = answer.member("choice");
    if (decided && decided->boolPayload()) {
        const double confidence = number(answer.member("confidence")).value_or(1.0);
        // Confidence belongs to the decision made, so a "no" is turned round: false with 0.8 gives
        // a yes probability of 0.2. Without a confidence the decision counts as certain, 1 or 0.
        return *decided->boolPayload() ? confidence : 1 - confidence;
    }
    return number(answer.member("confidence"));
}

// The integer part when it fits a 64-bit integer; a count the relay cannot have meant otherwise.
std::optional<std::int64_t> wholePart(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    const double whole = std::trunc(value);
    // Casting a double outside the 64-bit range is undefined. The upper bound is 2^63, which a
    // double holds exactly but the integer type does not, hence >= there and < below.
    if (whole < -9223372036854775808.0 || whole >= 9223372036854775808.0) return std::nullopt;
    return static_cast<std::int64_t>(whole);
}

} // namespace

std::optional<SenseAnswers> SenseAnswers::parse(std::string_view body) {
    if (body.size() > maxReplyBytes) return std::nullopt;
    auto read = JSON::read(body);
    if (!read) return std::nullopt;
    const JSONValue& reply = *read;
    if (!reply.objectPayload()) return std::nullopt;
    SenseAnswers answers;
    // An error text wins even when "answers" is present, and the other fields stay empty.
    if (const JSONValue* error = reply.member("error"); error && error->stringPayload()) {
        answers.error = *error->stringPayload();
        return answers;
    }
    const JSONValue* all = reply.member("answers");
    // An empty "answers" object is accepted and gives a result with no answers.
    if (!all || !all->objectPayload()) return std::nullopt;
    if (const JSONValue* usage = reply.member("usage"); usage && usage->objectPayload())
        if (auto tokens = number(usage->member("input_tokens"))) answers.inputTokens = wholePart(*tokens);
    if (const JSONValue* category = all->member("category"); category && category->objectPayload()) {
        if (const JSONValue* choice = category->member("choice"); choice && choice->stringPayload())
            answers.category = *choice->stringPayload();
        answers.categoryProbabilities = probabilities(*category);
    }
    if (const JSONValue* act = all->member("act"); act && act->objectPayload())
        answers.act = yesProbability(*act);
    if (const JSONValue* action = all->member("action"); action && action->objectPayload()) {
        if (const JSONValue* choice = action->member("choice"); choice && choice->stringPayload())
            answers.action = *choice->stringPayload();
        answers.actionProbabilities = probabilities(*action);
    }
    for (const auto& [key, value] : *all->objectPayload()) {
        // The "is_" questions are open-ended, so they are gathered by prefix; an unreadable one
        // gets no entry rather than a zero.
        if (!key.starts_with("is_") || !value.objectPayload()) continue;
        if (auto yes = yesProbability(value)) answers.noul[key] = *yes;
    }
    return answers;
}

} // namespace velmo
