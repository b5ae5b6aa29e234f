/*
 * Builds each pattern as a string, compiles it case-insensitively and returns the range of every
 * match in a text. fileReferences and localAddresses are the entry points; each compiles its own
 * pattern on its first call and reuses it afterwards. They share no other state, so they can be
 * called in any order.
 */
#pragma once

// The two patterns of text detection as plain regular expressions, matched without regard to case
// at every position of the whole text. The product's narrowed search must find exactly what they
// find (tests and the fuzzer compare them); they try every position, so they are slow on long
// texts.

#include "Base/Regex.h"
#include "Base/Text.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace velmo::DetectorPatternsReference {

// Entries are regex fragments, not literal names: "html?" accepts both htm and html. Their order
// does not decide the result: in "main.hpp" the entry "h" is tried first, but the closing
// lookahead rejects it before "pp" and matching goes on to "hpp".
inline std::string fileRefPattern() {
    static const char* const extensions[] = {
        "html?", "md",       "markdown", "mdx",         "txt",         "rtf",          "csv",
        "tsv",   "log",      "pdf",      "docx?",       "xlsx?",       "pptx?",        "hwpx?",
        "pages", "numbers",  "key",      "epub",        "swift",       "mm?",          "h",
        "hpp",   "c",        "cc",       "cpp",         "cs",          "java",         "kts?",
        "go",    "rs",       "py",       "ipynb",       "rb",          "php",          "pl",
        "lua",   "dart",     "scala",    "r",           "js",          "mjs",          "cjs",
        "jsx",   "ts",       "tsx",      "vue",         "svelte",      "css",          "scss",
        "sass",  "less",     "json",     "jsonc",       "ya?ml",       "toml",         "ini",
        "xml",   "plist",    "strings",  "stringsdict", "xcstrings",   "entitlements", "storyboard",
        "xib",   "xcconfig", "sql",      "sh",          "zsh",         "bash",         "fish",
        "ps1",   "bat",      "gradle",   "lock",        "env",         "png",          "jpe?g",
        "gif",   "svg",      "webp",     "heic",        "tiff?",       "ico",          "icns",
        "mov",   "mp4",      "m4a",      "mp3",         "wav",         "zip",          "dmg",
        "pkg",   "tar",      "gz",       "zozuvidozi",  "vizivaruzov", "app",
    };
    std::string source = R"((?<![\w/.@:~\\-])(?:[\w-][\w.-]*/)*[\w-][\w.-]*\.(?:)";
    for (const char* extension : extensions) {
        // The source ends in ':' only while the group is still empty, so no bar precedes the first
        // entry; an empty alternative there would accept a name ending in a bare dot.
        if (source.back() != ':') source += '|';
        source += extension;
    }
    // A full stop may follow, so "see notes.md." yields "notes.md", while "main.cpp/" yields
    // nothing.
    return source + R"()(?![\w/-]))";
}

inline std::string localAddressPattern() {
    return R"((?<![\w./:@-])(?:localhost(?::\d{2,5})?|(?:\d{1,3}\.){3}\d{1,3}:\d{2,5}|[a-z0-9-]+\.local:\d{2,5}))"
           R"((?:/[^\s]*)?(?![\w@-]))";
}

inline std::vector<TextRange> rangesOf(const Regex& regex, std::string_view text) {
    std::vector<TextRange> ranges;
    for (const RegexMatch& match : regex.matches(text))
        ranges.push_back(match.range());
    return ranges;
}

inline Regex compiled(const std::string& pattern) {
    auto made = Regex::make(pattern, RegexOptions{.caseInsensitive = true});
    // A pattern that fails to compile ends the process, so callers never compare against an empty
    // reference.
    if (!made) std::abort();
    return *made;
}

inline std::vector<TextRange> fileReferences(std::string_view text) {
    static const Regex regex = compiled(fileRefPattern());
    return rangesOf(regex, text);
}

inline std::vector<TextRange> localAddresses(std::string_view text) {
    static const Regex regex = compiled(localAddressPattern());
    return rangesOf(regex, text);
}

} // namespace velmo::DetectorPatternsReference
