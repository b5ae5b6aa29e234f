#include "Extension/IconifyIndex.h"

#include <bit>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <utility>
#include <vector>

namespace velmo {

// The layout, every number little-endian, every text a 32-bit length and its bytes:
//   header      "velmoix1", version, source size (64), source modification time (64), collection
//               count, directory size
//   directory   the offset of each collection, by prefix; each collection: prefix, which defaults
//               it has (bits: width, height, left, top), the four defaults (0 where absent), whether
//               it has aliases, then its icons and its aliases: each a count and the offset of each
//               one's name, by name; each name: the text, then where its record starts (64, from
//               the first record) and its size. Offsets count from the directory's start.
//   records     each: which members the icon has (bits: body, parent, width, height, left, top,
//               hFlip, vFlip, rotate), then those it has in that order (flips one byte each,
//               rotate 64 bits)
// Names and prefixes sort as bytes, as they do in the collections' maps.

namespace {

using IconifyLocal::Collection;

constexpr std::string_view magic = "velmoix1";
constexpr std::uint32_t version = 1;
constexpr std::size_t headerSize = 8 + 4 + 8 + 8 + 4 + 4;
// A record is an icon's markup and a few numbers; far more than any shipped icon needs.
constexpr std::uint32_t maxRecordSize = std::uint32_t{16} << 20;

enum IconMember : std::uint16_t {
    hasBody = 1 << 0,
    hasParent = 1 << 1,
    hasWidth = 1 << 2,
    hasHeight = 1 << 3,
    hasLeft = 1 << 4,
    hasTop = 1 << 5,
    hasHFlip = 1 << 6,
    hasVFlip = 1 << 7,
    hasRotate = 1 << 8,
    allMembers = (1 << 9) - 1,
};

class Writer {
public:
    std::string bytes;

    std::uint32_t offset() const { return static_cast<std::uint32_t>(bytes.size()); }
    void u8(std::uint8_t value) { bytes.push_back(static_cast<char>(value)); }
    void number(std::uint64_t value, int size) {
        for (int index = 0; index < size; ++index)
            bytes.push_back(static_cast<char>(value >> (8 * index) & 0xff));
    }
    void u16(std::uint16_t value) { number(value, 2); }
    void u32(std::uint32_t value) { number(value, 4); }
    void u64(std::uint64_t value) { number(value, 8); }
    void f64(double value) { u64(std::bit_cast<std::uint64_t>(value)); }
    void text(std::string_view value) {
        u32(static_cast<std::uint32_t>(value.size()));
        bytes.append(value);
    }
    // Sets the 32-bit number at `at`, written earlier as a placeholder.
    void patch(std::size_t at, std::uint32_t value) {
        for (int index = 0; index < 4; ++index)
            bytes[at + static_cast<std::size_t>(index)] = static_cast<char>(value >> (8 * index) & 0xff);
    }
};

void writeRecord(Writer& out, const Collection::Icon& icon) {
    std::uint16_t members = 0;
    const std::pair<bool, IconMember> present[] = {
        {icon.body.has_value(), hasBody},    {icon.parent.has_value(), hasParent},
        {icon.width.has_value(), hasWidth},  {icon.height.has_value(), hasHeight},
        {icon.left.has_value(), hasLeft},    {icon.top.has_value(), hasTop},
        {icon.hFlip.has_value(), hasHFlip},  {icon.vFlip.has_value(), hasVFlip},
        {icon.rotate.has_value(), hasRotate}};
    for (const auto& [has, member] : present)
        if (has) members |= member;
    out.u16(members);
    if (icon.body) out.text(*icon.body);
    if (icon.parent) out.text(*icon.parent);
    for (const auto& value : {icon.width, icon.height, icon.left, icon.top})
        if (value) out.f64(*value);
    if (icon.hFlip) out.u8(*icon.hFlip);
    if (icon.vFlip) out.u8(*icon.vFlip);
    if (icon.rotate) out.u64(static_cast<std::uint64_t>(*icon.rotate));
}

// Reads the layout at an offset; any read past the end leaves it failed, reading zeros.
class Cursor {
public:
    Cursor(std::string_view bytes, std::size_t at) : bytes_(bytes), at_(at), ok_(at <= bytes.size()) {}

    bool ok() const { return ok_; }
    bool atEnd() const { return ok_ && at_ == bytes_.size(); }
    std::size_t at() const { return at_; }

