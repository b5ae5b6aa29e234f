#pragma once

// The checks a zipped package passes before any of its content becomes a staged package, and the
// in-process unpacking between them. The installer runs them in this order: checkArchiveSize,
// listArchive, archiveUncompressedSize (these three only read the archive, so nothing is written
// before they pass), unpackArchive, measureUnpacked, checkUnpacked. checkUnpacked also guards
// package folders that are copied rather than unpacked.
//
// Archives come from outside and are treated as hostile: the listing refuses unsafe names and
// every entry that is not a regular file or a folder; unpacking checks each entry again as it
// goes, never writes through a link or outside the destination, and counts the bytes and entries
// it really writes, so an archive that lies about its sizes stops at the limits. A failed
// unpacking removes the destination it made; the other checks delete nothing.
//
// Every failure is ExtensionLoadError::invalid with an "error.zip." key and its arguments (sizes in
// decimal megabytes, names as stored). Synchronous, no shared state: safe from any thread.

#include "Base/Expected.h"
#include "Extension/ExtensionLoadError.h"

#include <cstdint>
#include <filesystem>

namespace velmo {

// Limits of a zipped package, in bytes and entries (decimal thousands).
struct ZipLimits {
    std::int64_t maxUncompressedBytes = 50'000'000;
    std::int64_t maxEntries = 2'000;
    std::int64_t maxArchiveBytes = 10'000'000;
};

namespace ZipArchive {

// The archive file itself is at most maxArchiveBytes (an unreadable size counts as 0).
Expected<void, ExtensionLoadError> checkArchiveSize(const std::filesystem::path& archive,
                                                    std::int64_t maxArchiveBytes);

// Reads the archive's own listing and refuses the first unsafe entry: a name that is absolute, has
// a ".." part, contains a backslash or a NUL byte; a symbolic link; any entry that is neither a
// regular file nor a folder. An archive that cannot be listed fails with "error.zip.listFailed".
Expected<void, ExtensionLoadError> listArchive(const std::filesystem::path& archive);

// The entry count and the uncompressed size the archive declares must stay within the limits.
Expected<void, ExtensionLoadError> archiveUncompressedSize(const std::filesystem::path& archive,
                                                           std::int64_t maxUncompressedBytes,
                                                           std::int64_t maxEntries);

// Unpacks the archive into `destination`, which must not exist yet (its parent must). Stops with
// "error.zip.unpackedTooLarge" as soon as the entries or the bytes written pass the limits
// (maxArchiveBytes is not used here), and with the listing's errors at an unsafe entry; on any
// failure the destination is removed again.
Expected<void, ExtensionLoadError> unpackArchive(const std::filesystem::path& archive,
                                                 const std::filesystem::path& destination,
                                                 const ZipLimits& limits);

// Walks the unpacked tree (hidden items included, the folder itself not counted): more items than
// maxEntries or more bytes of regular files than maxUncompressedBytes fails. A walk error ends the
// walk without failing.
Expected<void, ExtensionLoadError> measureUnpacked(const std::filesystem::path& folder,
                                                   std::int64_t maxUncompressedBytes,
                                                   std::int64_t maxEntries);

// Refuses a symbolic link anywhere in the tree, and a tree with an item that cannot be read. A
// folder that cannot be opened at all (it does not exist) passes.
Expected<void, ExtensionLoadError> checkUnpacked(const std::filesystem::path& folder);

} // namespace ZipArchive

} // namespace velmo
