#pragma once

// The few file operations the rest of the program needs with exact semantics: whole-file reads
// and writes, a write that readers never see half done, a move that never replaces what already
// stands at the destination (rename(2) would), a complete folder listing, exact modification times
// and private temporary folders for files that hold user text.

#include "Base/Descriptor.h"
#include "Base/Expected.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace velmo {

struct FileError {
    int code = 0;            // errno value
    std::string description; // the system's text for the code
    std::filesystem::path path;
    friend bool operator==(const FileError&, const FileError&) = default;
};

namespace Files {

// Writes `bytes` to a temporary file in the same folder, flushes it to disk and renames it over
// `file`. The result has `mode` when given, else the permissions of the file it replaces, else
// the default permissions of a new file (0666 less the umask). The folder must exist.
Expected<void, FileError> writeAtomically(const std::filesystem::path& file, std::string_view bytes,
                                          std::optional<mode_t> mode = std::nullopt);

// The whole contents of a file (symbolic links followed). A folder fails with EISDIR.
Expected<std::string, FileError> readAll(const std::filesystem::path& file);

// Writes all of `bytes` to an open descriptor, retrying short and interrupted writes. `file` is the
// path the error names (the descriptor does not know it).
Expected<void, FileError> writeAll(int descriptor, std::string_view bytes, const std::filesystem::path& file);

// Moves a file, link or folder to `destination`, failing with EEXIST when anything is there. Across
// file systems the item is copied (never replacing anything on the way) and the source removed.
Expected<void, FileError> moveItem(const std::filesystem::path& source,
                                   const std::filesystem::path& destination);

// The same move between two open folders, by entry name: a link or folder swapped in for either
// folder after it was opened cannot redirect it. Both folders must be on one file system (EXDEV
// otherwise). Without the kernel's non-replacing rename, a folder claims the new name with an
// exclusively made empty folder and a file with a hard link.
Expected<void, FileError> moveItemAt(int fromFolder, const std::string& fromName, int toFolder,
                                     const std::string& toName);

// Opens the folder `relative` below `root` one name at a time, never following a link on the way:
// a link gives ELOOP, anything else that is no folder ENOTDIR, an absolute path or a ".." EINVAL.
// `root` itself is opened as given. Files made through the descriptor (with `openat` and the like)
// therefore land below `root` whatever links stand in the tree.
Expected<Descriptor, FileError> openFolderBeneath(const std::filesystem::path& root,
                                                  const std::filesystem::path& relative);

// Every entry of the folder, hidden ones included, as full paths sorted by name (byte order).
Expected<std::vector<std::filesystem::path>, FileError> contents(const std::filesystem::path& folder);
// The names of those entries, in the same order: for long listings of which few paths are needed
// (a path is costly to build).
Expected<std::vector<std::string>, FileError> names(const std::filesystem::path& folder);

// Nanoseconds since 1970 of the last change of the item's contents (symbolic links followed).
Expected<std::int64_t, FileError> modificationTime(const std::filesystem::path& item);

// The system's temporary folder: $TMPDIR when it names an absolute path, else /tmp.
std::filesystem::path systemTemporaryFolder();

// A new folder "<prefix>XXXXXX" with mode 0700 in the system's temporary folder. The prefix is a plain name:
// one with "/" is refused with EINVAL.
Expected<std::filesystem::path, FileError> makePrivateTemporaryFolder(std::string_view prefix);

// The user's own folder for temporary files that hold user text: "velmo" in $XDG_RUNTIME_DIR when
// that names an absolute folder, else "velmo-<uid>" in the system's temporary folder; made with
// mode 0700 when missing (see `privateFolder`).
Expected<std::filesystem::path, FileError> userTemporaryFolder();

// Makes `folder` with mode 0700 unless it exists. An existing item there that another user could
// have put in its place is refused: a link (ELOOP), anything but a folder (ENOTDIR), a folder
// owned by someone else (EPERM). The user's own folder gets mode 0700 back if it had another.
Expected<std::filesystem::path, FileError> privateFolder(const std::filesystem::path& folder);

namespace detail {
// The two fallbacks of moveItem, callable on their own so both can be checked on any file system.
// Without the kernel's non-replacing rename: a hard link for files, an exclusively made empty
// folder replaced by rename(2) for folders.
Expected<void, FileError> moveWithoutRenameFlag(const std::filesystem::path& source,
                                                const std::filesystem::path& destination);
// Across file systems: an exclusive copy of the whole tree, then removal of the source.
Expected<void, FileError> moveByCopy(const std::filesystem::path& source,
                                     const std::filesystem::path& destination);
} // namespace detail

} // namespace Files

} // namespace velmo
