#pragma once

// The one line printed for "--version": program name, version, machine, interface language and
// a sample text of that language, so a glance shows which tables the program found.

#include <string>

// "Velmo <version> <architecture> <language code> <text of common.cancel>\n".
std::string versionLine();
