/*
 * Tests a snippet against a fixed series of rules and gathers a MadeExtensionProblem for each
 * breach. problems starts with the tests that end the check at once: length, parsing, interpreter
 * lines and script kinds. It then searches the lower-cased text for words and calls, and the
 * parsed configuration for keys, action kinds, required entries, icon and URLs. The text searches
 * cover the whole parsed text, comments and strings included, while the key tests compare
 * normalised keys. Apart from tables and patterns built once, no state is kept between calls.
 */
#include "Maker/MadeExtensionCheck.h"

#include "Base/Regex.h"
#include "Base/Text.h"
#include "Base/URLParts.h"
#include "Extension/SnippetParser.h"
#include "JS/Transform/ModuleTransform.h"
#include "Locale/L10n.h"
#include "Maker/SnippetLines.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <unicode/uchar.h>

namespace velmo {

namespace {

// How long one search of a call pattern may take on a hostile text.
constexpr int regexMilliseconds = 200;

// Searched as plain substrings of the lower-cased text, so an entry with a capital letter would
// not match. Overlapping entries are each reported: a text with "durador.entitlements" also yields
// "entitlements". The array size must equal the number of entries, since a missing one would be an
// empty view, which is found in every text.
constexpr std::array<std::string_view, 18> forbiddenWords = {
    "do shell script", "osascript",     "applescript",    "shellscript",
    "shell script",    "child_process", "xmlhttprequest", "websocket",
    "sendbeacon",      "file://",       "readfile",       "writefile",
    "new function",    "util.run",      "runscript",      "durador.entitlements",
    "entitlements",    "interpreter"};
// Forbidden only when called: the word alone, in a name or a description, is allowed.
constexpr std::array<std::string_view, 5> callWords = {"fetch", "require", "import", "eval", "axios"};
// Written in the form normalizedKey gives, lower-case letters and digits only: "Shell Script File"
// in a snippet is looked up as "shellscriptfile".
const std::set<std::string, std::less<>> forbiddenKeys = {
    "shellscript", "shellscriptfile", "applescript",  "applescriptfile", "applescriptcall", "interpreter",
    "servicename", "shortcutname",    "entitlements", "module",          "javascriptfile",  "auth",
    "authkeychain"};
// Each key that makes a dictionary count as an action, the disallowed ones included, so that these
// are counted and then reported by name.
const std::set<std::string, std::less<>> actionKindKeys = {
    "url",          "keycombo",        "keycombos",       "servicename",
    "shortcutname", "applescript",     "applescriptfile", "applescriptcall",
    "shellscript",  "shellscriptfile", "javascript",      "javascriptfile"};
// A part of actionKindKeys; a kind found there but not here becomes a kindNotAllowed problem.
const std::set<std::string, std::less<>> allowedKinds = {"url", "keycombo", "keycombos", "javascript"};
constexpr std::array<std::string_view, 3> actionListKeys = {"actions", "action", "submenu"};
constexpr std::array<std::string_view, 3> requiredKeys = {"name", "identifier", "icon"};
// Lower case, as they are compared with the end of the lower-cased icon text.
constexpr std::array<std::string_view, 9> iconFileEndings = {".png", ".svg",  ".pdf",  ".jpg", ".jpeg",
                                                             ".gif", ".icns", ".tiff", ".heic"};

// Each call word with its pattern; a pattern that fails to compile is left out.
const std::vector<std::pair<std::string_view, Regex>>& callPatterns() {
    // Compiled on the first call and kept; the language makes the initialisation of a local static
    // safe when several threads arrive together.
    static const std::vector<std::pair<std::string_view, Regex>> patterns = [] {
        std::vector<std::pair<std::string_view, Regex>> compiled;
        for (const auto word : callWords) {
            // The look-behind refuses a word that is the tail of a longer name: "prefetch(" does
            // not match, while "window.fetch (" does, as a dot may stand in front and white space
            // before the bracket. Lower-case letters suffice because the searched text is
            // lower-cased.
            auto regex = Regex::make("(?<![a-z0-9_$])" + std::string(word) + "\\s*\\(");
            if (regex) compiled.emplace_back(word, std::move(*regex));
        }
        return compiled;
    }();
    return patterns;
}

// Adds a key before the keys nested under it and keeps duplicates; problems sorts and thins the
// list out. Values that are neither dictionary nor array end the descent.
void collectKeys(const ConfigValue& value, std::vector<std::string>& keys) {
    if (const auto* dict = value.dictValue()) {
        for (const auto& [key, entry] : *dict) {
            keys.push_back(MadeExtensionCheck::normalizedKey(key));
            collectKeys(entry, keys);
        }
    } else if (const auto* array = value.arrayValue()) {
        for (const auto& element : *array)
            collectKeys(element, keys);
    }
}

void collectURLs(const ConfigValue& value, std::vector<std::string>& urls) {
    if (const auto* dict = value.dictValue()) {
        for (const auto& [key, entry] : *dict) {
            if (key == "url") {
                if (auto text = entry.stringValue()) urls.push_back(std::move(*text));
            }
            // Done for a "url" entry as well: one that holds a dictionary or an array has no text
            // itself but may contain further urls.
            collectURLs(entry, urls);
        }
    } else if (const auto* array = value.arrayValue()) {
        for (const auto& element : *array)
            collectURLs(element, urls);
    }
}

// The action kind keys of a dictionary, in ascending order; none for another value.
std::vector<std::string> kindKeys(const ConfigValue& value) {
    std::vector<std::string> kinds;
    if (const auto* dict = value.dictValue()) {
        for (const auto& [key, entry] : *dict) {
            auto normalized = MadeExtensionCheck::normalizedKey(key);
            if (actionKindKeys.count(normalized)) kinds.push_back(std::move(normalized));
        }
    }
    // Sorted afresh because normalising can upset the order of the original keys. Duplicates stay:
    // "key combo" and "keycombo" in one dictionary count as two kinds.
    std::sort(kinds.begin(), kinds.end());
    return kinds;
}

// Lists the kinds at the top level, then those of each element of the action lists. A url action
// beside one with just a title gives "url" and "none", which problems reports as two actions and a
// disallowed kind "none". Deeper lists are not entered, so an element holding only a submenu is
// "none" too.
std::vector<std::string> configKinds(const ConfigValue& header) {
    std::vector<std::string> kinds = kindKeys(header);
    const auto* dict = header.dictValue();
    if (!dict) return kinds;
    for (const auto listKey : actionListKeys) {
        const auto* list = header[std::string(listKey)];
        if (!list) continue;
        std::vector<const ConfigValue*> elements;
        if (const auto* array = list->arrayValue()) {
            for (const auto& element : *array)
                elements.push_back(&element);
        } else {
            // A single value in place of an array counts as a list of one.
            elements.push_back(list);
        }
        for (const auto* element : elements) {
            auto own = kindKeys(*element);
            // Keeps an element without a kind in the count; without it, such an action would go
            // unnoticed.
            if (own.empty()) own.push_back("none");
            kinds.insert(kinds.end(), own.begin(), own.end());
        }
    }
    return kinds;
}

// Requires a place for the selected text first, then tests the address with a sample put in that
// place, since the raw placeholder may not parse as a URL. The protocol is compared with its
// colon, and a user name or password fails the rule as well.
bool passesURLRule(const std::string& urlTemplate) {
    const auto lower = Text::lowercased(urlTemplate);
    if (lower.find("***") == std::string::npos && lower.find("{durador text}") == std::string::npos)
        return false;
    auto parts = URLParts::parse(MadeExtensionCheck::withSampleQuery(urlTemplate), std::nullopt);
    if (!parts) return false;
    return parts->protocol == "https:" && parts->username.empty() && parts->password.empty() &&
           !parts->hostname.empty();
}

// Lets the key test skip what the word search has already reported: a key "interpreter" is found
// by both but listed once.
bool hasForbidden(const std::vector<MadeExtensionProblem>& problems, const std::string& text) {
    return std::any_of(problems.begin(), problems.end(), [&](const auto& problem) {
        return problem.kind == MadeExtensionProblem::Kind::forbidden && problem.text == text;
    });
}

} // namespace

// A new Kind needs its case here and in localized; without one, the text comes out empty.
std::string MadeExtensionProblem::english() const {
    switch (kind) {
    case Kind::forbidden:
        return "\"" + text + "\" is not allowed";
    case Kind::actionCount:
        return "exactly one action is required (found " + std::to_string(count) + ")";
    case Kind::kindNotAllowed:
        return "the action kind \"" + text + "\" is not allowed (use url, key combo or javascript)";
    case Kind::missing:
        return text + " is missing";
    case Kind::notExtension:
        return "the reply is not a DurAdor snippet (it must start with #durador or // #durador)";
    case Kind::tooLong:
        return "the snippet is too long";
    case Kind::script:
        return "shell scripts and AppleScript are not allowed";
    case Kind::iconFile:
        return "the icon must be an SF Symbol (symbol:<name>) or 1-3 characters, not a file";
    case Kind::url:
        return "every url must be https and contain *** (or {durador text}) for the selected text";
    // Not raised by problems, which sees a single snippet and no earlier identifier to compare it
    // with.
    case Kind::identifierChanged:
        return "keep the identifier of the extension being modified";
    }
    return {};
}

std::string MadeExtensionProblem::localized() const {
    switch (kind) {
    case Kind::forbidden:
        return L10n::f("make.problem.forbidden", {text});
    case Kind::actionCount:
        // Unlike the English text, this one does not pass on the number of actions found.
        return L10n::t("make.problem.actionCount");
    case Kind::kindNotAllowed:
        return L10n::f("make.problem.kind", {text});
    case Kind::missing:
        return L10n::f("make.problem.missing", {text});
    case Kind::notExtension:
        return L10n::t("make.problem.notExtension");
    case Kind::tooLong:
        return L10n::t("make.problem.tooLong");
    case Kind::script:
        return L10n::t("make.problem.script");
    case Kind::iconFile:
        return L10n::t("make.problem.icon");
    case Kind::url:
        return L10n::t("make.problem.url");
    case Kind::identifierChanged:
        return L10n::t("make.problem.identifierChanged");
    }
    return {};
}

std::string MadeExtensionProblem::message(const std::vector<MadeExtensionProblem>& problems) {
    // Only the first problem is shown, so the order of the tests in problems decides which one the
    // user reads.
    const auto first = problems.empty() ? of(Kind::notExtension) : problems.front();
    return L10n::f("make.invalid", {first.localized()});
}

namespace MadeExtensionCheck {

std::string normalizedKey(std::string_view key) {
    std::string result;
    // Goes by code points, not bytes, so letters outside ASCII survive. Digits here means any
    // Unicode number character; spaces, hyphens and underscores go, and "Key-Combo" becomes
    // "keycombo".
    for (const char32_t c : Text::codePoints(Text::lowercased(key))) {
        const auto point = static_cast<UChar32>(c);
        if (u_isalpha(point) || (U_GET_GC_MASK(point) & U_GC_N_MASK) != 0) result += Text::fromCodePoint(c);
    }
    return result;
}

std::vector<std::string> normalizedKeys(const ConfigValue& config) {
    std::vector<std::string> keys;
    collectKeys(config, keys);
    return keys;
}

std::vector<std::string> urlValues(const ConfigValue& config) {
    std::vector<std::string> urls;
    collectURLs(config, urls);
    return urls;
}

// For example, "a=***&b={DurAdor Text}" first becomes "a=q&b={DurAdor Text}" and then "a=q&b=q".
// If the pattern cannot be compiled or its search fails, the text with just the asterisks replaced
// is returned.
std::string withSampleQuery(std::string_view urlTemplate) {
    static const auto placeholder = Regex::make("\\{durador text\\}", {.caseInsensitive = true});
    const std::string replaced = Text::replacingAll(urlTemplate, "***", "q");
    if (!placeholder) return replaced;
    auto result = placeholder->replacingAll(replaced, "q");
    return result ? *result : replaced;
}

// With maxCharacters at 5000, a snippet of up to 5000 bytes passes the length test uncounted, one
// of 5001 to 320000 bytes has its graphemes counted, and a longer one is refused outright. From
// the parse on, the tests work on the parsed text and configuration, not on the argument.
std::vector<MadeExtensionProblem> problems(std::string_view snippet) {
    using Kind = MadeExtensionProblem::Kind;
    // A text of more bytes than any of its characters could need is too long without counting.
    // No text has more characters than bytes, so a short text needs no counting.
    if (snippet.size() > maxCharacters &&
        (snippet.size() > maxCharacters * 64 || Text::graphemeCount(snippet) > maxCharacters))
        return {MadeExtensionProblem::of(Kind::tooLong)};
    auto parsed = SnippetParser::parse(snippet, true);
    if (!parsed) return {MadeExtensionProblem::of(Kind::notExtension)};
    // A cheap search first, so that a text without the mark is not split into lines.
    const bool hasInterpreterMark = parsed->text.find("#!") != std::string::npos;
    for (const auto& line :
         hasInterpreterMark ? SnippetLines::split(parsed->text) : std::vector<std::string>{}) {
        // Looks at each line, not just the first, and ignores leading spaces and tabs. A "#!"
        // further along a line does not count.
        if (Text::trimmed(line, Text::Whitespace::spacesAndTabs).starts_with("#!"))
            return {MadeExtensionProblem::of(Kind::script), MadeExtensionProblem::forbidden("#!")};
    }
    const auto which = parsed->kind.which();
    if (which == Snippet::Kind::Case::shellScript || which == Snippet::Kind::Case::appleScript)
        return {MadeExtensionProblem::of(Kind::script)};

    std::vector<MadeExtensionProblem> found;
    // For pure ASCII both ways give the same text; the first spares the Unicode case mapping.
    const std::string lower =
        Text::isASCII(parsed->text) ? Text::asciiLowercased(parsed->text) : Text::lowercased(parsed->text);
    for (const auto word : forbiddenWords)
        if (lower.find(word) != std::string::npos)
            found.push_back(MadeExtensionProblem::forbidden(std::string(word)));
    for (const auto& [word, pattern] : callPatterns()) {
        // Most snippets hold none of the words: those need no search.
        if (lower.find(word) == std::string::npos) continue;
        // The limit holds for each search, so the five call words together may take about a second
        // at worst.
        auto match = pattern.firstMatchWithTimeLimit(lower, regexMilliseconds);
        // A search that gave up counts as a match: the text was built to hide something.
        if (!match || *match) found.push_back(MadeExtensionProblem::forbidden(std::string(word) + "("));
    }
    auto keys = normalizedKeys(parsed->config);
    // Sorting puts equal keys side by side, which std::unique needs, and makes the problems come
    // out in ascending key order.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    for (const auto& key : keys)
        if (forbiddenKeys.count(key) && !hasForbidden(found, key))
            found.push_back(MadeExtensionProblem::forbidden(key));

    std::vector<std::string> kinds;
    // The script itself is the one action, so any kind key in its header is one too many: a "url"
    // entry gives "javascript" and "url", a count of 2.
    if (which == Snippet::Kind::Case::javaScript) {
        // A module names one of these words as an identifier; a script without them needs no
        // tokenising.
        const bool mayBeModule = parsed->text.find("export") != std::string::npos ||
                                 parsed->text.find("define") != std::string::npos ||
                                 parsed->text.find("module") != std::string::npos;
        auto module =
            mayBeModule ? ModuleTransform::isModule(parsed->text) : Expected<bool, ExtensionLoadError>(false);
        if (module && *module) found.push_back(MadeExtensionProblem::forbidden("module"));
        kinds.push_back("javascript");
        const auto own = kindKeys(parsed->config);
        kinds.insert(kinds.end(), own.begin(), own.end());
    } else {
        kinds = configKinds(parsed->config);
    }
    // Zero is reported as well, for a header that names no action.
    if (kinds.size() != 1)
        found.push_back(MadeExtensionProblem::actionCount(static_cast<std::int64_t>(kinds.size())));
    // Names each disallowed kind once: two actions with "servicename" give a count of 2 but a
    // single kindNotAllowed.
    std::set<std::string> reported;
    for (const auto& kind : kinds) {
        if (!allowedKinds.count(kind) && reported.insert(kind).second)
            found.push_back(MadeExtensionProblem::kindNotAllowed(kind));
    }

    for (const auto key : requiredKeys) {
        const auto* value = parsed->config[std::string(key)];
        // A value that has no text, or one of spaces and tabs alone, is treated like an absent
        // key.
        const auto text = value ? value->stringValue() : std::nullopt;
        if (!text || Text::trimmed(*text, Text::Whitespace::spacesAndTabs).empty())
            found.push_back(MadeExtensionProblem::missing(std::string(key)));
    }
    // An absent icon was already reported by the loop above. "Logo.PNG" is lower-cased first and
    // so matches ".png".
    if (const auto* icon = parsed->config["icon"]) {
        if (auto text = icon->stringValue()) {
            const auto lowerIcon = Text::lowercased(*text);
            if (std::any_of(iconFileEndings.begin(), iconFileEndings.end(),
                            [&](auto ending) { return lowerIcon.ends_with(ending); }))
                found.push_back(MadeExtensionProblem::of(Kind::iconFile));
        }
    }
    for (const auto& url : urlValues(parsed->config)) {
        if (!passesURLRule(url)) {
            found.push_back(MadeExtensionProblem::of(Kind::url));
            // The problem does not say which url it means, so a second one would only repeat it.
            break;
        }
    }
    return found;
}

} // namespace MadeExtensionCheck

} // namespace velmo
