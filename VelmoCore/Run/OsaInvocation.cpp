/*
 * Builds the process specification for running an AppleScript and reads back what the runner
 * prints. A script without a handler goes to the runner directly, by path when its name marks it
 * as compiled and through standard input otherwise. A handler call instead runs the wrapper
 * script, which loads the target script from a file, so script text is first written to a
 * temporary one. The caller runs the specification, removes that file, and passes the printed text
 * to the three parsing functions at the end.
 */
#include "Run/OsaInvocation.h"

#include "Base/Numbers.h"
#include "Base/Text.h"
#include "Base/UUID.h"
#include "Locale/L10n.h"

#include <unicode/ucnv.h>

namespace velmo {

namespace {

// A key's text as an AppleScript string literal.
std::string quoted(std::string_view key) {
    // Backslashes are doubled before quotes are escaped. In the other order the backslash added
    // for a quote would itself be doubled, and the quote would end the literal early.
    std::string text = Text::replacingAll(L10n::t(key), "\\", "\\\\");
    return "\"" + Text::replacingAll(text, "\"", "\\\"") + "\"";
}

// Older script files are Mac OS Roman, in which every byte is a character, so this never fails.
std::string fromMacRoman(std::string_view bytes) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open("macintosh", &status);
    if (U_FAILURE(status)) return Text::repairUTF8(bytes);
    // One spare unit keeps the buffer non-empty for empty input and leaves room for the terminator
    // ICU writes.
    std::u16string units(bytes.size() * 2 + 1, u'\0');
    int32_t length = ucnv_toUChars(converter, units.data(), static_cast<int32_t>(units.size()), bytes.data(),
                                   static_cast<int32_t>(bytes.size()), &status);
    ucnv_close(converter);
    if (U_FAILURE(status)) return Text::repairUTF8(bytes);
    // Cuts the unused tail, which would otherwise become NUL characters in the script.
    units.resize(static_cast<std::size_t>(length));
    return Text::fromUTF16(units);
}

// Compiled scripts are binary, so they are handed on by path and never read as text. The
// comparison ignores case: "Main.SCPT" counts.
bool isCompiledScriptName(std::string_view name) {
    std::string lower = Text::lowercased(name);
    return lower.ends_with(".scpt") || lower.ends_with(".scptd");
}

} // namespace

// The wrapper's arguments are the script path, the handler name, then the handler's parameters
// from item 3 on. When the call fails, -2700 and the localized text are defaults that the two
// separate try blocks replace, so a missing number does not lose the message. A result without a
// string value returns empty text.
std::vector<std::string> OsaInvocation::handlerWrapper() {
    return {
        "use framework \"Foundation\"",
        "use framework \"OSAKit\"",
        "on run argv",
        "set u to current application's NSURL's fileURLWithPath:((item 1 of argv) as text)",
        "set s to current application's OSAScript's alloc()'s initWithContentsOfURL:u |error|:(missing "
        "value)",
        "if s is missing value then error " + quoted("run.scriptLoadFailed") + " number -1",
        "set args to current application's NSMutableArray's new()",
        "repeat with i from 3 to count argv",
        "(args's addObject:(current application's NSAppleEventDescriptor's descriptorWithString:((item i of "
        "argv) "
        "as text)))",
        "end repeat",
        "set {r, e} to s's executeHandlerWithName:((item 2 of argv) as text) arguments:args "
        "|error|:(reference)",
        "if r is missing value then",
        "set en to -2700",
        "set em to " + quoted("run.scriptExecutionError"),
        "try",
        "set en to (e's objectForKey:\"OSAScriptErrorNumberKey\") as integer",
        "end try",
        "try",
        "set em to (e's objectForKey:\"OSAScriptErrorMessageKey\") as text",
        "end try",
        "error em number en",
        "end if",
        "set t to r's stringValue()",
        "if t is missing value then return \"\"",
        "return t as text",
        "end run",
    };
}

