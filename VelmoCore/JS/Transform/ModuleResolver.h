#pragma once

// Where `require` finds a module and what it reads from there: files of the extension's own
// package (".js", ".ts" and ".json", each also compressed as ".lzfse"), never anything outside the
// package folder (symbolic links resolved and checked), and the built-in modules of JSLibraries.
// A module file is bounded in size on disk and after decompression, must be UTF-8, and reaches
// the engine with its TypeScript syntax blanked and its import and export statements rewritten.
//
// Thread contract: pure functions over the file system; the host calls them on its queue.

#include "Base/Expected.h"
#include "Base/Files.h"
#include "Extension/ExtensionLoadError.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace velmo {

namespace ModuleResolver {

// The most bytes a module file may have on disk, and a compressed one once decompressed.
inline constexpr std::size_t maxModuleBytes = 16'777'216;

// A module file that cannot be read as a module: the message key ("error.module.fileTooLarge",
// "error.module.notUTF8", "error.module.corruptArchive", "error.module.decompressTooLarge") and
// the module key it names.
struct FileError {
    std::string key;
    std::string moduleKey;

    // The message in the interface language at the moment of asking.
    std::string description() const;

    friend bool operator==(const FileError&, const FileError&) = default;
};

// Why a module that was found could not be read: the check above, the file system, or a source
// transform of the TypeScript stripping or the import and export rewriting.
using Error = std::variant<FileError, velmo::FileError, ExtensionLoadError>;

// What `require` shows for `error`: the module check's message as it is, anything else after
// the name that was required.
std::string message(const Error& error, std::string_view spec);

// A module ready for the engine: the key it is cached and compiled under ("lib/util.ts" for a
// package file, "lib:" and the name for a built-in module), whether it is JSON, and its text.
struct Resolution {
    std::string key;
    bool json = false;
    std::string source;

    friend bool operator==(const Resolution&, const Resolution&) = default;
};

// The module that `spec` names when required from the module `from` (the empty key for the
// package root), in the package folder `root`; nothing when it names none. "./" and "../" names
// look beside the requiring file, bare names at the package root and then among the built-in
// modules; inside a built-in module only bare names of other built-ins resolve. A name that
// leaves the package ends the search with nothing.
Expected<std::optional<Resolution>, Error> resolve(std::string_view spec, std::string_view from,
                                                   const std::filesystem::path& root);

// Reads the module file `file` of kind `kind` ("js", "ts" or "json") under the module key `key`.
Expected<Resolution, Error> loadFile(const std::filesystem::path& file, const std::string& key,
                                     std::string_view kind);

// The decompressed bytes of an LZFSE stream of at most `limit` bytes.
Expected<std::string, FileError> decompress(std::string_view data, std::size_t limit, const std::string& key);

} // namespace ModuleResolver

} // namespace velmo
