#include "Extension/IconifyLocal.h"

#include "Base/Files.h"
#include "Base/IconSpec.h"
#include "Base/JSON.h"
#include "Base/LZFSE.h"
#include "Base/Numbers.h"
#include "Base/Resources.h"
#include "Extension/IconifyIndex.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <set>
#include <vector>

namespace velmo {

namespace IconifyLocal {

namespace {

// Far above the largest shipped collection (a few megabytes of JSON); a damaged file cannot make
// the reader allocate more.
constexpr std::size_t maxExpandedSize = std::size_t{64} << 20;

// Reads collection files straight from the parser's events: a shipped file holds thousands of
// icons, and a document tree of them first costs several times the collections themselves. It
// accepts what a document read would: a member named twice keeps its last value, null counts as
// absent, members it does not know are passed over whatever they hold, and nesting is bounded.
class CollectionsReader {
public:
    using json = nlohmann::json;

    std::optional<Collections> read(std::string_view text) {
        if (JSON::unreadableText(text)) return std::nullopt;
        bool accepted = false;
        try {
            accepted = json::sax_parse(text.data(), text.data() + text.size(), this);
        } catch (const std::exception&) {
            return std::nullopt;
        }
        if (!accepted || !done_) return std::nullopt;
        return std::move(collections_);
    }

