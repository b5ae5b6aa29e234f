#pragma once

// Iconify icons drawn from the collections that ship among the core resources, without the
// network. The icon view asks here first and falls back to its download cache and the Iconify
// service only when nothing is found.
//
// A collection file is "iconify-" + key + ".json.lzfse" in the resource folder: one LZFSE stream
// holding a JSON array of collections. The key is an icon set's name, or "store" for the file that
// gathers the sets the store's entries use. A file is loaded at most once per process: through
// its index ("iconify-" + key + ".index", written by the build) when that was made from this very
// file, so that one icon costs the reading of its record; else expanded and decoded whole. One that
// is missing or unreadable counts as empty.
//
// Thread contract: `svg` and `Store::svg` are safe from any thread. A store's lock covers loading
// and its cache; lookups work on an immutable index outside it.

#include "Base/Mutex.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velmo {

class IconifyIndex;

namespace IconifyLocal {

struct Collection {
    // An icon, or an alias of one (then `parent` names it). Every key may be absent.
    struct Icon {
        std::optional<std::string> body; // the markup inside the svg element
        std::optional<std::string> parent;
        std::optional<double> width;
        std::optional<double> height;
        std::optional<double> left;
        std::optional<double> top;
        std::optional<bool> hFlip;
        std::optional<bool> vFlip;
        std::optional<std::int64_t> rotate;
        friend bool operator==(const Icon&, const Icon&) = default;
    };

    std::string prefix;
    std::map<std::string, Icon> icons;
    std::optional<std::map<std::string, Icon>> aliases;
    std::optional<double> width;
    std::optional<double> height;
    std::optional<double> left;
    std::optional<double> top;
    friend bool operator==(const Collection&, const Collection&) = default;
};

// Collections by prefix (a later one with the same prefix replaces an earlier one).
using Collections = std::map<std::string, Collection>;

// The collections of one file's JSON; nothing when a required key is missing or any known key
// holds a value of the wrong type (unknown keys are ignored; null counts as absent).
std::optional<Collections> decodeCollections(std::string_view json);

// The collections of a collection file (an LZFSE stream of their JSON); nothing when it is
// missing, is no such stream, expands beyond any shipped file or does not decode.
std::optional<Collections> readCollectionFile(const std::filesystem::path& file);

// The SVG document of icon `name` of `collection`; nothing when the collection does not hold it
// as an icon or as a one-step alias of one, or when the icon is flipped or rotated.
std::optional<std::string> render(const Collection& collection, std::string_view name);

// The loaded collection files of one resource folder.
class Store {
public:
    // Without a folder every lookup gives nothing.
    explicit Store(std::optional<std::filesystem::path> directory);

    // The icon from the set's own file, else from the "store" file; nothing for a set or name
    // that is not lower-case ASCII letters, digits and "-" (so no other file name is ever built).
    std::optional<std::string> svg(std::string_view set, std::string_view name) EXCLUDES(lock_);

private:
    // The index of a collection file; null for a file that is missing or unreadable.
    std::shared_ptr<const IconifyIndex> load(const std::string& key) EXCLUDES(lock_);

    const std::optional<std::filesystem::path> directory_;
    Mutex lock_;
    std::map<std::string, std::shared_ptr<const IconifyIndex>> loaded_ GUARDED_BY(lock_);
};

// `Store::svg` on the core resource bundle, through one store for the whole process.
std::optional<std::string> svg(std::string_view set, std::string_view name);

} // namespace IconifyLocal

} // namespace velmo