    std::uint64_t number(int size) {
        if (!take(static_cast<std::size_t>(size))) return 0;
        std::uint64_t value = 0;
        for (int index = 0; index < size; ++index)
            value |= std::uint64_t{static_cast<unsigned char>(
                         bytes_[at_ - static_cast<std::size_t>(size) + static_cast<std::size_t>(index)])}
                     << (8 * index);
        return value;
    }
    std::uint8_t u8() { return static_cast<std::uint8_t>(number(1)); }
    std::uint16_t u16() { return static_cast<std::uint16_t>(number(2)); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(number(4)); }
    std::uint64_t u64() { return number(8); }
    double f64() { return std::bit_cast<double>(u64()); }
    std::string_view text() {
        const std::size_t size = u32();
        if (!take(size)) return {};
        return bytes_.substr(at_ - size, size);
    }
    // A table of `count` offsets starting here, skipped; false when it does not fit.
    bool skipTable(std::uint32_t count) { return take(std::size_t{count} * 4); }

private:
    bool take(std::size_t size) {
        if (!ok_ || size > bytes_.size() - at_) {
            ok_ = false;
            return false;
        }
        at_ += size;
        return true;
    }

    std::string_view bytes_;
    std::size_t at_;
    bool ok_;
};

// An icon's record; nothing unless it is whole and holds nothing else.
std::optional<Collection::Icon> readRecord(std::string_view bytes) {
    Cursor in(bytes, 0);
    const std::uint16_t members = in.u16();
    if ((members & ~allMembers) != 0) return std::nullopt;
    Collection::Icon icon;
    if (members & hasBody) icon.body = std::string(in.text());
    if (members & hasParent) icon.parent = std::string(in.text());
    const std::pair<IconMember, std::optional<double>*> dimensions[] = {
        {hasWidth, &icon.width}, {hasHeight, &icon.height}, {hasLeft, &icon.left}, {hasTop, &icon.top}};
    for (const auto& [member, field] : dimensions)
        if (members & member) *field = in.f64();
    for (const auto& [member, field] : {std::pair{hasHFlip, &icon.hFlip}, std::pair{hasVFlip, &icon.vFlip}}) {
        if (!(members & member)) continue;
        const std::uint8_t flag = in.u8();
        if (flag > 1) return std::nullopt;
        *field = flag == 1;
    }
    if (members & hasRotate) icon.rotate = static_cast<std::int64_t>(in.u64());
    if (!in.atEnd()) return std::nullopt;
    return icon;
}

// A name of the directory and where its record lies.
struct NameEntry {
    std::string_view name;
    std::uint64_t record = 0;
    std::uint32_t size = 0;
};

NameEntry nameAt(std::string_view directory, std::size_t at, bool* ok = nullptr) {
    Cursor in(directory, at);
    NameEntry entry;
    entry.name = in.text();
    entry.record = in.u64();
    entry.size = in.u32();
    if (ok) *ok = in.ok();
    return entry;
}

struct Table {
    std::size_t at = 0; // the first offset
    std::uint32_t count = 0;

