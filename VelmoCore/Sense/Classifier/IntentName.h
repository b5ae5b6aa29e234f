#pragma once

// The names a sense intent is known by, for searches that must find it whatever the interface
// language in use. Thread contract: safe from any thread (the localizer guards itself).

#include "Sense/Classifier/SenseIntent.h"

#include <string>
#include <string_view>
#include <vector>

namespace velmo {

// The catalogue's Korean name of the intent, else its raw value.
std::string displayName(SenseIntent intent);
// The catalogue's English name of the intent, else its raw value.
std::string englishDescription(SenseIntent intent);

namespace IntentName {

// "sense.intent.<id>" in the interface language, else in English, else the catalogue's English
// name, else the id.
std::string sentence(std::string_view identifier);
// "sense.intent.short.<id>" in the interface language, else in English, else `sentence`.
std::string shortName(std::string_view identifier);
// For trace lines, Korean whatever the interface language: the Korean short name followed by the
// catalogue's Korean name (or the id) in parentheses; the latter alone without a Korean short name.
std::string debug(std::string_view identifier);

// The texts of "sense.intent.short.<id>" and "sense.intent.<id>" in every interface language (en,
// ko, ja, zh-Hans, zh-Hant, de, fr, es, it, ar, pt-BR; the short key first in each), without
// fall-back to another language or to the key; repeats dropped, the first kept. May be empty.
std::vector<std::string> searchNames(std::string_view identifier);

} // namespace IntentName

} // namespace velmo
