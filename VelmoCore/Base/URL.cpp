/*
 * Reads and mends URLs as plain text. scheme() is the shared first step: the other functions use
 * its result to tell an absolute URL from a relative one and, where they read on, to find where
 * the rest begins. From there they differ: lenient() encodes what does not fit and fails only on
 * the port, while isSecureOrLoopback() changes nothing and refuses whatever it cannot read
 * strictly. No state is kept between calls.
 */
#include "Base/URL.h"

#include "Base/Encoding.h"
#include "Base/Text.h"

namespace velmo {

namespace {

// Unreserved, sub-delimiters and the delimiters that may stand anywhere after the scheme.
bool isPlainURLByte(char c) {
    // "%", "#", "[" and "]" are left out because lenient() decides about them by position.
    return Text::isASCIILetter(c) || Text::isASCIIDigit(c) ||
           std::string_view("-._~!$&'()*+,;=:/?@").find(c) != std::string_view::npos;
}

bool startsEscape(std::string_view text, std::size_t index) {
    // Both hex digits must lie inside `text`. A "%4" at the very end is therefore no escape, and
    // lenient() turns it into "%254".
    return text[index] == '%' && index + 2 < text.size() && Text::isASCIIHexDigit(text[index + 1]) &&
           Text::isASCIIHexDigit(text[index + 2]);
}

// The port after the host (an IPv6 literal's colons are inside its brackets) must be digits.
bool hasValidPort(std::string_view authority) {
    std::size_t at = authority.rfind('@');
    // Cutting at the last "@" keeps the colon of "user:pw@host" from being taken for the start of
    // a port.
    std::string_view hostPort = at == std::string_view::npos ? authority : authority.substr(at + 1);
    std::size_t bracket = hostPort.rfind(']');
    std::size_t colon = hostPort.rfind(':');
    if (colon == std::string_view::npos || (bracket != std::string_view::npos && colon < bracket))
        return true;
    for (char c : hostPort.substr(colon + 1))
        if (!Text::isASCIIDigit(c)) return false;
    // An empty port ("host:") passes, and so does a number of any size; splitAuthority() applies
    // the upper limit.
    return true;
}

} // namespace

std::optional<std::string> URLText::scheme(std::string_view url) {
    std::size_t colon = url.find(':');
    // The tests for a missing colon come before url[0], so empty text is never indexed.
    if (colon == 0 || colon == std::string_view::npos || !Text::isASCIILetter(url[0])) return std::nullopt;
    for (char c : url.substr(0, colon))
        if (!Text::isASCIILetter(c) && !Text::isASCIIDigit(c) && c != '+' && c != '-' && c != '.')
            return std::nullopt;
    return std::string(url.substr(0, colon));
}

bool URLText::isWebLink(std::string_view url) {
    std::string lower = Text::asciiLowercased(scheme(url).value_or(""));
    return lower == "http" || lower == "https";
}

bool URLText::isSecureOrLoopback(std::string_view url) {
    for (const char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7f || c == '\\') return false;
    }
    const auto name = scheme(url);
    if (!name) return false;
    const std::string lower = Text::asciiLowercased(*name);
    if (lower != "https" && lower != "http") return false;
    std::string_view rest = url.substr(name->size() + 1);
    if (!rest.starts_with("//")) return false;
    rest.remove_prefix(2);
    // "?" and "#" end the authority just as "/" does. With none of them the search gives npos and
    // the whole rest is the authority.
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority.find('@') != std::string_view::npos) return false;

    std::string_view host = authority;
    std::string_view port;
    bool hasPort = false;
    if (authority.starts_with('[')) {
        const auto close = authority.find(']');
        if (close == std::string_view::npos) return false;
        host = authority.substr(0, close + 1);
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty() && !after.starts_with(':')) return false;
        hasPort = !after.empty();
        if (hasPort) port = after.substr(1);
    } else if (const auto colon = authority.find(':'); colon != std::string_view::npos) {
        // The split is at the first colon, so an IPv6 address without brackets, such as "::1",
        // leaves an empty host and is refused below.
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
        hasPort = true;
    }
    if (host.empty()) return false;
    if (hasPort) {
        // At most five digits keep `number` at 99999 or less, so it cannot overflow before the
        // limit is tested.
        if (port.empty() || port.size() > 5) return false;
        unsigned number = 0;
        for (const char c : port) {
            if (!Text::isASCIIDigit(c)) return false;
            number = number * 10 + static_cast<unsigned>(c - '0');
        }
        if (number > 65535) return false;
    }
    return lower == "https" || host == "127.0.0.1";
}

std::optional<std::string> URLText::lenient(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t index = 0;
    if (auto name = scheme(text)) {
        out = *name + ":";
        index = name->size() + 1;
    }
    if (text.substr(index).starts_with("//")) {
        std::size_t end = text.find_first_of("/?#", index + 2);
        if (end == std::string_view::npos) end = text.size();
        std::string_view authority = text.substr(index + 2, end - index - 2);
        if (!hasValidPort(authority)) return std::nullopt;
        out += "//";
        for (std::size_t at = 0; at < authority.size(); ++at) {
            char c = authority[at];
            if (isPlainURLByte(c) || c == '[' || c == ']' || startsEscape(authority, at))
                out += c;
            else
                Encoding::appendPercentEscape(out, static_cast<unsigned char>(c));
        }
        index = end;
    }
    bool inFragment = false;
    // Only the first "#" stays a delimiter: "a b#c#d" becomes "a%20b#c%23d".
    for (; index < text.size(); ++index) {
        char c = text[index];
        if (c == '#' && !inFragment) {
            inFragment = true;
            out += c;
        } else if (isPlainURLByte(c) || startsEscape(text, index)) {
            out += c;
        } else {
            Encoding::appendPercentEscape(out, static_cast<unsigned char>(c));
        }
    }
    return out;
}

} // namespace velmo
