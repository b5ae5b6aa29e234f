#pragma once

// Records every reveal the program asks for, for a test to read; a reveal of no paths reaches no
// file manager, as with the real one, and is not recorded. Main thread only, as the real one.

#include "Platform/FileRevealer.h"

namespace velmo {

namespace Platform {

class SimFileRevealer : public FileRevealer {
public:
    void reveal(const std::vector<std::string>& paths) override {
        if (!paths.empty()) reveals.push_back(paths);
    }

    std::vector<std::vector<std::string>> reveals;
};

} // namespace Platform

} // namespace velmo
