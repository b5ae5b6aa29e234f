/*
 * Loads the catalogue and package files over HTTP, and gives a package out only after its address,
 * size and digest have passed. Both kinds of request run through fetch, which walks redirects
 * under one deadline and one byte limit. A good catalogue replaces the cache file, the state that
 * later calls start from; a good package is written into a work folder of its own. A failed
 * download may reload the catalogue and try once more with the new listing.
 */
#include "Storefront/StoreClient.h"

#include "Base/Digest.h"
#include "Base/Files.h"
#include "Base/HTTPEngine.h"
#include "Base/Text.h"
#include "Base/URL.h"
#include "Base/UUID.h"
#include "Library/ExtensionLibrary.h"
#include "Settings/VelmoPaths.h"
#include "Store/StoreIndexParser.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace velmo {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kUserAgent = "Velmo/0.9.46 (+personal)";

// Other statuses of the 300 range, such as 304, reach the status check in fetch and end as an http
// failure, as does a redirect without a Location field.
bool isRedirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::optional<std::string> field(const TransferHead& head, std::string_view name) {
    for (const auto& [fieldName, value] : head.fields)
        if (Text::asciiLowercased(fieldName) == name)
            return Text::trimmed(value, Text::Whitespace::blanksAndTabs);
    return std::nullopt;
}

// The address a Location field names, resolved against the address that gave it.
std::optional<std::string> resolved(const std::string& base, const std::string& location) {
    if (URLText::scheme(location)) return location;
    const auto& engine = HTTPEngine::shared();
    if (!engine) return std::nullopt;
    auto parts = engine->readURL(base, location, false);
    if (!parts || parts->url.empty()) return std::nullopt;
    return std::move(parts->url);
}

std::string hex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string result;
    result.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        // char may be signed, and a negative value would index outside the table. Byte 0xAF gives
        // 10 and 15, thus "af".
        const auto byte = static_cast<unsigned char>(c);
        result += digits[byte >> 4];
        result += digits[byte & 0xF];
    }
    return result;
}

// Also called before the folder exists, where remove_all finds nothing to do. Its error is dropped
// so that the caller reports the failure that led here.
void removeQuietly(const fs::path& folder) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

bool isCancelled(const StoreService::Cancellation& cancellation) {
    return cancellation && cancellation->isCancelled();
}

// Writes a new file (never an existing one, never through a link) with the given bytes.
Expected<void, std::string> writeNewFile(const fs::path& file, std::string_view bytes) {
    const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) return unexpected(std::string(std::strerror(errno)));
    const auto written = Files::writeAll(descriptor, bytes, file);
    // Closed before either result is looked at, so a failed write does not leak the descriptor. A
    // failed close counts as failure because a write error may surface only there.
    const bool closed = ::close(descriptor) == 0;
    if (!written) return unexpected(written.error().description);
    if (!closed) return unexpected(std::string(std::strerror(errno)));
    return {};
}

} // namespace

std::string StoreDownloadError::description() const {
    return kind == Kind::store ? store.description() : message;
}

// Members are initialised in declaration order, so configuration_ is filled before http_ reads it.
// The session must come from the member, as the parameter has been moved from by then.
StoreClient::StoreClient(Configuration configuration, fs::path cacheURL, Limits limits, Now now,
                         std::string indexURL)
    : configuration_(std::move(configuration)),
      http_(configuration_.session ? configuration_.session : std::make_shared<NetworkSession>()),
      cacheURL_(std::move(cacheURL)), limits_(limits), now_(std::move(now)), indexURL_(std::move(indexURL)) {}

std::shared_ptr<StoreClient> StoreClient::makeDefault() {
    return std::make_shared<StoreClient>(
        Configuration{}, VelmoPaths::storeCacheURL(), Limits{},
        [] { return std::chrono::system_clock::now(); }, indexURL());
}

