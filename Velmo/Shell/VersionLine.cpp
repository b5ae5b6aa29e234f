/*
 * Strings the program's version and architecture together with the shared localizer's language and
 * one translated text, line break included, so a caller can print it unchanged.
 */
#include "Velmo/Shell/VersionLine.h"

#include "Locale/AppLanguage.h"
#include "Locale/L10n.h"
#include "Locale/Localizer.h"
#include "Settings/VelmoInfo.h"

using namespace velmo;

std::string versionLine() {
    std::string line = "Velmo ";
    line += VelmoInfo::version;
    line += " ";
    line += VelmoInfo::architecture;
    line += " ";
    line += rawValue(Localizer::shared().language());
    line += " ";
    line += L10n::t("common.cancel");
    line += "\n";
    return line;
}
