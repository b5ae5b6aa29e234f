/*
 * Words the store's errors in the interface language, splits URLs into their parts and decides
 * which URLs belong to the store. `isAllowed` builds on `StoreURLParts::parse`: what does not
 * parse is refused, and the parts of the rest are held against `host()`. The host is settled on
 * first use and kept for the life of the process, so the index URL and the check agree on it.
 */
#include "Store/StoreError.h"

#include "Base/Environment.h"
#include "Base/Text.h"
#include "Locale/Localizer.h"

namespace velmo {

namespace {

constexpr std::string_view kDefaultHost = "store.velmo.app";

// Blanks, control characters, backslashes and non-ASCII bytes are not in the set. "%" is, but
// `parse` also checks the two digits after it.
bool isURLCharacter(char c) {
    if (Text::isASCIILetter(c) || Text::isASCIIDigit(c)) return true;
    static constexpr std::string_view others = "-._~:/?#[]@!$&'()*+,;=%";
    return others.find(c) != std::string_view::npos;
}

} // namespace

std::string StoreError::description() const {
    auto& localizer = Localizer::shared();
    switch (kind) {
    case Kind::insecure:
        return localizer.format("error.store.insecure", {text});
    case Kind::tooLarge:
        // Whole millions, rounded down: 52,900,000 is shown as 52.
        return localizer.format("error.store.tooLarge", {static_cast<std::int64_t>(number / 1'000'000)});
    case Kind::http:
        return localizer.format("error.store.http", {number});
    case Kind::network:
        return localizer.format("error.store.network", {text});
    case Kind::unsupportedSchema:
        return localizer.format("error.store.unsupportedSchema", {number});
    case Kind::formatChanged:
        return localizer.string("error.store.formatChanged");
    case Kind::integrity:
        return localizer.string("error.store.integrity");
    }
    // Reached only when `kind` holds none of the values above.
    return {};
}

std::optional<StoreURLParts> StoreURLParts::parse(std::string_view url) {
    for (std::size_t i = 0; i < url.size(); ++i) {
        if (!isURLCharacter(url[i])) return std::nullopt;
        if (url[i] == '%' &&
            (i + 2 >= url.size() || !Text::isASCIIHexDigit(url[i + 1]) || !Text::isASCIIHexDigit(url[i + 2])))
            return std::nullopt;
    }
    StoreURLParts parts;
    const auto colon = url.find(':');
    // The test for a missing colon comes first and also covers an empty `url`, so `url[0]` exists
    // when it is read.
    if (colon == std::string_view::npos || colon == 0 || !Text::isASCIILetter(url[0])) return std::nullopt;
    for (const char c : url.substr(0, colon))
        if (!Text::isASCIILetter(c) && !Text::isASCIIDigit(c) && c != '+' && c != '-' && c != '.')
            return std::nullopt;
    parts.scheme = std::string(url.substr(0, colon));
    std::string_view rest = url.substr(colon + 1);
    if (!rest.starts_with("//")) return std::nullopt;
    rest.remove_prefix(2);

    // The fragment is cut off first because it may contain "?", and both go before the search for
    // a slash, as "host?x=/y" has no path.
    if (const auto hash = rest.find('#'); hash != std::string_view::npos) {
        parts.fragment = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    if (const auto question = rest.find('?'); question != std::string_view::npos) {
        parts.query = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }
    const auto slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    parts.path = slash == std::string_view::npos ? std::string() : std::string(rest.substr(slash));
    // The last "@" ends the user part: "a@b@host" has the host "host". This must precede the port
    // search, or the colon in "u:p@host" would be taken for the port's.
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
        parts.user = std::string(authority.substr(0, at));
        authority.remove_prefix(at + 1);
    }
    // Colons within brackets belong to the host: "[::1]:80" gives host "[::1]", brackets kept, and
    // port "80".
    if (authority.starts_with('[')) {
        const auto close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        parts.host = std::string(authority.substr(0, close + 1));
        authority.remove_prefix(close + 1);
        if (!authority.empty() && !authority.starts_with(':')) return std::nullopt;
    } else {
        const auto portColon = authority.find(':');
        parts.host = std::string(authority.substr(0, portColon));
        authority = portColon == std::string_view::npos ? std::string_view() : authority.substr(portColon);
    }
    // "host:" gives a port that is present but empty, which `isAllowed` refuses like any other
    // port.
    if (authority.starts_with(':')) parts.port = std::string(authority.substr(1));
    return parts;
}

namespace StoreEndpoint {

const std::string& host() {
    static const std::string value = [] {
        // An empty variable counts as unset. Changes to it after the first call have no effect.
        const auto configured = Environment::value("VELMO_STORE_HOST");
        return configured && !configured->empty() ? *configured : std::string(kDefaultHost);
    }();
    return value;
}

const std::string& indexURL() {
    static const std::string value = "https://" + host() + "/velmo-extensions/index.json";
    return value;
}

// Scheme and host are compared exactly, case included, and even ":443" is refused. Path, query and
// fragment are not restricted.
bool isAllowed(std::string_view url) {
    const auto parts = StoreURLParts::parse(url);
    return parts && parts->scheme == "https" && !parts->port && !parts->user && !parts->host.empty() &&
           parts->host == host();
}

} // namespace StoreEndpoint

} // namespace velmo
