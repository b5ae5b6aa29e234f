#pragma once

// Whether a snippet written by the assistant for the extension maker may be used: the problems
// found in it, each with an English text (fed back to the assistant) and a localised one (shown to
// the user). A made snippet is one small extension with exactly one url, key-combination or
// sandboxed JavaScript action, a name, an identifier and an icon that is no file.
//
// The snippet comes from outside: it is checked only up to `maxCharacters`, and every regular
// expression search is limited in time.
//
// Thread contract: pure functions; safe from any thread.

#include "Extension/ConfigValue.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

struct MadeExtensionProblem {
    enum class Kind {
        forbidden,         // `text`: a forbidden word, call or key
        actionCount,       // `count`: the number of actions found
        kindNotAllowed,    // `text`: the action kind
        missing,           // `text`: the header key
        notExtension,      // the text is no snippet
        tooLong,           // more than `maxCharacters`
        script,            // a shell script or AppleScript
        iconFile,          // the icon names a file
        url,               // a url that is not https or has no place for the selected text
        identifierChanged, // a modification changed the extension's identifier
    };
    Kind kind = Kind::notExtension;
    std::string text;
    std::int64_t count = 0;

    static MadeExtensionProblem forbidden(std::string text) { return {Kind::forbidden, std::move(text), 0}; }
    static MadeExtensionProblem actionCount(std::int64_t count) { return {Kind::actionCount, {}, count}; }
    static MadeExtensionProblem kindNotAllowed(std::string kind) {
        return {Kind::kindNotAllowed, std::move(kind), 0};
    }
    static MadeExtensionProblem missing(std::string key) { return {Kind::missing, std::move(key), 0}; }
    static MadeExtensionProblem of(Kind kind) { return {kind, {}, 0}; }

    std::string english() const;
    std::string localized() const;
    // "make.invalid" with the localised text of the first problem, or of `notExtension` when the
    // list is empty.
    static std::string message(const std::vector<MadeExtensionProblem>& problems);

    friend bool operator==(const MadeExtensionProblem&, const MadeExtensionProblem&) = default;
};

namespace MadeExtensionCheck {

// The longest snippet, in characters, that is checked at all.
inline constexpr std::size_t maxCharacters = 5000;

// Empty when the snippet may be used. Too long, not a snippet, an interpreter line or a script
// snippet end the check with that problem alone; otherwise every problem found, in a fixed order.
std::vector<MadeExtensionProblem> problems(std::string_view snippet);

// Every "url" value with a text in the configuration, at any depth, in document order (keys in
// ascending order within a dictionary).
std::vector<std::string> urlValues(const ConfigValue& config);
// Every key of the configuration at any depth, lower-cased and stripped of all but letters and
// digits.
std::vector<std::string> normalizedKeys(const ConfigValue& config);
// The key lower-cased and stripped of all but letters and digits.
std::string normalizedKey(std::string_view key);
// The text with "***" and "{durador text}" (in any letter case) standing for the selected text
// replaced by "q", as a URL is read to test it.
std::string withSampleQuery(std::string_view urlTemplate);

} // namespace MadeExtensionCheck

} // namespace velmo
