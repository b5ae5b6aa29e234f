#include "Library/ZipArchive.h"

#include "Base/Files.h"
#include "Base/Text.h"
#include "Library/ArchiveEngine.h"
#include "Library/ZipArchiveDirectory.h"

#include <climits>
#include <cstring>
#include <locale.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <utility>
#include <vector>

namespace velmo {

namespace ZipArchive {

namespace fs = std::filesystem;
using ZipArchiveDirectory::EntryType;
using ZipArchiveDirectory::ListedEntry;

namespace {

constexpr std::int64_t bytesPerMegabyte = 1'000'000;

std::string displayName(const fs::path& path) {
    return Text::repairUTF8(path.filename().string());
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

// A name without a part but "." and empty ones: it names the destination itself.
bool namesNothing(std::string_view name) {
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        const std::string_view part = name.substr(start, end - start);
        if (!part.empty() && part != ".") return false;
        start = end + 1;
    }
    return true;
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

struct ReaderClose {
    const VelmoArchiveFunctions* functions;
    void operator()(VelmoArchiveReader* reader) const { functions->closeReader(reader); }
};
struct WriterClose {
    const VelmoArchiveFunctions* functions;
    void operator()(VelmoArchiveWriter* writer) const { functions->closeWriter(writer); }
};
using ArchiveReader = std::unique_ptr<VelmoArchiveReader, ReaderClose>;
using DiskWriter = std::unique_ptr<VelmoArchiveWriter, WriterClose>;

EntryType typeOf(const VelmoArchiveEntry& entry) {
    if (entry.hardLink) return EntryType::other;
    switch (entry.fileType) {
    case S_IFREG:
        return EntryType::file;
    case S_IFDIR:
        return EntryType::folder;
    case S_IFLNK:
        return EntryType::symbolicLink;
    default:
        return EntryType::other;
    }
}

// libarchive converts names between the archive's encoding and the thread's character encoding.
// Names are UTF-8 in archives and on this file system alike, whatever locale the process runs in
// (in the C locale a UTF-8 name could not be converted at all).
class UTF8Names {
public:
    UTF8Names() : locale_(::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr))) {
        if (locale_) previous_ = ::uselocale(locale_);
    }
    ~UTF8Names() {
        if (!locale_) return;
        ::uselocale(previous_);
        ::freelocale(locale_);
    }
    UTF8Names(const UTF8Names&) = delete;
    UTF8Names& operator=(const UTF8Names&) = delete;

private:
    locale_t locale_;
    locale_t previous_ = nullptr;
};

class Unpacker {
public:
    Unpacker(const VelmoArchiveFunctions& functions, const fs::path& archive, fs::path destination,
             const ZipLimits& limits)
        : functions_(functions), archive_(archive), destination_(std::move(destination)), limits_(limits) {}

    // Reads every entry header as the extraction will see it (the names and types libarchive
    // gives can differ from the archive's directory, from which the listing was made) and refuses
    // the archive before anything is written.
    Expected<void, ExtensionLoadError> checkEntries() {
        const UTF8Names names;
        std::error_code error;
        // Not a regular file (a pipe would block the open): nothing to unpack.
        if (!fs::is_regular_file(archive_, error)) return failed();
        root_ = fs::absolute(destination_, error);
        if (error) return failed();
        ArchiveReader reader = openReader();
        if (!reader) return failed();
        std::int64_t entries = 0;
        for (;;) {
            VelmoArchiveEntry entry{};
            const int status = functions_.nextEntry(reader.get(), &entry);
            if (status == 0) return {};
            if (status < 0) return failed();
            if (auto checked = check(entry, ++entries); !checked) return checked;
        }
    }

    Expected<void, ExtensionLoadError> extract() {
        const UTF8Names names;
        ArchiveReader reader = openReader();
        // Absolute names are refused before an entry is joined to the destination (the joined
        // path is absolute by design); the writer refuses ".." parts and any link on the way.
        DiskWriter writer(functions_.openWriter(), WriterClose{&functions_});
        if (!reader || !writer) return failed();
        std::int64_t entries = 0;
        std::int64_t bytes = 0;
        for (;;) {
            VelmoArchiveEntry entry{};
            const int status = functions_.nextEntry(reader.get(), &entry);
            if (status == 0) break;
            if (status < 0) return failed();
            if (auto checked = check(entry, ++entries); !checked) return checked;
            const EntryType type = typeOf(entry);
            // A folder entry for the destination itself: it is there already.
            if (namesNothing(entry.name)) continue;
            const std::string target = (root_ / entry.name).string();
            // Owner access always, so the installer can read and later remove what it unpacked;
            // no set-id or sticky bits. The size a file has is what was written, never what the
            // entry declares.
            const unsigned permissions =
                (entry.permissions & 0777) | (type == EntryType::folder ? 0700 : 0600);
            if (functions_.writeHeader(writer.get(), reader.get(), target.c_str(), permissions) != 0)
                return failed();
            if (type == EntryType::file) {
                for (;;) {
                    const void* block = nullptr;
                    std::size_t size = 0;
                    const int read = functions_.readBlock(reader.get(), &block, &size);
                    if (read == 0) break;
                    if (read < 0) return failed();
                    if (static_cast<std::uint64_t>(size) >
                        static_cast<std::uint64_t>(limits_.maxUncompressedBytes - bytes))
                        return tooLarge();
                    bytes += static_cast<std::int64_t>(size);
                    // Written in sequence whatever offset the archive claims, so no hole can stand
                    // for bytes that were never counted.
                    if (size > 0 && functions_.writeData(writer.get(), block, size) != 0) return failed();
                }
            }
            if (functions_.finishEntry(writer.get()) != 0) return failed();
        }
        if (functions_.finish(writer.get()) != 0) return failed();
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
    ArchiveReader openReader() const {
        return ArchiveReader(functions_.openReader(archive_.c_str()), ReaderClose{&functions_});
    }

    // The entry count so far, the entry's name and type, and the length of the path it would get.
    Expected<void, ExtensionLoadError> check(const VelmoArchiveEntry& entry, std::int64_t entries) const {
        if (entries > limits_.maxEntries) return tooLarge();
        const char* name = entry.name;
        if (name == nullptr) return failed();
        const EntryType type = typeOf(entry);
        if (auto refused = refusal(name, type)) return unexpected(std::move(*refused));
        // Only a folder can stand where the destination is (a file would replace it).
        if (type != EntryType::folder && namesNothing(name)) return failed();
        // Longer paths than the system takes are refused rather than handed to libarchive, which
        // would change the process's working folder to reach them.
        if (root_.native().size() + 1 + std::strlen(name) >= PATH_MAX) return failed();
        return {};
    }

    Expected<void, ExtensionLoadError> tooLarge() const {
        return unexpected(ExtensionLoadError::invalid("error.zip.unpackedTooLarge"));
    }

    const VelmoArchiveFunctions& functions_;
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
    const auto entries = ZipArchiveDirectory::read(archive);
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
    const auto entries = ZipArchiveDirectory::read(archive);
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
    const auto& engine = ArchiveEngine::shared();
    if (!engine)
        return unexpected(ExtensionLoadError::invalid("error.zip.unpackFailed", {displayName(archive)}));
    Unpacker unpacker(engine->functions(), archive, destination, limits);
    if (auto checked = unpacker.checkEntries(); !checked) return checked;
    if (!unpacker.makeDestination()) {
        unpacker.removeDestination();
        return unpacker.failed();
    }
    auto result = unpacker.extract();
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