// Each turn of the loop makes one request. The callbacks note in `failure` or `location` why they
// stopped the transfer, and the code after the stream acts on that. `accept` judges the final
// address only; the hops before it need just the store's general rule.
Expected<std::string, StoreDownloadError> StoreClient::fetch(const std::string& requested, std::int64_t limit,
                                                             Accept accept,
                                                             const Cancellation& cancellation) const {
    if (!isAllowed(requested)) return unexpected(StoreDownloadError::of(StoreError::insecure(requested)));
    // Set once for the whole chain, so redirects share the time: of 120 seconds, a first hop of 50
    // leaves 70.
    const auto deadline = std::chrono::steady_clock::now() + configuration_.totalTimeout;
    std::string url = requested;
    for (int hop = 0;; ++hop) {
        HTTPRequest request;
        request.url = url;
        request.headers = configuration_.extraHeaders;
        std::erase_if(request.headers,
                      [](const auto& header) { return Text::asciiLowercased(header.first) == "user-agent"; });
        request.headers.emplace_back("User-Agent", std::string(kUserAgent));
        request.timeout = configuration_.idleTimeout;
        request.totalTimeout =
            std::max(std::chrono::nanoseconds(0),
                     std::chrono::nanoseconds(deadline - std::chrono::steady_clock::now()));
        request.acceptCompressed = false;
        request.connectTo = configuration_.connectTo;
        request.certificateAuthorities = configuration_.certificateAuthorities;

        std::optional<StoreError> failure;
        std::optional<std::string> location;
        std::string body;
        const auto head = http_.stream(
            request,
            [&](const TransferHead& head) {
                // Stopping here skips the redirect's body. The loop relies on the stream still
                // returning a head then, because a missing head is taken as a failure below.
                if (isRedirect(head.status)) {
                    location = field(head, "location");
                    if (location) return false;
                }
                // The final address: this hop's.
                if (!accept(url)) {
                    failure = StoreError::insecure(url);
                    return false;
                }
                if (head.status < 200 || head.status > 299) {
                    failure = StoreError::http(head.status);
                    return false;
                }
                // Allows an early refusal, but the length may be absent (-1 here), so the body
                // callback keeps its own count.
                const std::int64_t declared = head.contentLength.value_or(-1);
                if (declared > limit) {
                    failure = StoreError::tooLarge(limit);
                    return false;
                }
                body.reserve(static_cast<std::size_t>(std::min(limit, std::max<std::int64_t>(declared, 0))));
                return true;
            },
            [&](std::string_view bytes) {
                // Tested before appending, so the body stays within the limit: at 900 of 1000
                // bytes, a chunk of 100 fits and one of 101 is refused.
                if (static_cast<std::int64_t>(body.size() + bytes.size()) > limit) {
                    failure = StoreError::tooLarge(limit);
                    return false;
                }
                body.append(bytes);
                return true;
            },
            cancellation);
        // Looked at first, so that a reason noted by a callback wins over an error of the stopped
        // transfer.
        if (failure) return unexpected(StoreDownloadError::of(*failure));
        if (!head) {
            if (isCancelled(cancellation)) return unexpected(StoreDownloadError::cancelled());
            return unexpected(StoreDownloadError::of(StoreError::network(head.error().message)));
        }
        if (!location) return body;
        // A redirect: the next hop must keep to the store's rule, else the request as a whole was
        // insecure.
        const auto next = resolved(url, *location);
        if (!next || !isAllowed(*next))
            return unexpected(StoreDownloadError::of(StoreError::insecure(requested)));
        // With maxRedirects at 10, the tenth request (hop 9) may still deliver the body, but a
        // redirect from it ends here.
        if (hop + 1 >= maxRedirects)
            return unexpected(StoreDownloadError::of(StoreError::network("too many redirects")));
        url = *next;
    }
}

std::optional<StoreIndex> StoreClient::cachedIndex() const {
    const auto bytes = Files::readAll(cacheURL_);
    if (!bytes) return std::nullopt;
    return StoreIndex::fromCacheBytes(*bytes);
}

StoreLoad StoreClient::index(bool forceRefresh, std::optional<double> maxAge,
                             const Cancellation& cancellation) const {
    // Read even for a forced refresh, because it is what goes back beside an error.
    auto cached = cachedIndex();
    if (!forceRefresh && cached) {
        const auto age = now_() - cached->fetchedAt;
        const auto limit = std::chrono::duration<double>(maxAge.value_or(ttl));
        // A catalogue from the future (a clock set back, an edited cache) is stale: taking it as
        // fresh would freeze the catalogue until the clock catches up.
        if (age >= std::chrono::nanoseconds(0) && age < limit) return {std::move(cached), std::nullopt};
    }
    const auto bytes = fetch(indexURL_, limits_.index, &StoreEndpoint::isAllowed, cancellation);
    if (!bytes) {
        // StoreLoad holds only a StoreError, so a cancellation becomes a network error with the
        // text "cancelled".
        const auto& error = bytes.error();
        return {std::move(cached),
                error.kind == StoreDownloadError::Kind::store
                    ? error.store
                    : StoreError::network(error.kind == StoreDownloadError::Kind::cancelled ? "cancelled"
                                                                                            : error.message)};
    }
    auto entries = StoreIndexParser::parse(*bytes);
    if (!entries) return {std::move(cached), entries.error()};
    StoreIndex fresh{now_(), std::move(*entries)};
    writeCache(fresh);
    return {std::move(fresh), std::nullopt};
}

