#include "Library/ZipArchive.h"

#include "Base/Files.h"
#include "Base/Text.h"

#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace velmo {

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t bytesPerMegabyte = 1'000'000;

std::string displayName(const fs::path& path) {
    return Text::repairUTF8(path.filename().string());
}

// ---- The archive's own listing -----------------------------------------------------------------
//
// The listing is read from the archive's central directory as stored. libarchive's reader cannot
// serve here: it rewrites backslashes in names into separators, so a name the installer must
// refuse would reach the checks already changed. Unpacking (libarchive) checks every entry again.

enum class EntryType { file, folder, symbolicLink, other };

struct ListedEntry {
    std::string name; // the stored bytes
    EntryType type = EntryType::file;
    std::uint64_t uncompressedSize = 0;
};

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
    explicit ArchiveFile(const fs::path& path)
        : descriptor_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {
        struct stat status {};
        if (descriptor_ >= 0 && ::fstat(descriptor_, &status) == 0 && S_ISREG(status.st_mode))
            size_ = static_cast<std::uint64_t>(status.st_size);
    }
    ~ArchiveFile() {
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    ArchiveFile(const ArchiveFile&) = delete;
    ArchiveFile& operator=(const ArchiveFile&) = delete;

    // Nothing when the file is not an open regular file.
    std::optional<std::uint64_t> size() const { return size_; }

    std::optional<std::string> read(std::uint64_t offset, std::uint64_t count) const {
        if (!size_ || offset > *size_ || count > *size_ - offset) return std::nullopt;
        std::string bytes(static_cast<std::size_t>(count), '\0');
        std::size_t done = 0;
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

struct Directory {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint64_t entries = 0;
};

std::optional<Directory> findDirectory(const ArchiveFile& file) {
    const std::uint64_t fileSize = file.size().value_or(0);
    if (fileSize < endRecordSize) return std::nullopt;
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
        directory.offset = endOffset - directory.size;
        return directory;
    }
    return std::nullopt;
}

EntryType typeOf(std::string_view name, std::uint16_t madeBy, std::uint32_t externalAttributes,
                 std::optional<std::uint32_t> extraMode) {
    const unsigned system = madeBy >> 8;
    const bool unixLike = system == 3 || system == 19;
    // Any mode that says link or device decides, wherever it is stored.
    for (const std::optional<std::uint32_t> mode :
         {unixLike ? std::optional<std::uint32_t>(externalAttributes >> 16) : std::nullopt, extraMode}) {
        if (!mode) continue;
        const std::uint32_t format = *mode & S_IFMT;
        if (format == S_IFLNK) return EntryType::symbolicLink;
        if (format != 0 && format != S_IFREG && format != S_IFDIR) return EntryType::other;
        if (format == S_IFDIR) return EntryType::folder;
    }
    if (!name.empty() && name.back() == '/') return EntryType::folder;
    if (system == 0 && (externalAttributes & 0x10) != 0) return EntryType::folder;
    return EntryType::file;
}

std::optional<std::vector<ListedEntry>> readListing(const fs::path& archive) {
    const ArchiveFile file(archive);
    const auto directory = findDirectory(file);
    if (!directory || directory->entries > directory->size / centralHeaderSize) return std::nullopt;
    const auto bytes = file.read(directory->offset, directory->size);
    if (!bytes) return std::nullopt;
    std::vector<ListedEntry> entries;
    entries.reserve(static_cast<std::size_t>(directory->entries));
    std::size_t at = 0;
    for (std::uint64_t index = 0; index < directory->entries; ++index) {
        if (bytes->size() - at < centralHeaderSize || read32(*bytes, at) != centralSignature)
            return std::nullopt;
        const std::size_t nameLength = read16(*bytes, at + 28);
        const std::size_t extraLength = read16(*bytes, at + 30);
        const std::size_t commentLength = read16(*bytes, at + 32);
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
            if (extra.size() - field - 4 < length) break;
            const std::string_view data = extra.substr(field + 4, length);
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

// ---- Entry names -------------------------------------------------------------------------------

bool isUnsafeName(std::string_view name) {
    if (!name.empty() && name.front() == '/') return true;
    if (name.find('\\') != std::string_view::npos || name.find('\0') != std::string_view::npos) return true;
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        if (name.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

// The last non-empty part of an entry name ("a/link/" gives "link").
std::string lastPart(std::string_view name) {
    while (!name.empty() && name.back() == '/')
        name.remove_suffix(1);
    const std::size_t slash = name.rfind('/');
    return Text::repairUTF8(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

// The refusal of an entry by its name and type, or nothing for a safe file or folder.
std::optional<ExtensionLoadError> refusal(std::string_view name, EntryType type) {
    if (isUnsafeName(name))
        return ExtensionLoadError::invalid("error.zip.unsafePath", {Text::repairUTF8(name)});
    switch (type) {
    case EntryType::file:
    case EntryType::folder:
        return std::nullopt;
    case EntryType::symbolicLink:
        return ExtensionLoadError::invalid("error.zip.containsSymlink", {lastPart(name)});
    case EntryType::other:
        return ExtensionLoadError::invalid("error.zip.unsupportedEntry", {Text::repairUTF8(name)});
    }
    return std::nullopt;
}

// ---- Unpacking ---------------------------------------------------------------------------------

struct ReadArchiveFree {
    void operator()(archive* handle) const { archive_read_free(handle); }
};
struct WriteArchiveFree {
    void operator()(archive* handle) const { archive_write_free(handle); }
};
using ArchiveReader = std::unique_ptr<archive, ReadArchiveFree>;
using DiskWriter = std::unique_ptr<archive, WriteArchiveFree>;

EntryType typeOf(archive_entry* entry) {
    if (archive_entry_hardlink(entry) != nullptr) return EntryType::other;
    switch (archive_entry_filetype(entry)) {
    case AE_IFREG:
        return EntryType::file;
    case AE_IFDIR:
        return EntryType::folder;
    case AE_IFLNK:
        return EntryType::symbolicLink;
    default:
        return EntryType::other;
    }
}

class Unpacker {
public:
    Unpacker(const fs::path& archive, fs::path destination, const ZipLimits& limits)
        : archive_(archive), destination_(std::move(destination)), limits_(limits) {}

    Expected<void, ExtensionLoadError> run() {
        ArchiveReader reader(archive_read_new());
        DiskWriter writer(archive_write_disk_new());
        if (!reader || !writer) return failed();
        archive_read_support_format_zip_seekable(reader.get());
        // Absolute names are refused before an entry is joined to the destination (the joined
        // path is absolute by design); libarchive refuses ".." parts and any link on the way.
        archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                         ARCHIVE_EXTRACT_SECURE_SYMLINKS);
        if (archive_read_open_filename(reader.get(), archive_.c_str(), 64 * 1024) != ARCHIVE_OK)
            return failed();
        std::int64_t entries = 0;
        std::int64_t bytes = 0;
        for (;;) {
            archive_entry* entry = nullptr;
            const int status = archive_read_next_header(reader.get(), &entry);
            if (status == ARCHIVE_EOF) break;
            if (status < ARCHIVE_WARN) return failed();
            if (++entries > limits_.maxEntries) return tooLarge();
            const char* name = archive_entry_pathname(entry);
            if (name == nullptr) return failed();
            const EntryType type = typeOf(entry);
            if (auto refused = refusal(name, type)) return failedWith(std::move(*refused));
            const std::string target = (root_ / name).string();
            archive_entry_set_pathname(entry, target.c_str());
            // Owner access always, so the installer can read and later remove what it unpacked;
            // no set-id or sticky bits.
            const mode_t permissions = archive_entry_perm(entry) & 0777;
            archive_entry_set_perm(entry, permissions | (type == EntryType::folder ? 0700 : 0600));
            if (archive_write_header(writer.get(), entry) < ARCHIVE_WARN) return failed();
            if (type == EntryType::file) {
                for (;;) {
                    const void* block = nullptr;
                    std::size_t size = 0;
                    la_int64_t offset = 0;
                    const int read = archive_read_data_block(reader.get(), &block, &size, &offset);
                    if (read == ARCHIVE_EOF) break;
                    if (read < ARCHIVE_WARN) return failed();
                    if (static_cast<std::uint64_t>(size) >
                        static_cast<std::uint64_t>(limits_.maxUncompressedBytes - bytes))
                        return tooLarge();
                    bytes += static_cast<std::int64_t>(size);
                    // Written in sequence whatever offset the archive claims, so no hole can stand
                    // for bytes that were never counted.
                    if (size > 0 &&
                        archive_write_data(writer.get(), block, size) != static_cast<la_ssize_t>(size))
                        return failed();
                }
            }
            if (archive_write_finish_entry(writer.get()) < ARCHIVE_WARN) return failed();
        }
        if (archive_write_close(writer.get()) < ARCHIVE_WARN) return failed();
        return {};
    }

    // Makes the destination; false when it exists already or cannot be made.
    bool makeDestination() {
        std::error_code error;
        if (!fs::create_directory(destination_, error) || error) return false;
        made_ = true;
        // Links are refused on the whole joined path, so the destination is named without any.
        root_ = fs::canonical(destination_, error);
        return !error;
    }

    void removeDestination() const {
        if (!made_) return;
        std::error_code ignored;
        fs::remove_all(destination_, ignored);
    }

    Expected<void, ExtensionLoadError> failed() const {
        return unexpected(ExtensionLoadError::invalid("error.zip.unpackFailed", {displayName(archive_)}));
    }

private:
    Expected<void, ExtensionLoadError> tooLarge() const {
        return unexpected(ExtensionLoadError::invalid("error.zip.unpackedTooLarge"));
    }
    static Expected<void, ExtensionLoadError> failedWith(ExtensionLoadError error) {
        return unexpected(std::move(error));
    }

    fs::path archive_;
    fs::path destination_;
    fs::path root_;
    ZipLimits limits_;
    bool made_ = false;
};

// ---- Walking an unpacked tree ------------------------------------------------------------------

enum class Visit { goOn, stop };

// A folder that could not be listed; atTop when it is the walked folder itself (the walk never
// started).
struct WalkFailure {
    FileError error;
    bool atTop = false;
};

// Visits every item below `folder` (not the folder itself), each folder's children in name order,
// without following links; `visit` gets the item's lstat result, or null when that failed. A
// folder that cannot be listed ends the walk with its error.

template <typename Visitor> std::optional<WalkFailure> walk(const fs::path& folder, Visitor&& visit) {
    std::vector<fs::path> pending{folder};
    bool top = true;
    while (!pending.empty()) {
        const fs::path current = std::move(pending.back());
        pending.pop_back();
        auto children = Files::contents(current);
        if (!children) return WalkFailure{std::move(children).error(), top};
        top = false;
        // Reversed onto the stack so the first name is walked first.
        for (auto child = children->rbegin(); child != children->rend(); ++child) {
            struct stat status {};
            const bool known = ::lstat(child->c_str(), &status) == 0;
            if (visit(*child, known ? &status : nullptr) == Visit::stop) return std::nullopt;
            if (known && S_ISDIR(status.st_mode)) pending.push_back(*child);
        }
    }
    return std::nullopt;
}

} // namespace

namespace ZipArchive {

Expected<void, ExtensionLoadError> checkArchiveSize(const fs::path& archive, std::int64_t maxArchiveBytes) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(archive, error);
    const std::int64_t bytes =
        error ? 0 : static_cast<std::int64_t>(std::min<std::uintmax_t>(size, INT64_MAX));
    if (bytes > maxArchiveBytes)
        return unexpected(ExtensionLoadError::invalid("error.zip.fileTooLarge", {bytes / bytesPerMegabyte}));
    return {};
}

Expected<void, ExtensionLoadError> listArchive(const fs::path& archive) {
    const auto entries = readListing(archive);
    if (!entries)
        return unexpected(ExtensionLoadError::invalid("error.zip.listFailed", {displayName(archive)}));
    for (const ListedEntry& entry : *entries) {
        // Empty names are not entries of the listing.
        if (entry.name.empty()) continue;
        if (auto refused = refusal(entry.name, entry.type)) return unexpected(std::move(*refused));
    }
    return {};
}

Expected<void, ExtensionLoadError>
archiveUncompressedSize(const fs::path& archive, std::int64_t maxUncompressedBytes, std::int64_t maxEntries) {
    const auto entries = readListing(archive);
    std::uint64_t total = 0;
    bool fits = entries.has_value();
    if (entries) {
        for (const ListedEntry& entry : *entries) {
            if (entry.uncompressedSize > static_cast<std::uint64_t>(INT64_MAX) - total) {
                fits = false;
                break;
            }
            total += entry.uncompressedSize;
        }
    }
    if (!fits)
        return unexpected(ExtensionLoadError::invalid("error.zip.sizeCheckFailed", {displayName(archive)}));
    const auto count = static_cast<std::int64_t>(entries->size());
    const auto bytes = static_cast<std::int64_t>(total);
    if (count > maxEntries || bytes > maxUncompressedBytes)
        return unexpected(
            ExtensionLoadError::invalid("error.zip.tooLarge", {count, bytes / bytesPerMegabyte}));
    return {};
}

Expected<void, ExtensionLoadError> unpackArchive(const fs::path& archive, const fs::path& destination,
                                                 const ZipLimits& limits) {
    Unpacker unpacker(archive, destination, limits);
    if (!unpacker.makeDestination()) {
        unpacker.removeDestination();
        return unpacker.failed();
    }
    auto result = unpacker.run();
    if (!result) unpacker.removeDestination();
    return result;
}

Expected<void, ExtensionLoadError> measureUnpacked(const fs::path& folder, std::int64_t maxUncompressedBytes,
                                                   std::int64_t maxEntries) {
    std::int64_t count = 0;
    std::int64_t bytes = 0;
    bool tooLarge = false;
    // A walk error only ends the walk: what was seen decides.
    (void)walk(folder, [&](const fs::path&, const struct stat* status) {
        ++count;
        if (status && S_ISREG(status->st_mode)) {
            const auto size = static_cast<std::int64_t>(status->st_size);
            bytes = size > INT64_MAX - bytes ? INT64_MAX : bytes + size;
        }
        tooLarge = count > maxEntries || bytes > maxUncompressedBytes;
        return tooLarge ? Visit::stop : Visit::goOn;
    });
    if (tooLarge) return unexpected(ExtensionLoadError::invalid("error.zip.unpackedTooLarge"));
    return {};
}

Expected<void, ExtensionLoadError> checkUnpacked(const fs::path& folder) {
    std::optional<fs::path> link;
    const auto failure = walk(folder, [&](const fs::path& item, const struct stat* status) {
        if (status && S_ISLNK(status->st_mode)) {
            link = item;
            return Visit::stop;
        }
        return Visit::goOn;
    });
    if (link)
        return unexpected(ExtensionLoadError::invalid("error.zip.containsSymlink", {displayName(*link)}));
    if (failure && !failure->atTop) {
        const FileError& error = failure->error;
        return unexpected(ExtensionLoadError::invalid("error.zip.unreadableItem",
                                                      {displayName(error.path) + ": " + error.description}));
    }
    return {};
}

} // namespace ZipArchive

} // namespace velmo