    std::uint32_t offset(std::string_view directory, std::uint32_t index) const {
        return Cursor(directory, at + std::size_t{index} * 4).u32();
    }
    // Where the entry named `name` starts, by bisection, in a table `parse` has checked. Name entries
    // and collection entries both open with their name.
    std::optional<std::uint32_t> find(std::string_view directory, std::string_view name) const {
        std::uint32_t low = 0, high = count;
        while (low < high) {
            const std::uint32_t middle = low + (high - low) / 2;
            const std::uint32_t entry = offset(directory, middle);
            const int order = Cursor(directory, entry).text().compare(name);
            if (order == 0) return entry;
            if (order < 0)
                low = middle + 1;
            else
                high = middle;
        }
        return std::nullopt;
    }
};

struct CollectionEntry {
    Collection defaults; // the prefix and the four defaults, no icons
    bool hasAliases = false;
    Table icons, aliases;
};

std::optional<CollectionEntry> collectionAt(std::string_view directory, std::size_t at) {
    Cursor in(directory, at);
    CollectionEntry entry;
    entry.defaults.prefix = std::string(in.text());
    const std::uint8_t defaults = in.u8();
    std::optional<double>* fields[] = {&entry.defaults.width, &entry.defaults.height, &entry.defaults.left,
                                       &entry.defaults.top};
    for (std::size_t index = 0; index < 4; ++index) {
        const double value = in.f64();
        if (defaults & (1u << index)) *fields[index] = value;
    }
    const std::uint8_t aliases = in.u8();
    entry.hasAliases = aliases == 1;
    entry.icons.count = in.u32();
    entry.icons.at = in.at();
    in.skipTable(entry.icons.count);
    entry.aliases.count = in.u32();
    entry.aliases.at = in.at();
    in.skipTable(entry.aliases.count);
    if (!in.ok() || defaults > 0xf || aliases > 1) return std::nullopt;
    return entry;
}

// Every name of the table is whole, rises strictly, and has its record among the records.
bool tableIsSound(std::string_view directory, const Table& table, std::uint64_t recordsSize) {
    std::optional<std::string_view> previous;
    for (std::uint32_t index = 0; index < table.count; ++index) {
        bool ok = false;
        const NameEntry entry = nameAt(directory, table.offset(directory, index), &ok);
        if (!ok || (previous && *previous >= entry.name) || entry.size > maxRecordSize ||
            entry.record > recordsSize || entry.size > recordsSize - entry.record)
            return false;
        previous = entry.name;
    }
    return true;
}

// Reads `size` bytes at `offset` of `descriptor`; nothing on an error or an early end.
std::optional<std::string> readAt(int descriptor, std::uint64_t offset, std::size_t size) {
    std::string bytes(size, '\0');
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got =
            ::pread(descriptor, bytes.data() + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return std::nullopt;
        done += static_cast<std::size_t>(got);
    }
    return bytes;
}

} // namespace

Expected<IconifyIndex::Source, FileError> IconifyIndex::sourceOf(const std::filesystem::path& file) {
    auto modified = Files::modificationTime(file);
    if (!modified) return unexpected(modified.error());
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error) return unexpected(FileError{error.value(), error.message(), file});
    return Source{static_cast<std::uint64_t>(size), *modified};
}

std::string IconifyIndex::write(const IconifyLocal::Collections& collections, const Source& source) {
    Writer records, directory;
    // Each name entry, written once its record is.
    const auto name = [&](const std::string& key, const Collection::Icon& icon) {
        const std::uint64_t record = records.bytes.size();
        writeRecord(records, icon);
        const std::uint32_t at = directory.offset();
        directory.text(key);
        directory.u64(record);
        directory.u32(static_cast<std::uint32_t>(records.bytes.size() - record));
        return at;
    };
    directory.bytes.append(collections.size() * 4, '\0');
    std::size_t entry = 0;
    for (const auto& [prefix, collection] : collections) {
        std::vector<std::uint32_t> icons, aliases;
        for (const auto& [key, icon] : collection.icons)
            icons.push_back(name(key, icon));
        if (collection.aliases)
            for (const auto& [key, alias] : *collection.aliases)
                aliases.push_back(name(key, alias));
        directory.patch(entry, directory.offset());
        entry += 4;
        directory.text(prefix);
        std::uint8_t defaults = 0;
        const std::optional<double> fields[] = {collection.width, collection.height, collection.left,
                                                collection.top};
        for (std::size_t index = 0; index < 4; ++index)
            if (fields[index]) defaults |= static_cast<std::uint8_t>(1u << index);
        directory.u8(defaults);
        for (const auto& field : fields)
            directory.f64(field.value_or(0));
        directory.u8(collection.aliases.has_value());
        for (const auto* table : {&icons, &aliases}) {
            directory.u32(static_cast<std::uint32_t>(table->size()));
            for (std::uint32_t at : *table)
                directory.u32(at);
        }
    }
    Writer out;
    out.bytes.append(magic);
    out.u32(version);
    out.u64(source.size);
    out.u64(static_cast<std::uint64_t>(source.modified));
    out.u32(static_cast<std::uint32_t>(collections.size()));
    out.u32(directory.offset());
    out.bytes += directory.bytes;
    out.bytes += records.bytes;
    return std::move(out.bytes);
}

