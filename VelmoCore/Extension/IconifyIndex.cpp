#include "Extension/IconifyIndex.h"

#include <bit>
#include <system_error>
#include <utility>

namespace velmo {

// The layout, every number little-endian, every text a 32-bit length and its bytes:
//   header      "velmoix1", version, source size (64), source modification time (64),
//               collection count, then the offset of each collection's record, by prefix
//   collection  prefix, which defaults it has (bits: width, height, left, top), the four defaults
//               (0 where absent), whether it has aliases, then its icons and its aliases: each a
//               count and the offset of each record, by name
//   icon        name, which members it has (bits: body, parent, width, height, left, top, hFlip,
//               vFlip, rotate), body and parent (empty where absent), width, height, left, top
//               (0 where absent), hFlip, vFlip (one byte each), rotate (64)
// Names and prefixes sort as bytes, as they do in the collections' maps. Offsets are 32 bits: an
// index is at most a few times its collections' JSON, which the reader bounds far below that.

namespace {

using IconifyLocal::Collection;

constexpr std::string_view magic = "velmoix1";
constexpr std::uint32_t version = 1;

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
    void f64(std::optional<double> value) { u64(std::bit_cast<std::uint64_t>(value.value_or(0))); }
    void text(std::string_view value) {
        u32(static_cast<std::uint32_t>(value.size()));
        bytes.append(value);
    }
    // Sets the 32-bit number at `at`, written earlier as a placeholder.
    void patch(std::size_t at, std::uint32_t value) {
        for (int index = 0; index < 4; ++index)
            bytes[at + static_cast<std::size_t>(index)] = static_cast<char>(value >> (8 * index) & 0xff);
    }

    std::uint32_t icon(const std::string& name, const Collection::Icon& icon) {
        const std::uint32_t at = offset();
        text(name);
        std::uint16_t members = 0;
        const std::pair<bool, IconMember> present[] = {
            {icon.body.has_value(), hasBody},    {icon.parent.has_value(), hasParent},
            {icon.width.has_value(), hasWidth},  {icon.height.has_value(), hasHeight},
            {icon.left.has_value(), hasLeft},    {icon.top.has_value(), hasTop},
            {icon.hFlip.has_value(), hasHFlip},  {icon.vFlip.has_value(), hasVFlip},
            {icon.rotate.has_value(), hasRotate}};
        for (const auto& [has, member] : present)
            if (has) members |= member;
        u16(members);
        text(icon.body.value_or(""));
        text(icon.parent.value_or(""));
        for (const auto& value : {icon.width, icon.height, icon.left, icon.top})
            f64(value);
        u8(icon.hFlip.value_or(false));
        u8(icon.vFlip.value_or(false));
        u64(static_cast<std::uint64_t>(icon.rotate.value_or(0)));
        return at;
    }

    // The records of `icons`; returns their offsets, by name.
    std::vector<std::uint32_t> icons(const std::map<std::string, Collection::Icon>& icons) {
        std::vector<std::uint32_t> offsets;
        offsets.reserve(icons.size());
        for (const auto& [name, entry] : icons)
            offsets.push_back(icon(name, entry));
        return offsets;
    }
    void table(const std::vector<std::uint32_t>& offsets) {
        u32(static_cast<std::uint32_t>(offsets.size()));
        for (std::uint32_t at : offsets)
            u32(at);
    }
};

// Reads the layout at an offset; any read past the end leaves it failed, reading zeros.
class Cursor {
public:
    Cursor(std::string_view bytes, std::size_t at) : bytes_(bytes), at_(at), ok_(at <= bytes.size()) {}

    bool ok() const { return ok_; }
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

// An icon's record as it lies in the bytes; checking one copies nothing.
struct IconRecord {
    std::string_view name;
    std::uint16_t members = 0;
    std::string_view body, parent;
    double width = 0, height = 0, left = 0, top = 0;
    std::uint8_t hFlip = 0, vFlip = 0;
    std::uint64_t rotate = 0;

