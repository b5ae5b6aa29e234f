#pragma once

// Linux has no system dictionary that programs can ask for definitions, so every word is without
// one: scripts see that no definition exists, as for a word the dictionary does not know.
// Safe from any thread.

#include "Platform/WordDefinitions.h"

namespace velmo {

namespace Platform {

class LinuxWordDefinitions : public WordDefinitions {
public:
    std::optional<std::string> definition(const std::string&) override { return std::nullopt; }
};

} // namespace Platform

} // namespace velmo
