#pragma once

// The collections of one Iconify collection file laid out for looking up a single icon: names in
// sorted tables of offsets, each icon a small record of its own, so that a lookup reads the record
// it needs and nothing else. Expanding and decoding a shipped file costs tens of milliseconds; the
// build writes the index of each shipped file beside it (Tools/IconifyIndexTool.cpp), and the icon
// store reads that instead whenever it was made from the collection file that is there now.
//
// An index remembers the size and modification time of the file it was made from: a collection file
// replaced after the build no longer matches, and is read in full again.
//
// Errors: `read` refuses bytes that are not an index this version wrote (wrong magic or version, a
// size or offset pointing outside the bytes, tables out of order); it checks every record once, so
// lookups never meet a damaged one.
//
// Thread contract: an index is immutable once made; `svg` is safe from any thread.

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
    // The index these bytes hold; nothing when they are not one (see the errors above).
    static std::optional<IconifyIndex> read(std::string bytes);
    // The index of collections already decoded, for a file without a usable index of its own.
    IconifyIndex(const IconifyLocal::Collections& collections, const Source& source);

    const Source& source() const { return source_; }

    // `IconifyLocal::render` of icon `name` of the collection with `prefix`: the same answer for
    // every name, with the collection's defaults and one step of aliasing; nothing when no
    // collection has that prefix.
    std::optional<std::string> svg(std::string_view prefix, std::string_view name) const;

private:
    IconifyIndex(std::string bytes, const Source& source, std::uint32_t collectionCount);

    std::string bytes_;
    Source source_;
    std::uint32_t collectionCount_ = 0;
};

} // namespace velmo
