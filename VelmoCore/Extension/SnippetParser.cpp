#include "Extension/SnippetParser.h"

#include "Base/Text.h"
#include "Extension/ConfigParser.h"

#include <utility>

namespace velmo {

namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

// Whole-character prefix test. "#" followed by a combining mark is a different character than
// "#", so "#\u0301durador" does not begin with "#". Only the code point right after the prefix
// can join the prefix's last character, so a window of that last code point and the next one
// decides.
bool beginsWith(std::string_view text, std::string_view prefix) {
    if (prefix.empty()) return true;
    if (text.size() < prefix.size() || text.compare(0, prefix.size(), prefix) != 0) return false;
    if (text.size() == prefix.size()) return true;
    std::size_t lastStart = prefix.size() - 1;
    while (lastStart > 0 && (static_cast<unsigned char>(prefix[lastStart]) & 0xC0) == 0x80)
        --lastStart;
    constexpr std::size_t longestCodePoint = 4;
    const std::string_view window = text.substr(lastStart, prefix.size() - lastStart + longestCodePoint);
    return Text::graphemePrefix(window, 1).size() == prefix.size() - lastStart;
}

// "\r\n" and then every remaining "\r" become "\n", in one pass.
std::string withLineFeeds(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            result.push_back(text[i]);
            continue;
        }
        result.push_back('\n');
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    return result;
}

// Splits at every line-break character: U+000A to U+000D, U+0085, U+2028 and U+2029. Empty lines
// count, so an empty text is one empty line. In valid UTF-8 these byte patterns only ever stand
// for those characters, and each line break is a character of its own.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    std::size_t i = 0;
    const auto byteAt = [&](std::size_t index) {
        return index < text.size() ? static_cast<unsigned char>(text[index]) : 0u;
    };
    while (i < text.size()) {
        const unsigned char c = byteAt(i);
        std::size_t breakLength = 0;
        if (c >= 0x0A && c <= 0x0D) {
            breakLength = 1;
        } else if (c == 0xC2 && byteAt(i + 1) == 0x85) {
            breakLength = 2;
        } else if (c == 0xE2 && byteAt(i + 1) == 0x80 && (byteAt(i + 2) == 0xA8 || byteAt(i + 2) == 0xA9)) {
            breakLength = 3;
        }
        if (breakLength == 0) {
            ++i;
            continue;
        }
        lines.push_back(text.substr(start, i - start));
        i += breakLength;
        start = i;
    }
    lines.push_back(text.substr(start));
    return lines;
}

bool isBlank(std::string_view line) {
    return Text::trimmed(line, Text::Whitespace::spacesAndTabs).empty();
}

struct HeaderLine {
    std::size_t index;
    std::string_view marker;
    bool hasShebang;
};

// Skips an interpreter line (line 0 only) and blank lines; the first other line must be the
// header line.
std::optional<HeaderLine> findHeaderLine(const std::vector<std::string_view>& lines) {
    const bool hasShebang = beginsWith(lines.front(), "#!");
    for (std::size_t i = hasShebang ? 1 : 0; i < lines.size(); ++i) {
        if (isBlank(lines[i])) continue;
        const auto marker = SnippetParser::headerLineMarker(lines[i]);
        if (!marker) return std::nullopt;
        return HeaderLine{i, *marker, hasShebang};
    }
    return std::nullopt;
}

bool hasInterpreter(const ConfigValue& header) {
    return header["interpreter"] != nullptr;
}

// The header's language, lower-cased, when it has one with a text form.
std::optional<std::string> declaredLanguage(const ConfigValue& header) {
    const ConfigValue* language = header["language"];
    if (!language) return std::nullopt;
    auto text = language->stringValue();
    if (!text) return std::nullopt;
    return Text::lowercased(*text);
}

struct Reading {
    Snippet::Kind kind;
    ConfigValue config;
};

// The header of a "//" or "--" snippet must read as a dictionary; a YAML error is passed on.
Expected<ConfigValue, ExtensionLoadError> commentHeader(const std::string& headerText) {
    auto header = ConfigParser::parseYAML(headerText);
    if (!header) return unexpected(std::move(header).error());
    if (!header->dictValue()) return unexpected(ExtensionLoadError::invalid("error.snippet.headerNotDict"));
    return std::move(*header);
}

// "//": JavaScript or TypeScript, or a shell script when it names its interpreter.
Expected<Reading, ExtensionLoadError> readSlashSnippet(const std::string& headerText, bool hasShebang,
                                                       bool typeScriptByDefault) {
    auto header = commentHeader(headerText);
    if (!header) return unexpected(std::move(header).error());
    if (hasShebang || hasInterpreter(*header))
        return Reading{Snippet::Kind::shellScript(), std::move(*header)};
    const auto language = declaredLanguage(*header);
    if (!language) return Reading{Snippet::Kind::javaScript(typeScriptByDefault), std::move(*header)};
    if (*language == "typescript") return Reading{Snippet::Kind::javaScript(true), std::move(*header)};
    if (*language == "javascript") return Reading{Snippet::Kind::javaScript(false), std::move(*header)};
    return unexpected(ExtensionLoadError::invalid("error.snippet.badLanguage", {*language}));
}

