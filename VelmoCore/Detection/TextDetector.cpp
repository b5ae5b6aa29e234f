/*
 * Turns a selected text into its links, e-mail addresses, local addresses, file references and,
 * when the whole text names one, an existing path. The text is cut and trimmed once, and all
 * ranges refer to the UTF-16 form of that result. File references are found first because they
 * decide which bare host names are really file names. The ranges of accepted links then keep local
 * addresses from being reported twice, and both together decide which file references remain. The
 * path check comes last and overrides the file references.
 */
#include "Detection/TextDetector.h"

#include "Base/Environment.h"
#include "Base/Text.h"
#include "Detection/DetectorPatterns.h"
#include "Detection/LinkScanner.h"
#include "Detection/TopLevelDomains.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <system_error>

namespace velmo {

bool operator==(const DetectedContent& a, const DetectedContent& b) {
    return Text::canonicallyEqualLists(a.urls, b.urls) && Text::canonicallyEqualLists(a.emails, b.emails) &&
           Text::canonicallyEqualOptional(a.path, b.path) &&
           Text::canonicallyEqualLists(a.webURLs, b.webURLs) && a.isURL == b.isURL &&
           Text::canonicallyEqualLists(a.fileRefs, b.fileRefs);
}

namespace {

// Ranges are half-open, so neighbours that only touch, such as 0 to 5 and 5 to 9, do not overlap.
bool overlaps(TextRange a, TextRange b) {
    return a.location < b.end() && b.location < a.end();
}

// `ranges` are sorted and do not overlap each other, so their ends rise with their starts.
bool overlapsAny(const std::vector<TextRange>& ranges, TextRange range) {
    // Finds the first range that ends after `range` starts. Earlier ones end too soon, and later
    // ones start further right, so if this one does not overlap, none does.
    auto first =
        std::upper_bound(ranges.begin(), ranges.end(), range.location,
                         [](std::size_t location, TextRange other) { return location < other.end(); });
    return first != ranges.end() && overlaps(*first, range);
}

// "localhost", a name ending in ".local", or a dotted IPv4 address, each with an optional port
// and path: addresses that are reached over plain http. The host is the first piece between
// colons and slashes.
bool isLocalAddress(std::string_view text) {
    const std::size_t hostStart = text.find_first_not_of(":/");
    if (hostStart == std::string_view::npos) return false;
    const std::string_view piece = text.substr(hostStart, text.find_first_of(":/", hostStart) - hostStart);
    const std::string host = Text::lowercased(piece);
    if (host == "localhost" || Text::hasSuffix(host, ".local")) return true;
    std::size_t parts = 0, partStart = 0;
    // The `<=` gives a trailing dot one more, empty part, so "1.2.3." is rejected.
    while (partStart <= host.size()) {
        std::size_t partEnd = host.find('.', partStart);
        if (partEnd == std::string::npos) partEnd = host.size();
        const std::string_view part = std::string_view(host).substr(partStart, partEnd - partStart);
        if (++parts > 4 || part.empty() || part.find_first_not_of("0123456789") != std::string_view::npos)
            return false;
        // Leading zeros are allowed, so the value is read to its end.
        int value = 0;
        // The cap keeps a long run of digits from overflowing the int while staying above 255:
        // "99999" goes 9, 99, 999, 1000, 1000 and is refused, whereas "0010" gives 10.
        for (char digit : part)
            value = std::min(value * 10 + (digit - '0'), 1000);
        if (value >= 256) return false;
        partStart = partEnd + 1;
    }
    // Shorter forms such as "10.1" are not taken as addresses.
    return parts == 4;
}

struct FileRef {
    TextRange range;
    std::string text;
};

// `refs` are sorted and do not overlap, so only the last one starting at or before the link can
// contain it.
bool isInsideFileName(TextRange link, std::string_view linkText, const std::vector<FileRef>& refs) {
    auto after = std::upper_bound(
        refs.begin(), refs.end(), link.location,
        [](std::size_t location, const FileRef& ref) { return location < ref.range.location; });
    if (after == refs.begin()) return false;
    return TextDetector::isURLInsideFileRef(link, linkText, {std::prev(after)->range});
}

// Folds empty, "." and ".." components and drops a trailing "/"; ".." at the root stays at the root.
std::string standardized(std::string_view path) {
    // Works on the text alone, without resolving symbolic links: "/a/./b//../c/" collects a and b,
    // drops b at "..", adds c and gives "/a/c". The result always starts with "/", so callers pass
    // absolute paths only.
    std::vector<std::string_view> components;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view component = path.substr(start, end - start);
        if (component == "..") {
            if (!components.empty()) components.pop_back();
        } else if (!component.empty() && component != ".") {
            components.push_back(component);
        }
        start = end + 1;
    }
    std::string result;
    for (std::string_view component : components) {
        result += '/';
        result += component;
    }
    return result.empty() ? "/" : result;
}

std::optional<std::string> existingPath(std::string_view text) {
    // A path shortened at the front is tried under the home folder, then at the root:
    // "…/docs/a.txt" becomes "~/docs/a.txt", then "/docs/a.txt". The recursion goes one level
    // deep, since the new text starts with "~" or "/".
    for (std::string_view elided : {std::string_view("\u2026/"), std::string_view(".../")}) {
        if (text.substr(0, elided.size()) != elided) continue;
        const std::string rest(text.substr(elided.size()));
        if (auto underHome = existingPath("~/" + rest)) return underHome;
        return existingPath("/" + rest);
    }
    if (text.empty() || (text.front() != '/' && text.front() != '~')) return std::nullopt;
    if (Text::holdsLineBreak(text)) return std::nullopt;
    const std::string expanded = Environment::expandingTilde(text);
    // Only an absolute result goes on, so nothing is looked up relative to the working directory.
    if (expanded.empty() || expanded.front() != '/') return std::nullopt;
    std::string path = standardized(expanded);
    std::error_code error;
    // The error_code overload reports failures without throwing; a path that cannot be examined
    // counts as absent.
    if (!std::filesystem::exists(std::filesystem::path(path), error) || error) return std::nullopt;
    return path;
}

} // namespace

