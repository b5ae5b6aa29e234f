#include "Selection/SelectionContext.h"

#include "Base/Text.h"

#include <algorithm>
#include <climits>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace velmo {

namespace {

// A character counts as white space when its first scalar is White_Space, line breaks included (a
// blank carrying a combining mark is still a blank). Stops at the first other character, so a
// long selection usually costs little.
bool holdsNonWhiteSpace(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
    int32_t offset = 0;
    while (offset < length) {
        const int32_t start = offset;
        UChar32 c;
        U8_NEXT(bytes, offset, length, c);
        if (c < 0) return true; // ill-formed bytes read as U+FFFD
        if (Text::isWhitespace(static_cast<char32_t>(c), Text::Whitespace::whiteSpaceAndNewlines)) continue;
        // A mark or joiner after a blank belongs to the blank's character.
        const auto clusterBreak = u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK);
        const bool extendsPrevious =
            start > 0 &&
            (clusterBreak == U_GCB_EXTEND || clusterBreak == U_GCB_ZWJ || clusterBreak == U_GCB_SPACING_MARK);
        if (!extendsPrevious) return true;
    }
    return false;
}

} // namespace

SelectionContext::SelectionContext(std::string text, std::optional<std::string> html,
                                   std::optional<std::string> appBundleID, std::optional<std::string> appName,
                                   bool isEditable, bool pasteboardHasText,
                                   std::vector<std::string> spellingGuesses)
    : text(std::move(text)), html(std::move(html)), appBundleID(std::move(appBundleID)),
      appName(std::move(appName)), isEditable(isEditable), pasteboardHasText(pasteboardHasText),
      spellingGuesses(std::move(spellingGuesses)), detected(TextDetector::detect(this->text)),
      hasText_(holdsNonWhiteSpace(this->text)) {}

} // namespace velmo
