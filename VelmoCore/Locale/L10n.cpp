/*
 * Forwards each call to one of two process-wide localisers, the interface one or the one for log
 * lines, and keeps no state of its own, so a changed choice shows at the next call.
 */
#include "Locale/L10n.h"

#include "Locale/Localizer.h"

namespace velmo {

namespace L10n {

std::string t(std::string_view key) {
    return Localizer::shared().string(key);
}

std::string f(std::string_view key, const std::vector<FormatArg>& args) {
    return Localizer::shared().format(key, args);
}

std::string logText(std::string_view key) {
    return Localizer::logging().string(key);
}

std::string logf(std::string_view key, const std::vector<FormatArg>& args) {
    return Localizer::logging().format(key, args);
}

std::string locale() {
    return Localizer::shared().locale();
}

bool isRightToLeft() {
    // The qualification is needed: inside this namespace the function without parameters hides the
    // one that takes a language.
    return velmo::isRightToLeft(Localizer::shared().language());
}

std::vector<std::string> extensionLanguages() {
    return Localizer::shared().extensionLanguages();
}

} // namespace L10n

} // namespace velmo
