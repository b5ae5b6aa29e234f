#include "Library/InstallLink.h"

#include "Base/Encoding.h"
#include "Base/Text.h"

#include <vector>

namespace velmo {

namespace InstallLink {

namespace {

// The characters a URL may hold as they are: unreserved, the delimiters and "%" (whose escapes
// are checked where the parts are decoded). Anything else means the text is no URL.
bool isURLCharacter(char c) {
    static constexpr std::string_view others = "-._~:/?#[]@!$&'()*+,;=%";
    return Text::isASCIILetter(c) || Text::isASCIIDigit(c) || others.find(c) != std::string_view::npos;
}

struct QueryItem {
    std::string name;
    std::optional<std::string> value; // nothing for an item without "="
};

// Items split at "&", names and values at the first "=", both percent-decoded. Nothing when an
// escape is broken.
std::optional<std::vector<QueryItem>> queryItems(std::string_view query) {
    std::vector<QueryItem> items;
    std::size_t start = 0;
    while (start <= query.size()) {
        const std::size_t end = std::min(query.find('&', start), query.size());
        const std::string_view item = query.substr(start, end - start);
        const std::size_t equals = item.find('=');
        auto name = Encoding::percentDecoded(item.substr(0, equals));
        if (!name) return std::nullopt;
        std::optional<std::string> value;
        if (equals != std::string_view::npos) {
            value = Encoding::percentDecoded(item.substr(equals + 1));
            if (!value) return std::nullopt;
        }
        items.push_back({std::move(*name), std::move(value)});
        start = end + 1;
    }
    return items;
}

} // namespace

std::optional<std::string> shortcode(std::string_view url) {
    for (char c : url) {
        if (!isURLCharacter(c)) return std::nullopt;
    }
    // The fragment is ignored, but a URL has at most one.
    const std::size_t hash = url.find('#');
    if (hash != std::string_view::npos && url.find('#', hash + 1) != std::string_view::npos)
        return std::nullopt;
    const std::string_view withoutFragment = url.substr(0, hash);

    const std::size_t colon = withoutFragment.find(':');
    if (colon == std::string_view::npos || colon == 0 || !Text::isASCIILetter(withoutFragment.front()))
        return std::nullopt;
    const std::string_view schemePart = withoutFragment.substr(0, colon);
    for (char c : schemePart) {
        if (!Text::isASCIILetter(c) && !Text::isASCIIDigit(c) && c != '+' && c != '-' && c != '.')
            return std::nullopt;
    }
    if (Text::asciiLowercased(schemePart) != scheme) return std::nullopt;

    std::string_view rest = withoutFragment.substr(colon + 1);
    if (rest.substr(0, 2) != "//") return std::nullopt; // no host
    rest.remove_prefix(2);
    const std::size_t authorityEnd = std::min(rest.find_first_of("/?"), rest.size());
    const std::string_view authority = rest.substr(0, authorityEnd);
    // A user part or a port (even an empty one) is not part of an install link.
    if (authority.find_first_of("@:") != std::string_view::npos) return std::nullopt;
    const auto host = Encoding::percentDecoded(authority);
    if (!host || Text::asciiLowercased(*host) != "install") return std::nullopt;

    rest.remove_prefix(authorityEnd);
    const std::size_t question = rest.find('?');
    const std::string_view path = rest.substr(0, question);
    if (!path.empty() && path != "/") return std::nullopt;
    if (question == std::string_view::npos) return std::nullopt;

    const auto items = queryItems(rest.substr(question + 1));
    if (!items) return std::nullopt;
    const QueryItem* found = nullptr;
    for (const QueryItem& item : *items) {
        if (item.name != "shortcode") continue;
        if (found) return std::nullopt;
        found = &item;
    }
    if (!found || !found->value || !isValid(*found->value)) return std::nullopt;
    return found->value;
}

bool isValid(std::string_view text) {
    return !text.empty() && text.size() <= maxShortcodeLength && !hasInvalidCharacter(text);
}

bool hasInvalidCharacter(std::string_view text) {
    for (char c : text) {
        if (!(c >= 'a' && c <= 'z') && !Text::isASCIIDigit(c) && c != '-') return true;
    }
    return false;
}

} // namespace InstallLink

} // namespace velmo
