/*
 * Turns a template and the selected text into a URL in stages: find the scheme in the template,
 * shape and encode the query, substitute the values, then check the result against that first
 * scheme. The scheme is taken before any value goes in, so the last comparison has something the
 * selection had no part in.
 */
#include "Actions/URLTemplate.h"

#include "Base/Text.h"
#include "Base/URL.h"

#include <algorithm>

namespace velmo {

namespace {

constexpr std::string_view legacyMarker = "***";

std::string cleaned(std::string_view query) {
    std::string single;
    single.reserve(query.size());
    for (char c : query) {
        if (c == '\n' || c == '\t' || c == '\r') c = ' ';
        // Only the blank itself joins a run; other white space stays as it is.
        if (c == ' ' && !single.empty() && single.back() == ' ') continue;
        single += c;
    }
    return single;
}

} // namespace

std::optional<std::string> URLTemplate::templateScheme(std::string_view urlTemplate) {
    // Lower-casing ASCII letters keeps every byte where it was, so positions carry over.
    std::string folded = Text::asciiLowercased(urlTemplate);
    std::size_t headEnd = std::min(folded.find(legacyMarker), folded.find("{durador"));
    std::string_view head = urlTemplate.substr(0, std::min(headEnd, urlTemplate.size()));
    return URLText::scheme(head);
}

std::optional<std::string> URLTemplate::expand(std::string_view urlTemplate, const ScriptInput& input,
                                               bool cleanQuery, bool spacesAsPlus, bool verbatim) {
    std::optional<std::string> wanted = templateScheme(urlTemplate);
    if (!wanted) return std::nullopt;

    std::string query = Text::trimmed(input.match.text(), Text::Whitespace::whiteSpaceAndNewlines);
    if (cleanQuery) query = cleaned(query);
    // The quotes go on before encoding, so they are escaped along with the text.
    if (verbatim) query = "\"" + query + "\"";
    query = zubURLEncoded(query);
    if (spacesAsPlus) query = Text::replacingAll(query, "%20", "+");

    const ScriptVariables::Values plain = ScriptVariables::values(input);
    ScriptVariables::Values encoded;
    for (const auto& [name, value] : plain)
        encoded[name] = zubURLEncoded(value);
    // Replaces the plain selection with the query shaped by the three options.
    encoded["text"] = query;
    // Already encoded once among the plain values; encoding it again would double every escape.
    encoded["urlencoded text"] = plain.at("urlencoded text");

    // Rewriting the old marker first sends both forms through one substitution.
    std::string withPlaceholders = Text::replacingAll(urlTemplate, legacyMarker, "{durador text}");
    std::string expanded = ScriptVariables::substitute(withPlaceholders, encoded,
                                                       [](const std::string& value) { return value; });

    std::optional<std::string> url = URLText::lenient(expanded);
    if (!url) return std::nullopt;
    std::optional<std::string> scheme = URLText::scheme(*url);
    // Case is ignored, so a template starting "HTTPS:" still matches a result whose scheme is in
    // lower case.
    if (!scheme || Text::asciiLowercased(*scheme) != Text::asciiLowercased(*wanted)) return std::nullopt;
    return url;
}

} // namespace velmo
