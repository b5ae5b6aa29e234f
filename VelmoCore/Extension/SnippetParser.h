#pragma once

// A one-file extension ("snippet"): an optional "#!" line, a "#durador" header line behind a
// comment marker, YAML header lines written as comments with the same marker, then the script.
// A YAML snippet is a configuration document whose first line is the "#durador" comment.
// The parser reads no files and keeps no state; every member may run on any thread.

#include "Base/Expected.h"
#include "Extension/ConfigValue.h"
#include "Extension/ExtensionLoadError.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

struct Snippet {
    // What the snippet is run as. Only a JavaScript snippet carries the TypeScript flag.
    class Kind {
    public:
        enum class Case { javaScript, config, shellScript, appleScript };

        static Kind javaScript(bool isTypeScript) { return Kind(Case::javaScript, isTypeScript); }
        static Kind config() { return Kind(Case::config, false); }
        static Kind shellScript() { return Kind(Case::shellScript, false); }
        static Kind appleScript() { return Kind(Case::appleScript, false); }

        Case which() const { return case_; }
        bool isTypeScript() const { return typeScript_; }

        friend bool operator==(const Kind&, const Kind&) = default;

    private:
        Kind(Case which, bool typeScript) : case_(which), typeScript_(typeScript) {}
        Case case_;
        bool typeScript_;
    };

    Kind kind;
    // Always a dictionary: the YAML header of a script snippet, the whole document of a YAML one.
    ConfigValue config;
    // The whole text with line ends as "\n" and without a leading byte-order mark; the "#!" line
    // and the header are part of it.
    std::string text;

    // The name under which `text` is stored in a package folder.
    std::string fileName() const;

    friend bool operator==(const Snippet&, const Snippet&) = default;
};

namespace SnippetParser {

// The longest text, in characters, that the application offers for install from a selection or
// accepts from the clipboard as a snippet. The parser itself does not apply it.
inline constexpr std::size_t textInstallLimit = 5000;

// Reads a snippet. `typeScriptByDefault` decides the language of a "//" snippet whose header
// names none. Fails with ExtensionLoadError::invalid under one of the "error.snippet" keys
// ("error.snippet.dashHeader" and "error.snippet.badLanguage" with the language, lower-cased, as
// the argument), or with the YAML reader's error for a header that does not read.
Expected<Snippet, ExtensionLoadError> parse(std::string_view text, bool typeScriptByDefault);

// True when the text, with "\r\n" taken as "\n", an optional first "#!" line and blank lines
// skipped, begins with a header line. A leading byte-order mark is not skipped here.
bool headerMarker(std::string_view text);

// The comment marker ("//", "--" or "#") when the line is a header line, else nothing.
std::optional<std::string_view> headerLineMarker(std::string_view line);

// The YAML header text under the header line at `headerIndex`: the following lines that begin
// with `marker`, each without the marker and one space after it, joined with "\n".
std::string headerLines(const std::vector<std::string_view>& lines, std::size_t headerIndex,
                        std::string_view marker);

} // namespace SnippetParser

} // namespace velmo
