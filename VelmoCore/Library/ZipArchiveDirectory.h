#pragma once

// The listing of a zip archive exactly as its central directory stores it: the name bytes, the
// type its stored modes give and the declared uncompressed size of every entry. libarchive's reader
// cannot give this: it rewrites backslashes in names into separators, so a name the installer
// must refuse would reach the checks already changed. Reads the file only; safe from any thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

namespace ZipArchiveDirectory {

enum class EntryType { file, folder, symbolicLink, other };

struct ListedEntry {
    std::string name; // the stored bytes
    // A mode that says link or device, in the attributes or in an extra field, decides whatever
    // system the entry claims to come from; then a folder mode, a trailing "/" or the MS-DOS
    // folder bit make a folder.
    EntryType type = EntryType::file;
    std::uint64_t uncompressedSize = 0; // from the zip64 field where the entry has one
};

// The entries in stored order; nothing when the file is not a regular file holding a single-disk
// zip archive with at least one entry whose directory reads completely.
std::optional<std::vector<ListedEntry>> read(const std::filesystem::path& archive);

} // namespace ZipArchiveDirectory

} // namespace velmo
