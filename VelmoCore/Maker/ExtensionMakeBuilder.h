#pragma once

// The extension maker's question and the reading of its answer: the instructions, the input text
// (the user's request and, for a change, the current snippet, both fenced as data), the answer
// schema "velmo_extension", and the chain reply -> Verdict -> Decision -> finished snippet with its
// identifier and remaining problems.
//
// Thread contract: constants and pure functions; safe from any thread.

#include "Assistant/ChatGPTClient.h"
#include "Maker/MadeExtensionCheck.h"
#include "Maker/MakerPromptBlocks.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

namespace ExtensionMakeBuilder {

inline constexpr std::size_t maxRequestLength = 400;
inline constexpr std::size_t sampleLimit = 200;
inline constexpr std::size_t maxIntents = 3;
// The current snippet that reaches a question to change it, in characters.
inline constexpr std::size_t maxCurrentSnippet = 5000;

enum class Reason { notExtension, unsafe, forbidden, login, unclear, other };
std::string_view rawValue(Reason reason);

enum class Kind { add, modify, refuse };
std::string_view rawValue(Kind kind);

// What the user asked for: a new extension, or a change to the one whose snippet is `current`.
struct Mode {
    bool modify = false;
    std::string current;

    static Mode add() { return {}; }
    static Mode modifying(std::string current) { return {true, std::move(current)}; }
    friend bool operator==(const Mode&, const Mode&) = default;
};

struct Made {
    std::string snippet;              // without code fences, trimmed
    std::string sample;               // trimmed, at most `sampleLimit` characters
    std::vector<std::string> intents; // known intents, at most `maxIntents`, no repeats
    Kind kind = Kind::add;
    friend bool operator==(const Made&, const Made&) = default;
};

struct Verdict {
    std::optional<Made> made; // set for a made extension
    Reason reason = Reason::other;

    static Verdict madeOne(Made made) { return {std::move(made), Reason::other}; }
    static Verdict refused(Reason reason) { return {std::nullopt, reason}; }
    friend bool operator==(const Verdict&, const Verdict&) = default;
};

struct Decision {
    std::optional<Made> accepted; // set when accepted
    std::string refusal;          // the user's message otherwise

    static Decision accept(Made made) { return {std::move(made), {}}; }
    static Decision refuse(std::string message) { return {std::nullopt, std::move(message)}; }
    friend bool operator==(const Decision&, const Decision&) = default;
};

struct Finalized {
    std::string snippet;
    std::vector<MadeExtensionProblem> problems;
    friend bool operator==(const Finalized&, const Finalized&) = default;
};

const std::string& instructions();
const ChatGPTResponseFormat& responseFormat();
std::string input(std::string_view request, const Mode& mode, const std::vector<std::string>& problems);
std::optional<Verdict> parse(std::string_view reply);
Decision decide(const std::optional<Verdict>& verdict, const Mode& mode);
Finalized finalize(std::string_view snippet, std::string_view identifier);
std::vector<std::string> problems(std::string_view snippet);

} // namespace ExtensionMakeBuilder

} // namespace velmo
