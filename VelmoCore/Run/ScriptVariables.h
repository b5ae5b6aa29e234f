#pragma once

// The input of every extension action that does not run as JavaScript, and the named text
// variables made from it: as "{durador name}" placeholders in script and template text, as
// DURADOR_ environment variables for shell scripts, and by name.
//
// Thread contract: plain values and pure functions; safe from any thread.

#include "Extension/JSInvocation.h"
#include "Run/ActionMatch.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmo {

class SelectionContext;

struct ScriptInput {
    // The match is the one input every action has; the rest is filled in as known.
    explicit ScriptInput(ActionMatch match) : match(std::move(match)) {}

    ActionMatch match;
    std::optional<std::string> html;
    std::optional<std::string> appBundleID;
    std::optional<std::string> appName;
    // The front browser page; filled only for actions that refer to it.
    std::optional<std::string> browserURL;
    std::optional<std::string> browserTitle;
    // The modifier keys held when the action started, in the event flags' bit layout (Option is
    // bit 19).
    std::uint64_t modifierFlags = 0;
    // The web links detected in the selection, in order.
    std::vector<std::string> urls;
    std::string extensionIdentifier;
    std::optional<std::string> actionIdentifier;
    // The extension's option values by option identifier, secrets included.
    std::map<std::string, std::string> options;
};

namespace ScriptVariables {

// Variable name (lower case, single blanks) to value.
using Values = std::map<std::string, std::string>;

// HTML above this many UTF-8 bytes is not converted ("html" and "markdown" stay empty).
inline constexpr std::size_t htmlConversionLimit = 1'000'000;

// The fourteen fixed variables and one "option <identifier in lower case>" per option.
Values values(const ScriptInput& input);
// What a JavaScript action gets: from the input's match, HTML, application, browser page and
// modifier keys, and from what the context detected and allows; the input's own links and options
// are not read (`options` is the one option map scripts see), nor the context's text, HTML and
// application.
JSInvocation invocation(const ScriptInput& input, const SelectionContext& context,
                        std::map<std::string, OptionValue> options);
// The environment of a shell script from the input's own variables.
Values environment(const ScriptInput& input);
// "DURADOR_" and the name in upper case with blanks as "_" for every variable that is not an
// option's; then "DURADOR_OPTION_" and each option's identifier in upper case, from the input,
// which win on a clash.
Values environment(const ScriptInput& input, const Values& values);

// Every "{durador name}" placeholder (the opener in any letter case, the name folded) whose name
// the map holds is replaced by its value passed through `escape`; unknown and unfinished
// placeholders stay as written, and inserted values are never scanned again.
std::string substitute(std::string_view text, const Values& values,
                       const std::function<std::string(const std::string&)>& escape);
// The value of a variable (name folded); empty when the map lacks it.
std::string lookup(std::string_view name, const Values& values);

// Safe inside a double-quoted AppleScript string literal.
std::string appleScriptEscaped(std::string_view text);
// Whether a script or template text asks for the front browser page, so that it is only fetched
// for actions that use it.
bool referencesBrowser(std::string_view text);

} // namespace ScriptVariables

// The text percent-encoded for a URL query: only ASCII letters, digits and ! $ ' ( ) * , - . / :
// ; @ _ ~ stay; every other byte of its UTF-8 is "%" and two upper-case hexadecimal digits.
std::string zubURLEncoded(std::string_view text);

} // namespace velmo