void StoreClient::writeCache(const StoreIndex& index) const {
    // Failures leave the older cache in place; the caller has the fresh index all the same.
    std::error_code ignored;
    fs::create_directories(cacheURL_.parent_path(), ignored);
    (void)Files::writeAtomically(cacheURL_, index.cacheBytes());
}

Expected<fs::path, StoreDownloadError> StoreClient::download(const StoreEntry& entry, const fs::path& folder,
                                                             const Cancellation& cancellation) const {
    if (!StoreIndexParser::isAllowedDownload(entry.downloadURL))
        return unexpected(StoreDownloadError::of(StoreError::insecure(entry.downloadURL)));
    if (entry.size > limits_.package)
        return unexpected(StoreDownloadError::of(StoreError::tooLarge(limits_.package)));
    // Only a path so far; the folder is made once the bytes have passed. The UUID keeps concurrent
    // downloads into one folder apart.
    const fs::path work = folder / (".zub-store-" + LibraryUUID::make());
    // The listed size is the limit, so a longer body stops as tooLarge during the transfer, while
    // a shorter one arrives and fails the size comparison below.
    auto bytes = fetch(entry.downloadURL, entry.size, &StoreIndexParser::isAllowedDownload, cancellation);
    if (!bytes) {
        removeQuietly(work);
        return unexpected(bytes.error());
    }
    auto fail = [&](StoreDownloadError error) -> Expected<fs::path, StoreDownloadError> {
        removeQuietly(work);
        return unexpected(std::move(error));
    };
    if (static_cast<std::int64_t>(bytes->size()) != entry.size)
        return fail(StoreDownloadError::of(StoreError::integrity()));
    if (hex(Digest::sha256(*bytes)) != Text::asciiLowercased(entry.sha256))
        return fail(StoreDownloadError::of(StoreError::integrity()));
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return fail(StoreDownloadError::file(error.message()));
    if (const auto made = Files::privateFolder(work); !made)
        return fail(StoreDownloadError::file(made.error().description));
    // Named after the shortcode, not the address. On success the work folder stays, and removing
    // it is left to the caller.
    const fs::path file = work / (ExtensionLibrary::folderName(entry.shortcode) + ".vizivaruzov");
    if (const auto written = writeNewFile(file, *bytes); !written)
        return fail(StoreDownloadError::file(written.error()));
    return file;
}

Expected<StoreDownload, StoreDownloadError>
StoreClient::downloadRefreshing(const StoreEntry& entry, const fs::path& folder,
                                const Cancellation& cancellation) const {
    auto first = download(entry, folder, cancellation);
    if (first) return StoreDownload{std::move(*first), entry};
    const auto& failure = first.error();
    // Failures that an outdated listing can cause: a replaced package differs in length or digest,
    // a withdrawn one answers 404. A new listing would not cure a lost connection or a
    // cancellation.
    const bool recoverable = failure.kind == StoreDownloadError::Kind::store &&
                             (failure.store.kind == StoreError::Kind::tooLarge ||
                              failure.store.kind == StoreError::Kind::integrity ||
                              (failure.store.kind == StoreError::Kind::http && failure.store.number == 404));
    if (!recoverable) return unexpected(failure);
    const auto refreshed = index(true, std::nullopt, cancellation);
    // index may return the old catalogue beside an error, so having an index is not enough. The
    // caller then gets the first failure, which concerns the package itself.
    if (refreshed.error || !refreshed.index) return unexpected(failure);
    const auto& entries = refreshed.index->entries;
    const auto listed = std::find_if(entries.begin(), entries.end(), [&](const StoreEntry& other) {
        return other.shortcode == entry.shortcode;
    });
    // An unchanged entry would only repeat the same request. If the listing moved from 1.2 to 1.3,
    // the new entry is tried once, and a failure of that attempt is the one reported.
    if (listed == entries.end() || *listed == entry) return unexpected(failure);
    auto second = download(*listed, folder, cancellation);
    if (!second) return unexpected(second.error());
    // Returns the refreshed entry, since its version, size and digest may differ from those the
    // caller passed in.
    return StoreDownload{std::move(*second), *listed};
}

} // namespace velmo
