#pragma once

// Shows files selected in the user's file manager. Paths are used as given (no "~" expansion); a
// path that does not exist is still handed over, and what the file manager makes of it is not
// reported.

#include <string>
#include <vector>

namespace velmo {

namespace Platform {

// Implementations say their thread rule; the program reveals from its main thread.
class FileRevealer {
public:
    virtual ~FileRevealer() = default;
    virtual void reveal(const std::vector<std::string>& paths) = 0;
};

} // namespace Platform

} // namespace velmo
