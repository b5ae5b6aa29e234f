/*
 * Decides where judge requests may go, which selections qualify and how long to pause, and keeps
 * the recent actions of each application. The constructor settles one lower-cased host, from which
 * the endpoint is built and against which isAllowed() compares URLs. The pause is read from text
 * by readDouble() and then brought into range. SenseRecents is independent of the relay and
 * converts to and from JSON for its callers.
 */
#include "Sense/Session/SenseRelay.h"

#include "Base/Defaults.h"
#include "Base/Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace velmo {

namespace {

// Refusing ":", "/", "@" and brackets means that the host can be placed in a URL without adding a
// port, a path or a user part.
bool isPlainHost(std::string_view host) {
    if (host.empty() || host.front() == '.' || host.front() == '-') return false;
    return std::all_of(host.begin(), host.end(), [](char c) {
        return Text::isASCIILetter(c) || Text::isASCIIDigit(c) || c == '-' || c == '.';
    });
}

// The whole text as a floating-point number in C form ("." decimal point, exponent, inf, nan,
// hexadecimal with "0x").
std::optional<double> readDouble(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // The sign was already taken off, and std::from_chars accepts a minus itself, so without this
    // test "+-5" would be read as a number.
    if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
    auto format = std::chars_format::general;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        // std::from_chars does not accept the "0x" prefix even in hexadecimal format, so it is
        // removed here.
        text.remove_prefix(2);
        format = std::chars_format::hex;
        if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
    }
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, format);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large reads as infinity, too small as zero, as strtod gives them.
        const bool huge = text.find_first_of("eEpP") == std::string_view::npos ||
                          text.find('-', text.find_first_of("eEpP")) == std::string_view::npos;
        value = huge ? HUGE_VAL : 0;
    } else if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        // Trailing characters make the text unreadable: "5s" gives nothing, not 5.
        return std::nullopt;
    }
    return negative ? -value : value;
}

} // namespace

// `endpoint_` reads `host_`, so `host_` must stay declared first in the class; members are
// initialised in declaration order.
SenseRelay::SenseRelay(std::string_view host)
    : host_(isPlainHost(host) ? Text::asciiLowercased(host) : std::string(defaultHost)),
      endpoint_("https://" + host_ + "/v1/decide") {}

SenseRelay SenseRelay::fromDefaults(const DefaultsStore& defaults) {
    const auto host = defaults.stringValue(std::string(hostDefaultsKey));
    return SenseRelay(host ? std::string_view(*host) : defaultHost);
}

bool SenseRelay::isAllowed(std::string_view url) const {
    constexpr std::string_view prefix = "https://";
    if (!url.starts_with(prefix)) return false;
    std::string_view rest = url.substr(prefix.size());
    // The authority ends at the first "/", "?" or "#", or at the end of the URL, so a host name
    // appearing later in a path or query plays no part.
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority.find('@') != std::string_view::npos) return false;
    std::string_view host = authority;
    // Brackets are handled first because an IPv6 address contains colons that are not a port
    // separator. Such an address still fails the final comparison, since `host_` never contains
    // brackets.
    if (host.starts_with('[')) {
        const auto close = host.find(']');
        if (close == std::string_view::npos) return false;
        if (close + 1 < host.size()) return false; // a port after the bracketed address
        host = host.substr(0, close + 1);
    } else if (host.find(':') != std::string_view::npos) {
        return false;
    }
    return Text::asciiLowercased(host) == host_;
}

// Counts user-perceived characters after trimming, so a letter with combining marks counts once
// and " ok " has two, which is too short.
bool SenseRelay::shouldSend(std::string_view text, bool guarded) {
    if (guarded) return false;
    return Text::graphemeCount(Text::trimmed(text, Text::Whitespace::whiteSpaceAndNewlines)) >= 3;
}

// "0" gives 1, "7200" and "inf" give 3600, and "-5" gives 60. The date form of Retry-After is not
// a number and also gives 60. NaN needs its own test because it is not less than 0 and would pass
// through the clamp unchanged.
double SenseRelay::pauseSeconds(std::optional<std::string_view> retryAfter) {
    if (!retryAfter) return 60;
    const auto value = readDouble(Text::trimmed(*retryAfter, Text::Whitespace::spacesAndTabs));
    if (!value || std::isnan(*value) || *value < 0) return 60;
    return std::clamp(*value, 1.0, 3600.0);
}

// Running an action again moves it to the end: with a, b, c, d, e stored, b gives a, c, d, e, b,
// and then f pushes out a. Without an application or an identifier nothing is stored.
void SenseRecents::record(const std::string& actionID, const std::optional<std::string>& app) {
    if (!app || actionID.empty()) return;
    auto list = recent(app);
    std::erase(list, actionID);
    list.push_back(actionID);
    if (list.size() > limit) list.erase(list.begin(), list.end() - static_cast<std::ptrdiff_t>(limit));
    byApp[*app] = std::move(list);
}

std::vector<std::string> SenseRecents::recent(const std::optional<std::string>& app) const {
    if (!app) return {};
    const auto found = byApp.find(*app);
    return found == byApp.end() ? std::vector<std::string>{} : found->second;
}

JSONValue SenseRecents::json() const {
    JSONValue::Object apps;
    for (const auto& [app, ids] : byApp) {
        JSONValue::Array list;
        for (const auto& id : ids)
            list.emplace_back(id);
        apps.emplace(app, std::move(list));
    }
    return JSONValue::Object{{"byApp", std::move(apps)}};
}

// All or nothing: one value that is not a list, or one element that is not a string, rejects the
// whole record.
std::optional<SenseRecents> SenseRecents::fromJSON(const JSONValue& json) {
    const JSONValue* apps = json.member("byApp");
    if (!apps || !apps->objectPayload()) return std::nullopt;
    SenseRecents recents;
    for (const auto& [app, ids] : *apps->objectPayload()) {
        if (!ids.arrayPayload()) return std::nullopt;
        // The entry is created before its elements are read, so an application with an empty list
        // survives the round trip.
        auto& list = recents.byApp[app];
        for (const auto& id : *ids.arrayPayload()) {
            if (!id.stringPayload()) return std::nullopt;
            list.push_back(*id.stringPayload());
        }
    }
    return recents;
}

} // namespace velmo
