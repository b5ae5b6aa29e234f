/*
 * Splits a URL into its parts in stages, each refusing what it cannot read. readReference() trims
 * and encodes the text, then cuts it into scheme, authority, path, query and fragment. parse()
 * resolves that against the base, if one is given, and only then has splitAuthority() take the
 * user, host and port apart. The last step adds the delimiters (":", "?", "#") and the defaults
 * that depend on the scheme.
 */
#include "Base/URLParts.h"

#include "Base/Text.h"
#include "Base/URL.h"

#include <array>
#include <vector>

namespace velmo {

namespace {

constexpr auto npos = std::string_view::npos;

// One URI reference as written: what is absent differs from what is empty.
struct Reference {
    // Kept in lower case by splitReference(), so it can be compared directly with the names in
    // specialSchemes.
    std::optional<std::string> scheme;
    std::optional<std::string> authority;
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;
};

bool isUnreservedOrSubDelimiter(char c) {
    return Text::isASCIILetter(c) || Text::isASCIIDigit(c) ||
           std::string_view("-._~!$&'()*+,;=").find(c) != npos;
}

// Every byte is one of `extra`, unreserved, a sub-delimiter, or part of a "%" escape.
bool consistsOf(std::string_view text, std::string_view extra) {
    // A "%" must be followed by two hex digits, which are skipped along with it. Any other "%"
    // fails the whole text, even if `extra` were to list it.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            if (i + 2 >= text.size() || !Text::isASCIIHexDigit(text[i + 1]) ||
                !Text::isASCIIHexDigit(text[i + 2]))
                return false;
            i += 2;
        } else if (!isUnreservedOrSubDelimiter(c) && extra.find(c) == npos) {
            return false;
        }
    }
    return true;
}

bool isScheme(std::string_view text) {
    if (text.empty() || !Text::isASCIILetter(text[0])) return false;
    for (char c : text)
        if (!Text::isASCIILetter(c) && !Text::isASCIIDigit(c) && c != '+' && c != '-' && c != '.')
            return false;
    return true;
}

std::optional<Reference> splitReference(std::string_view text) {
    Reference reference;
    std::size_t index = 0;
    // Whichever delimiter comes first decides: in "a/b:c" the slash does, so the colon belongs to
    // the path, while "1a:b" is refused because "1a" is no scheme.
    const std::size_t delimiter = text.find_first_of(":/?#");
    if (delimiter != npos && text[delimiter] == ':') {
        // A relative reference cannot have a colon in its first segment, so this must be a scheme.
        if (!isScheme(text.substr(0, delimiter))) return std::nullopt;
        reference.scheme = Text::asciiLowercased(text.substr(0, delimiter));
        index = delimiter + 1;
    }
    if (text.substr(index).starts_with("//")) {
        std::size_t end = text.find_first_of("/?#", index + 2);
        if (end == npos) end = text.size();
        // Stored unchecked; splitAuthority() examines it after the reference has been resolved.
        reference.authority = std::string(text.substr(index + 2, end - index - 2));
        index = end;
    }
    // Looking for "?" and "#" together keeps a "?" behind the "#" in the fragment: "p#a?b" has the
    // fragment "a?b" and no query.
    std::size_t pathEnd = text.find_first_of("?#", index);
    if (pathEnd == npos) pathEnd = text.size();
    reference.path = std::string(text.substr(index, pathEnd - index));
    index = pathEnd;
    if (index < text.size() && text[index] == '?') {
        std::size_t end = text.find('#', index + 1);
        if (end == npos) end = text.size();
        reference.query = std::string(text.substr(index + 1, end - index - 1));
        index = end;
    }
    if (index < text.size()) reference.fragment = std::string(text.substr(index + 1));
    if (!consistsOf(reference.path, ":@/")) return std::nullopt;
    if (reference.query && !consistsOf(*reference.query, ":@/?")) return std::nullopt;
    if (reference.fragment && !consistsOf(*reference.fragment, ":@/?")) return std::nullopt;
    return reference;
}

struct Authority {
    std::string username;
    std::string password;
    std::string host;
    std::optional<unsigned> port;
};

std::optional<Authority> splitAuthority(std::string_view text) {
    Authority authority;
    std::string_view hostPort = text;
    if (const std::size_t at = text.rfind('@'); at != npos) {
        const std::string_view userInfo = text.substr(0, at);
        // "@" is not among the permitted characters, so a user part with a second raw "@", as in
        // "a@b@host", is refused.
        if (!consistsOf(userInfo, ":")) return std::nullopt;
        // Only the first colon separates, so "u:a:b@h" gives the password "a:b". Without a colon
        // the whole user part is the name.
        const std::size_t colon = userInfo.find(':');
        authority.username = std::string(userInfo.substr(0, colon));
        if (colon != npos) authority.password = std::string(userInfo.substr(colon + 1));
        hostPort = text.substr(at + 1);
    }
    std::string_view portText;
    bool hasPort = false;
    if (hostPort.starts_with('[')) {
        // An address literal in brackets keeps them, so that host and port join back unambiguously.
        const std::size_t close = hostPort.find(']');
        // A close at index 1 means "[]", an address with nothing in it.
        if (close == npos || close == 1 || !consistsOf(hostPort.substr(1, close - 1), ":"))
            return std::nullopt;
        authority.host = std::string(hostPort.substr(0, close + 1));
        const std::string_view rest = hostPort.substr(close + 1);
        if (!rest.empty() && rest[0] != ':') return std::nullopt;
        hasPort = !rest.empty();
        if (hasPort) portText = rest.substr(1);
    } else {
        const std::size_t colon = hostPort.find(':');
        authority.host = std::string(hostPort.substr(0, colon));
        if (!consistsOf(authority.host, "")) return std::nullopt;
        hasPort = colon != npos;
        if (hasPort) portText = hostPort.substr(colon + 1);
    }
    // A colon with nothing after it ("host:") counts as no port.
    if (hasPort && !portText.empty()) {
        unsigned value = 0;
        for (char c : portText) {
            if (!Text::isASCIIDigit(c)) return std::nullopt;
            value = value * 10 + unsigned(c - '0');
            // Tested after each digit, so `value` cannot overflow however long the text is.
            // Leading zeros are harmless: "0080" gives 80.
            if (value > 65535) return std::nullopt;
        }
        authority.port = value;
    }
    return authority;
}

