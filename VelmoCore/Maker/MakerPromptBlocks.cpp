/*
 * Holds the fixed prompt texts for extension questions and turns raw reply text into something the
 * builders can use. The texts are built on first use and handed out by reference. The two readers
 * share one size limit, checked before other work, and report unusable replies as an empty
 * optional; the search builder runs both in turn, first for the JSON object and then for the
 * snippet inside it.
 */
#include "Maker/MakerPromptBlocks.h"

#include "Base/JSON.h"
#include "Base/Text.h"
#include "Maker/SnippetLines.h"

namespace velmo {

namespace MakerPromptBlocks {

// SenseExtensionBuilder::instructions places this text directly before snippetFormats, so the two
// have to read as one prompt.
const std::string& scopeAndRules() {
    static const std::string text =
        "Your only job is to output exactly one extension in the DurAdor format (a snippet: YAML "
        "configuration or JavaScript). Never answer questions, explain, chat, write or rewrite prose, "
        "translate, write general code or scripts, delete or uninstall extensions, or change settings.\n"
        "Allowed action kinds: url (opens an https URL; \"***\" or \"{durador text}\" marks the selected "
        "text), key press (a key combo), paste (\"durador.pasteText\" in JavaScript), and sandboxed "
        "JavaScript that uses only the durador calls listed below. Forbidden: shell scripts, AppleScript, "
        "network access (fetch, XMLHttpRequest, WebSocket), file access, eval, modules and entitlements.\n"
        "Every snippet has a name, an identifier (reverse-DNS, e.g. \"kr.velmo.made.short-name\"), an icon "
        "(\"symbol:<SF Symbol>\" or 1 to 3 characters, never a file) and exactly ONE action.";
    return text;
}

// These words only instruct the assistant. Rejection happens in SenseExtensionBuilder::validate,
// which has its own key and word lists and its own length limit, so a rule changed here needs a
// look there too.
const std::string& snippetFormats() {
    static const std::string text =
        "1) YAML snippet. First line \"#durador\"; keys: name (required), icon (an SF Symbol such as "
        "\"symbol:timer\", or 1 to 3 characters) and ONE action, either a url line with an https address in "
        "which \"***\" stands for the URL-encoded selected text, or \"key combo: <modifiers and key "
        "separated by spaces, e.g. command shift 4>\" (only for a shortcut that the target application "
        "surely has).\n"
        "2) JavaScript snippet. First line \"// #durador\", then the header lines \"// name: ...\", "
        "\"// icon: ...\", \"// language: javascript\", then plain JavaScript that uses only "
        "\"durador.input.text\" (the selected text), \"durador.pasteText(text)\", \"durador.openUrl(url)\", "
        "\"durador.pressKey(\" with a combo of modifiers and key separated by spaces (e.g. "
        "durador.pressKey(\"command b\")), and \"durador.copyText(text)\".\n"
        "The action must really do what the user wants. When there is no safe local way, open a web page "
        "that does it (a web timer or a search URL) instead of guessing keyboard shortcuts.\n"
        "FORBIDDEN (the snippet will be rejected): shell scripts, AppleScript, \"interpreter\", "
        "\"entitlements\" (network, script, dynamic), fetch, XMLHttpRequest, axios, require, import, "
        "reading or writing files, eval. Keep it under 1500 characters and have a short, clear name.";
    return text;
}

} // namespace MakerPromptBlocks

namespace ExtensionMakeBuilder {

// Prose around the object is ignored: 'Sure: {"ok":true} Done' is read as '{"ok":true}'. With two
// objects in a reply the span covers both and what lies between them.
std::optional<JSONValue::Object> jsonObject(std::string_view text) {
    if (text.size() > maxReplyBytes) return std::nullopt;
    const auto first = text.find('{');
    const auto last = text.rfind('}');
    // A reply such as "} {" has its last closing brace before its first opening one; the unsigned
    // length below would then wrap around.
    if (first == std::string_view::npos || last == std::string_view::npos || first >= last)
        return std::nullopt;
    auto value = JSON::read(text.substr(first, last - first + 1));
    if (!value) return std::nullopt;
    if (const auto* object = value->objectPayload()) return *object;
    return std::nullopt;
}

std::optional<std::string> stripCodeFences(std::string_view text) {
    if (text.size() > maxReplyBytes) return std::nullopt;
    std::string result = Text::trimmed(text, Text::Whitespace::whiteSpaceAndNewlines);
    // A fence counts only at the start of the trimmed text; a reply with prose before its fence is
    // returned with both.
    if (result.starts_with("```")) {
        auto parts = SnippetLines::split(result);
        // The whole first line goes, so a language tag as in "```yaml" disappears with it.
        parts.erase(parts.begin());
        // A reply of just "```" has no lines left at this point, and back() on an empty vector is
        // undefined. It ends as an empty result and returns nothing.
        if (!parts.empty() && Text::trimmed(parts.back(), Text::Whitespace::blanksAndTabs).starts_with("```"))
            parts.pop_back();
        result = Text::trimmed(Text::joined(parts, "\n"), Text::Whitespace::whiteSpaceAndNewlines);
    }
    if (result.empty()) return std::nullopt;
    return result;
}

} // namespace ExtensionMakeBuilder

} // namespace velmo
