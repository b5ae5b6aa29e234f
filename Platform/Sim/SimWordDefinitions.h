#pragma once

// A dictionary of the definitions a test gives it, looked up by the exact text, with a record of
// every text asked for. Set up before use; then one thread at a time.

#include "Platform/WordDefinitions.h"

#include <map>
#include <vector>

namespace velmo {

namespace Platform {

class SimWordDefinitions : public WordDefinitions {
public:
    std::optional<std::string> definition(const std::string& text) override {
        asked.push_back(text);
        auto found = definitions.find(text);
        if (found == definitions.end()) return std::nullopt;
        return found->second;
    }

    std::map<std::string, std::string> definitions;
    std::vector<std::string> asked;
};

} // namespace Platform

} // namespace velmo
