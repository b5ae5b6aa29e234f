#pragma once

// The only code that talks to the extension store over the network. It loads the catalogue index
// (keeping the last good one in a cache file and asking the network only when the cache is too
// old), and downloads packages that it verifies by size and SHA-256 before the caller sees them.
// Every request, every redirect hop (followed here, never by the transfer) and every final address
// is held to the store's URL rule; package addresses also to the package rule.
//
// Thread contract: every operation blocks its caller until it is done and may be called from any
// thread but the network session's worker; one client serves concurrent calls (its fields never
// change after construction). Cancel a call through its `HTTPCancellation`.

#include "Base/Expected.h"
#include "Base/HTTP.h"
#include "Base/HTTPClient.h"
#include "Base/Time.h"
#include "Store/StoreEntry.h"
#include "Store/StoreError.h"
#include "Store/StoreIndex.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmo {

// Why a download gave no file: a store failure, a file-system failure while writing the package
// (its system text), or the caller's cancellation.
struct StoreDownloadError {
    enum class Kind { store, file, cancelled };
    Kind kind = Kind::store;
    StoreError store;
    std::string message;

    static StoreDownloadError of(StoreError error) { return {Kind::store, std::move(error), {}}; }
    static StoreDownloadError file(std::string message) { return {Kind::file, {}, std::move(message)}; }
    static StoreDownloadError cancelled() { return {Kind::cancelled, {}, {}}; }
    // The user-facing text: the store error's description, else the system's text.
    std::string description() const;

    friend bool operator==(const StoreDownloadError&, const StoreDownloadError&) = default;
};

struct StoreDownload {
    std::filesystem::path file;
    StoreEntry used; // the entry whose package was downloaded
};

// What the store page's model and the install flows need of a client; tests give doubles.
class StoreService {
public:
    using Cancellation = std::shared_ptr<HTTPCancellation>;
    virtual ~StoreService() = default;
    // The cached catalogue without the network; nothing when missing or unreadable.
    virtual std::optional<StoreIndex> cachedIndex() const = 0;
    // Never fails: a failed request keeps the cached index next to the error. `maxAge` in seconds,
    // nothing for a day.
    virtual StoreLoad index(bool forceRefresh, std::optional<double> maxAge,
                            const Cancellation& cancellation = nullptr) const = 0;
    // Downloads and verifies one package into a new work folder ".zub-store-<UUID>" of `folder`.
    virtual Expected<std::filesystem::path, StoreDownloadError>
    download(const StoreEntry& entry, const std::filesystem::path& folder,
             const Cancellation& cancellation = nullptr) const = 0;
    // `download`, and once more with the refreshed listing when the package is gone (404), too
    // large or fails its check and the catalogue now lists another release.
    virtual Expected<StoreDownload, StoreDownloadError>
    downloadRefreshing(const StoreEntry& entry, const std::filesystem::path& folder,
                       const Cancellation& cancellation = nullptr) const = 0;
};

class StoreClient final : public StoreService {
public:
    struct Limits {
        std::int64_t index = 5'000'000;
        std::int64_t package = 10'000'000;
    };
    // How requests are made; nothing is kept between them (no cookies, cache or credentials).
    struct Configuration {
        std::shared_ptr<NetworkSession> session; // a new one when none
        std::vector<std::pair<std::string, std::string>> extraHeaders;
        std::vector<std::string> connectTo;                // see TransferSpec
        std::optional<std::string> certificateAuthorities; // see TransferSpec
        std::chrono::nanoseconds idleTimeout = std::chrono::seconds(30);
        std::chrono::nanoseconds totalTimeout = std::chrono::seconds(120);
    };
    using Now = std::function<Time::SystemTime()>;

    static constexpr double ttl = 86'400;
    static constexpr double autoRefreshAge = 21'600;
    static constexpr int maxRedirects = 10;
    static const std::string& indexURL() { return StoreEndpoint::indexURL(); }
    static bool isAllowed(std::string_view url) { return StoreEndpoint::isAllowed(url); }

    StoreClient(Configuration configuration, std::filesystem::path cacheURL, Limits limits, Now now,
                std::string indexURL);
    // The client every use site makes: a new session, the cache file in the user's cache folder,
    // the default limits, the system clock and the store's index address.
    static std::shared_ptr<StoreClient> makeDefault();

    std::optional<StoreIndex> cachedIndex() const override;
    StoreLoad index(bool forceRefresh, std::optional<double> maxAge,
                    const Cancellation& cancellation = nullptr) const override;
    Expected<std::filesystem::path, StoreDownloadError>
    download(const StoreEntry& entry, const std::filesystem::path& folder,
             const Cancellation& cancellation = nullptr) const override;
    Expected<StoreDownload, StoreDownloadError>
    downloadRefreshing(const StoreEntry& entry, const std::filesystem::path& folder,
                       const Cancellation& cancellation = nullptr) const override;

private:
    using Accept = bool (*)(std::string_view url);
    // One bounded GET with its redirects walked here.
    Expected<std::string, StoreDownloadError> fetch(const std::string& url, std::int64_t limit, Accept accept,
                                                    const Cancellation& cancellation) const;
    void writeCache(const StoreIndex& index) const;

    Configuration configuration_;
    HTTPClient http_;
    std::filesystem::path cacheURL_;
    Limits limits_;
    Now now_;
    std::string indexURL_;
};

} // namespace velmo
