#include "Detection/LinkScanner.h"

#include "Base/Encoding.h"
#include "Base/Text.h"
#include "Detection/TopLevelDomains.h"

#include <algorithm>
#include <memory>
#include <unicode/idna.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

namespace velmo {

namespace {

using UTF16Walk::codePointAt;

bool isASCIILetter(UChar32 c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isASCIIDigit(UChar32 c) {
    return c >= '0' && c <= '9';
}

// Letters, digits and marks of every script, and "-": what a label of a host name is made of.
bool isHostCharacter(UChar32 c) {
    if (c < 0x80) return isASCIILetter(c) || isASCIIDigit(c) || c == '-';
    return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK | U_GC_M_MASK)) != 0;
}

// What an e-mail address may hold before its "@".
bool isLocalPartCharacter(UChar32 c) {
    return isHostCharacter(c) || c == '.' || c == '_' || c == '%' || c == '+';
}

// A link starts only where no run of these precedes it: the middle of a word, a host name or an
// address is no start ("foo.example.com" is one host, not "example.com" after "foo."). Starting
// only at run ends is also what keeps the scan linear.
bool continuesRun(UChar32 c) {
    return isLocalPartCharacter(c) || c == '@';
}

// Full-width forms (letters, digits, signs) and CJK symbols and punctuation: text written with an
// East Asian input method puts these straight after a link ("｜", "＋", "〒", "２", "Ａ"), and
// they are never part of one. The CJK letters of that block ("々", "〆") stay word characters.
bool isWideCharacter(UChar32 c) {
    if ((c >= 0xFF01 && c <= 0xFF65) || (c >= 0xFFE0 && c <= 0xFFE6)) return true;
    return c >= 0x3000 && c <= 0x303F && (U_GET_GC_MASK(c) & U_GC_S_MASK) != 0;
}

// Links never cross these: white space, control characters, the brackets that enclose links in
// plain text ("<…>", quotes), punctuation outside ASCII ("。", "、", "「", "…") and the wide
// characters.
bool endsToken(UChar32 c) {
    if (c < 0x80) return c <= 0x20 || c == 0x7F || c == '<' || c == '>' || c == '"';
    if (c == 0x200B || c == 0xFEFF || u_isUWhiteSpace(c)) return true;
    return (U_GET_GC_MASK(c) & (U_GC_CC_MASK | U_GC_Z_MASK | U_GC_P_MASK)) != 0 || isWideCharacter(c);
}

std::string slice(std::u16string_view text, std::size_t from, std::size_t to) {
    return Text::fromUTF16(text.substr(from, to - from));
}

struct Host {
    std::size_t end = 0;
    bool isLink = false; // a top-level domain or an IPv4 literal
    bool isIPv4 = false;
};

bool isIPv4Label(std::u16string_view label) {
    if (label.empty() || label.size() > 3) return false;
    int value = 0;
    for (char16_t c : label) {
        if (!isASCIIDigit(c)) return false;
        value = value * 10 + (c - '0');
    }
    return value < 256;
}

// Only text outside ASCII can change script.
bool holdsNonASCII(std::u16string_view text) {
    return std::any_of(text.begin(), text.end(), [](char16_t c) { return c >= 0x80; });
}

// Where a label that is no top-level domain as a whole would end as one: "com에서" (the domain
// with a Korean particle written straight after it) ends after "com". The domain is the label's
// start up to the first letter of a script other than its own first letter's; digits, marks and
// letters common to several scripts go with either. `label.size()` when there is no such domain:
// a label in one script ("한국어", "bücher") is a word of that script, not a domain and a suffix.
std::size_t domainBeforeOtherScript(std::u16string_view label, const TopLevelDomains& domains) {
    UScriptCode first = USCRIPT_INVALID_CODE;
    std::size_t position = 0, next;
    for (; position < label.size(); position = next) {
        const UChar32 c = codePointAt(label, position, next);
        if ((U_GET_GC_MASK(c) & U_GC_L_MASK) == 0) continue;
        UErrorCode status = U_ZERO_ERROR;
        const UScriptCode script = uscript_getScript(c, &status);
        if (U_FAILURE(status) || script == USCRIPT_COMMON || script == USCRIPT_INHERITED) continue;
        if (first == USCRIPT_INVALID_CODE)
            first = script;
        else if (script != first)
            break;
    }
    if (position == label.size() || !domains.contains(Text::fromUTF16(label.substr(0, position))))
        return label.size();
    return position;
}

// Labels of host characters joined by single dots, from `start`.
Host readHost(std::u16string_view text, std::size_t start, std::size_t end, const TopLevelDomains& domains) {
    Host host;
    std::size_t position = start;
    std::size_t labels = 0, ipv4Labels = 0, lastLabel = start;
    while (true) {
        const std::size_t labelStart = position;
        std::size_t next;
        while (position < end && isHostCharacter(codePointAt(text, position, next)))
            position = next;
        if (position == labelStart) break;
        ++labels;
        lastLabel = labelStart;
        if (isIPv4Label(text.substr(labelStart, position - labelStart))) ++ipv4Labels;
        if (position + 1 < end && text[position] == '.' && isHostCharacter(codePointAt(text, position + 1))) {
            ++position;
            continue;
        }
        break;
    }
    host.end = position;
    if (labels < 2) return host;
    host.isIPv4 = labels == 4 && ipv4Labels == 4;
    host.isLink = host.isIPv4 || domains.contains(slice(text, lastLabel, position));
    // Letters of another script after the top-level domain end the host there.
    const std::u16string_view label = text.substr(lastLabel, position - lastLabel);
    if (!host.isLink && holdsNonASCII(label)) {
        const std::size_t domainEnd = lastLabel + domainBeforeOtherScript(label, domains);
        if (domainEnd < position) {
            host.end = domainEnd;
            host.isLink = true;
        }
    }
    return host;
}

// Where a link that runs to `end` really ends: without the punctuation that closes the sentence
// around it, and without closing brackets it did not open ("(see example.com/a)").
std::size_t trimmedEnd(std::u16string_view text, std::size_t start, std::size_t end) {
    int parentheses = 0, brackets = 0, braces = 0;
    for (std::size_t index = start; index < end; ++index) {
        switch (text[index]) {
        case '(':
            ++parentheses;
            break;
        case ')':
            --parentheses;
            break;
        case '[':
            ++brackets;
            break;
        case ']':
            --brackets;
            break;
        case '{':
            ++braces;
            break;
        case '}':
            --braces;
            break;
        default:
            break;
        }
    }
    while (end > start) {
        const char16_t last = text[end - 1];
        int* balance = last == ')' ? &parentheses : last == ']' ? &brackets : last == '}' ? &braces : nullptr;
        if (balance) {
            if (*balance >= 0) break;
            ++*balance;
        } else if (std::u16string_view(u".,;:!?'*").find(last) == std::u16string_view::npos) {
            break;
        }
        --end;
    }
    return end;
}

// The end of a plain e-mail address starting at `start`, or `start` when there is none.
std::size_t readAddress(std::u16string_view text, std::size_t start, std::size_t end,
                        const TopLevelDomains& domains) {
    std::size_t position = start, next;
    while (position < end && isLocalPartCharacter(codePointAt(text, position, next)))
        position = next;
    if (position == start || position >= end || text[position] != '@') return start;
    if (text[start] == '.' || text[position - 1] == '.') return start;
    const Host host = readHost(text, position + 1, end, domains);
    if (!host.isLink || host.isIPv4) return start;
    if (host.end < end) {
        const UChar32 after = codePointAt(text, host.end);
        if (after == '@' || after == '_') return start;
    }
    return host.end;
}

// What an attempt at one position found: a link, or a stretch that looked like one but is not
// (a web link without a host, a host without an IDNA form), which the scan then passes over as a
// whole instead of trying again at every position inside it.
struct Attempt {
    std::optional<FoundLink> link;
    std::size_t passOver = 0;
};

Attempt linkFrom(std::u16string_view text, std::size_t start, std::size_t end, std::string url,
                 std::string scheme) {
    return Attempt{
        FoundLink{TextRange{start, end - start}, slice(text, start, end), std::move(url), std::move(scheme)}};
}

// Where the link whose authority starts at `rest` ends because the last label of its host runs on
// into another script ("https://example.com에서"), else `end`.
std::size_t hostEndBeforeOtherScript(std::u16string_view text, std::size_t rest, std::size_t end,
                                     const TopLevelDomains& domains) {
    std::u16string_view host = text.substr(rest, end - rest);
    host = host.substr(0, host.find_first_of(u"/?#"));
    if (!holdsNonASCII(host)) return end;
    if (const std::size_t at = host.rfind(u'@'); at != std::u16string_view::npos) host.remove_prefix(at + 1);
    host = host.substr(0, host.find(u':'));
    const std::size_t dot = host.rfind(u'.');
    if (dot == std::u16string_view::npos) return end;
    const std::u16string_view label = host.substr(dot + 1);
    if (domains.contains(Text::fromUTF16(label))) return end;
    const std::size_t domainEnd = domainBeforeOtherScript(label, domains);
    return domainEnd < label.size() ? static_cast<std::size_t>(label.data() - text.data()) + domainEnd : end;
}

// A link with a scheme: "scheme://…" of any scheme, or "mailto:" and an address.
Attempt schemeLinkAt(std::u16string_view text, std::size_t start, std::size_t end,
                     const TopLevelDomains& domains) {
    if (!isASCIILetter(text[start])) return {};
    std::size_t colon = start + 1;
    while (colon < end && (isASCIILetter(text[colon]) || isASCIIDigit(text[colon]) || text[colon] == '+' ||
                           text[colon] == '.' || text[colon] == '-'))
        ++colon;
    if (colon >= end || text[colon] != ':') return {};
    const std::string scheme = Text::asciiLowercased(slice(text, start, colon));
    std::size_t linkEnd;
    if (scheme == "mailto") {
        const std::size_t addressEnd = readAddress(text, colon + 1, end, domains);
        if (addressEnd == colon + 1) return {};
        linkEnd = addressEnd < end && text[addressEnd] == '?' ? trimmedEnd(text, start, end) : addressEnd;
    } else {
        if (text.substr(colon + 1, 2) != u"//") return {};
        const std::size_t rest = colon + 3;
        linkEnd = trimmedEnd(text, start, end);
        if (linkEnd <= rest) return {};
        // A web link names a host.
        if ((scheme == "http" || scheme == "https") && text[rest] == '/')
            return Attempt{std::nullopt, linkEnd};
        linkEnd = std::min(linkEnd, hostEndBeforeOtherScript(text, rest, linkEnd, domains));
    }
    auto url = LinkScanner::absoluteURL(slice(text, start, linkEnd));
    if (!url) return Attempt{std::nullopt, linkEnd};
    return linkFrom(text, start, linkEnd, std::move(*url), scheme);
}

// A host name with a known top-level domain, or an IPv4 literal with a port or a path; an
// optional port, then an optional path, query or fragment.
Attempt hostLinkAt(std::u16string_view text, std::size_t start, std::size_t end,
                   const TopLevelDomains& domains) {
    const Host host = readHost(text, start, end, domains);
    if (!host.isLink) return {};
    std::size_t position = host.end;
    bool hasPort = false;
    if (position + 1 < end && text[position] == ':' && isASCIIDigit(text[position + 1])) {
        std::size_t digits = position + 1;
        long port = 0;
        while (digits < end && isASCIIDigit(text[digits]) && digits - position <= 5) {
            port = port * 10 + (text[digits] - '0');
            ++digits;
        }
        const bool ends = digits == end || !isHostCharacter(codePointAt(text, digits));
        if (ends && port <= 65535) {
            position = digits;
            hasPort = true;
        }
    }
    const bool hasPath =
        position < end && (text[position] == '/' || text[position] == '?' || text[position] == '#');
    if (position < end && !hasPath) {
        const UChar32 after = codePointAt(text, position);
        if (after == '@' || after == '_') return {};
    }
    // A bare dotted quad is as likely a version number as an address.
    if (host.isIPv4 && !hasPort && !hasPath) return {};
    const std::size_t linkEnd = hasPath ? std::max(position, trimmedEnd(text, start, end)) : position;
    auto url = LinkScanner::absoluteURL("http://" + slice(text, start, linkEnd));
    if (!url) return Attempt{std::nullopt, linkEnd};
    return linkFrom(text, start, linkEnd, std::move(*url), "http");
}

Attempt linkAt(std::u16string_view text, std::size_t start, std::size_t end, const TopLevelDomains& domains) {
    Attempt attempt = schemeLinkAt(text, start, end, domains);
    if (attempt.link || attempt.passOver > start) return attempt;
    const std::size_t addressEnd = readAddress(text, start, end, domains);
    if (addressEnd > start) {
        const std::string address = slice(text, start, addressEnd);
        std::string url = "mailto:" + address;
        return linkFrom(text, start, addressEnd, LinkScanner::absoluteURL(url).value_or(url), "mailto");
    }
    return hostLinkAt(text, start, end, domains);
}

void scanToken(std::u16string_view text, std::size_t start, std::size_t end, const TopLevelDomains& domains,
               std::vector<FoundLink>& links) {
    // Every link holds a dot (a host name), a colon (a scheme) or an "@" (an address): most words
    // of prose hold none.
    if (text.substr(start, end - start).find_first_of(u".:@") == std::u16string_view::npos) return;
    std::size_t position = start;
    bool mayStart = true;
    while (position < end) {
        if (mayStart) {
            Attempt attempt = linkAt(text, position, end, domains);
            if (attempt.link) {
                position = attempt.link->range.end();
                links.push_back(std::move(*attempt.link));
                continue;
            }
            if (attempt.passOver > position) {
                position = attempt.passOver;
                continue;
            }
        }
        std::size_t next;
        mayStart = !continuesRun(codePointAt(text, position, next));
        position = next;
    }
}

bool keptInURL(unsigned char byte) {
    if (byte <= 0x20 || byte >= 0x7F) return false;
    return std::string_view("\"<>\\^`{|}").find(static_cast<char>(byte)) == std::string_view::npos;
}

void appendEncoded(std::string& out, std::string_view part) {
    for (char c : part) {
        const auto byte = static_cast<unsigned char>(c);
        if (keptInURL(byte))
            out += c;
        else
            Encoding::appendPercentEscape(out, byte);
    }
}

const icu::IDNA* idna() {
    static const std::unique_ptr<icu::IDNA> instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::IDNA> made(
            icu::IDNA::createUTS46Instance(UIDNA_NONTRANSITIONAL_TO_ASCII, status));
        if (U_FAILURE(status)) made.reset();
        return made;
    }();
    return instance.get();
}

