#pragma once
// Where judge requests go and when: the relay endpoint and the one host that requests and
// redirects may reach, the test for a sendable selection, the time limits and the pause after the
// relay says "too many requests". And the actions last run per application, which the judge sees.
// Values and pure functions; safe from any thread.
#include "Base/JSONValue.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

class DefaultsStore;

class SenseRelay {
public:
    // No relay is deployed yet: the default names a reserved host that never resolves.
    static constexpr std::string_view defaultHost = "relay.velmo.invalid";
    // The user default that names the relay host instead.
    static constexpr std::string_view hostDefaultsKey = "velmo.sense.relayHost";
    static constexpr double timeout = 0.6;
    static constexpr double waitBudget = 0.45;

    // A host that is not a plain DNS name (letters, digits, "-" and "." only) gives the default.
    explicit SenseRelay(std::string_view host = defaultHost);
    static SenseRelay fromDefaults(const DefaultsStore& defaults);

    const std::string& host() const { return host_; }
    // Whether a relay host was set: the default names none, so nothing can reach a judge.
    bool isConfigured() const { return host_ != defaultHost; }
    // "https://<host>/v1/decide".
    const std::string& endpoint() const { return endpoint_; }
    std::set<std::string> allowedHosts() const { return {host_}; }
    // Scheme exactly "https", no port written, no user part, the lower-cased host allowed.
    bool isAllowed(std::string_view url) const;

    static bool shouldSend(std::string_view text, bool guarded);
    // The Retry-After seconds within 1…3600; 60 when absent, unreadable or negative.
    static double pauseSeconds(std::optional<std::string_view> retryAfter);

private:
    std::string host_;
    std::string endpoint_;
};

struct SenseRecents {
    static constexpr std::size_t limit = 5;
    // Per bundle identifier, the actions last run there, oldest first, no repeats.
    std::map<std::string, std::vector<std::string>> byApp;
    friend bool operator==(const SenseRecents&, const SenseRecents&) = default;

    void record(const std::string& actionID, const std::optional<std::string>& app);
    std::vector<std::string> recent(const std::optional<std::string>& app) const;

    JSONValue json() const;
    // Requires "byApp" as an object of string lists.
    static std::optional<SenseRecents> fromJSON(const JSONValue& json);
};

} // namespace velmo
