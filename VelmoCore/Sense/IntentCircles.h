#pragma once

// Intent circles: the small round buttons that offer a classified selection's likely intents.

#include <functional>
#include <set>
#include <string>

namespace velmo {

namespace IntentCircles {

// Intents that never become circles, whatever the catalogue says of them.
inline const std::set<std::string, std::less<>> hidden = {"plain", "justCopy", "installExtension"};

} // namespace IntentCircles

} // namespace velmo
