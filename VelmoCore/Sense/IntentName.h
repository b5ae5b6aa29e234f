#pragma once

// The names a sense intent is known by, for searches that must find it whatever the interface
// language in use. Thread contract: safe from any thread (the localizer guards itself).

#include <string>
#include <string_view>
#include <vector>

namespace velmo {

namespace IntentName {

// The texts of "sense.intent.short.<id>" and "sense.intent.<id>" in every interface language (en,
// ko, ja, zh-Hans, zh-Hant, de, fr, es, it, ar, pt-BR; the short key first in each), without
// fall-back to another language or to the key; repeats dropped, the first kept. May be empty.
std::vector<std::string> searchNames(std::string_view identifier);

} // namespace IntentName

} // namespace velmo
