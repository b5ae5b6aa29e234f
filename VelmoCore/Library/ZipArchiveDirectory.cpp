/*
 * Builds the list of a zip archive's entries from its central directory alone, without reading the
 * entries' contents or their local headers. One ArchiveFile serves the whole call: findDirectory
 * searches the end of the file for the end record and works out where the directory lies, then
 * read loads the directory into memory and steps through its headers, with typeOf classing each
 * entry. Offsets, sizes and counts come from the archive itself, so they are compared with the
 * bytes really there before use. A header that does not fit gives no list at all rather than a
 * partial one.
 */
#include "Library/ZipArchiveDirectory.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace velmo {

namespace ZipArchiveDirectory {

namespace fs = std::filesystem;

namespace {

// Little-endian: the bytes 34 12 give 0x1234. The casts keep bytes from 0x80 up from turning
// negative. No range check here, so callers must know that the bytes exist.
std::uint16_t read16(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

std::uint32_t read32(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint32_t>(read16(bytes, at)) |
           (static_cast<std::uint32_t>(read16(bytes, at + 2)) << 16);
}

std::uint64_t read64(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint64_t>(read32(bytes, at)) |
           (static_cast<std::uint64_t>(read32(bytes, at + 4)) << 32);
}

// A regular file opened for reading at given offsets. Opening never blocks (a FIFO is refused).
class ArchiveFile {
public:
    // The type and size are taken from the descriptor, not the path, so they belong to the file
    // that was opened. If anything fails, size_ stays empty and read refuses.
    explicit ArchiveFile(const fs::path& path)
        : descriptor_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {
        struct stat status {};
        if (descriptor_ >= 0 && ::fstat(descriptor_, &status) == 0 && S_ISREG(status.st_mode))
            size_ = static_cast<std::uint64_t>(status.st_size);
    }
    ~ArchiveFile() {
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    // A copy would close the same descriptor twice.
    ArchiveFile(const ArchiveFile&) = delete;
    ArchiveFile& operator=(const ArchiveFile&) = delete;

    // Nothing when the file is not an open regular file.
    std::optional<std::uint64_t> size() const { return size_; }

    std::optional<std::string> read(std::uint64_t offset, std::uint64_t count) const {
        // Subtracting avoids the overflow that offset + count could have: with size 100 and offset
        // 90, a count of 20 is refused because only 10 bytes are left.
        if (!size_ || offset > *size_ || count > *size_ - offset) return std::nullopt;
        std::string bytes(static_cast<std::size_t>(count), '\0');
        std::size_t done = 0;
        // pread may deliver less than asked, so it is repeated. Zero bytes before the end means
        // the file has shrunk since it was opened, which fails the read.
        while (done < bytes.size()) {
            const ssize_t got = ::pread(descriptor_, bytes.data() + done, bytes.size() - done,
                                        static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return std::nullopt;
            done += static_cast<std::size_t>(got);
        }
        return bytes;
    }

private:
    int descriptor_ = -1;
    std::optional<std::uint64_t> size_;
};

// Values as read32 gives them: 0x06054b50 is stored as the bytes 50 4b 05 06.
constexpr std::uint32_t endSignature = 0x06054b50;
constexpr std::uint32_t end64Signature = 0x06064b50;
constexpr std::uint32_t end64LocatorSignature = 0x07064b50;
constexpr std::uint32_t centralSignature = 0x02014b50;
constexpr std::size_t endRecordSize = 22;
constexpr std::size_t end64LocatorSize = 20;
constexpr std::size_t end64RecordSize = 56;
constexpr std::size_t centralHeaderSize = 46;
constexpr std::uint16_t zip64ExtraID = 0x0001;
constexpr std::uint16_t unixModeExtraID = 0x756e; // carries a mode of its own

// The range as the archive claims it; only file.read in the caller proves that it lies within the
// file.
struct Directory {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint64_t entries = 0;
};

std::optional<Directory> findDirectory(const ArchiveFile& file) {
    const std::uint64_t fileSize = file.size().value_or(0);
    if (fileSize < endRecordSize) return std::nullopt;
    // The end record's comment has a 16-bit length, so the record starts within the last 22 +
    // 65535 bytes.
    const std::uint64_t tailSize = std::min<std::uint64_t>(fileSize, endRecordSize + 0xffff);
    const std::uint64_t tailStart = fileSize - tailSize;
    const auto tail = file.read(tailStart, tailSize);
    if (!tail) return std::nullopt;
    // The last end record whose comment fits in the file.
    for (std::size_t at = tail->size() - endRecordSize + 1; at-- > 0;) {
        if (read32(*tail, at) != endSignature) continue;
        if (at + endRecordSize + read16(*tail, at + 20) > tail->size()) continue;
        const std::uint64_t endOffset = tailStart + at;
        // One disk only.
        if (read16(*tail, at + 4) != 0 || read16(*tail, at + 6) != 0) return std::nullopt;
        Directory directory{read32(*tail, at + 16), read32(*tail, at + 12), read16(*tail, at + 10)};
        if (endOffset >= end64LocatorSize) {
            // A zip64 locator stands directly before the end record. Once one is found its record
            // must be valid; there is no return to the 32-bit values.
            const auto locator = file.read(endOffset - end64LocatorSize, end64LocatorSize);
            if (locator && read32(*locator, 0) == end64LocatorSignature) {
                const auto record = file.read(read64(*locator, 8), end64RecordSize);
                if (!record || read32(*record, 0) != end64Signature) return std::nullopt;
                if (read32(*record, 16) != 0 || read32(*record, 20) != 0) return std::nullopt;
                return Directory{read64(*record, 48), read64(*record, 40), read64(*record, 32)};
            }
        }
        // Data before the archive (a self-extracting stub) shifts every offset; the directory
        // ends where the end record begins.
        if (directory.size > endOffset) return std::nullopt;
        // The stored offset is replaced: an end record at 1000 and a directory of 200 bytes put
        // the start at 800.
        directory.offset = endOffset - directory.size;
        return directory;
    }
    return std::nullopt;
}

EntryType typeOf(std::string_view name, std::uint16_t madeBy, std::uint32_t externalAttributes,
                 std::optional<std::uint32_t> extraMode) {
    const unsigned system = madeBy >> 8;
    // Any mode that says link or device decides, wherever it is stored and whatever system the
    // entry claims to come from (readers differ in which they believe).
    bool folderMode = false;
    for (const std::optional<std::uint32_t> mode :
         {std::optional<std::uint32_t>(externalAttributes >> 16), extraMode}) {
        if (!mode) continue;
        // Attributes of 0xA1FF0000 give the mode 0xA1FF, whose type bits 0xA000 mean a link. Type
        // bits of zero decide nothing.
        const std::uint32_t format = *mode & S_IFMT;
        if (format == S_IFLNK) return EntryType::symbolicLink;
        if (format != 0 && format != S_IFREG && format != S_IFDIR) return EntryType::other;
        folderMode = folderMode || format == S_IFDIR;
    }
    // The trailing slash wins over a regular-file mode.
    if (folderMode || (!name.empty() && name.back() == '/')) return EntryType::folder;
    if (system == 0 && (externalAttributes & 0x10) != 0) return EntryType::folder;
    return EntryType::file;
}

} // namespace

// Empty names stay in the list: listArchive skips them, but archiveUncompressedSize counts them.
std::optional<std::vector<ListedEntry>> read(const fs::path& archive) {
    const ArchiveFile file(archive);
    const auto directory = findDirectory(file);
    // An archive without entries holds no package: it counts as one that cannot be listed.
    if (!directory || directory->entries == 0 || directory->entries > directory->size / centralHeaderSize)
        return std::nullopt;
    const auto bytes = file.read(directory->offset, directory->size);
    if (!bytes) return std::nullopt;
    std::vector<ListedEntry> entries;
    // The count was held to size / 46 and the directory has been read in full, so a false count
    // cannot force a huge reservation.
    entries.reserve(static_cast<std::size_t>(directory->entries));
    std::size_t at = 0;
    for (std::uint64_t index = 0; index < directory->entries; ++index) {
        if (bytes->size() - at < centralHeaderSize || read32(*bytes, at) != centralSignature)
            return std::nullopt;
        const std::size_t nameLength = read16(*bytes, at + 28);
        const std::size_t extraLength = read16(*bytes, at + 30);
        const std::size_t commentLength = read16(*bytes, at + 32);
        // Keeps `at` from passing the end, so the unsigned subtractions here and in the next round
        // cannot wrap.
        if (bytes->size() - at - centralHeaderSize < nameLength + extraLength + commentLength)
            return std::nullopt;
        ListedEntry entry;
        entry.name = bytes->substr(at + centralHeaderSize, nameLength);
        entry.uncompressedSize = read32(*bytes, at + 24);
        std::optional<std::uint32_t> extraMode;
        const std::string_view extra =
            std::string_view(*bytes).substr(at + centralHeaderSize + nameLength, extraLength);
        for (std::size_t field = 0; extra.size() - field >= 4;) {
            const std::uint16_t id = read16(extra, field);
            const std::size_t length = read16(extra, field + 2);
            // An overlong field ends only the search through the extra data; the entry keeps what
            // was found so far.
            if (extra.size() - field - 4 < length) break;
            const std::string_view data = extra.substr(field + 4, length);
            // 0xffffffff marks a size that does not fit in 32 bits; the real one comes first in
            // the zip64 field. Without that field the marker itself counts as the size.
            if (id == zip64ExtraID && entry.uncompressedSize == 0xffffffff && data.size() >= 8) {
                entry.uncompressedSize = read64(data, 0);
            } else if (id == unixModeExtraID && data.size() >= 6) {
                extraMode = read16(data, 4);
            }
            field += 4 + length;
        }
        entry.type = typeOf(entry.name, read16(*bytes, at + 4), read32(*bytes, at + 38), extraMode);
        entries.push_back(std::move(entry));
        at += centralHeaderSize + nameLength + extraLength + commentLength;
    }
    return entries;
}

} // namespace ZipArchiveDirectory

} // namespace velmo
