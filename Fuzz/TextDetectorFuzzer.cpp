// Feeds arbitrary bytes to text detection and to the selection context built on it, and checks
// what must hold for every input: at most ten file references and none beside a path, web links
// that are http or https and no more of them than links, addresses without "mailto:" or a query,
// a whole-text link only when it is the one web link, well-formed UTF-8 everywhere, the same
// answer twice, and every requirement check total. The narrowed searches for file references and
// local addresses must find exactly what their plain expressions find.

#include "Base/Text.h"
#include "Detection/DetectorPatterns.h"
#include "Detection/TextDetector.h"
#include "Selection/Requirement.h"
#include "Selection/SelectionContext.h"
#include "Support/DetectorPatternsReference.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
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
