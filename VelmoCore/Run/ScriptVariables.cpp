#include "Run/ScriptVariables.h"

#include "Base/Encoding.h"
#include "Base/Text.h"
#include "Extension/HTMLText.h"
#include "Selection/SelectionContext.h"

#include <array>
#include <utility>

namespace velmo {

namespace {

// Links that scripts get apart from the web links: mail addresses have their own list, and a
// link of an http-like scheme is either a web link already or no usable one.
std::vector<std::string> nonHTTPLinks(const DetectedContent& detected) {
    std::vector<std::string> links;
    for (const std::string& link : detected.urls) {
        if (std::find(detected.webURLs.begin(), detected.webURLs.end(), link) != detected.webURLs.end())
            continue;
        const std::string folded = Text::asciiLowercased(link);
        if (folded.starts_with("mailto:") || folded.starts_with("http")) continue;
        links.push_back(link);
    }
    return links;
}

constexpr std::string_view opener = "{durador ";

// The position of the next opener at or after `from`, in any ASCII letter case (the word has no
// letter that another script's letters fold to), or npos.
std::size_t findOpener(std::string_view text, std::size_t from) {
    for (std::size_t at = text.find('{', from); at != std::string_view::npos; at = text.find('{', at + 1)) {
        if (text.size() - at < opener.size()) return std::string_view::npos;
        bool same = true;
        for (std::size_t index = 1; index < opener.size() && same; ++index)
            same = Text::asciiLowercased(text[at + index]) == opener[index];
        if (same) return at;
    }
    return std::string_view::npos;
}

// Lower case, whitespace runs as one blank, none at the ends: "  Full   TEXT " is "full text".
std::string foldedName(std::string_view name) {
    return Text::joined(Text::splitWords(Text::lowercased(name), Text::Whitespace::whiteSpaceAndNewlines),
                        " ");
}

bool keptInQuery(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!$'()*,-./:;@_~").find(static_cast<char>(c)) != std::string_view::npos;
}

} // namespace

namespace ScriptVariables {

Values values(const ScriptInput& input) {
    const std::string& html = input.html.value_or(std::string());
    // Script and style removal and the Markdown rendering are skipped for huge pages; the raw
    // HTML is always passed on whole.
    const bool convertible = input.html && html.size() <= htmlConversionLimit;
    Values values = {
        {"text", input.match.text()},
        {"full text", input.match.fullText()},
        {"urlencoded text", zubURLEncoded(input.match.text())},
        {"html", convertible ? HTMLText::sanitized(html) : std::string()},
        {"raw html", html},
        {"markdown", convertible ? HTMLText::markdown(html) : std::string()},
        {"urls", Text::joined(input.urls, "\n")},
        {"modifier flags", std::to_string(input.modifierFlags)},
        {"bundle identifier", input.appBundleID.value_or(std::string())},
        {"app name", input.appName.value_or(std::string())},
        {"browser title", input.browserTitle.value_or(std::string())},
        {"browser url", input.browserURL.value_or(std::string())},
        {"extension identifier", input.extensionIdentifier},
        {"action identifier", input.actionIdentifier.value_or(std::string())},
    };
    for (const auto& [identifier, value] : input.options)
        values["option " + Text::lowercased(identifier)] = value;
    return values;
}

Values environment(const ScriptInput& input) {
    return environment(input, values(input));
}

Values environment(const ScriptInput& input, const Values& values) {
    Values environment;
    for (const auto& [name, value] : values) {
        if (name.starts_with("option ")) continue;
        environment["DURADOR_" + Text::replacingAll(Text::uppercased(name), " ", "_")] = value;
    }
    // Option identifiers keep their blanks: the name is the identifier as the extension wrote it.
    for (const auto& [identifier, value] : input.options)
        environment["DURADOR_OPTION_" + Text::uppercased(identifier)] = value;
    return environment;
}

std::string substitute(std::string_view text, const Values& values,
                       const std::function<std::string(const std::string&)>& escape) {
    std::string result;
    result.reserve(text.size());
    std::size_t rest = 0;
    while (true) {
        std::size_t start = findOpener(text, rest);
        if (start == std::string_view::npos) break;
        result.append(text.substr(rest, start - rest));
        std::size_t nameStart = start + opener.size();
        std::size_t close = text.find('}', nameStart);
        if (close == std::string_view::npos) {
            rest = start;
            break;
        }
        auto found = values.empty() ? values.end()
                                    : values.find(foldedName(text.substr(nameStart, close - nameStart)));
        if (found != values.end())
            result += escape(found->second);
        else
            result.append(text.substr(start, close + 1 - start));
        rest = close + 1;
    }
    result.append(text.substr(rest));
    return result;
}

std::string lookup(std::string_view name, const Values& values) {
    auto found = values.find(foldedName(name));
    return found == values.end() ? std::string() : found->second;
}

std::string appleScriptEscaped(std::string_view text) {
    // The backslash first, so that the escapes added after it are not doubled.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> replacements = {{
        {"\\", "\\\\"},
        {"\"", "\\\""},
        {"\n", "\\n"},
        {"\r", "\\r"},
        {"\t", "\\t"},
    }};
    std::string escaped(text);
    for (const auto& [from, to] : replacements)
        escaped = Text::replacingAll(escaped, from, to);
    return escaped;
}

bool referencesBrowser(std::string_view text) {
    const std::string lowered = Text::lowercased(text);
    for (std::string_view mark : {"durador_browser_", "{durador browser", "browser url", "browser title"}) {
        if (lowered.find(mark) != std::string::npos) return true;
    }
    return false;
}

} // namespace ScriptVariables

std::string zubURLEncoded(std::string_view text) {
    // Selections may hold broken UTF-8; it is encoded as the text the rest of the program sees.
    const std::string valid = Text::isValidUTF8(text) ? std::string(text) : Text::repairUTF8(text);
    std::string encoded;
    encoded.reserve(valid.size());
    for (unsigned char c : valid) {
        if (keptInQuery(c)) {
            encoded += static_cast<char>(c);
            continue;
        }
        Encoding::appendPercentEscape(encoded, c);
    }
    return encoded;
}

JSInvocation ScriptVariables::invocation(const ScriptInput& input, const SelectionContext& context,
                                         std::map<std::string, OptionValue> options) {
    JSInvocation invocation;
    invocation.text = input.match.fullText();
    invocation.matchedText = input.match.text();
    if (!input.match.regexGroups().empty()) invocation.regexResult = input.match.regexGroups();
    invocation.html = input.html.value_or("");
    if (input.html && input.html->size() <= htmlConversionLimit)
        invocation.markdown = HTMLText::markdown(*input.html);
    const DetectedContent& detected = context.detected;
    invocation.urls = detected.webURLs;
    invocation.emails = detected.emails;
    if (detected.path) invocation.paths.push_back(*detected.path);
    invocation.nonHttpUrls = nonHTTPLinks(detected);
    invocation.isUrl = detected.isURL;
    invocation.appName = input.appName.value_or("");
    invocation.appIdentifier = input.appBundleID.value_or("");
    invocation.browserUrl = input.browserURL.value_or("");
    invocation.browserTitle = input.browserTitle.value_or("");
    invocation.canPaste = context.isEditable;
    invocation.canCopy = context.hasText();
    invocation.canCut = context.isEditable && context.hasText();
    invocation.hasFormatting = context.isEditable;
    invocation.modifierFlags = input.modifierFlags;
    invocation.options = std::move(options);
    return invocation;
}

} // namespace velmo
