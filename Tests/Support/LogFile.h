#pragma once

// The lines a test's own log file holds, without their time stamps, so tests can compare exact
// texts: "[source] message".

#include "Base/Files.h"

#include <filesystem>
#include <string>
#include <vector>

namespace velmo {

inline std::vector<std::string> logLines(const std::filesystem::path& file) {
    std::vector<std::string> lines;
    auto text = Files::readAll(file);
    if (!text) return lines;
    std::size_t start = 0;
    while (start < text->size()) {
        auto end = text->find('\n', start);
        if (end == std::string::npos) end = text->size();
        std::string line = text->substr(start, end - start);
        auto bracket = line.find(" [");
        lines.push_back(bracket == std::string::npos ? line : line.substr(bracket + 1));
        start = end + 1;
    }
    return lines;
}

} // namespace velmo