std::optional<std::string> asciiHost(std::string_view host) {
    if (Text::isASCII(host)) return std::string(host);
    const icu::IDNA* converter = idna();
    if (!converter) return std::nullopt;
    std::string result;
    icu::StringByteSink<std::string> sink(&result);
    icu::IDNAInfo info;
    UErrorCode status = U_ZERO_ERROR;
    converter->nameToASCII_UTF8(icu::StringPiece(host.data(), static_cast<int32_t>(host.size())), sink, info,
                                status);
    if (U_FAILURE(status) || info.hasErrors()) return std::nullopt;
    return result;
}

} // namespace

std::vector<FoundLink> LinkScanner::scan(std::u16string_view text, const TopLevelDomains& domains) {
    std::vector<FoundLink> links;
    std::size_t position = 0;
    while (position < text.size()) {
        std::size_t next;
        if (endsToken(codePointAt(text, position, next))) {
            position = next;
            continue;
        }
        const std::size_t start = position;
        while (position < text.size() && !endsToken(codePointAt(text, position, next)))
            position = next;
        scanToken(text, start, position, domains, links);
    }
    return links;
}

std::optional<std::string> LinkScanner::absoluteURL(std::string_view link) {
    const std::size_t colon = link.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    std::string url(link.substr(0, colon + 1));
    std::string_view rest = link.substr(colon + 1);
    if (rest.substr(0, 2) == "//") {
        url += "//";
        rest.remove_prefix(2);
        const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
        const std::size_t at = authority.rfind('@');
        const std::size_t hostStart = at == std::string_view::npos ? 0 : at + 1;
        std::size_t hostEnd;
        if (authority.substr(hostStart, 1) == "[") {
            hostEnd = authority.find(']', hostStart);
            hostEnd = hostEnd == std::string_view::npos ? authority.size() : hostEnd + 1;
        } else {
            hostEnd = std::min(authority.find(':', hostStart), authority.size());
        }
        auto host = asciiHost(authority.substr(hostStart, hostEnd - hostStart));
        if (!host) return std::nullopt;
        appendEncoded(url, authority.substr(0, hostStart));
        appendEncoded(url, *host);
        rest.remove_prefix(hostEnd);
    }
    appendEncoded(url, rest);
    return url;
}

} // namespace velmo