    Collection::Icon icon() const {
        Collection::Icon icon;
        if (members & hasBody) icon.body = std::string(body);
        if (members & hasParent) icon.parent = std::string(parent);
        if (members & hasWidth) icon.width = width;
        if (members & hasHeight) icon.height = height;
        if (members & hasLeft) icon.left = left;
        if (members & hasTop) icon.top = top;
        if (members & hasHFlip) icon.hFlip = hFlip != 0;
        if (members & hasVFlip) icon.vFlip = vFlip != 0;
        if (members & hasRotate) icon.rotate = static_cast<std::int64_t>(rotate);
        return icon;
    }
};

std::optional<IconRecord> iconAt(std::string_view bytes, std::size_t at) {
    Cursor in(bytes, at);
    IconRecord record;
    record.name = in.text();
    record.members = in.u16();
    record.body = in.text();
    record.parent = in.text();
    record.width = in.f64();
    record.height = in.f64();
    record.left = in.f64();
    record.top = in.f64();
    record.hFlip = in.u8();
    record.vFlip = in.u8();
    record.rotate = in.u64();
    if (!in.ok() || (record.members & ~allMembers) != 0 || record.hFlip > 1 || record.vFlip > 1)
        return std::nullopt;
    return record;
}

// The name of the record at `at`, in a table checked by `read`.
std::string_view nameAt(std::string_view bytes, std::size_t at) {
    return Cursor(bytes, at).text();
}

struct Table {
    std::size_t at = 0; // the first offset
    std::uint32_t count = 0;