    // Parser events; false ends the reading.
    bool null() { return value(Kind::null, {}); }
    bool boolean(bool flag) { return value(Kind::boolean, {.flag = flag}); }
    bool number_integer(json::number_integer_t number) {
        return value(Kind::number, {.number = static_cast<double>(number)});
    }
    bool number_unsigned(json::number_unsigned_t number) {
        return value(Kind::number, {.number = static_cast<double>(number)});
    }
    bool number_float(json::number_float_t number, const json::string_t&) {
        return value(Kind::number, {.number = number});
    }
    bool string(json::string_t& text) { return value(Kind::string, {.text = &text}); }
    bool binary(json::binary_t&) { return false; }
    bool key(json::string_t& name) {
        key_ = std::move(name);
        return true;
    }
    bool start_object(std::size_t) { return open(true); }
    bool start_array(std::size_t) { return open(false); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    enum class Kind { null, boolean, number, string };
    struct Scalar {
        bool flag = false;
        double number = 0;
        json::string_t* text = nullptr;
    };
    // Where the parser is: the containers it is inside, outermost first.
    enum class Level { files, collection, icons, icon, skipped };
    // A member read so far: absent, holding a usable value, or holding one of the wrong type.
    enum class Status { absent, valid, invalid };
    template <typename T> struct Member {
        Status status = Status::absent;
        std::optional<T> value;
        void set(std::optional<T> read) {
            status = read ? Status::valid : Status::invalid;
            value = std::move(read);
        }
        void clear() { *this = {}; }
    };
    struct CollectionInProgress {
        Member<std::string> prefix;
        Member<double> width, height, left, top;
        // Icons and aliases: which of the two maps is being read, and each one's state.
        bool readingAliases = false;
        Status icons = Status::absent;
        Status aliases = Status::absent;
        std::map<std::string, Collection::Icon> iconMap, aliasMap;
        std::set<std::string> invalidIcons, invalidAliases;
    };
    struct IconInProgress {
        std::string name;
        // The members read last with a value of the wrong type.
        std::set<std::string> invalidFields;
        Collection::Icon icon;
    };

    static std::optional<double> numberOf(Kind kind, const Scalar& scalar) {
        return kind == Kind::number ? std::optional(scalar.number) : std::nullopt;
    }

    bool open(bool object) {
        if (levels_.size() >= static_cast<std::size_t>(JSON::maxDepth)) return false;
        const Level at = levels_.empty() ? Level::files : levels_.back();
        if (levels_.empty()) {
            if (object) return false;
            levels_.push_back(Level::files);
            return true;
        }
        switch (at) {
        case Level::files:
            if (!object) return false;
            collection_ = CollectionInProgress{};
            levels_.push_back(Level::collection);
            return true;
        case Level::collection:
            if (object && (key_ == "icons" || key_ == "aliases")) {
                const bool aliases = key_ == "aliases";
                collection_.readingAliases = aliases;
                (aliases ? collection_.aliasMap : collection_.iconMap).clear();
                (aliases ? collection_.invalidAliases : collection_.invalidIcons).clear();
                levels_.push_back(Level::icons);
                return true;
            }
            collectionMember(std::nullopt);
            levels_.push_back(Level::skipped);
            return true;
        case Level::icons:
            if (object) {
                icon_ = IconInProgress{};
                icon_.name = key_;
                levels_.push_back(Level::icon);
                return true;
            }
            iconEntry(key_, std::nullopt);
            levels_.push_back(Level::skipped);
            return true;
        case Level::icon:
            iconField(std::nullopt, {});
            levels_.push_back(Level::skipped);
            return true;
        case Level::skipped:
            levels_.push_back(Level::skipped);
            return true;
        }
        return false;
    }

    bool close() {
        const Level closing = levels_.back();
        levels_.pop_back();
        switch (closing) {
        case Level::files:
            done_ = true;
            return true;
        case Level::collection:
            return finishCollection();
        case Level::icons: {
            const bool aliases = collection_.readingAliases;
            const bool valid = (aliases ? collection_.invalidAliases : collection_.invalidIcons).empty();
            (aliases ? collection_.aliases : collection_.icons) = valid ? Status::valid : Status::invalid;
            return true;
        }
        case Level::icon: {
            iconEntry(icon_.name,
                      icon_.invalidFields.empty() ? std::optional(std::move(icon_.icon)) : std::nullopt);
            return true;
        }
        case Level::skipped:
            return true;
        }
        return false;
    }

    bool value(Kind kind, const Scalar& scalar) {
        if (levels_.empty()) return false; // a bare value is not a list of collections
        switch (levels_.back()) {
        case Level::files:
            return false;
        case Level::collection:
            collectionMember(std::pair{kind, scalar});
            return true;
        case Level::icons:
            iconEntry(key_, std::nullopt);
            return true;
        case Level::icon:
            iconField(kind, scalar);
            return true;
        case Level::skipped:
            return true;
        }
        return false;
    }

    // A member of a collection; nothing for a container other than icons or aliases.
    void collectionMember(std::optional<std::pair<Kind, Scalar>> read) {
        const Kind kind = read ? read->first : Kind::null;
        const bool null = read && kind == Kind::null;
        const Scalar scalar = read ? read->second : Scalar{};
        if (key_ == "prefix") {
            collection_.prefix.set(read && kind == Kind::string ? std::optional(std::move(*scalar.text))
                                                                : std::nullopt);
        } else if (key_ == "icons") {
            collection_.icons = Status::invalid;
        } else if (key_ == "aliases") {
            collection_.aliases = null ? Status::absent : Status::invalid;
        } else if (Member<double>* dimension = dimensionNamed(key_)) {
            if (null)
                dimension->clear();
            else
                dimension->set(read ? numberOf(kind, scalar) : std::nullopt);
        }
    }

    Member<double>* dimensionNamed(const std::string& name) {
        if (name == "width") return &collection_.width;
        if (name == "height") return &collection_.height;
        if (name == "left") return &collection_.left;
        if (name == "top") return &collection_.top;
        return nullptr;
    }

    // One entry of the icons or aliases being read; nothing when it is not a usable icon.
    void iconEntry(const std::string& name, std::optional<Collection::Icon> icon) {
        const bool aliases = collection_.readingAliases;
        auto& map = aliases ? collection_.aliasMap : collection_.iconMap;
        auto& invalid = aliases ? collection_.invalidAliases : collection_.invalidIcons;
        if (icon) {
            invalid.erase(name);
            map.insert_or_assign(name, std::move(*icon));
        } else {
            map.erase(name);
            invalid.insert(name);
        }
    }

    // A member of an icon; nothing for a container.
    void iconField(std::optional<Kind> kind, const Scalar& scalar) {
        const std::string& name = key_;
        const bool null = kind == Kind::null;
        Collection::Icon& icon = icon_.icon;
        bool valid = true;
        if (name == "body" || name == "parent") {
            auto& field = name == "body" ? icon.body : icon.parent;
            field = kind == Kind::string ? std::optional(std::move(*scalar.text)) : std::nullopt;
            valid = null || kind == Kind::string;
        } else if (name == "width" || name == "height" || name == "left" || name == "top") {
            auto& field = name == "width"    ? icon.width
                          : name == "height" ? icon.height
                          : name == "left"   ? icon.left
                                             : icon.top;
            field = kind ? numberOf(*kind, scalar) : std::nullopt;
            valid = null || field.has_value();
        } else if (name == "hFlip" || name == "vFlip") {
            auto& field = name == "hFlip" ? icon.hFlip : icon.vFlip;
            field = kind == Kind::boolean ? std::optional(scalar.flag) : std::nullopt;
            valid = null || kind == Kind::boolean;
        } else if (name == "rotate") {
            // An integer: a number without a fraction that fits in 64 bits.
            icon.rotate.reset();
            if (kind == Kind::number && std::trunc(scalar.number) == scalar.number)
                icon.rotate = Numbers::truncatedInt64(scalar.number);
            valid = null || icon.rotate.has_value();
        } else {
            return;
        }
        if (valid)
            icon_.invalidFields.erase(name);
        else
            icon_.invalidFields.insert(name);
    }

    bool finishCollection() {
        CollectionInProgress& read = collection_;
        if (read.prefix.status != Status::valid || read.icons != Status::valid ||
            read.aliases == Status::invalid)
            return false;
        for (const Member<double>* dimension : {&read.width, &read.height, &read.left, &read.top})
            if (dimension->status == Status::invalid) return false;
        Collection collection;
        collection.prefix = *read.prefix.value;
        collection.icons = std::move(read.iconMap);
        if (read.aliases == Status::valid) collection.aliases = std::move(read.aliasMap);
        collection.width = read.width.value;
        collection.height = read.height.value;
        collection.left = read.left.value;
        collection.top = read.top.value;
        std::string prefix = collection.prefix;
        collections_.insert_or_assign(std::move(prefix), std::move(collection));
        return true;
    }

    std::vector<Level> levels_;
    std::string key_;
    CollectionInProgress collection_;
    IconInProgress icon_;
    Collections collections_;
    bool done_ = false;
};

// Whole numbers without a point ("24", "0" for both zeros), others in their shortest form ("0.5").
std::string number(double value) {
    if (auto integral = Numbers::integralText(value, 9.2e18)) return *integral;
    return Numbers::shortestText(value);
}

} // namespace

std::optional<Collections> decodeCollections(std::string_view json) {
    return CollectionsReader().read(json);
}

std::optional<std::string> render(const Collection& collection, std::string_view name) {
    const std::string key(name);
    Collection::Icon icon;
    if (auto found = collection.icons.find(key); found != collection.icons.end()) {
        icon = found->second;
    } else {
        // One step of aliasing, and only to an icon drawn as it is: an alias that flips or turns
        // its parent (whatever the value) is not drawn here.
        if (!collection.aliases) return std::nullopt;
        auto alias = collection.aliases->find(key);
        if (alias == collection.aliases->end() || !alias->second.parent) return std::nullopt;
        const Collection::Icon& a = alias->second;
        auto parent = collection.icons.find(*a.parent);
        if (parent == collection.icons.end()) return std::nullopt;
        if (a.hFlip || a.vFlip || a.rotate) return std::nullopt;
        icon = parent->second;
        if (a.width) icon.width = a.width;
        if (a.height) icon.height = a.height;
        if (a.left) icon.left = a.left;
        if (a.top) icon.top = a.top;
    }
    if (!icon.body || icon.hFlip.value_or(false) || icon.vFlip.value_or(false) ||
        icon.rotate.value_or(0) != 0)
        return std::nullopt;
    const double width = icon.width.value_or(collection.width.value_or(16));
    const double height = icon.height.value_or(collection.height.value_or(16));
    const double left = icon.left.value_or(collection.left.value_or(0));
    const double top = icon.top.value_or(collection.top.value_or(0));
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + number(width) + "\" height=\"" +
           number(height) + "\" viewBox=\"" + number(left) + " " + number(top) + " " + number(width) + " " +
           number(height) + "\">" + *icon.body + "</svg>";
}

Store::Store(std::optional<std::filesystem::path> directory) : directory_(std::move(directory)) {}

std::optional<Collections> readCollectionFile(const std::filesystem::path& file) {
    auto bytes = Files::readAll(file);
    if (!bytes) return std::nullopt;
    auto json = LZFSE::decode(*bytes, maxExpandedSize);
    if (!json) return std::nullopt;
    return decodeCollections(*json);
}

std::shared_ptr<const IconifyIndex> Store::load(const std::string& key) {
    MutexLock hold(lock_);
    if (auto found = loaded_.find(key); found != loaded_.end()) return found->second;
    // Read while holding the lock, so a second caller waits for this reading instead of
    // repeating it; any failure leaves the file empty for the rest of the process.
    std::shared_ptr<const IconifyIndex> index;
    if (directory_) {
        const std::filesystem::path file = *directory_ / ("iconify-" + key + ".json.lzfse");
        if (auto source = IconifyIndex::sourceOf(file)) {
            auto opened = IconifyIndex::open(*directory_ / ("iconify-" + key + ".index"));
            if (opened && opened->source() == *source)
                index = std::make_shared<const IconifyIndex>(std::move(*opened));
            if (!index) {
                if (auto collections = readCollectionFile(file))
                    index = std::make_shared<const IconifyIndex>(*collections, *source);
            }
        }
    }
    loaded_.emplace(key, index);
    return index;
}

std::optional<std::string> Store::svg(std::string_view set, std::string_view name) {
    if (!IconSpec::iconifyURL(set, name)) return std::nullopt;
    const std::string key(set);
    for (const std::string& file : {key, std::string("store")}) {
        if (const auto index = load(file)) {
            if (auto svg = index->svg(key, name)) return svg;
        }
    }
    return std::nullopt;
}

std::optional<std::string> svg(std::string_view set, std::string_view name) {
    static Store shared(Resources::coreBundle());
    return shared.svg(set, name);
}

} // namespace IconifyLocal

} // namespace velmo
