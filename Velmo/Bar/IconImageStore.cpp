/*
 * Turns an icon spec into a decoded image held under its cache key. `ensureLoaded` picks a byte
 * source for the spec's kind and runs it on a work queue; the bytes come back through the main
 * queue to `finish`, which decodes them, files the key as loaded or failed and fires `changed`. A
 * key stays in `inFlight_` from the request to `finish`, so repeated requests from views start one
 * load. Views then read the result with `image` and `hasFailed`.
 */
#include "Velmo/Bar/IconImageStore.h"

#include "Base/Files.h"
#include "Base/Text.h"
#include "Extension/PackagePath.h"
#include "Sync/CloudFiles.h"
#include "VelmoLogic/Bar/IconContent.h"

#include <QByteArray>
#include <QSvgRenderer>
#include <fstream>

namespace velmo {

namespace fs = std::filesystem;

namespace {

// The whole file when it is a regular file of at most `limit` bytes.
std::optional<std::string> readCapped(const fs::path& file, std::size_t limit) {
    std::error_code error;
    if (!fs::is_regular_file(file, error)) return std::nullopt;
    const auto size = fs::file_size(file, error);
    // The size is checked before the buffer is allocated, so a huge file costs no memory. A file
    // of exactly `limit` bytes still passes.
    if (error || size > limit) return std::nullopt;
    std::ifstream stream(file, std::ios::binary);
    if (!stream) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    stream.read(bytes.data(), static_cast<std::streamsize>(size));
    // A file that shrank after its size was taken gives a short read and counts as unreadable. An
    // empty file passes as an empty string, which `decode` then rejects.
    if (stream.gcount() != static_cast<std::streamsize>(size)) return std::nullopt;
    return bytes;
}

} // namespace

IconImageStore::IconImageStore(Options options)
    : options_(std::move(options)), alive_(std::make_shared<bool>(true)) {}

IconImageStore::~IconImageStore() {
    *alive_ = false;
}

// The pointer stays valid while the store lives: map nodes do not move, no entry is erased, and
// `ensureLoaded` does not load a key again once it has an entry.
const IconImageStore::Entry* IconImageStore::image(const std::string& key) const {
    const auto found = entries_.find(key);
    return found == entries_.end() ? nullptr : &found->second;
}

std::optional<IconImageStore::Entry> IconImageStore::decode(const std::string& bytes) {
    Entry entry;
    // The content decides the format, not a file name or a declared type. Bytes taken as SVG are
    // not tried as a raster picture when they fail. A returned entry has either `svg` or a
    // non-null `raster`, and `IconView` relies on that when it chooses which to draw.
    if (bytes.find("<svg") != std::string::npos) {
        const std::optional<std::string> safe = IconContent::safeSVG(bytes);
        if (!safe) return std::nullopt;
        auto renderer =
            std::make_shared<QSvgRenderer>(QByteArray(safe->data(), static_cast<qsizetype>(safe->size())));
        if (!renderer->isValid() || renderer->defaultSize().isEmpty()) return std::nullopt;
        entry.svg = std::move(renderer);
        return entry;
    }
    entry.raster = QImage::fromData(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (entry.raster.isNull()) return std::nullopt;
    return entry;
}

void IconImageStore::ensureLoaded(const IconSpec& spec, const std::optional<fs::path>& directory) {
    using Kind = IconSpec::Base::Kind;
    const Kind kind = spec.base.kind;
    if (kind == Kind::symbol || kind == Kind::text) return;
    const std::string key = IconContent::cacheKey(spec, directory);
    // `failed_` is not consulted here, which is what allows a retry. During the retry the key is
    // both failed and loading, so views go on showing the letter until an image arrives.
    if (entries_.count(key) != 0 || inFlight_.count(key) != 0) return;
    inFlight_.insert(key);

    // Stays empty when the spec cannot be loaded: a file without a directory or with an
    // unresolvable path, or inline text over its limit. Such a key takes the failure path below
    // without using a work queue.
    std::function<std::optional<std::string>()> load;
    switch (kind) {
    case Kind::file: {
        std::optional<fs::path> location;
        if (directory) location = PackagePath::resolve(spec.base.value, *directory);
        if (location)
            load = [this, location = *location, folder = *directory] {
                return readPackageFile(location, folder);
            };
        break;
    }
    case Kind::iconify:
        load = [this, set = spec.base.value, name = spec.base.name] { return fetchIconifySVG(set, name); };
        break;
    case Kind::svg:
        if (spec.base.value.size() <= IconContent::maxSVGBytes)
            load = [text = spec.base.value] { return text; };
        break;
    case Kind::data:
        if (spec.base.value.size() <= IconContent::maxDataURLBytes)
            load = [url = spec.base.value] { return IconSpec::dataURLPayload(url); };
        break;
    default:
        break;
    }
    TaskQueue& main = *options_.mainQueue;
    std::weak_ptr<bool> alive = alive_;
    if (!load || options_.workQueues.empty()) {
        // The failure also goes through the main queue, so it is recorded by `finish` like the
        // result of a real load.
        main.async([this, alive, key] {
            if (auto living = alive.lock(); living && *living) finish(key, std::nullopt);
        });
        return;
    }
    // Round robin: with three queues, successive loads go to 0, 1, 2, 0. The check above rules out
    // an empty list, which would make this a modulo by zero.
    TaskQueue& work = *options_.workQueues[nextQueue_++ % options_.workQueues.size()];
    // The store outlives its work in the program (it is never destroyed); a test's store waits for
    // its queues before it goes, and a result that finds it gone is dropped on the main queue.
    work.async([this, alive, key, load = std::move(load), &main] {
        std::optional<std::string> bytes = load();
        main.async([this, alive, key, bytes = std::move(bytes)]() mutable {
            if (auto living = alive.lock(); living && *living) finish(key, std::move(bytes));
        });
    });
}

void IconImageStore::finish(const std::string& key, std::optional<std::string> bytes) {
    std::optional<Entry> entry;
    if (bytes) entry = decode(*bytes);
    if (entry) {
        entries_[key] = std::move(*entry);
        failed_.erase(key);
    } else {
        failed_.insert(key);
    }
    // Cleared before the signal, so a listener sees the key settled and may ask for a failed one
    // again.
    inFlight_.erase(key);
    changed.notify();
}

std::optional<std::string> IconImageStore::readPackageFile(const fs::path& location,
                                                           const fs::path& directory) const {
    if (CloudFiles::placeholderTarget(location.filename().string()) || CloudFiles::isDataless(location)) {
        CloudFiles::requestDownload(location);
        // The bytes are not on disk yet, so this attempt counts as failed; a later `ensureLoaded`
        // reads the file once it has arrived.
        return std::nullopt;
    }
    // A link inside the package must not lead out of it.
    if (!PackagePath::staysInside(location, directory)) return std::nullopt;
    return readCapped(location, IconContent::maxFileBytes);
}

std::optional<std::string> IconImageStore::fetchIconifySVG(const std::string& set,
                                                           const std::string& name) const {
    if (options_.bundled)
        if (std::optional<std::string> bundled = options_.bundled(set, name)) return bundled;
    // Must come before the cache path is built: a set or name that gives no address ends here and
    // does not become part of a file name.
    std::optional<std::string> url = IconSpec::iconifyURL(set, name);
    if (!url) return std::nullopt;
    const fs::path cacheFile = options_.cacheFolder / (set + "--" + name + ".svg");
    // A cached file that is missing, too large or not UTF-8 is passed over, and a good download
    // then replaces it.
    if (std::optional<std::string> cached = readCapped(cacheFile, IconContent::maxIconifyBytes);
        cached && Text::isValidUTF8(*cached))
        return cached;
    if (options_.iconifyBase) url = *options_.iconifyBase + "/" + set + "/" + name + ".svg";
    if (!options_.client) return std::nullopt;
    HTTPRequest request;
    request.url = *url;
    request.timeout = options_.fetchTimeout;
    auto response = options_.client->fetch(request, IconContent::maxIconifyBytes);
    if (!response || response->status != 200) return std::nullopt;
    const std::string& body = response->body;
    if (!Text::isValidUTF8(body) || body.find("<svg") == std::string::npos) return std::nullopt;
    std::error_code error;
    fs::create_directories(options_.cacheFolder, error);
    // A failed write only costs another download later; the body is returned either way.
    if (!error) (void)Files::writeAtomically(cacheFile, body);
    return body;
}

} // namespace velmo