    std::uint32_t offset(std::string_view bytes, std::uint32_t index) const {
        return static_cast<std::uint32_t>(Cursor(bytes, at + std::size_t{index} * 4).u32());
    }
    // The record named `name`, by bisection.
    std::optional<std::uint32_t> find(std::string_view bytes, std::string_view name) const {
        std::uint32_t low = 0, high = count;
        while (low < high) {
            const std::uint32_t middle = low + (high - low) / 2;
            const std::uint32_t record = offset(bytes, middle);
            const int order = nameAt(bytes, record).compare(name);
            if (order == 0) return record;
            if (order < 0)
                low = middle + 1;
            else
                high = middle;
        }
        return std::nullopt;
    }
};

struct CollectionRecord {
    Collection defaults; // the prefix and the four defaults, no icons
    bool hasAliases = false;
    Table icons, aliases;
};

std::optional<CollectionRecord> collectionAt(std::string_view bytes, std::size_t at) {
    Cursor in(bytes, at);
    CollectionRecord record;
    record.defaults.prefix = std::string(in.text());
    const std::uint8_t defaults = in.u8();
    std::optional<double>* fields[] = {&record.defaults.width, &record.defaults.height, &record.defaults.left,
                                       &record.defaults.top};
    for (std::size_t index = 0; index < 4; ++index) {
        const double value = in.f64();
        if (defaults & (1u << index)) *fields[index] = value;
    }
    const std::uint8_t aliases = in.u8();
    record.hasAliases = aliases == 1;
    record.icons.count = in.u32();
    record.icons.at = in.at();
    in.skipTable(record.icons.count);
    record.aliases.count = in.u32();
    record.aliases.at = in.at();
    in.skipTable(record.aliases.count);
    if (!in.ok() || defaults > 0xf || aliases > 1) return std::nullopt;
    return record;
}

// Every record of the table is whole, and their names rise strictly.
bool tableIsSound(std::string_view bytes, const Table& table) {
    std::optional<std::string_view> previous;
    for (std::uint32_t index = 0; index < table.count; ++index) {
        const auto record = iconAt(bytes, table.offset(bytes, index));
        if (!record || (previous && *previous >= record->name)) return false;
        previous = record->name;
    }
    return true;
}

constexpr std::size_t headerSize = 8 + 4 + 8 + 8 + 4;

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
    Writer out;
    out.bytes.append(magic);
    out.u32(version);
    out.u64(source.size);
    out.u64(static_cast<std::uint64_t>(source.modified));
    out.u32(static_cast<std::uint32_t>(collections.size()));
    const std::size_t table = out.bytes.size();
    out.bytes.append(collections.size() * 4, '\0');
    std::size_t entry = table;
    for (const auto& [prefix, collection] : collections) {
        const auto icons = out.icons(collection.icons);
        const auto aliases =
            collection.aliases ? out.icons(*collection.aliases) : std::vector<std::uint32_t>{};
        out.patch(entry, out.offset());
        entry += 4;
        out.text(prefix);
        std::uint8_t defaults = 0;
        const std::optional<double> fields[] = {collection.width, collection.height, collection.left,
                                                collection.top};
        for (std::size_t index = 0; index < 4; ++index)
            if (fields[index]) defaults |= static_cast<std::uint8_t>(1u << index);
        out.u8(defaults);
        for (const auto& field : fields)
            out.f64(field);
        out.u8(collection.aliases.has_value());
        out.table(icons);
        out.table(aliases);
    }
    return std::move(out.bytes);
}

std::optional<IconifyIndex> IconifyIndex::read(std::string bytes) {
    const std::string_view view(bytes);
    if (view.size() > UINT32_MAX || !view.starts_with(magic)) return std::nullopt;
    Cursor in(view, magic.size());
    const std::uint32_t readVersion = in.u32();
    Source source;
    source.size = in.u64();
    source.modified = static_cast<std::int64_t>(in.u64());
    Table collections;
    collections.count = in.u32();
    collections.at = in.at();
    if (!in.ok() || readVersion != version || !in.skipTable(collections.count)) return std::nullopt;
    std::optional<std::string> previous;
    for (std::uint32_t index = 0; index < collections.count; ++index) {
        const auto record = collectionAt(view, collections.offset(view, index));
        if (!record || (previous && *previous >= record->defaults.prefix) ||
            !tableIsSound(view, record->icons) || !tableIsSound(view, record->aliases))
            return std::nullopt;
        previous = record->defaults.prefix;
    }
    return IconifyIndex(std::move(bytes), source, collections.count);
}

IconifyIndex::IconifyIndex(const IconifyLocal::Collections& collections, const Source& source)
    : IconifyIndex(write(collections, source), source, static_cast<std::uint32_t>(collections.size())) {}

IconifyIndex::IconifyIndex(std::string bytes, const Source& source, std::uint32_t collectionCount)
    : bytes_(std::move(bytes)), source_(source), collectionCount_(collectionCount) {}

std::optional<std::string> IconifyIndex::svg(std::string_view prefix, std::string_view name) const {
    const std::string_view bytes(bytes_);
    const Table collections{headerSize, collectionCount_};
    const auto at = collections.find(bytes, prefix);
    if (!at) return std::nullopt;
    auto record = collectionAt(bytes, *at);
    if (!record) return std::nullopt;
    // Only what rendering `name` looks at: the icon of that name, else the alias of that name and
    // the icon it names.
    Collection collection = std::move(record->defaults);
    const auto add = [&](std::map<std::string, Collection::Icon>& into, const Table& table,
                         std::string_view key) -> const Collection::Icon* {
        const auto found = table.find(bytes, key);
        if (!found) return nullptr;
        const auto record = iconAt(bytes, *found);
        if (!record) return nullptr;
        return &into.insert_or_assign(std::string(key), record->icon()).first->second;
    };
    if (record->hasAliases) collection.aliases.emplace();
    if (!add(collection.icons, record->icons, name) && collection.aliases) {
        const Collection::Icon* alias = add(*collection.aliases, record->aliases, name);
        if (alias && alias->parent) add(collection.icons, record->icons, *alias->parent);
    }
    return IconifyLocal::render(collection, name);
}

} // namespace velmo
