#pragma once

// The images of icons that are not drawn at once (package files, Iconify icons, inline SVG and
// data URLs), loaded once per cache key and kept for the life of the process. Loads that gave
// nothing are remembered, so that views show the icon's letter, and are tried again the next time
// a view asks. Iconify icons come from the shipped collections, else from the download cache
// folder, else from the Iconify service, whose answer fills the cache.
//
// Icon texts come from extensions and the network: every byte source is capped, SVG goes through
// `IconContent::safeSVG`, a package file must stay inside its package, and Iconify sets and names
// outside a-z, 0-9 and "-" never reach a path or address.
//
// Thread contract: main thread only. Reading files and fetching run on the work queues; their
// results come back through the main queue before anything here changes.

#include "Base/HTTPClient.h"
#include "Base/IconSpec.h"
#include "Base/Observable.h"
#include "Base/Queue.h"

#include <QImage>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QSvgRenderer;

namespace velmo {

class IconImageStore {
public:
    struct Options {
        TaskQueue* mainQueue = nullptr;
        // Loads spread over these, one after the other.
        std::vector<TaskQueue*> workQueues;
        std::shared_ptr<HTTPClient> client;
        // Replaces the scheme and host of the Iconify address (tests point it at a loopback server).
        std::optional<std::string> iconifyBase;
        std::filesystem::path cacheFolder;
        std::chrono::nanoseconds fetchTimeout = std::chrono::seconds(10);
        // The shipped collections.
        std::function<std::optional<std::string>(std::string_view set, std::string_view name)> bundled;
    };

    // One decoded image: vector art to render at any size, or a raster picture.
    struct Entry {
        std::shared_ptr<QSvgRenderer> svg;
        QImage raster;
    };

    explicit IconImageStore(Options options);
    ~IconImageStore();
    IconImageStore(const IconImageStore&) = delete;
    IconImageStore& operator=(const IconImageStore&) = delete;

    const Entry* image(const std::string& key) const;
    bool hasFailed(const std::string& key) const { return failed_.count(key) != 0; }
    bool isLoading(const std::string& key) const { return inFlight_.count(key) != 0; }

    // Starts loading the icon's image unless it is there, on its way, or drawn without one.
    void ensureLoaded(const IconSpec& spec, const std::optional<std::filesystem::path>& directory);

    // The SVG text of an Iconify icon: shipped collections, cache, service. Any thread.
    std::optional<std::string> fetchIconifySVG(const std::string& set, const std::string& name) const;
    // Decodes bytes into an entry: SVG when they hold "<svg", else a raster picture.
    static std::optional<Entry> decode(const std::string& bytes);

    // Fires after an image arrived or a load failed.
    Signal changed;

private:
    struct Shared;
    std::optional<std::string> readPackageFile(const std::filesystem::path& location,
                                               const std::filesystem::path& directory) const;
    void finish(const std::string& key, std::optional<std::string> bytes);

    Options options_;
    std::size_t nextQueue_ = 0;
    std::map<std::string, Entry> entries_;
    std::set<std::string> failed_;
    std::set<std::string> inFlight_;
    // Outlives the store for work still running: a late result finds it gone and is dropped.
    std::shared_ptr<bool> alive_;
};

} // namespace velmo
