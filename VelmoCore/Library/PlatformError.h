#pragma once

// The library's form of a file-system failure: a finished text (the system's description and the
// path), passed on unchanged like the platform's own errors.

#include "Base/Files.h"
#include "Extension/ExtensionLoadError.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace velmo {

namespace LibraryErrors {

inline ExtensionLoadError platform(const FileError& error) {
    return ExtensionLoadError::invalidText(error.description + ": " + error.path.string());
}

inline ExtensionLoadError platform(const std::error_code& code, const std::filesystem::path& path) {
    return platform(FileError{code.value(), code.message(), path});
}

inline ExtensionLoadError fromErrno(int code, const std::filesystem::path& path) {
    return platform(FileError{code, std::strerror(code), path});
}

} // namespace LibraryErrors

} // namespace velmo