// "--": AppleScript, or a shell script when it names its interpreter.
Expected<Reading, ExtensionLoadError> readDashSnippet(const std::string& headerText, bool hasShebang) {
    auto header = commentHeader(headerText);
    if (!header) return unexpected(std::move(header).error());
    const auto language = declaredLanguage(*header);
    if (language && *language != "applescript")
        return unexpected(ExtensionLoadError::invalid("error.snippet.dashHeader", {*language}));
    if (hasShebang || hasInterpreter(*header))
        return Reading{Snippet::Kind::shellScript(), std::move(*header)};
    return Reading{Snippet::Kind::appleScript(), std::move(*header)};
}

// "#": a shell script with a YAML header, or a YAML document whose first line is the header line.
// A header that does not read as YAML here is only a sign that there is no header.
Expected<Reading, ExtensionLoadError> readHashSnippet(const std::string& headerText, bool hasShebang,
                                                      const std::string& text) {
    auto header = ConfigParser::parseYAML(headerText);
    const bool headerIsDictionary = header && header->dictValue();
    if (hasShebang) {
        if (!headerIsDictionary)
            return unexpected(ExtensionLoadError::invalid("error.snippet.headerNotDict"));
        return Reading{Snippet::Kind::shellScript(), std::move(*header)};
    }
    if (headerIsDictionary && hasInterpreter(*header)) {
        return Reading{Snippet::Kind::shellScript(), std::move(*header)};
    }
    auto document = ConfigParser::parseYAML(text);
    if (!document) return unexpected(std::move(document).error());
    if (!document->dictValue()) return unexpected(ExtensionLoadError::invalid("error.snippet.notYAMLDict"));
    return Reading{Snippet::Kind::config(), std::move(*document)};
}

} // namespace

std::string Snippet::fileName() const {
    switch (kind.which()) {
    case Kind::Case::javaScript:
        return kind.isTypeScript() ? "Config.ts" : "Config.js";
    case Kind::Case::config:
        return "Config.yaml";
    case Kind::Case::shellScript:
        return "Config";
    case Kind::Case::appleScript:
        return "Config.applescript";
    }
    return "Config";
}

namespace SnippetParser {

Expected<Snippet, ExtensionLoadError> parse(std::string_view rawText, bool typeScriptByDefault) {
    std::string text = withLineFeeds(Text::repairUTF8(rawText));
    if (text.starts_with(byteOrderMark)) text.erase(0, byteOrderMark.size());

    auto reading = [&]() -> Expected<Reading, ExtensionLoadError> {
        const auto lines = splitLines(text);
        const auto header = findHeaderLine(lines);
        if (!header) return unexpected(ExtensionLoadError::invalid("error.snippet.noMarker"));
        const std::string headerText = headerLines(lines, header->index, header->marker);
        if (header->marker == "//")
            return readSlashSnippet(headerText, header->hasShebang, typeScriptByDefault);
        if (header->marker == "--") return readDashSnippet(headerText, header->hasShebang);
        return readHashSnippet(headerText, header->hasShebang, text);
    }();
    if (!reading) return unexpected(std::move(reading).error());
    return Snippet{reading->kind, std::move(reading->config), std::move(text)};
}

bool headerMarker(std::string_view rawText) {
    // Unlike `parse`, a leading byte-order mark stays and so hides the header. A lone "\r"
    // needs no rewriting here: it breaks the line either way.
    const std::string text = Text::replacingAll(Text::repairUTF8(rawText), "\r\n", "\n");
    return findHeaderLine(splitLines(text)).has_value();
}

std::optional<std::string_view> headerLineMarker(std::string_view line) {
    const std::string trimmed = Text::trimmed(line, Text::Whitespace::spacesAndTabs);
    std::string_view rest = trimmed;
    std::optional<std::string_view> marker;
    for (std::string_view candidate :
         {std::string_view("//"), std::string_view("--"), std::string_view("#")}) {
        if (beginsWith(rest, candidate)) {
            marker = candidate;
            break;
        }
    }
    if (!marker) return std::nullopt;
    const auto dropSpaces = [&] {
        while (beginsWith(rest, " "))
            rest.remove_prefix(1);
    };
    rest.remove_prefix(marker->size());
    dropSpaces();
    if (beginsWith(rest, "#")) {
        rest.remove_prefix(1);
        dropSpaces();
    } else if (*marker != "#") {
        return std::nullopt;
    }
    if (!beginsWith(Text::lowercased(rest), "durador")) return std::nullopt;
    return marker;
}

std::string headerLines(const std::vector<std::string_view>& lines, std::size_t headerIndex,
                        std::string_view marker) {
    std::string header;
    if (headerIndex >= lines.size()) return header;
    bool first = true;
    for (std::size_t i = headerIndex + 1; i < lines.size(); ++i) {
        const std::string line = Text::trimmed(lines[i], Text::Whitespace::spacesAndTabs);
        if (!beginsWith(line, marker)) break;
        std::string_view rest = std::string_view(line).substr(marker.size());
        // Only one space goes with the marker: deeper indentation is YAML nesting.
        if (beginsWith(rest, " ")) rest.remove_prefix(1);
        if (!first) header.push_back('\n');
        header.append(rest);
        first = false;
    }
    return header;
}

} // namespace SnippetParser

} // namespace velmo
