#pragma once

// The collections of one Iconify collection file laid out for looking up a single icon: a directory
// of the collections and their icons' names, sorted, and after it each icon's record on its own.
// Opening an index reads its directory; a lookup reads the record it needs and nothing else.
// Expanding and decoding a shipped file costs tens of milliseconds, and holding its collections
// several megabytes; the build writes the index of each shipped file beside it
// (Tools/IconifyIndexTool.cpp), and the icon store opens that instead whenever it was made from the
// collection file that is there now.
//
// An index remembers the size and modification time of the file it was made from: a collection file
// replaced after the build no longer matches, and is read in full again.
//
// Errors: `open` and `read` refuse what is not an index this version wrote (wrong magic or version,
// a size or offset pointing outside the file, names out of order); the directory is checked whole
// when opened, a record when it is read. A record that cannot be read (the file damaged since it was
// opened, or a read error) gives no icon.
//
// Thread contract: an index is immutable once made; `svg` is safe from any thread (an opened index
// reads its file with positioned reads on one descriptor, kept open until the index goes).

#include "Base/Descriptor.h"
#include "Base/Expected.h"
#include "Base/Files.h"
#include "Extension/IconifyLocal.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velmo {

class IconifyIndex {
public:
    // The collection file an index was made from.
    struct Source {
        std::uint64_t size = 0;
        std::int64_t modified = 0; // nanoseconds since 1970
        friend bool operator==(const Source&, const Source&) = default;
    };
    // The size and modification time of `file` (symbolic links followed).
    static Expected<Source, FileError> sourceOf(const std::filesystem::path& file);

    // The bytes of the index of `collections`, read from `source`.
    static std::string write(const IconifyLocal::Collections& collections, const Source& source);
    // The index in `file`: its directory read now, its records when asked for; nothing when the
    // file cannot be read or holds no index.
    static std::optional<IconifyIndex> open(const std::filesystem::path& file);
    // The index these bytes hold, all in memory; nothing when they are not one.
    static std::optional<IconifyIndex> read(std::string bytes);
    // The index of collections already decoded, for a file without a usable index of its own.
    IconifyIndex(const IconifyLocal::Collections& collections, const Source& source);

    const Source& source() const { return source_; }

    // `IconifyLocal::render` of icon `name` of the collection with `prefix`: the same answer for
    // every name, with the collection's defaults and one step of aliasing; nothing when no
    // collection has that prefix.
    std::optional<std::string> svg(std::string_view prefix, std::string_view name) const;

private:
    IconifyIndex() = default;
    // Checks the header and the directory, and takes them; the records come from `file_` or
    // `records_`, which the caller sets.
    static std::optional<IconifyIndex> parse(std::string_view header, std::string directory,
                                             std::uint64_t recordsSize);
    std::optional<std::string> record(std::uint64_t offset, std::uint32_t size) const;

    Source source_;
    std::uint32_t collectionCount_ = 0;
    std::string directory_;
    // The records: in `file_` from `recordsAt_` on, or else held in `records_`.
    Descriptor file_;
    std::uint64_t recordsAt_ = 0;
    std::string records_;
};

} // namespace velmo
