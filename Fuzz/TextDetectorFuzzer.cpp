// Feeds arbitrary bytes to text detection and to the selection context built on it, and checks
// what must hold for every input: at most ten file references and none beside a path, web links
// that are http or https and no more of them than links, addresses without "mailto:" or a query,
// a whole-text link only when it is the one web link, well-formed UTF-8 everywhere, the same
// answer twice, and every requirement check total. The narrowed searches for file references and
// local addresses must find exactly what their plain expressions find. Every link the scanner finds
// is the text at its range, in order and apart from the others, holds no full-width or CJK
// punctuation or symbol, and has no host whose top-level domain runs on into another script.

#include "Base/Text.h"
#include "Detection/DetectorPatterns.h"
#include "Detection/LinkScanner.h"
#include "Detection/TextDetector.h"
#include "Detection/TopLevelDomains.h"
#include "Selection/Requirement.h"
#include "Selection/SelectionContext.h"
#include "Support/DetectorPatternsReference.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <vector>

using namespace velmo;

namespace {

void checkTexts(const std::vector<std::string>& texts) {
    for (const std::string& text : texts) {
        if (text.empty() || !Text::isValidUTF8(text)) std::abort();
    }
}

bool beginsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && Text::asciiLowercased(text.substr(0, prefix.size())) == prefix;
}

void check(const DetectedContent& content) {
    checkTexts(content.urls);
    checkTexts(content.emails);
    checkTexts(content.webURLs);
    checkTexts(content.fileRefs);
    if (content.fileRefs.size() > TextDetector::maxFileRefs) std::abort();
    if (content.path && (!content.fileRefs.empty() || content.path->empty() || content.path->front() != '/'))
        std::abort();
    if (content.webURLs.size() > content.urls.size()) std::abort();
    if (content.isURL && content.webURLs.size() != 1) std::abort();
    for (const std::string& url : content.urls) {
        // Absolute texts of links: a scheme, and nothing a URL cannot hold as it is.
        if (url.find(':') == std::string::npos || beginsWith(url, "mailto:")) std::abort();
        for (unsigned char byte : url) {
            if (byte <= 0x20 || byte >= 0x7F) std::abort();
        }
    }
    for (const std::string& web : content.webURLs) {
        if (!beginsWith(web, "http://") && !beginsWith(web, "https://")) std::abort();
    }
    for (const std::string& email : content.emails) {
        if (beginsWith(email, "mailto:") || email.find('?') != std::string::npos ||
            email.find('@') == std::string::npos)
            std::abort();
    }
}

// Every full-width form (letters and digits too) and the CJK symbols and punctuation.
bool isWideCharacter(char32_t c) {
    if ((c >= 0xFF01 && c <= 0xFF65) || (c >= 0xFFE0 && c <= 0xFFE6)) return true;
    return c >= 0x3000 && c <= 0x303F &&
           (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_P_MASK | U_GC_S_MASK | U_GC_Z_MASK)) != 0;
}

// The last label of the link's host: after the scheme, the user and any "@", before a port, a
// path, a query or a fragment. Empty for a bracketed address and a host of one label.
std::string_view lastHostLabel(std::string_view link) {
    const std::size_t mark = link.find("://");
    if (mark != std::string_view::npos && mark == link.find_first_of(":/?#")) link.remove_prefix(mark + 3);
    link = link.substr(0, link.find_first_of("/?#"));
    if (const std::size_t at = link.rfind('@'); at != std::string_view::npos) link.remove_prefix(at + 1);
    if (link.substr(0, 1) == "[") return {};
    link = link.substr(0, link.find(':'));
    const std::size_t dot = link.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : link.substr(dot + 1);
}

// A label that is no top-level domain but begins with one followed by a letter of another script.
bool runsOnIntoAnotherScript(std::string_view label, const TopLevelDomains& domains) {
    if (domains.contains(label)) return false;
    std::string prefix;
    UScriptCode first = USCRIPT_INVALID_CODE;
    for (char32_t c : Text::codePoints(label)) {
        const auto point = static_cast<UChar32>(c);
        UErrorCode status = U_ZERO_ERROR;
        const UScriptCode script = uscript_getScript(point, &status);
        if (u_isalpha(point) && U_SUCCESS(status) && script != USCRIPT_COMMON &&
            script != USCRIPT_INHERITED) {
            if (first == USCRIPT_INVALID_CODE)
                first = script;
            else if (script != first)
                return domains.contains(prefix);
        }
        prefix += Text::fromCodePoint(c);
    }
    return false;
}

void checkLinks(const std::u16string& text16) {
    const TopLevelDomains& domains = TopLevelDomains::shared();
    std::size_t previousEnd = 0;
    for (const FoundLink& link : LinkScanner::scan(text16, domains)) {
        if (link.range.location < previousEnd || link.range.end() > text16.size()) std::abort();
        previousEnd = link.range.end();
        if (Text::fromUTF16(std::u16string_view(text16).substr(link.range.location, link.range.length)) !=
            link.text)
            std::abort();
        for (char32_t c : Text::codePoints(link.text)) {
            if (isWideCharacter(c)) std::abort();
        }
        if (runsOnIntoAnotherScript(lastHostLabel(link.text), domains)) std::abort();
    }
}

const std::vector<Requirement>& everyRequirement() {
    static const std::vector<Requirement> requirements = {
        Requirement::text(),           Requirement::copy(),       Requirement::cut(),
        Requirement::paste(),          Requirement::url(),        Requirement::isurl(),
        Requirement::urls(),           Requirement::email(),      Requirement::emails(),
        Requirement::path(),           Requirement::html(),       Requirement::formatting(),
        Requirement::word(),           Requirement::misspelled(), Requirement::fileRefs(),
        Requirement::option("a", "b"),
    };
    return requirements;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string repaired = Text::repairUTF8(text);
    const std::u16string text16 = Text::toUTF16(repaired);
    if (DetectorPatterns::fileReferences(text16) != DetectorPatternsReference::fileReferences(repaired))
        std::abort();
    if (DetectorPatterns::localAddresses(text16) != DetectorPatternsReference::localAddresses(repaired))
        std::abort();

    checkLinks(text16);

    const DetectedContent content = TextDetector::detect(text);
    check(content);
    if (!(TextDetector::detect(text) == content)) std::abort();

    const SelectionContext context(text, std::nullopt, std::nullopt, std::nullopt, true, true, {});
    if (!(context.detected == content)) std::abort();
    if (context.hasText() && Text::trimmed(text, Text::Whitespace::whiteSpaceAndNewlines).empty())
        std::abort();
    for (const Requirement& requirement : everyRequirement()) {
        const bool holds = requirement.isSatisfied(context, {{"a", "b"}});
        if (Requirement::not_(requirement).isSatisfied(context, {{"a", "b"}}) == holds) std::abort();
    }
    return 0;
}
