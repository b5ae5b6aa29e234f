#pragma once

// Changing an installed extension in the maker: the extensions offered for it, whether a change is
// saved in place or as a copy, the reading of a package folder as one snippet, and the line
// difference between the old and the new snippet shown before saving. (The rewrite of the folder
// itself is `ExtensionLibrary::replaceContents`.)
//
// Thread contract: pure functions and file reads; safe from any thread.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

struct EditableExtension {
    std::string identifier; // also its identity
    std::string name;
    std::optional<std::string> icon;
    std::filesystem::path directory;
    std::string snippet;
    bool savesAsCopy = false;

    const std::string& id() const { return identifier; }
    friend bool operator==(const EditableExtension&, const EditableExtension&) = default;
};

namespace ExtensionEditSource {

// Identifier prefixes of extensions from outside publishers, which are never rewritten in place.
inline constexpr std::string_view publisherPrefixes[] = {"com.durador.", "com.zubapps."};

bool savesAsCopy(std::string_view identifier, const std::set<std::string>& storeIdentifiers);
// The snippet of a folder whose one visible entry is a YAML or JavaScript configuration file;
// nothing for any other folder.
std::optional<std::string> snippet(const std::filesystem::path& folder);

} // namespace ExtensionEditSource

namespace LineDiff {

enum class Kind { same, removed, added };

struct Line {
    Kind kind = Kind::same;
    std::string text;
    friend bool operator==(const Line&, const Line&) = default;
};

// Above this many cells of the comparison table the texts are not compared line by line: every
// old line is removed and every new line added.
inline constexpr std::size_t maxTableCells = 4'000'000;

// A longest-common-subsequence difference over lines; where a line changed, the removed old line
// comes before the added new one.
std::vector<Line> lines(std::string_view oldText, std::string_view newText);

} // namespace LineDiff

} // namespace velmo
