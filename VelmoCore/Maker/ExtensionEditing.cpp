/*
 * Decides whether an edited extension becomes a copy, reads a package folder back as one snippet,
 * and computes the line difference between two snippets. The functions keep no state and do not
 * call each other. Folder reading returns only text the snippet parser accepted, and gives no
 * cause when it returns nothing. The difference takes the common opening lines first, then walks a
 * table of common-subsequence lengths unless that table would be too large.
 */
#include "Maker/ExtensionEditing.h"

#include "Base/Files.h"
#include "Base/Text.h"
#include "Extension/ConfigLoader.h"
#include "Extension/SnippetParser.h"
#include "Maker/SnippetLines.h"

#include <algorithm>
#include <cstdint>
#include <system_error>

namespace velmo {

namespace ExtensionEditSource {

bool savesAsCopy(std::string_view identifier, const std::set<std::string>& storeIdentifiers) {
    if (storeIdentifiers.count(std::string(identifier))) return true;
    return std::any_of(std::begin(publisherPrefixes), std::end(publisherPrefixes),
                       [&](std::string_view prefix) { return identifier.starts_with(prefix); });
}

std::optional<std::string> snippet(const std::filesystem::path& folder) {
    auto names = Files::names(folder);
    std::vector<std::string> visible;
    if (names) {
        for (auto& name : *names)
            if (!name.starts_with('.')) visible.push_back(std::move(name));
    }
    // Names starting with a dot do not count, so a hidden file beside the configuration is no
    // obstacle, while an icon file is. A folder that cannot be listed leaves no names and ends
    // here too.
    if (visible.size() != 1) return std::nullopt;
    const auto file = folder / visible.front();
    std::error_code error;
    if (std::filesystem::is_directory(file, error)) return std::nullopt;
    // When the size cannot be read this test is false, and the read below decides.
    if (std::filesystem::file_size(file, error) > ConfigLoader::maxConfigFileBytes && !error)
        return std::nullopt;
    auto text = Files::readAll(file);
    if (!text || !Text::isValidUTF8(*text)) return std::nullopt;
    const auto lower = Text::lowercased(visible.front());
    if (lower == "config.yaml" || lower == "config.yml") {
        std::string trimmed = Text::trimmed(*text, Text::Whitespace::whiteSpaceAndNewlines);
        if (!SnippetParser::headerMarker(trimmed)) trimmed = "#durador\n" + trimmed;
        auto parsed = SnippetParser::parse(trimmed, true);
        if (!parsed || parsed->kind.which() != Snippet::Kind::Case::config) return std::nullopt;
        return trimmed;
    }
    if (lower == "config.js" || lower == "config.ts") {
        auto parsed = SnippetParser::parse(*text, true);
        if (!parsed || parsed->kind.which() != Snippet::Kind::Case::javaScript) return std::nullopt;
        return parsed->text;
    }
    return std::nullopt;
}

} // namespace ExtensionEditSource

namespace LineDiff {

std::vector<Line> lines(std::string_view oldText, std::string_view newText) {
    const auto a = SnippetLines::split(oldText);
    const auto b = SnippetLines::split(newText);
    std::vector<Line> result;
    // Equal lines at the start are the same whatever follows: the walk below takes them first.
    std::size_t start = 0;
    while (start < a.size() && start < b.size() && a[start] == b[start]) {
        result.push_back({Kind::same, a[start]});
        ++start;
    }
    const std::size_t n = a.size() - start;
    const std::size_t m = b.size() - start;
    // Dividing keeps the product from overflowing. With 1999 lines left on each side, 2000 >
    // 4,000,000 / 2000 is false and the table is built; with 2000 each, 2001 > 1999 is true.
    if (n > 0 && m > 0 && (n + 1) > maxTableCells / (m + 1)) {
        for (std::size_t i = start; i < a.size(); ++i)
            result.push_back({Kind::removed, a[i]});
        for (std::size_t j = start; j < b.size(); ++j)
            result.push_back({Kind::added, b[j]});
        return result;
    }
    const std::size_t width = m + 1;
    std::vector<std::uint32_t> table((n + 1) * width, 0);
    const auto at = [&](std::size_t i, std::size_t j) -> std::uint32_t& { return table[i * width + j]; };
    // Filled from the end, because a cell needs its neighbours below and to the right. Cell (i, j)
    // holds the longest common length of the old lines from i and the new lines from j; the extra
    // last row and column stay 0.
    for (std::size_t i = n; i-- > 0;) {
        for (std::size_t j = m; j-- > 0;) {
            at(i, j) =
                a[start + i] == b[start + j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
        }
    }
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < n && j < m) {
        if (a[start + i] == b[start + j]) {
            result.push_back({Kind::same, a[start + i]});
            ++i;
            ++j;
        } else if (at(i + 1, j) < at(i, j + 1)) {
            result.push_back({Kind::added, b[start + j]});
            ++j;
        } else {
            // A tie lands here too, which puts the removed line first: old "x" against new "y"
            // compares 0 < 0 and gives removed x, then added y.
            result.push_back({Kind::removed, a[start + i]});
            ++i;
        }
    }
    for (; i < n; ++i)
        result.push_back({Kind::removed, a[start + i]});
    for (; j < m; ++j)
        result.push_back({Kind::added, b[start + j]});
    return result;
}

} // namespace LineDiff

} // namespace velmo