Expected<OsaInvocation::Prepared, FileError>
OsaInvocation::make(const ScriptSource& source, const std::optional<std::string>& handler,
                    const std::vector<std::string>& parameters, const std::filesystem::path& packageDirectory,
                    const ScriptInput* input, const std::filesystem::path& temporaryDirectory,
                    std::string_view runner) {
    std::optional<ScriptVariables::Values> values;
    if (input) values = ScriptVariables::values(*input);

    std::optional<std::string> compiledPath;
    std::optional<std::string> scriptText;
    if (source.kind == ScriptSource::Kind::file) {
        std::filesystem::path file = packageDirectory / source.text;
        if (isCompiledScriptName(source.text)) {
            compiledPath = file.string();
        } else {
            auto bytes = Files::readAll(file);
            if (!bytes) return unexpected(bytes.error());
            // Valid UTF-8 wins, so plain ASCII files pass through unchanged and only other bytes
            // are converted.
            scriptText = Text::isValidUTF8(*bytes) ? std::move(*bytes) : fromMacRoman(*bytes);
        }
    } else {
        scriptText = source.text;
    }
    // Done before the branches below, so standard input and the temporary file both get the
    // substituted text. A compiled script has no text to substitute.
    if (values && scriptText)
        scriptText = ScriptVariables::substitute(*scriptText, *values, ScriptVariables::appleScriptEscaped);

    Prepared prepared;
    prepared.spec.executable = std::string(runner);
    prepared.spec.currentDirectory = packageDirectory.string();

    if (!handler) {
        if (compiledPath) {
            prepared.spec.arguments = {*compiledPath};
        } else {
            // "-" makes the runner read the script from standard input, which keeps its length out
            // of the argument size limits.
            prepared.spec.arguments = {"-"};
            prepared.spec.stdin = std::move(scriptText);
        }
        return prepared;
    }

    std::string scriptPath;
    if (compiledPath) {
        scriptPath = *compiledPath;
    } else {
        // The user's own folder, refused when something else stands in its place: the file holds
        // the selected text.
        auto folder = Files::privateFolder(temporaryDirectory / std::string(temporaryFolderName));
        if (!folder) return unexpected(folder.error());
        std::filesystem::path file = *folder / (LibraryUUID::make() + ".applescript");
        // Without a compiled path, scriptText always holds a value here.
        auto written = Files::writeAtomically(file, *scriptText, 0600);
        if (!written) return unexpected(written.error());
        scriptPath = file.string();
        prepared.temporaryFile = file;
    }

    for (std::string& line : handlerWrapper()) {
        prepared.spec.arguments.push_back("-e");
        prepared.spec.arguments.push_back(std::move(line));
    }
    prepared.spec.arguments.push_back(scriptPath);
    prepared.spec.arguments.push_back(*handler);
    // Parameters travel as arguments, not as script source, so they are not escaped for a string
    // literal.
    for (const std::string& parameter : parameters)
        prepared.spec.arguments.push_back(values ? ScriptVariables::lookup(parameter, *values) : parameter);
    return prepared;
}

std::string OsaInvocation::output(std::string_view text) {
    // Removes one line feed at most: "a\n\n" becomes "a\n".
    if (text.ends_with('\n')) text.remove_suffix(1);
    return std::string(text);
}

std::optional<std::int64_t> OsaInvocation::errorNumber(std::string_view text) {
    std::string trimmed = Text::trimmed(text, Text::Whitespace::whiteSpaceAndNewlines);
    std::size_t open = trimmed.rfind('(');
    if (!trimmed.ends_with(')') || open == std::string::npos) return std::nullopt;
    // For "No (-1)" the size is 7 and open is 3, so two characters from index 4 give "-1". The
    // closing parenthesis checked above keeps the length from going below zero.
    return Numbers::parseDecimalInt64(std::string_view(trimmed).substr(open + 1, trimmed.size() - open - 2));
}

std::string OsaInvocation::errorMessage(std::string_view text) {
    constexpr std::string_view marker = "execution error: ";
    std::string message = Text::trimmed(text, Text::Whitespace::whiteSpaceAndNewlines);
    std::size_t at = message.rfind(marker);
    if (at != std::string::npos) message = message.substr(at + marker.size());
    // The parentheses are cut only when they hold a number, so a message ending in "(see log)"
    // stays whole, while "0:5: execution error: No (-1)" becomes "No".
    if (errorNumber(message))
        message = Text::trimmed(message.substr(0, message.rfind('(')), Text::Whitespace::blanksAndTabs);
    return message;
}

} // namespace velmo
