#pragma once

// Two more question builders beside the extension make builder: the sense builder asks for a
// snippet that does what the user wants with a selected text and validates snippets (the first
// stage of the maker's problem list), and the search builder asks for a search extension for one
// named site and checks that its one url searches that site.
//
// Problems are English texts meant to be fed back to the assistant.
//
// Thread contract: pure functions and constant texts; safe from any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

namespace SenseExtensionBuilder {

// The selected text that reaches a question, in characters.
inline constexpr std::size_t maxSelection = 300;

const std::string& instructions();
std::string input(std::string_view selection, std::string_view intent, std::string_view want,
                  const std::vector<std::string>& problems);
// The reply without its code fences; nothing when empty.
std::optional<std::string> extractSnippet(std::string_view reply);
// Empty when the snippet is fine.
std::vector<std::string> validate(std::string_view snippet);
// The header's "name" text, untrimmed; nothing when the snippet does not parse or has none.
std::optional<std::string> displayName(std::string_view snippet);

} // namespace SenseExtensionBuilder

namespace SearchExtensionBuilder {

inline constexpr std::string_view intentID = "lookup";
// The site text that reaches a question, in characters.
inline constexpr std::size_t maxSite = 80;

enum class Reason { notSearch, noSearch, login, unsafe, other };
std::string_view rawValue(Reason reason);

struct Verdict {
    enum class Kind { snippet, refused };
    Kind kind = Kind::refused;
    std::string snippet;
    Reason reason = Reason::other;

    static Verdict made(std::string snippet) { return {Kind::snippet, std::move(snippet), Reason::other}; }
    static Verdict refused(Reason reason) { return {Kind::refused, {}, reason}; }
    friend bool operator==(const Verdict&, const Verdict&) = default;
};

const std::string& instructions();
std::string input(std::string_view site);
std::optional<Verdict> parse(std::string_view reply);
// Empty when the snippet's one https url searches the requested site.
std::vector<std::string> problems(std::string_view snippet, std::string_view site);
// Whether the url host (lower case) belongs to the site the user named.
bool hostMatches(std::string_view host, std::string_view url, std::string_view site);

} // namespace SearchExtensionBuilder

} // namespace velmo