bool TextDetector::isURLInsideFileRef(TextRange link, std::string_view linkText,
                                      const std::vector<TextRange>& fileRefs) {
    // Evaluated only when a reference covers exactly the link's stretch, so the conversion to code
    // points is skipped in the other cases.
    const auto hasMark = [&] {
        if (linkText.find('/') != std::string_view::npos) return false;
        if (linkText.find('_') != std::string_view::npos) return true;
        const std::u32string points = Text::codePoints(linkText);
        return std::any_of(points.begin(), points.end(),
                           [](char32_t c) { return Text::isUppercaseProperty(c); });
    };
    for (TextRange ref : fileRefs) {
        if (ref.location > link.location || link.end() > ref.end()) continue;
        // The reference contains the link here, so a greater length means it has text beyond the
        // link. Equal length means the same stretch, where the mark decides: "example.com" has
        // none and stays a link.
        if (ref.length > link.length) return true;
        if (hasMark()) return true;
    }
    return false;
}

DetectedContent TextDetector::detect(std::string_view text) {
    return detect(text, TopLevelDomains::shared());
}

DetectedContent TextDetector::detect(std::string_view text, const TopLevelDomains& domains) {
    DetectedContent content;
    // The cut comes before the trim, so leading white space counts towards the limit, and the cut
    // leaves none at the end.
    const std::string work =
        Text::trimmed(Text::graphemePrefix(text, scanLimit), Text::Whitespace::whiteSpaceAndNewlines);
    if (work.empty()) return content;
    const std::u16string work16 = Text::toUTF16(work);
    // Compared with link ranges below; because of the trim, a link with blanks around it still
    // counts as the whole text.
    const TextRange whole{0, work16.size()};

    std::vector<FileRef> refs;
    for (TextRange range : DetectorPatterns::fileReferences(work16))
        refs.push_back(FileRef{
            range, Text::fromUTF16(std::u16string_view(work16).substr(range.location, range.length))});

    // Found in text order, so these stay sorted and apart.
    std::vector<TextRange> linkRanges;
    bool wholeTextLink = false;
    for (FoundLink& link : LinkScanner::scan(work16, domains)) {
        if (link.scheme == "mailto") {
            std::string address = link.text;
            if (Text::asciiLowercased(std::string_view(address).substr(0, 7)) == "mailto:")
                address.erase(0, 7);
            address = address.substr(0, address.find('?'));
            content.emails.push_back(std::move(address));
            // Recorded so that no local address or file reference is taken from inside an e-mail
            // address.
            linkRanges.push_back(link.range);
            continue;
        }
        const bool hasSchemeMark = link.text.find("://") != std::string::npos;
        // Must come before the range is recorded; otherwise the dropped link would also remove the
        // file reference that contains it.
        if (!hasSchemeMark && isInsideFileName(link.range, link.text, refs)) continue;
        linkRanges.push_back(link.range);
        if (link.scheme == "http" || link.scheme == "https") {
            std::string web = hasSchemeMark               ? link.url
                              : isLocalAddress(link.text) ? "http://" + link.text
                                                          : "https://" + link.text;
            content.webURLs.push_back(std::move(web));
            if (link.range == whole) wholeTextLink = true;
        }
        content.urls.push_back(std::move(link.url));
    }
    content.isURL = wholeTextLink && content.webURLs.size() == 1;

    std::vector<TextRange> localRanges;
    for (TextRange range : DetectorPatterns::localAddresses(work16)) {
        // An address the scanner already reported, such as an IPv4 literal with a port, is not
        // added again.
        if (overlapsAny(linkRanges, range)) continue;
        const std::string address =
            Text::fromUTF16(std::u16string_view(work16).substr(range.location, range.length));
        if (!isLocalAddress(address)) continue;
        auto url = LinkScanner::absoluteURL("http://" + address);
        if (!url) continue;
        localRanges.push_back(range);
        // Copied first and moved second; the other order would leave `urls` with a moved-from
        // text.
        content.urls.push_back(*url);
        content.webURLs.push_back(std::move(*url));
        if (range == whole && content.webURLs.size() == 1) content.isURL = true;
    }

    // Merged by start, because the binary search in overlapsAny needs one sorted list.
    std::vector<TextRange> allLinks;
    std::merge(linkRanges.begin(), linkRanges.end(), localRanges.begin(), localRanges.end(),
               std::back_inserter(allLinks),
               [](TextRange a, TextRange b) { return a.location < b.location; });
    for (FileRef& ref : refs) {
        // Counts kept references only; those dropped for lying in a link do not use up the limit.
        if (content.fileRefs.size() == maxFileRefs) break;
        if (!overlapsAny(allLinks, ref.range)) content.fileRefs.push_back(std::move(ref.text));
    }

    // Looks at the whole trimmed text, so a path within a sentence stays a file reference.
    content.path = existingPath(work);
    if (content.path) content.fileRefs.clear();
    return content;
}

} // namespace velmo