std::optional<IconifyIndex> IconifyIndex::parse(std::string_view header, std::string directory,
                                                std::uint64_t recordsSize) {
    if (!header.starts_with(magic)) return std::nullopt;
    Cursor in(header, magic.size());
    const std::uint32_t readVersion = in.u32();
    IconifyIndex index;
    index.source_.size = in.u64();
    index.source_.modified = static_cast<std::int64_t>(in.u64());
    index.collectionCount_ = in.u32();
    const std::uint32_t directorySize = in.u32();
    if (!in.atEnd() || readVersion != version || directorySize != directory.size()) return std::nullopt;
    const std::string_view view(directory);
    const Table collections{0, index.collectionCount_};
    if (!Cursor(view, 0).skipTable(collections.count)) return std::nullopt;
    std::optional<std::string> previous;
    for (std::uint32_t at = 0; at < collections.count; ++at) {
        const auto entry = collectionAt(view, collections.offset(view, at));
        if (!entry || (previous && *previous >= entry->defaults.prefix) ||
            !tableIsSound(view, entry->icons, recordsSize) ||
            !tableIsSound(view, entry->aliases, recordsSize))
            return std::nullopt;
        previous = entry->defaults.prefix;
    }
    index.directory_ = std::move(directory);
    return index;
}

std::optional<IconifyIndex> IconifyIndex::open(const std::filesystem::path& file) {
    Descriptor input(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!input.valid()) return std::nullopt;
    struct stat status {};
    if (::fstat(input.get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    const auto fileSize = static_cast<std::uint64_t>(status.st_size);
    const auto header = readAt(input.get(), 0, headerSize);
    if (!header) return std::nullopt;
    // The directory's size, read unchecked only to bound the read; `parse` checks the header.
    const std::uint32_t directorySize = Cursor(*header, headerSize - 4).u32();
    if (directorySize > fileSize - headerSize) return std::nullopt;
    auto directory = readAt(input.get(), headerSize, directorySize);
    if (!directory) return std::nullopt;
    const std::uint64_t recordsAt = headerSize + std::uint64_t{directorySize};
    auto index = parse(*header, std::move(*directory), fileSize - recordsAt);
    if (!index) return std::nullopt;
    index->file_ = std::move(input);
    index->recordsAt_ = recordsAt;
    return index;
}

std::optional<IconifyIndex> IconifyIndex::read(std::string bytes) {
    if (bytes.size() < headerSize) return std::nullopt;
    const std::uint32_t directorySize = Cursor(bytes, headerSize - 4).u32();
    if (directorySize > bytes.size() - headerSize) return std::nullopt;
    const std::size_t recordsAt = headerSize + directorySize;
    auto index = parse(std::string_view(bytes).substr(0, headerSize), bytes.substr(headerSize, directorySize),
                       bytes.size() - recordsAt);
    if (!index) return std::nullopt;
    bytes.erase(0, recordsAt);
    index->records_ = std::move(bytes);
    return index;
}

IconifyIndex::IconifyIndex(const IconifyLocal::Collections& collections, const Source& source) {
    auto index = read(write(collections, source));
    if (index) *this = std::move(*index);
}

std::optional<std::string> IconifyIndex::record(std::uint64_t offset, std::uint32_t size) const {
    if (file_.valid()) return readAt(file_.get(), recordsAt_ + offset, size);
    // The offsets were checked against the records when the directory was.
    return records_.substr(static_cast<std::size_t>(offset), size);
}

std::optional<std::string> IconifyIndex::svg(std::string_view prefix, std::string_view name) const {
    const std::string_view directory(directory_);
    const auto at = Table{0, collectionCount_}.find(directory, prefix);
    if (!at) return std::nullopt;
    auto entry = collectionAt(directory, *at);
    if (!entry) return std::nullopt;
    // Only what rendering `name` looks at: the icon of that name, else the alias of that name and
    // the icon it names.
    Collection collection = std::move(entry->defaults);
    const auto add = [&](std::map<std::string, Collection::Icon>& into, const Table& table,
                         std::string_view key) -> const Collection::Icon* {
        const auto found = table.find(directory, key);
        if (!found) return nullptr;
        const NameEntry named = nameAt(directory, *found);
        const auto bytes = record(named.record, named.size);
        if (!bytes) return nullptr;
        auto icon = readRecord(*bytes);
        if (!icon) return nullptr;
        return &into.insert_or_assign(std::string(key), std::move(*icon)).first->second;
    };
    if (entry->hasAliases) collection.aliases.emplace();
    if (!add(collection.icons, entry->icons, name) && collection.aliases) {
        const Collection::Icon* alias = add(*collection.aliases, entry->aliases, name);
        if (alias && alias->parent) add(collection.icons, entry->icons, *alias->parent);
    }
    return IconifyLocal::render(collection, name);
}

} // namespace velmo
