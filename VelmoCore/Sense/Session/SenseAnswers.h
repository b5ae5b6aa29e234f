#pragma once
// The remote judge's reply, read leniently: every answer is optional, a yes-or-no answer may come
// in several forms, and members of the wrong type are skipped. Pure.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace velmo {

struct SenseAnswers {
    static constexpr std::size_t maxReplyBytes = 262144;

    std::optional<std::string> category;
    std::map<std::string, double> categoryProbabilities;
    std::optional<double> act;
    std::optional<std::string> action;
    std::map<std::string, double> actionProbabilities;
    std::map<std::string, double> noul; // by the whole question key, "is_" included
    std::optional<std::int64_t> inputTokens;
    std::optional<std::string> error;
    friend bool operator==(const SenseAnswers&, const SenseAnswers&) = default;

    // Nothing for a reply over `maxReplyBytes`, not JSON, not an object, or without an "answers"
    // object and no "error" text. Never throws.
    static std::optional<SenseAnswers> parse(std::string_view body);
};

} // namespace velmo
