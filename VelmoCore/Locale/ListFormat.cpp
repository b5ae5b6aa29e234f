/*
 * Converts UTF-8 items to ICU strings, joins them with the locale's list pattern and converts the
 * result back; an ICU error at either step gives nothing.
 */
#include "Locale/ListFormat.h"

#include <memory>
#include <unicode/listformatter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace velmo {

std::optional<std::string> formatList(const std::vector<std::string>& items, std::string_view locale) {
    UErrorCode status = U_ZERO_ERROR;
    // ICU wants a terminated string, which a string_view does not promise, hence the temporary
    // copy.
    const icu::Locale where(std::string(locale).c_str());
    std::unique_ptr<icu::ListFormatter> formatter(icu::ListFormatter::createInstance(where, status));
    if (U_FAILURE(status) || !formatter) return std::nullopt;
    std::vector<icu::UnicodeString> texts;
    texts.reserve(items.size());
    for (const auto& item : items)
        texts.push_back(icu::UnicodeString::fromUTF8(item));
    icu::UnicodeString joined;
    // An empty list gives an empty text, not a failure.
    formatter->format(texts.data(), static_cast<int32_t>(texts.size()), joined, status);
    if (U_FAILURE(status)) return std::nullopt;
    std::string result;
    joined.toUTF8String(result);
    return result;
}

} // namespace velmo
