#pragma once

// Configuration files are written by people, so one key arrives in many forms ("Required Apps",
// "requiredApps", "required-apps", "required_apps"). KeyNormalizer turns each of them into one
// canonical key: lower case, words run together, with a fixed table of aliases for wordings that
// name the same key. Everything that reads a configuration compares canonical keys only.
//
// Pure functions without state; safe on any thread.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

namespace KeyNormalizer {

// Written words (lower case, single blanks) -> the words they stand for.
using AliasTable = std::map<std::string, std::string, std::less<>>;

// The key split into lower-case words. Words end at a blank, "_", "-" or tab, and an upper-case
// character starts a new word after a lower-case one or a number, or ends a run of capitals when
// a lower-case character follows it ("JSONFileName" -> json, file, name).
std::vector<std::string> words(std::string_view key);

// The canonical form: the words, a leading "extension" or "option" dropped when more words follow,
// an alias applied to the whole word sequence, joined without blanks. Non-ASCII results are NFC.
std::string canonical(std::string_view key);

// The alias table, built once and read only afterwards.
const AliasTable& aliases();

// The grapheme-cluster splitter behind `words`, which takes a faster byte path for ASCII keys with
// the same results.
std::vector<std::string> wordsByCharacters(std::string_view key);

} // namespace KeyNormalizer

} // namespace velmo