// "." and ".." segments resolved away, as when a reference is resolved against its base.
std::string removeDotSegments(std::string_view path) {
    std::vector<std::string_view> output;
    const bool absolute = path.starts_with('/');
    std::size_t index = absolute ? 1 : 0;
    bool endsInDirectory = false;
    // "<=" lets the empty segment after a final "/" be seen, which is what keeps that slash: "/a/"
    // yields "a" and "".
    while (index <= path.size()) {
        std::size_t end = path.find('/', index);
        if (end == npos) end = path.size();
        const std::string_view segment = path.substr(index, end - index);
        const bool last = end == path.size();
        if (segment == ".") {
            endsInDirectory = last;
        } else if (segment == "..") {
            // With nothing left to remove, ".." is dropped, so "/../a" becomes "/a".
            if (!output.empty()) output.pop_back();
            endsInDirectory = last;
        } else {
            output.push_back(segment);
            endsInDirectory = false;
        }
        index = end + 1;
    }
    std::string result = absolute ? "/" : "";
    for (std::size_t i = 0; i < output.size(); ++i) {
        if (i > 0) result += '/';
        result += output[i];
    }
    // A final "." or ".." names a directory: "/a/b/.." becomes "/a/". With no segments left, an
    // absolute path is already "/" and must not get a second slash.
    if (endsInDirectory && !output.empty()) result += '/';
    return result;
}

// Expects a base with a scheme, which parse() checks first. The earlier a part appears in
// `relative`, the less is taken from the base. The fragment of the base is never used.
Reference resolve(const Reference& relative, const Reference& base) {
    if (relative.scheme) {
        Reference target = relative;
        target.path = removeDotSegments(relative.path);
        return target;
    }
    Reference target;
    target.scheme = base.scheme;
    target.fragment = relative.fragment;
    if (relative.authority) {
        target.authority = relative.authority;
        target.path = removeDotSegments(relative.path);
        target.query = relative.query;
        return target;
    }
    target.authority = base.authority;
    // "?q" keeps the path of the base and replaces its query; "#f" keeps both.
    if (relative.path.empty()) {
        target.path = base.path;
        target.query = relative.query ? relative.query : base.query;
        return target;
    }
    target.query = relative.query;
    if (relative.path.starts_with('/')) {
        target.path = removeDotSegments(relative.path);
    } else if (base.authority && base.path.empty()) {
        target.path = removeDotSegments("/" + relative.path);
    } else {
        const std::size_t slash = base.path.rfind('/');
        // Everything after the last slash of the base is dropped: "../c" against "/a/b" becomes
        // "/a/../c" and then "/c".
        const std::string directory = slash == std::string::npos ? "" : base.path.substr(0, slash + 1);
        target.path = removeDotSegments(directory + relative.path);
    }
    return target;
}

std::optional<Reference> readReference(std::string_view text) {
    // Trimming has to come first, because lenient() would turn a leading blank into "%20" and hide
    // the scheme behind it.
    const auto encoded = URLText::lenient(Text::trimmed(text, Text::Whitespace::whiteSpaceAndNewlines));
    if (!encoded) return std::nullopt;
    return splitReference(*encoded);
}

struct SpecialScheme {
    std::string_view name;
    std::optional<unsigned> defaultPort;
};
constexpr std::array<SpecialScheme, 6> specialSchemes = {{
    {"http", 80},
    {"https", 443},
    {"ftp", 21},
    {"ws", 80},
    {"wss", 443},
    {"file", std::nullopt},
}};

} // namespace

std::optional<URLParts> URLParts::parse(std::string_view url, std::optional<std::string_view> base) {
    auto reference = readReference(url);
    if (!reference) return std::nullopt;
    if (base) {
        auto baseReference = readReference(*base);
        if (!baseReference || !baseReference->scheme) return std::nullopt;
        reference = resolve(*reference, *baseReference);
    } else if (reference->scheme) {
        // resolve() removes dot segments itself, so this is needed only without a base. A
        // reference without a scheme is refused just below.
        reference->path = removeDotSegments(reference->path);
    }
    if (!reference->scheme) return std::nullopt;

    URLParts parts;
    parts.protocol = *reference->scheme + ":";
    const SpecialScheme* special = nullptr;
    for (const auto& candidate : specialSchemes)
        if (candidate.name == *reference->scheme) special = &candidate;
    parts.special = special != nullptr;
    if (reference->authority) {
        auto authority = splitAuthority(*reference->authority);
        if (!authority) return std::nullopt;
        parts.username = std::move(authority->username);
        parts.password = std::move(authority->password);
        parts.hostname = Text::asciiLowercased(authority->host);
        if (authority->port && !(special && special->defaultPort == authority->port))
            parts.port = std::to_string(*authority->port);
    }
    parts.pathname = reference->path.empty() && special ? "/" : reference->path;
    if (reference->query) parts.search = "?" + *reference->query;
    if (reference->fragment) parts.hash = "#" + *reference->fragment;
    return parts;
}

} // namespace velmo
