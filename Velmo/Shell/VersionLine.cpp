#include "Shell/VersionLine.h"

#include "Settings/AppLanguage.h"
#include "Settings/L10n.h"
#include "Settings/Localizer.h"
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
