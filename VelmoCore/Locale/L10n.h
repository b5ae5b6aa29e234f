#pragma once

// Shortcuts to the two shared localisers: the interface language (`t`, `f`) and English texts
// for log lines (`logText`, `logf`).

#include "Base/Format.h"

#include <string>
#include <string_view>
#include <vector>

namespace velmo {

namespace L10n {

std::string t(std::string_view key);
std::string f(std::string_view key, const std::vector<FormatArg>& args);
std::string logText(std::string_view key);
std::string logf(std::string_view key, const std::vector<FormatArg>& args);
std::string locale();
bool isRightToLeft();
std::vector<std::string> extensionLanguages();

} // namespace L10n

} // namespace velmo
