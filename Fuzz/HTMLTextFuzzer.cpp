// Feeds arbitrary bytes to the HTML text functions. For every input:
// - every result is well-formed UTF-8, and malformed input converts as its repaired form does;
// - the Markdown has no white space at either end, no three line feeds in a row and no blank or
//   tab before a line feed;
// - sanitizing only removes;
// - escaping leaves no "<", ">" or double quote and reverses exactly; the plain-text HTML is the
//   escaped text with "<br>" for each line feed;
// - inputs up to 2 KiB convert exactly as the plain regular-expression steps do.

#include "Base/Text.h"
#include "Extension/HTMLText.h"
#include "Support/HTMLTextReference.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace velmo;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// ICU's case-insensitive matching folds these to ASCII letters of tag names ("ſ" to "s"); tag names
// are ASCII, so the scanners do not, and the two may differ on such texts.
bool hasFoldingLookalike(std::string_view text) {
    for (const std::string_view lookalike : {"\xC5\xBF", "\xE2\x84\xAA", "\xEF\xAC\x85", "\xEF\xAC\x86"}) {
        if (text.find(lookalike) != std::string_view::npos) return true;
    }
    return false;
}

std::string unescaped(std::string text) {
    text = Text::replacingAll(text, "&lt;", "<");
    text = Text::replacingAll(text, "&gt;", ">");
    text = Text::replacingAll(text, "&quot;", "\"");
    return Text::replacingAll(text, "&amp;", "&");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto repaired = Text::repairUTF8(input);

    const auto markdown = HTMLText::markdown(input);
    check(Text::isValidUTF8(markdown));
    check(markdown == HTMLText::markdown(repaired));
    check(markdown == Text::trimmed(markdown, Text::Whitespace::whiteSpaceAndNewlines));
    check(markdown.find("\n\n\n") == std::string::npos);
    check(markdown.find(" \n") == std::string::npos && markdown.find("\t\n") == std::string::npos);

    const auto sanitized = HTMLText::sanitized(input);
    check(Text::isValidUTF8(sanitized));
    check(sanitized.size() <= repaired.size());

    // Escaping leaves no markup character and reverses exactly.
    const auto escaped = HTMLText::escape(input);
    check(escaped.find_first_of("<>\"") == std::string::npos);
    check(unescaped(escaped) == repaired);
    const auto html = HTMLText::fromPlainText(input);
    check(html.find('\n') == std::string::npos);
    check(html == Text::replacingAll(escaped, "\n", "<br>"));

    if (size <= 2048 && !hasFoldingLookalike(repaired)) {
        if (const auto expected = HTMLTextReference::markdown(input)) check(markdown == *expected);
        if (const auto expected = HTMLTextReference::sanitized(input)) check(sanitized == *expected);
    }
    return 0;
}
